#include "core/command_line.h"

namespace hbt {
namespace {

// "/name" or "-name", any case.
bool IsSwitch(const std::u16string& argument, std::u16string_view name) {
    if (argument.size() != name.size() + 1 || (argument[0] != u'/' && argument[0] != u'-')) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t c = argument[i + 1];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != name[i]) return false;
    }
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments) {
    CommandLine line;
    for (const std::u16string& argument : arguments)
        if (IsSwitch(argument, u"quiet")) line.quiet = true;
    if (!line.quiet) return line;
    for (const std::u16string& argument : arguments) {
        if (IsSwitch(argument, u"quiet")) continue;
        std::optional<PromptAnswer> answer;
        if (IsSwitch(argument, u"add")) answer = PromptAnswer::kAdd;
        else if (IsSwitch(argument, u"remove")) answer = PromptAnswer::kDelete;
        if (!answer) {
            line.error = u"unknown argument: " + argument;
            return line;
        }
        if (line.answer && *line.answer != *answer) {
            line.error = u"/add and /remove exclude each other";
            return line;
        }
        line.answer = answer;
    }
    return line;
}

int QuietExitCode(InstallOutcome outcome) {
    switch (outcome) {
    case InstallOutcome::kInstalled:
    case InstallOutcome::kRemoved:
        return kExitDone;
    case InstallOutcome::kNothingDone:
        return kExitNothingDone;
    case InstallOutcome::kFailed:
        break;
    }
    return kExitFailed;
}

}  // namespace hbt
