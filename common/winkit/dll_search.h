// Where the programs' DLLs come from. Windows looks for a DLL that is not one of its known DLLs
// in the program's own folder first, so a DLL planted beside a program (in a Downloads folder,
// say) would run with the program's rights, an elevated installer's included. The programs
// therefore import at load time only known DLLs and delay-load every other system DLL (see
// cmake/DelayLoad.cmake); this limits where those later loads look.
#pragma once

#include <windows.h>

namespace winkit {

// Makes every later DLL load of the process, delay-loaded imports included, look in the
// system folder only. Call it first thing in the program's entry point. False when the
// system lacks SetDefaultDllDirectories (Windows 7 without update KB2533623); delay-loaded
// DLLs are then loaded by their full path in the system folder instead.
bool LimitDllSearchToSystemFolder();

// System DLL `name` (no folder), loaded from the system folder or, for a DLL that the
// program's manifest redirects (version 6 of the common controls), from where the manifest
// says. Null with the last error set when it cannot be loaded.
HMODULE LoadSystemDll(const char* name);

}  // namespace winkit
