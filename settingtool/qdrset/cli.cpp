#include "qdrset/cli.h"

#include "core/bitmap.h"
#include "core/command.h"
#include "core/panel_model.h"
#include "core/text.h"

namespace qdr::cli {
namespace {

std::u16string Num(int64_t v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::u16string Quoted(std::u16string_view s) { return u"“" + std::u16string(s) + u"”"; }

std::u16string OptionNames(const ChoiceList& list) {
    std::u16string out;
    for (const ChoiceOption& o : list.options) {
        if (!out.empty()) out += u", ";
        out += Quoted(o.name);
    }
    return out;
}

int FindOption(const ChoiceList& list, std::u16string_view name) {
    for (size_t i = 0; i < list.options.size(); ++i)
        if (list.options[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::u16string> Split(std::u16string_view text, char16_t sep) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.emplace_back(text.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
        if (at == std::u16string_view::npos) return parts;
        start = at + 1;
    }
}

bool SelectOption(const std::u16string& item, ChoiceList& list, std::u16string_view name, std::u16string& error) {
    const int index = FindOption(list, name);
    if (index < 0) {
        error = item + u": " + Quoted(name) + u" is not an option of " + Quoted(list.label) + u"; choose one of " +
                OptionNames(list);
        return false;
    }
    list.selected = index;
    return true;
}

// Reads and converts a bitmap file with the item's limits.
bool LoadBitmap(const std::u16string& item, int32_t type, const std::u16string& path, const FileReader& read,
                MonoBitmap& bitmap, std::u16string& error) {
    std::vector<uint8_t> bytes;
    if (!read(path, bytes)) {
        error = item + u": cannot read " + path;
        return false;
    }
    const int result = ConvertBitmapFile(bytes.data(), bytes.size(), *BitmapLimitsForItemType(type), bitmap);
    if (result != kBitmapOk) {
        error = std::u16string(BitmapResultText(result));
        return false;
    }
    return true;
}

}  // namespace

Argument SplitArgument(std::u16string_view text) {
    Argument a;
    const size_t eq = text.find(u'=');
    a.item = std::u16string(text.substr(0, eq));
    if (eq != std::u16string_view::npos) {
        a.hasValue = true;
        a.value = std::u16string(text.substr(eq + 1));
    }
    return a;
}

bool CollectArgument(const SettingCatalog& catalog, const Argument& arg, const FileReader& read, Collected& out,
                     std::u16string& error) {
    const SettingItem* found = catalog.Find(arg.item);
    if (!found) {
        error = u"unknown item " + Quoted(arg.item) + u" (qdrset list shows the items)";
        return false;
    }
    out.name = arg.item;
    out.item = *found;
    SettingItem& item = out.item;
    std::vector<ChoiceList> lists = BuildChoiceLists(item);
    PanelEntry entry;
    MonoBitmap bitmap;

    switch (item.type) {
        case BareCommand:
        case ClearLogo:
            if (arg.hasValue) {
                error = arg.item + u" takes no value";
                return false;
            }
            break;
        case Choice:
            if (arg.hasValue && !lists.empty() && !SelectOption(arg.item, lists[0], arg.value, error)) return false;
            break;
        case SerialParams:
            if (arg.hasValue) {
                const std::vector<std::u16string> parts = Split(arg.value, u',');
                if (parts.size() > lists.size()) {
                    error = arg.item + u" takes at most " + Num(static_cast<int64_t>(lists.size())) +
                            u" options separated by \",\"";
                    return false;
                }
                for (size_t i = 0; i < parts.size(); ++i)
                    if (!SelectOption(arg.item, lists[i], parts[i], error)) return false;
            }
            break;
        case DownloadBitmap:
            if (arg.hasValue) {
                const size_t comma = arg.value.find(u',');
                const std::u16string slot = arg.value.substr(0, comma);
                if (!lists.empty() && !SelectOption(arg.item, lists[0], slot, error)) return false;
                if (comma != std::u16string::npos) {
                    if (!LoadBitmap(arg.item, item.type, arg.value.substr(comma + 1), read, bitmap, error)) return false;
                    entry.bitmap = &bitmap;
                }
            }
            break;
        case SetLogo:
            if (arg.hasValue && !arg.value.empty()) {
                if (!LoadBitmap(arg.item, item.type, arg.value, read, bitmap, error)) return false;
                entry.bitmap = &bitmap;
            }
            break;
        default:
            // Text entered in the item's field: the field refuses keys as it would while typing.
            if (const SettingControl* edit = FindEditControl(item)) {
                if (const char16_t* refusal = CheckTypedText(EditConfigFor(*edit), arg.value)) {
                    error = arg.item + u": " + std::u16string(kBalloonTitle) + u": " + refusal;
                    return false;
                }
            }
            entry.editText = arg.value;
            break;
    }
    for (const ChoiceList& list : lists) entry.choices.emplace_back(list.SelectedText());

    switch (CollectValue(item, entry)) {
        case CollectResult::Ok:
            return true;
        case CollectResult::Missing:
            error = MissingMessage(arg.item);
            return false;
        case CollectResult::Invalid:
            error = InvalidMessage(arg.item);
            return false;
    }
    return false;
}

bool CollectArguments(const SettingCatalog& catalog, const std::vector<std::u16string>& args, const FileReader& read,
                      std::vector<Collected>& out, std::u16string& error) {
    out.clear();
    for (const std::u16string& text : args) {
        Collected c;
        if (!CollectArgument(catalog, SplitArgument(text), read, c, error)) return false;
        out.push_back(std::move(c));
    }
    return true;
}

std::vector<std::u16string> JobFileArguments(std::string_view utf8) {
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    std::vector<std::u16string> args;
    for (std::u16string& line : Split(Utf8ToUtf16(utf8), u'\n')) {
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        size_t first = line.find_first_not_of(u" \t");
        if (first == std::u16string::npos || line[first] == u'#') continue;
        args.push_back(line);
    }
    return args;
}

std::u16string ListText(const SettingCatalog& catalog) {
    std::u16string out;
    for (const auto& [name, item] : catalog) {
        out += item.contextName + u"\t" + name + u"\t" + Num(item.type) + u"\t" + Num(item.setmode) + u"\t" + item.hide +
               u"\n";
    }
    return out;
}

std::u16string ShowText(const std::u16string& name, const SettingItem& item) {
    std::u16string out;
    out += u"item: " + name + u"\n";
    out += u"context: " + item.contextName + u"\n";
    out += u"type: " + Num(item.type) + u"\n";
    out += u"sent: " + std::u16string(item.setmode != 0 ? u"in setting mode" : u"after setting mode") + u"\n";
    if (item.Hidden()) out += u"hidden: not shown in the tool's tree\n";

    std::vector<ChoiceList> lists = BuildChoiceLists(item);
    for (const ChoiceList& list : lists) {
        out += u"list " + Quoted(list.label) + u", default " +
               (list.selected >= 0 ? Quoted(list.SelectedText()) : std::u16string(u"none")) + u":\n";
        for (const ChoiceOption& o : list.options) out += u"  " + Quoted(o.name) + u" = " + o.cmd + u"\n";
    }
    if (const SettingControl* edit = FindEditControl(item)) {
        const EditConfig c = EditConfigFor(*edit);
        out += u"entry " + Quoted(edit->staticname) + u": " + (c.mode == 1 ? u"digits" : u"text");
        if (c.min != 0 || c.max != 0) out += u", value " + Num(c.min) + u" to " + Num(c.max);
        if (c.length != 0) out += u", exactly " + Num(c.length) + u" characters";
        if (c.minlength != 0 || c.maxlength != 0)
            out += u", " + Num(c.minlength) + u" to " + Num(c.maxlength) + u" characters";
        out += u"\n";
    }
    if (const BitmapLimits* limits = BitmapLimitsForItemType(item.type)) {
        out += u"bitmap: a 1-bit .BMP file of at most " + Num(limits->maxFileBytes) + u" bytes, rows of at most " +
               Num(limits->maxStride) + u" bytes (" + Num(int64_t{limits->maxStride} * 8) + u" pixels), at most " +
               Num(limits->maxRows) + u" rows\n";
    }
    for (const SettingControl& c : item.controls)
        if (c.type == ControlKind::kTip) out += u"tip: " + c.name + u"\n";

    std::u16string usage;
    switch (item.type) {
        case BareCommand:
        case ClearLogo: usage = name; break;
        case Choice: usage = name + u"=OPTION"; break;
        case SerialParams: usage = name + u"=OPTION[,OPTION...] (in list order; lists not given keep their default)"; break;
        case DownloadBitmap: usage = name + u"=SLOT,FILE.BMP"; break;
        case SetLogo: usage = name + u"=FILE.BMP"; break;
        default: usage = name + u"=TEXT"; break;
    }
    out += u"usage: " + usage + u"\n";
    return out;
}

std::u16string BuildLine(const std::u16string& name, const Bytes& message) {
    std::u16string hex = BytesToHexText(message);
    std::u16string out = name + u"\t";
    out.reserve(out.size() + message.size() * 3);
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i) out += u' ';
        out.append(hex, i, 2);
    }
    return out;
}

}  // namespace qdr::cli
