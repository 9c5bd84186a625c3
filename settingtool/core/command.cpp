#include "command.h"

#include "ansi.h"
#include "catalog_texts.h"
#include "panel_model.h"
#include "text.h"
#include "texts.h"

namespace qdr {
namespace {

struct Limits {
    int32_t min = 0, max = 0, minlength = 0, maxlength = 0, length = 0;
};

Limits EditLimits(const SettingItem& item) {
    Limits l;
    if (const SettingControl* e = FindEditControl(item)) {
        l.min = e->min;
        l.max = e->max;
        l.minlength = e->minlength;
        l.maxlength = e->maxlength;
        l.length = e->length;
    }
    return l;
}

int64_t Length(const std::u16string& s) { return static_cast<int64_t>(s.size()); }

// The cmd of the last control (of any kind) whose name equals the text.
const std::u16string* LastMatchingCmd(const SettingItem& item, std::u16string_view text) {
    const std::u16string* cmd = nullptr;
    for (const SettingControl& c : item.controls)
        if (c.name == text) cmd = &c.cmd;
    return cmd;
}

std::u16string FirstChoice(const PanelEntry& entry) {
    return entry.choices.empty() ? std::u16string() : entry.choices[0];
}

// pL pH T, where pL pH count the bytes of T (its characters div 2), low byte first.
std::u16string WithLengthPrefix(const std::u16string& t) {
    const auto n = static_cast<int32_t>(t.size() / 2);
    return NumberToHexText(n % 256, 2) + NumberToHexText(n / 256, 2) + t;
}

std::u16string RasterHexText(const MonoBitmap& b) {
    return BytesToHexText(b.raster.data(), static_cast<size_t>(b.stride) * static_cast<size_t>(b.height));
}

}  // namespace

CollectResult CollectValue(SettingItem& item, const PanelEntry& entry) {
    switch (item.type) {
        case BareCommand:
            return CollectResult::Ok;

        case Choice: {
            const std::u16string text = FirstChoice(entry);
            if (text.empty()) return CollectResult::Missing;
            if (const std::u16string* cmd = LastMatchingCmd(item, text)) item.value = *cmd;
            return CollectResult::Ok;
        }

        case Number:
        case Text: {
            const std::u16string& text = entry.editText;
            if (text.empty()) return CollectResult::Missing;
            const Limits l = EditLimits(item);
            if (l.length != 0 && Length(text) != l.length) return CollectResult::Invalid;
            if (l.min != 0 || l.max != 0) {
                const int32_t v = WToI(text);
                if (v < l.min || v > l.max) return CollectResult::Invalid;
            }
            if ((l.minlength != 0 || l.maxlength != 0) && (Length(text) > l.maxlength || Length(text) < l.minlength))
                return CollectResult::Invalid;
            // One length byte precedes a text: a longer text would go out with a wrong count.
            if (item.type == Text && ToAnsiBytes(text).size() > kMaxTextMessageBytes) return CollectResult::Invalid;
            item.value = text;
            return CollectResult::Ok;
        }

        case SerialParams: {
            std::u16string bits;
            for (const std::u16string& text : entry.choices) {
                for (const SettingControl& c : item.controls)
                    if (c.name == text) bits = c.cmd + bits;
            }
            uint8_t byte = 0;
            if (!BitStringToByte(bits, byte)) return CollectResult::Invalid;
            item.value = std::u16string(1, static_cast<char16_t>(byte));
            return CollectResult::Ok;
        }

        case DownloadBitmap: {
            if (!entry.bitmap) return CollectResult::Missing;
            const std::u16string text = FirstChoice(entry);
            if (text.empty()) return CollectResult::Missing;
            const std::u16string* slot = LastMatchingCmd(item, text);
            if (!slot || slot->empty()) return CollectResult::Missing;
            const MonoBitmap& b = *entry.bitmap;
            item.value = *slot + NumberToHexText(b.xL(), 2) + NumberToHexText(b.xH(), 2) + NumberToHexText(b.yL(), 2) +
                         NumberToHexText(b.yH(), 2) + RasterHexText(b);
            return CollectResult::Ok;
        }

        case SetLogo: {
            if (!entry.bitmap) return CollectResult::Missing;
            const MonoBitmap& b = *entry.bitmap;
            item.value = WithLengthPrefix(item.fn + item.m + NumberToHexText(b.xL(), 2) + NumberToHexText(b.yL(), 2) +
                                          RasterHexText(b));
            return CollectResult::Ok;
        }

        case ClearLogo:
            item.value = WithLengthPrefix(item.fn + item.m);
            return CollectResult::Ok;

        case NfcPassword: {
            const std::u16string& text = entry.editText;
            if (text.empty()) return CollectResult::Missing;
            const Limits l = EditLimits(item);
            if (l.length != 0 && Length(text) != l.length) return CollectResult::Invalid;
            const std::string ansi = ToAnsiBytes(text);
            item.value = WithLengthPrefix(item.fn + item.m +
                                          BytesToHexText(reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size()));
            return CollectResult::Ok;
        }

        case RibbonLength: {
            const std::u16string& text = entry.editText;
            if (text.empty()) return CollectResult::Missing;
            const Limits l = EditLimits(item);
            if (l.length != 0 && Length(text) != l.length) return CollectResult::Invalid;
            const int32_t v = WToI(text);
            if (v < l.min || v > l.max) return CollectResult::Invalid;
            item.value = WithLengthPrefix(item.fn + item.m + NumberToHexText(v, 8));
            return CollectResult::Ok;
        }

        default:
            return CollectResult::Ok;
    }
}

Bytes BuildMessage(const SettingItem& item) {
    std::u16string cmd;
    cmd.reserve(item.cmd.size());
    for (char16_t c : item.cmd)
        if (c != u' ') cmd.push_back(c);

    Bytes out;
    switch (item.type) {
        case BareCommand:
            AppendHexTextBytes(cmd, out);
            break;
        case Choice:
        case DownloadBitmap:
        case SetLogo:
        case ClearLogo:
        case NfcPassword:
        case RibbonLength:
            // Joined first: an odd digit at the end of cmd pairs with the value's first.
            out.reserve((cmd.size() + item.value.size()) / 2);
            AppendHexTextBytes(cmd + item.value, out);
            break;
        case Number: {
            AppendHexTextBytes(cmd, out);
            const std::string ansi = ToAnsiBytes(item.value);
            out.insert(out.end(), ansi.begin(), ansi.end());
            break;
        }
        case Text: {
            AppendHexTextBytes(cmd, out);
            const std::string ansi = ToAnsiBytes(item.value);
            out.push_back(static_cast<uint8_t>(ansi.size() & 0xFF));
            out.insert(out.end(), ansi.begin(), ansi.end());
            break;
        }
        case SerialParams:
            AppendHexTextBytes(cmd, out);
            if (!item.value.empty()) out.push_back(static_cast<uint8_t>(item.value[0] & 0xFF));
            break;
        default:
            break;
    }
    return out;
}

std::u16string MissingMessage(std::u16string_view itemName) {
    return Format(CodeText::kMissingEntry, {ItemDisplayName(itemName)});
}

std::u16string InvalidMessage(std::u16string_view itemName) {
    return Format(CodeText::kInvalidEntry, {ItemDisplayName(itemName)});
}

}  // namespace qdr
