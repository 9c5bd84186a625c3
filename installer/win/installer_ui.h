// The two ways the installation talks to the user: windows (the prompt dialog and message
// boxes) and the quiet mode (no window; the messages go to standard output).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/install_pass.h"

namespace hbt {

class WindowUi : public InstallerUi {
public:
    // `owner` owns the prompt and the outcome messages.
    explicit WindowUi(HWND owner) : owner_(owner) {}
    PromptAnswer AskDuplicate(int count) override;
    void ShowMessage(const MessageText& message) override;
    void ShowSystemError(const std::u16string& text) override;

private:
    HWND owner_;
};

// Standard output of a program without a console of its own: the inherited handle when
// output is redirected, else the console of the parent (cmd.exe), when there is one.
class StandardOutput {
public:
    StandardOutput();
    // Writes one line: UTF-16 to a console, UTF-8 to a file or pipe.
    void WriteLine(std::u16string_view text) const;

private:
    HANDLE handle_ = nullptr;
};

// Nothing answers the prompt in the quiet mode (/add and /remove answer it beforehand): its
// text is written and the printers of the driver are left alone.
class QuietUi : public InstallerUi {
public:
    explicit QuietUi(const StandardOutput& out) : out_(out) {}
    PromptAnswer AskDuplicate(int count) override;
    void ShowMessage(const MessageText& message) override;
    void ShowSystemError(const std::u16string& text) override;

private:
    const StandardOutput& out_;
};

// Writes what the user is shown and asked to the log, and passes it on.
class LoggedUi : public InstallerUi {
public:
    explicit LoggedUi(InstallerUi& shown) : shown_(shown) {}
    PromptAnswer AskDuplicate(int count) override;
    void ShowMessage(const MessageText& message) override;
    void ShowSystemError(const std::u16string& text) override;

private:
    InstallerUi& shown_;
};

}  // namespace hbt
