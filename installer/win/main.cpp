// HBTInstaller: installs the printer's driver package and a printer on its USB port.
#include <windows.h>

#include "win/app.h"
#include "winkit/dll_search.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    winkit::LimitDllSearchToSystemFolder();
    return hbt::theApp.Run(GetCommandLineW());
}
