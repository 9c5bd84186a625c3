// Loading the catalogue: the built-in document is written over the catalogue file in the
// user's Documents folder, then parsed from there.
#pragma once

#include <string>

#include "core/catalog.h"

namespace qdr {

// Where the catalogue's messages go: a message box titled with the program's name in the
// windows, standard error in the console tool.
using CatalogMessageSink = void (*)(const std::wstring& text);

void ShowCatalogMessageBox(const std::wstring& text);
// The program's file name without its extension: the title of its message boxes.
std::wstring ProgramTitle();

inline constexpr wchar_t kCatalogRelativePath[] = L"\\QDR\\ToolConfing.xml";
inline constexpr int kCatalogResourceId = 130;

// The catalogue file's path; empty when the shell cannot report the Documents folder.
std::wstring CatalogFilePath();

// Writes the built-in catalogue over the file and parses it. The catalogue is empty when
// the resource is missing or the file cannot be read or parsed.
SettingCatalog CatalogLoad(CatalogMessageSink sink = ShowCatalogMessageBox);

// Parses the file at `path` into `catalog`; false (after a message) when it cannot.
bool CatalogParse(const std::wstring& path, SettingCatalog& catalog, CatalogMessageSink sink = ShowCatalogMessageBox);

}  // namespace qdr
