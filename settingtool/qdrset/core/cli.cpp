#include "qdrset/core/cli.h"

#include "core/bitmap.h"
#include "core/command.h"
#include "core/decimal.h"
#include "core/panel_model.h"
#include "core/text.h"

namespace qdr::cli {
namespace {

bool CollectEntry(const SettingCatalog& catalog, const JobEntry& entry, const FileReader& read, Collected& out,
                  std::u16string& error) {
    const Argument& arg = entry.arg;
    const SettingItem* found = catalog.Find(arg.item);
    if (!found) {
        error = u"unknown item " + Quoted(arg.item) + u" (qdrset list shows the items)";
        return false;
    }
    out.name = arg.item;
    out.item = *found;
    out.hasValue = arg.hasValue;
    out.given = arg.value;
    PanelState panel;
    return CheckProfileEntry(arg.item, out.item, arg.hasValue, arg.value, entry.folder, read, panel, error);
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
                               path + u" line " + common::Decimal(line.line)});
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
            error = u"cannot read job file " + source.text + (reason.empty() ? u"" : u": " + reason);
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
               common::Decimal(item.setmode) + u"\t" + item.hide + u"\n";
    }
    return out;
}

std::u16string ShowText(const std::u16string& name, const SettingItem& item) {
    std::u16string out;
    out += u"item: " + name + u"\n";
    out += u"context: " + item.contextName + u"\n";
    out += u"type: " + common::Decimal(item.type) + u"\n";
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
        if (c.min != 0 || c.max != 0) out += u", value " + common::Decimal(c.min) + u" to " + common::Decimal(c.max);
        if (c.length != 0) out += u", exactly " + common::Decimal(c.length) + u" characters";
        if (c.minlength != 0 || c.maxlength != 0)
            out += u", " + common::Decimal(c.minlength) + u" to " + common::Decimal(c.maxlength) + u" characters";
        out += u"\n";
    }
    if (const BitmapLimits* limits = BitmapLimitsForItemType(item.type)) {
        out += u"bitmap: a 1-bit .BMP file of at most " + common::Decimal(limits->maxFileBytes) +
               u" bytes, rows of at most " + common::Decimal(limits->maxStride) + u" bytes (" +
               common::Decimal(int64_t{limits->maxStride} * 8) + u" pixels), at most " +
               common::Decimal(limits->maxRows) + u" rows\n";
    }
    for (const SettingControl& c : item.controls)
        if (c.type == ControlKind::kTip) out += u"tip: " + c.name + u"\n";

    std::u16string usage;
    switch (item.type) {
        case BareCommand:
        case ClearLogo:
            usage = name;
            break;
        case Choice:
            usage = name + u"=OPTION";
            break;
        case SerialParams:
            usage = name + u"=OPTION[,OPTION...] (in list order; lists not given keep their default)";
            break;
        case DownloadBitmap:
            usage = name + u"=SLOT,FILE.BMP";
            break;
        case SetLogo:
            usage = name + u"=FILE.BMP";
            break;
        default:
            usage = name + u"=TEXT";
            break;
    }
    out += u"usage: " + usage + u"\n";
    return out;
}

std::u16string BuildLine(const std::u16string& name, const Bytes& message) {
    return name + u"\t" + SpacedHexText(message.data(), message.size());
}

}  // namespace qdr::cli
