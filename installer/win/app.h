// The application object: the language of the messages, and the two ways to run, with the
// main dialog or quietly.
#pragma once

#include "core/command_line.h"

namespace hbt {

class CHBTInstallerApp {
public:
    int useChinese = 1;  // 1 Chinese texts, 0 English

    // Picks the language and runs the main dialog. Returns FALSE: the program ends when the
    // dialog is gone.
    int InitInstance();
    // Runs the installation without any window; returns the quiet exit code.
    int RunQuiet(const CommandLine& line);
    // The program: the quiet mode when the command line asks for it, else the windows.
    int Run(const wchar_t* commandLine);

private:
    void ChooseLanguage();
};

extern CHBTInstallerApp theApp;

}  // namespace hbt
