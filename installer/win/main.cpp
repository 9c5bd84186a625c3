// HBTInstaller: installs the printer's driver package and a printer on its USB port.
#include <windows.h>

#include "win/app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return hbt::theApp.Run(GetCommandLineW()); }
