#include "profile.h"

#include <algorithm>

#include "core/decimal.h"
#include "core/path_text.h"
#include "core/split.h"
#include "catalog_texts.h"
#include "text.h"
#include "texts.h"

namespace qdr {
namespace {

constexpr std::u16string_view kBlanks = u" \t";

std::u16string_view Trim(std::u16string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A placeholder at `at` ("{n}" or "{n:0W}"): its length and width (0 for {n}); 0 when the
// text there is no placeholder; -1 when it starts like one ("{n:") but is malformed.
constexpr int kMaxPlaceholderWidth = 20;
int PlaceholderAt(std::u16string_view s, size_t at, int& width) {
    width = 0;
    const std::u16string_view rest = s.substr(at);
    if (rest.substr(0, 3) == u"{n}") return 3;
    if (rest.substr(0, 3) != u"{n:") return 0;
    size_t i = 3;
    if (i >= rest.size() || rest[i] != u'0') return -1;
    ++i;
    const size_t digits = i;
    int w = 0;
    while (i < rest.size() && IsDigit(rest[i]) && i - digits < 3) w = w * 10 + (rest[i++] - u'0');
    if (i == digits || i >= rest.size() || rest[i] != u'}' || w < 1 || w > kMaxPlaceholderWidth) return -1;
    width = w;
    return static_cast<int>(i + 1);
}

// An option is given by the catalogue's text, or by its English text in any case.
bool SelectOption(const std::u16string& item, ChoiceList& list, std::u16string_view name, std::u16string& error) {
    for (size_t i = 0; i < list.options.size(); ++i) {
        if (list.options[i].name == name) {
            list.selected = static_cast<int>(i);
            return true;
        }
    }
    for (size_t i = 0; i < list.options.size(); ++i) {
        const ChoiceOption& o = list.options[i];
        if (EqualIgnoringCase(EnglishControlText(item, o.control, CatalogField::kName, o.name), name)) {
            list.selected = static_cast<int>(i);
            return true;
        }
    }
    std::u16string names;
    for (const ChoiceOption& o : list.options) {
        if (!names.empty()) names += u", ";
        names += Quoted(ControlDisplayText(item, o.control, CatalogField::kName, o.name));
    }
    const size_t labelControl = list.options.empty() ? 0 : list.options[0].control;
    error = Format(CodeText::kNotAnOption,
                   {ItemDisplayName(item), Quoted(name),
                    Quoted(ControlDisplayText(item, labelControl, CatalogField::kLabel, list.label)), names});
    return false;
}

// Reads and converts a bitmap file with the item's limits.
bool LoadBitmap(const std::u16string& item, int32_t type, std::u16string_view folder, const std::u16string& given,
                const FileReader& read, PanelState& out, std::u16string& error) {
    const std::u16string path = ResolveProfilePath(folder, given);
    std::vector<uint8_t> bytes;
    std::u16string reason;
    if (!read(path, bytes, reason)) {
        error = reason.empty() ? Format(CodeText::kCannotReadBitmap, {ItemDisplayName(item), path})
                               : Format(CodeText::kCannotReadBitmapBecause, {ItemDisplayName(item), path, reason});
        return false;
    }
    const int result = ConvertBitmapFile(bytes.data(), bytes.size(), *BitmapLimitsForItemType(type), out.bitmap);
    if (result != kBitmapOk) {
        error = BitmapResultText(result);
        return false;
    }
    out.bitmapPath = path;
    out.hasBitmap = true;
    return true;
}

// The format version the first line names: 1 when it is no version line (profiles written
// before the line existed). False, with the refusal, for a version this program cannot read.
bool ReadVersionLine(std::string_view line, int& version, ProfileError& error) {
    version = 1;
    if (line.substr(0, kProfileVersionPrefix.size()) != kProfileVersionPrefix) return true;
    const std::u16string text(Trim(Utf8ToUtf16(line.substr(kProfileVersionPrefix.size()))));
    const bool digits = !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), IsDigit);
    const int32_t number = digits ? WToI(text) : 0;
    if (number >= 1 && number <= kProfileVersion) {
        version = number;
        return true;
    }
    error.line = 1;
    if (number > kProfileVersion) {
        error.reason = Format(CodeText::kProfileNewerVersion, {text, common::Decimal(kProfileVersion)});
    } else {
        error.reason = Format(CodeText::kProfileBadVersion, {Quoted(text)});
    }
    return false;
}

std::u16string MalformedPlaceholderText(std::u16string_view piece, bool braceEscapes) {
    return Format(braceEscapes ? CodeText::kBadPlaceholder : CodeText::kBadPlaceholderV1,
                  {Quoted(piece), common::Decimal(kMaxPlaceholderWidth)});
}

// The malformed placeholder at `at` as written: up to its closing brace, or "{n:" alone.
std::u16string_view MalformedPiece(std::u16string_view s, size_t at) {
    const size_t close = s.find(u'}', at);
    return s.substr(at, close == std::u16string_view::npos ? 3 : close - at + 1);
}

// A version-1 value in the form of today's version: there every brace but a placeholder's
// stood for itself, so each such brace is doubled. False, with the refusal, for a malformed
// placeholder, as version 1 refused it.
bool Version1Value(std::u16string_view value, std::u16string& out, std::u16string& error) {
    out.clear();
    for (size_t i = 0; i < value.size();) {
        const char16_t c = value[i];
        int width = 0;
        const int length = c == u'{' ? PlaceholderAt(value, i, width) : 0;
        if (length < 0) {
            error = MalformedPlaceholderText(MalformedPiece(value, i), false);
            return false;
        }
        if (length > 0) {
            out += value.substr(i, static_cast<size_t>(length));
            i += static_cast<size_t>(length);
            continue;
        }
        out += c;
        if (c == u'{' || c == u'}') out += c;
        ++i;
    }
    return true;
}

}  // namespace

bool ParseProfile(std::string_view bytes, std::vector<ProfileLine>& lines, ProfileError& error) {
    lines.clear();
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    int number = 0, version = 1;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t eol = bytes.find('\n', start);
        std::string_view raw =
            bytes.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start);
        start = eol == std::string_view::npos ? bytes.size() : eol + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (number == 1 && !ReadVersionLine(raw, version, error)) return false;

        const std::u16string text = Utf8ToUtf16(raw);
        error.line = number;
        if (Utf16ToUtf8(text) != raw) {
            error.reason = Tr(CodeText::kProfileNotUtf8);
            return false;
        }
        if (text.find(u'\0') != std::u16string::npos) {
            error.reason = Tr(CodeText::kProfileNul);
            return false;
        }
        const std::u16string_view trimmed = Trim(text);
        if (trimmed.empty() || trimmed[0] == u'#') continue;

        ProfileLine line;
        line.line = number;
        const size_t eq = text.find(u'=');
        line.item = std::u16string(Trim(std::u16string_view(text).substr(0, eq)));
        if (eq != std::u16string::npos) {
            line.hasValue = true;
            line.value = text.substr(eq + 1);
        }
        if (line.item.empty()) {
            error.reason = Tr(CodeText::kProfileNoItemName);
            return false;
        }
        if (version == 1) {
            std::u16string today;
            if (!Version1Value(line.value, today, error.reason)) return false;
            line.value = std::move(today);
        } else if (!CheckPlaceholders(line.value, error.reason)) {
            return false;
        }
        lines.push_back(std::move(line));
    }
    error = ProfileError{};
    return true;
}

std::string WriteProfile(const std::vector<ProfileLine>& lines) {
    std::string out(kProfileVersionPrefix);
    out += std::to_string(kProfileVersion) + "\r\n";
    for (const ProfileLine& line : lines) {
        out += Utf16ToUtf8(line.item);
        if (line.hasValue) out += "=" + Utf16ToUtf8(line.value);
        out += "\r\n";
    }
    return out;
}

std::u16string ProfileErrorText(const ProfileError& error) {
    return error.line > 0 ? Format(CodeText::kProfileLineReason, {common::Decimal(error.line), error.reason})
                          : error.reason;
}

std::u16string ProfileFolder(std::u16string_view profilePath) {
    size_t end = 0;
    for (size_t i = 0; i < profilePath.size(); ++i)
        if (IsSeparator(profilePath[i])) end = i + 1;
    if (end == 0 && profilePath.size() >= 2 && profilePath[1] == u':') end = 2;  // "C:name"
    return std::u16string(profilePath.substr(0, end));
}

std::u16string ResolveProfilePath(std::u16string_view folder, std::u16string_view path) {
    const bool absolute = (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == u':');
    if (path.empty() || absolute || folder.empty()) return std::u16string(path);
    return std::u16string(folder) + std::u16string(path);
}

std::u16string RelativeProfilePath(std::u16string_view folder, std::u16string_view path) {
    if (folder.empty() || !IsSeparator(folder.back()) || path.size() <= folder.size()) return std::u16string(path);
    if (!common::PathStartsWith(path, folder)) return std::u16string(path);
    const std::u16string_view rest = path.substr(folder.size());
    return IsSeparator(rest[0]) ? std::u16string(path) : std::u16string(rest);
}

namespace {

// One piece of a value: literal text (an escaped brace stands for itself), a placeholder, or a
// malformed one.
struct ValuePiece {
    enum Kind { kText, kPlaceholder, kMalformed } kind;
    std::u16string_view text;  // kText: the text it stands for; else as written (kept so by the expansions)
    int width = 0;             // kPlaceholder: the digits asked for (0: as many as needed)
};

// Walks `value` piece by piece; `visit` returns false to stop early. Returns false when stopped.
template <typename Visit>
bool ForEachPiece(std::u16string_view value, Visit visit) {
    size_t text = 0;  // where the literal text under way began
    auto flush = [&](size_t end) {
        return end <= text || visit(ValuePiece{ValuePiece::kText, value.substr(text, end - text)});
    };
    for (size_t i = 0; i < value.size();) {
        const char16_t c = value[i];
        const bool doubled = (c == u'{' || c == u'}') && i + 1 < value.size() && value[i + 1] == c;
        if (doubled) {
            // "{{" and "}}" stand for one brace: the text so far, then that brace.
            if (!flush(i + 1)) return false;
            text = i + 2;
            i += 2;
            continue;
        }
        int width = 0;
        const int length = c == u'{' ? PlaceholderAt(value, i, width) : 0;
        if (length == 0) {
            ++i;
            continue;
        }
        if (!flush(i)) return false;
        // A malformed placeholder is a piece of its own, and the walk goes on after it: the
        // text behind it is never lost, whoever reads the pieces.
        const ValuePiece piece =
            length < 0 ? ValuePiece{ValuePiece::kMalformed, MalformedPiece(value, i)}
                       : ValuePiece{ValuePiece::kPlaceholder, value.substr(i, static_cast<size_t>(length)), width};
        if (!visit(piece)) return false;
        i += piece.text.size();
        text = i;
    }
    return flush(value.size());
}

}  // namespace

bool HasPlaceholder(std::u16string_view value) {
    return !ForEachPiece(value, [](const ValuePiece& piece) { return piece.kind != ValuePiece::kPlaceholder; });
}

bool CheckPlaceholders(std::u16string_view value, std::u16string& error) {
    return ForEachPiece(value, [&](const ValuePiece& piece) {
        if (piece.kind != ValuePiece::kMalformed) return true;
        error = MalformedPlaceholderText(piece.text, true);
        return false;
    });
}

std::u16string ExpandPlaceholders(std::u16string_view value, int64_t unit) {
    std::u16string out;
    const std::u16string digits = common::Decimal(unit);
    ForEachPiece(value, [&](const ValuePiece& piece) {
        if (piece.kind != ValuePiece::kPlaceholder) {
            out += piece.text;
            return true;
        }
        if (static_cast<int>(digits.size()) < piece.width)
            out.append(static_cast<size_t>(piece.width) - digits.size(), u'0');
        out += digits;
        return true;
    });
    return out;
}

std::u16string LiteralValue(std::u16string_view value) {
    std::u16string out;
    ForEachPiece(value, [&](const ValuePiece& piece) {
        out += piece.text;
        return true;
    });
    return out;
}

std::u16string EscapeBraces(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        if (c == u'{' || c == u'}') out += c;
    }
    return out;
}

bool RefusePlaceholder(std::u16string_view item, std::u16string_view value, std::u16string& error) {
    if (!HasPlaceholder(value)) return true;
    error = Format(CodeText::kPlaceholderOutsideBatch, {Quoted(item)});
    return false;
}

bool CheckProfileEntry(const std::u16string& name, SettingItem& item, bool hasValue, const std::u16string& value,
                       std::u16string_view folder, const FileReader& read, PanelState& state, std::u16string& error) {
    if (!PanelStateFromValue(name, item, hasValue, value, folder, read, state, error)) return false;
    switch (CollectValue(item, state.Entry())) {
        case CollectResult::Ok:
            return true;
        case CollectResult::Missing:
            error = MissingMessage(name);
            return false;
        case CollectResult::Invalid:
            error = InvalidMessage(name);
            return false;
    }
    return false;
}

bool IsSecretItem(std::u16string_view name) { return name == u"设置蓝牙密码" || name == u"设置NFC校验密码"; }

PanelEntry PanelState::Entry() const {
    PanelEntry entry;
    entry.editText = editText;
    for (const ChoiceList& list : lists) entry.choices.emplace_back(list.SelectedText());
    entry.bitmap = hasBitmap ? &bitmap : nullptr;
    return entry;
}

bool PanelStateFromValue(const std::u16string& name, const SettingItem& item, bool hasValue,
                         const std::u16string& value, std::u16string_view folder, const FileReader& read,
                         PanelState& out, std::u16string& error) {
    out = PanelState{};
    out.lists = BuildChoiceLists(item);
    std::vector<ChoiceList>& lists = out.lists;
    switch (item.type) {
        case BareCommand:
        case ClearLogo:
            if (hasValue) {
                error = Format(CodeText::kTakesNoValue, {ItemDisplayName(name)});
                return false;
            }
            return true;
        case Choice:
            return !hasValue || lists.empty() || SelectOption(name, lists[0], value, error);
        case SerialParams: {
            if (!hasValue) return true;
            const std::vector<std::u16string> parts =
                common::SplitList<char16_t>(value, u',', common::EmptyItems::kKeep);
            if (parts.size() > lists.size()) {
                error = Format(CodeText::kTakesAtMostOptions,
                               {ItemDisplayName(name), common::Decimal(static_cast<int64_t>(lists.size()))});
                return false;
            }
            for (size_t i = 0; i < parts.size(); ++i)
                if (!SelectOption(name, lists[i], parts[i], error)) return false;
            return true;
        }
        case DownloadBitmap: {
            if (!hasValue) return true;
            const size_t comma = value.find(u',');
            if (!lists.empty() && !SelectOption(name, lists[0], value.substr(0, comma), error)) return false;
            return comma == std::u16string::npos ||
                   LoadBitmap(name, item.type, folder, value.substr(comma + 1), read, out, error);
        }
        case SetLogo:
            return !hasValue || value.empty() || LoadBitmap(name, item.type, folder, value, read, out, error);
        default:
            // Text entered in the item's field: the field refuses keys as it would while typing.
            if (const SettingControl* edit = FindEditControl(item)) {
                const EditConfig config = EditConfigFor(*edit);
                const EntryRefusal refusal = CheckTypedText(config, value);
                if (refusal != EntryRefusal::kNone) {
                    error = ItemDisplayName(name) + u": " + RefusalTitle() + u": " + RefusalText(refusal);
                    // The field's balloon shows while typing, beside the text; here the limit is said.
                    if (refusal == EntryRefusal::kTooLong)
                        error += Format(CodeText::kAtMostCharacters, {common::Decimal(TextLengthLimit(config))});
                    return false;
                }
            }
            out.editText = value;
            return true;
    }
}

bool ValueFromEntry(const std::u16string& name, const SettingItem& item, const PanelEntry& entry,
                    const std::u16string& bitmapPath, bool& hasValue, std::u16string& value, std::u16string& error) {
    hasValue = true;
    value.clear();
    switch (item.type) {
        case BareCommand:
        case ClearLogo:
            hasValue = false;
            return true;
        case Choice:
            if (!entry.choices.empty()) value = entry.choices[0];
            break;
        case SerialParams:
            for (size_t i = 0; i < entry.choices.size(); ++i) value += (i ? u"," : u"") + entry.choices[i];
            break;
        case DownloadBitmap:
            value = (entry.choices.empty() ? std::u16string() : entry.choices[0]) + u"," + bitmapPath;
            break;
        case SetLogo:
            value = bitmapPath;
            break;
        default:
            value = entry.editText;
            break;
    }
    if (value.find_first_of(u"\r\n") != std::u16string::npos) {
        error = Format(CodeText::kMultilineValue, {ItemDisplayName(name)});
        return false;
    }
    return true;
}

}  // namespace qdr
