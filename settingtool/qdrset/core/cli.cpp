#include "qdrset/core/cli.h"

#include "core/bitmap.h"
#include "core/catalog_texts.h"
#include "core/command.h"
#include "core/decimal.h"
#include "core/panel_model.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr::cli {
namespace {

bool CollectEntry(const SettingCatalog& catalog, const JobEntry& entry, const FileReader& read, Collected& out,
                  std::u16string& error) {
    const Argument& arg = entry.arg;
    const SettingItem* found = FindItemByAnyName(catalog, arg.item, out.name);
    if (!found) {
        error = Format(CodeText::kUnknownItem, {Quoted(arg.item)});
        return false;
    }
    out.item = *found;
    out.hasValue = arg.hasValue;
    out.given = arg.value;
    PanelState panel;
    return CheckProfileEntry(out.name, out.item, arg.hasValue, arg.value, entry.folder, read, panel, error);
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
    return CollectEntry(catalog, JobEntry{arg, u"", u""}, read, out, error);
}

bool CollectArguments(const SettingCatalog& catalog, const std::vector<std::u16string>& args, const FileReader& read,
                      std::vector<Collected>& out, std::u16string& error) {
    std::vector<JobEntry> job, literal;
    for (const std::u16string& text : args) job.push_back(JobEntry{SplitArgument(text), u"", u""});
    return LiteralJob(job, literal, error) && CollectJob(catalog, literal, read, out, error);
}

bool CollectJob(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
                std::vector<Collected>& out, std::u16string& error) {
    out.clear();
    for (const JobEntry& entry : job) {
        Collected c;
        if (!CollectEntry(catalog, entry, read, c, error)) {
            if (!entry.origin.empty()) error = entry.origin + u": " + error;
            return false;
        }
        out.push_back(std::move(c));
    }
    return true;
}

bool ProfileJobEntries(const std::u16string& path, std::string_view bytes, std::vector<JobEntry>& out,
                       std::u16string& error) {
    std::vector<ProfileLine> lines;
    ProfileError refused;
    if (!ParseProfile(bytes, lines, refused)) {
        // "PATH line N: reason", as the refusals of the entries read; "PATH: reason" for the whole file.
        error = path + (refused.line > 0 ? u" " : u": ") + ProfileErrorText(refused);
        return false;
    }
    const std::u16string folder = ProfileFolder(path);
    for (ProfileLine& line : lines) {
        out.push_back(JobEntry{Argument{std::move(line.item), line.hasValue, std::move(line.value)}, folder,
                               Format(CodeText::kJobLine, {path, common::Decimal(line.line)})});
    }
    return true;
}

bool ReadJob(const std::vector<JobSource>& sources, const FileReader& read, std::vector<JobEntry>& job,
             std::u16string& error) {
    for (const JobSource& source : sources) {
        if (!source.isProfile) {
            job.push_back(JobEntry{SplitArgument(source.text), u"", u""});
            continue;
        }
        std::vector<uint8_t> bytes;
        std::u16string reason;
        if (!read(source.text, bytes, reason)) {
            error = reason.empty() ? Format(CodeText::kCannotReadJob, {source.text})
                                   : Format(CodeText::kCannotReadJobBecause, {source.text, reason});
            return false;
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!ProfileJobEntries(source.text, text, job, error)) return false;
    }
    return true;
}

std::vector<JobEntry> ExpandJob(const std::vector<JobEntry>& job, int64_t unit) {
    std::vector<JobEntry> out = job;
    for (JobEntry& entry : out) entry.arg.value = ExpandPlaceholders(entry.arg.value, unit);
    return out;
}

bool LiteralJob(const std::vector<JobEntry>& job, std::vector<JobEntry>& out, std::u16string& error) {
    out = job;
    for (JobEntry& entry : out) {
        if (!RefusePlaceholder(entry.arg.item, entry.arg.value, error)) {
            if (!entry.origin.empty()) error = entry.origin + u": " + error;
            return false;
        }
        entry.arg.value = LiteralValue(entry.arg.value);
    }
    return true;
}

std::u16string ListText(const SettingCatalog& catalog) {
    std::u16string out;
    for (const auto& [name, item] : catalog) {
        out += item.contextName + u"\t" + name + u"\t" + common::Decimal(item.type) + u"\t" +
               common::Decimal(item.setmode) + u"\t" + item.hide + u"\t" + std::u16string(EnglishItemName(name)) +
               u"\n";
    }
    return out;
}

namespace {

// A catalogue text as people read it: the current language's, then the other one's where it
// differs ("“第二张” (“Bitmap 2”)", or "“Bitmap 2” (“第二张”)" in English).
std::u16string BothLanguages(std::u16string_view catalogText, std::u16string_view english) {
    const bool same = catalogText == english;
    if (EnglishTexts()) return Quoted(ShownEnglish(english)) + (same ? u"" : u" (" + Quoted(catalogText) + u")");
    return Quoted(catalogText) + (same ? u"" : u" (" + Quoted(english) + u")");
}

}  // namespace

std::u16string ShowText(const std::u16string& name, const SettingItem& item) {
    using common::Decimal;
    std::u16string out;
    auto line = [&out](const std::u16string& text) { out += text + u"\n"; };
    line(Format(CodeText::kShowItem, {name}));
    line(Format(CodeText::kShowEnglishName, {EnglishItemName(name)}));
    line(Format(CodeText::kShowContext, {ContextDisplayName(item.contextName)}));
    line(Format(CodeText::kShowType, {Decimal(item.type)}));
    line(Tr(item.setmode != 0 ? CodeText::kShowSentInSettingMode : CodeText::kShowSentAfterSettingMode));
    if (item.Hidden()) line(Tr(CodeText::kShowHidden));

    for (const ChoiceList& list : BuildChoiceLists(item)) {
        const size_t head = list.options.empty() ? 0 : list.options[0].control;
        std::u16string selected = Tr(CodeText::kShowNoDefault);
        if (list.selected >= 0) {
            const ChoiceOption& o = list.options[static_cast<size_t>(list.selected)];
            selected = Quoted(ControlDisplayText(name, o.control, CatalogField::kName, o.name));
        }
        line(Format(CodeText::kShowList,
                    {Quoted(ControlDisplayText(name, head, CatalogField::kLabel, list.label)), selected}));
        for (const ChoiceOption& o : list.options)
            line(u"  " + BothLanguages(o.name, EnglishControlText(name, o.control, CatalogField::kName, o.name)) +
                 u" = " + o.cmd);
    }
    for (size_t i = 0; i < item.controls.size(); ++i) {
        const SettingControl& edit = item.controls[i];
        if (&edit != FindEditControl(item)) continue;
        const EditConfig c = EditConfigFor(edit);
        std::u16string text = Format(c.mode == 1 ? CodeText::kShowEntryDigits : CodeText::kShowEntryText,
                                     {Quoted(ControlLabel(name, i, edit))});
        if (c.min != 0 || c.max != 0) text += Format(CodeText::kShowValueRange, {Decimal(c.min), Decimal(c.max)});
        if (c.length != 0) text += Format(CodeText::kShowExactLength, {Decimal(c.length)});
        if (c.minlength != 0 || c.maxlength != 0)
            text += Format(CodeText::kShowLengthRange, {Decimal(c.minlength), Decimal(c.maxlength)});
        line(text);
    }
    if (const BitmapLimits* limits = BitmapLimitsForItemType(item.type)) {
        line(Format(CodeText::kShowBitmap, {Decimal(limits->maxFileBytes), Decimal(limits->maxStride),
                                            Decimal(int64_t{limits->maxStride} * 8), Decimal(limits->maxRows)}));
    }
    for (size_t i = 0; i < item.controls.size(); ++i)
        if (item.controls[i].type == ControlKind::kTip)
            line(Format(CodeText::kShowTip, {ControlName(name, i, item.controls[i])}));

    // In English the item's English name, quoted for the shell since it holds blanks.
    const bool english = EnglishTexts() && EnglishItemName(name) != name;
    std::u16string usage = english ? std::u16string(EnglishItemName(name)) : name;
    switch (item.type) {
        case BareCommand:
        case ClearLogo:
            break;
        case Choice:
            usage += u"=OPTION";
            break;
        case SerialParams:
            usage += u"=OPTION[,OPTION...]";
            break;
        case DownloadBitmap:
            usage += u"=SLOT,FILE.BMP";
            break;
        case SetLogo:
            usage += u"=FILE.BMP";
            break;
        default:
            usage += u"=TEXT";
            break;
    }
    if (english) usage = u"\"" + usage + u"\"";
    if (item.type == SerialParams) usage += Tr(CodeText::kShowSerialUsage);
    line(Format(CodeText::kShowUsage, {usage}));
    return out;
}

std::u16string BuildLine(const std::u16string& name, const Bytes& message) {
    return name + u"\t" + SpacedHexText(message.data(), message.size());
}

}  // namespace qdr::cli
