// The plug-in's property pages. Each Add function hands one page to the driver's
// pfnComPropSheet and returns what that call returns (a failure is zero or negative).
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>

#include "intrface/oem_interface.h"
#include "winkit/driver_directory.h"

// Each page keeps the name of its own sheet's printer: one process may show the sheets of
// several printers at once, so a name remembered process-wide can belong to another sheet.
// Names are kept up to 1023 characters.
constexpr size_t kPrinterNameChars = 1024;
void CopyPrinterName(WCHAR (&to)[kPrinterNameChars], const OEMUIPSPARAM& sheet);

// Hands the driver a page from this module whose lParam is `context` and whose callback
// `release` frees it when the sheet releases the page.
LONG_PTR AddPageWithContext(PPROPSHEETUI_INFO info, WORD templateId, DLGPROC dialogProc, void* context,
                            LPFNPSPCALLBACKW release);

// The status and About pages: a page whose context holds only its printer's name, allocated
// from the driver's OEM heap and freed when the sheet releases the page. Returns what
// pfnComPropSheet returns, or ERR_CPSUI_ALLOCMEM_FAILED when there is no context.
LONG_PTR AddPrinterPage(PPROPSHEETUI_INFO info, WORD templateId, DLGPROC dialogProc);
// At WM_INITDIALOG of such a page: keeps its context with the window.
void AttachPrinterPage(HWND page, LPARAM initParam);
// The page's printer name; empty before AttachPrinterPage.
PCWSTR PrinterPageName(HWND page);

// Document properties: the advanced settings page over the sheet's private DEVMODE block.
LONG_PTR AddLabelPage(PPROPSHEETUI_INFO info);
// Printer properties: the status page, then the About page.
LONG_PTR AddStatusPage(PPROPSHEETUI_INFO info);
LONG_PTR AddAboutPage(PPROPSHEETUI_INFO info);

INT_PTR CALLBACK DlgLabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DlgStatusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK QueryIdProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DlgAboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Reads one printer-data value of `printerName` into `answer` (terminated, cut to
// answerChars - 1 characters). FALSE when the printer cannot be opened or the value read.
BOOL GetPrintStatus2(PCWSTR printerName, PCWSTR valueName, PWSTR answer, size_t answerChars);

// The printer driver directory of this machine and environment; empty when unknown.
inline std::wstring PrinterDriverDirectory() {
    return winkit::PrinterDriverDirectory(nullptr, ::GetPrinterDriverDirectoryW).value_or(std::wstring());
}
