#include "win/file_io.h"

#include <windows.h>

#include <cstdio>

#include "winkit/handles.h"
#include "winkit/wide.h"

using winkit::W;
using winkit::Wide;

namespace qdr {

bool ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes) {
    winkit::UniqueCFile f(_wfopen(W(path), L"rb"));
    if (!f) return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    return !std::ferror(f.get());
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
