#include "win/installer_ui.h"

#include <string>

#include "win/dialogs.h"
#include "win/log.h"
#include "winkit/console.h"
#include "winkit/wide.h"

using winkit::Wide;

namespace hbt {

PromptAnswer WindowUi::AskDuplicate(int count) {
    CPrompt prompt(count);
    if (prompt.DoModal(owner_) != IDOK) return PromptAnswer::kExit;
    return prompt.add ? PromptAnswer::kAdd : PromptAnswer::kDelete;
}

void WindowUi::ShowMessage(const MessageText& message) {
    MessageBoxW(owner_, Wide(message.text).c_str(), Wide(message.caption).c_str(), MB_ICONINFORMATION | MB_TOPMOST);
}

void WindowUi::ShowSystemError(const std::u16string& text) {
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(kSystemErrorCaption).c_str(), MB_ICONINFORMATION);
}

StandardOutput::StandardOutput() {
    HANDLE inherited = GetStdHandle(STD_OUTPUT_HANDLE);
    if (inherited && inherited != INVALID_HANDLE_VALUE && GetFileType(inherited) != FILE_TYPE_UNKNOWN) {
        handle_ = inherited;
        return;
    }
    // Started from a console without redirection: a GUI program has no standard handles, so
    // it borrows its parent's console. The handle lives as long as the process.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) handle_ = console;
    }
}

void StandardOutput::WriteLine(std::u16string_view text) const {
    if (handle_) winkit::WriteText(handle_, Wide(text) + L"\r\n");
}

PromptAnswer QuietUi::AskDuplicate(int count) {
    // Nothing answers the question: say what was found, so the exit code can be understood.
    out_.WriteLine(PromptText(count));
    return PromptAnswer::kExit;
}

void QuietUi::ShowMessage(const MessageText& message) { out_.WriteLine(message.text); }

void QuietUi::ShowSystemError(const std::u16string& text) { out_.WriteLine(text); }

PromptAnswer LoggedUi::AskDuplicate(int count) {
    LogNote(u"prompt", PromptText(count));
    const PromptAnswer answer = shown_.AskDuplicate(count);
    LogNote(u"answer", answer == PromptAnswer::kAdd ? u"add" : answer == PromptAnswer::kDelete ? u"delete" : u"exit");
    return answer;
}

void LoggedUi::ShowMessage(const MessageText& message) {
    LogNote(u"message", message.text);
    shown_.ShowMessage(message);
}

void LoggedUi::ShowSystemError(const std::u16string& text) {
    LogNote(u"system error", text);
    shown_.ShowSystemError(text);
}

}  // namespace hbt
