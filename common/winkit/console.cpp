#include "winkit/console.h"

#include <algorithm>
#include <string>

namespace winkit {
namespace {

// Large WriteConsoleW calls fail on older consoles (a shared 64 KB heap); 8192 units stay
// well below that.
constexpr size_t kConsoleChunk = 8192;
constexpr size_t kFileChunk = size_t{1} << 20;

}  // namespace

void WriteText(HANDLE handle, std::wstring_view text) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        for (size_t done = 0; done < text.size();) {
            const DWORD piece = static_cast<DWORD>(std::min(text.size() - done, kConsoleChunk));
            DWORD written = 0;
            if (!WriteConsoleW(handle, text.data() + done, piece, &written, nullptr) || written == 0) return;
            done += written;
        }
        return;
    }
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
    for (size_t done = 0; done < utf8.size();) {
        const DWORD piece = static_cast<DWORD>(std::min(utf8.size() - done, kFileChunk));
        DWORD written = 0;
        if (!WriteFile(handle, utf8.data() + done, piece, &written, nullptr) || written == 0) return;
        done += written;
    }
}

}  // namespace winkit
