#include "station/job.h"

#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/panel_model.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr::station {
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

// An ITEM=VALUE argument as a job entry, its value checked as a profile's line is checked.
bool ArgumentEntry(std::u16string_view text, std::vector<JobEntry>& job, std::u16string& error) {
    Argument arg = SplitArgument(text);
    if (!CheckPlaceholders(arg.value, error)) {
        error = arg.item + u": " + error;
        return false;
    }
    job.push_back(JobEntry{std::move(arg), u"", u""});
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
    return CollectEntry(catalog, JobEntry{arg, u"", u""}, read, out, error);
}

bool CollectArguments(const SettingCatalog& catalog, const std::vector<std::u16string>& args, const FileReader& read,
                      std::vector<Collected>& out, std::u16string& error) {
    std::vector<JobEntry> job, literal;
    for (const std::u16string& text : args)
        if (!ArgumentEntry(text, job, error)) return false;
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
            if (!ArgumentEntry(source.text, job, error)) return false;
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

}  // namespace qdr::station
