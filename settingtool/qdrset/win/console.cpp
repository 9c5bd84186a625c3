#include "qdrset/win/console.h"

#include <windows.h>

#include "winkit/console.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

std::wstring_view View(std::u16string_view text) { return std::wstring_view(winkit::W(text.data()), text.size()); }

}  // namespace

void WriteOut(std::u16string_view text) { winkit::WriteText(GetStdHandle(STD_OUTPUT_HANDLE), View(text)); }
void WriteErr(std::u16string_view text) { winkit::WriteText(GetStdHandle(STD_ERROR_HANDLE), View(text)); }

}  // namespace qdr
