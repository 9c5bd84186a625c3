// Resource ids of HBTInstaller (its version is in hbt_version.h, made by CMake).
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_HBTINSTALLER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_PROMPT 130
#define IDB_PROMPT 135
// The list of the driver package's files, in a release's build only (RCDATA).
#define IDR_PACKAGE_LIST 140

#define IDC_EDIT_PRINTER_NAME 1000
#define IDC_LIST_PORT 1001
#define IDC_BTN_DELETE 1002
#define IDC_STATIC_TIP 1003
#define IDC_PROMPT_PICTURE 1004

// The About item of the window menu.
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
