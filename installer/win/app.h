// The application object: the language of the messages, the log, and the two ways to run, with
// the main dialog or quietly.
#pragma once

#include <string>

#include "core/command_line.h"
#include "win/log.h"

namespace hbt {

class CHBTInstallerApp {
public:
    int useChinese = 1;  // 1 Chinese texts, 0 English
    // The run's exit code, once the main dialog has run.
    int exitCode = kExitDone;
    // The folder of the package: the one that holds the program (set by Run).
    std::wstring packageRoot;

    // Picks the language and runs the main dialog. Returns FALSE: the program ends when the
    // dialog is gone.
    int InitInstance();
    // The program: the command line, the log, then the quiet mode or the windows; returns the
    // exit code.
    int Run(const wchar_t* commandLine);
    // What the command line asks for (the installation, /check), told through `ui`; returns
    // the exit code. The main dialog calls it while it starts, the quiet mode directly.
    int Execute(InstallerUi& ui);

    const CommandLine& commandLine() const { return line_; }
    void set_command_line(const CommandLine& line) { line_ = line; }

private:
    void ChooseLanguage();
    // Opens the log of /log or the default one; a failure only when the file of /log cannot be
    // opened.
    common::Status OpenLog(const wchar_t* commandLine);
    // Tells the user a wrong command line (or a log that cannot be opened).
    void ReportUsage(const std::u16string& error);

    CommandLine line_;
    LogFile log_;
};

extern CHBTInstallerApp theApp;

// The folder that holds the running program, without a closing backslash: the package root.
std::wstring ProgramFolder();

// The platform of the native system, from its processor architecture.
int NativeInstallPlatform();

}  // namespace hbt
