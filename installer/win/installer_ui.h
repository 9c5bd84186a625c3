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
    bool console_ = false;
};

class QuietUi : public InstallerUi {
public:
    // `answer` answers the prompt; without one the prompt's text is written and the
    // installed printers are left alone.
    QuietUi(const StandardOutput& out, std::optional<PromptAnswer> answer) : out_(out), answer_(answer) {}
    PromptAnswer AskDuplicate(int count) override;
    void ShowMessage(const MessageText& message) override;
    void ShowSystemError(const std::u16string& text) override;

private:
    const StandardOutput& out_;
    std::optional<PromptAnswer> answer_;
};

}  // namespace hbt
