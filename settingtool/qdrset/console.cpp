#include "qdrset/console.h"

#include <windows.h>

#include "core/text.h"

namespace qdr {
namespace {

void Write(DWORD which, std::u16string_view text) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        const auto* p = reinterpret_cast<const wchar_t*>(text.data());
        size_t left = text.size();
        while (left > 0) {
            DWORD done = 0;
            const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
            if (!WriteConsoleW(h, p, chunk, &done, nullptr) || done == 0) return;
            p += done;
            left -= done;
        }
        return;
    }
    const std::string utf8 = Utf16ToUtf8(text);
    const char* p = utf8.data();
    size_t left = utf8.size();
    while (left > 0) {
        DWORD done = 0;
        const DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
        if (!WriteFile(h, p, chunk, &done, nullptr) || done == 0) return;
        p += done;
        left -= done;
    }
}

}  // namespace

void WriteOut(std::u16string_view text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteErr(std::u16string_view text) { Write(STD_ERROR_HANDLE, text); }

}  // namespace qdr
