#include "win/file_io.h"

#include <windows.h>

#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::W;
using winkit::Wide;

namespace qdr {

bool ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes, std::u16string& reason) {
    bytes.clear();
    winkit::UniqueFile file(
        CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    const auto failed = [&reason] {
        reason = winkit::U16(winkit::SystemErrorText(GetLastError()));
        return false;
    };
    if (!file) return failed();
    uint8_t buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return failed();
        if (got == 0) return true;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes) {
    std::u16string reason;
    return ReadWholeFile(path, bytes, reason);
}

bool FileLargerThan(const std::u16string& path, int64_t bytes) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return false;
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return size > static_cast<uint64_t>(bytes);
}

FileReader WholeFileReader() {
    return [](const std::u16string& path, std::vector<uint8_t>& bytes, std::u16string& reason) {
        return ReadWholeFile(path, bytes, reason);
    };
}

bool WriteFileReplacing(const std::u16string& path, std::string_view bytes) {
    const std::wstring target = Wide(path);
    const std::wstring temporary = target + L".saving";
    bool written = false;
    {
        winkit::UniqueFile file(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD done = 0;
        written = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                  done == bytes.size() && FlushFileBuffers(file.get());
    }
    if (written && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace qdr
