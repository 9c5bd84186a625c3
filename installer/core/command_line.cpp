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
    std::optional<Action> action;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        std::optional<Action> named;
        if (IsSwitch(argument, u"quiet")) continue;
        if (IsSwitch(argument, u"check")) {
            line.check = true;
            continue;
        }
        if (IsSwitch(argument, u"log")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                line.error = u"/log needs a file name";
                return line;
            }
            if (line.logFile) {
                line.error = u"/log is given twice";
                return line;
            }
            line.logFile = arguments[++i];
            continue;
        }
        if (IsSwitch(argument, u"add")) named = Action::kAdd;
        else if (IsSwitch(argument, u"remove")) named = Action::kRemove;
        else if (IsSwitch(argument, u"repair")) named = Action::kRepair;
        if (!named) {
            if (!line.quiet) continue;  // the windows have always ignored what they do not know
            line.error = u"unknown argument: " + argument;
            return line;
        }
        if (action && *action != *named) {
            line.error = u"/add, /remove and /repair exclude each other";
            return line;
        }
        action = named;
    }
    if (action) line.action = *action;
    return line;
}

int ExitCodeOf(const InstallResult& result) {
    switch (result.outcome) {
    case InstallOutcome::kInstalled:
    case InstallOutcome::kRepaired:
        return result.restartNeeded() ? kExitRestartNeeded : kExitDone;
    case InstallOutcome::kRemoved:
        return kExitDone;
    case InstallOutcome::kNothingDone:
        return kExitNothingDone;
    case InstallOutcome::kFailed:
    case InstallOutcome::kLeftOver:
        break;
    }
    return kExitFailed;
}

}  // namespace hbt
