#include "win/log.h"

#include "core/log_line.h"
#include "hbt_version.h"
#include "winkit/call_status.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::Wide;

namespace hbt {
namespace {

LogFile* gLog = nullptr;

LogTime Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace

common::Status LogFile::Open(const std::wstring& path) {
    // Appending writes go to the end even when another run writes the same file.
    file_.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return winkit::CallStatus(u"CreateFileW", is_open());
}

void LogFile::WriteLine(std::u16string_view line) {
    if (!file_) return;
    const std::wstring wide = Wide(line) + L"\r\n";
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(file_.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

std::wstring DefaultLogPath() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return L"";
    std::wstring path(folder, length);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + L"HBTInstaller.log";
}

void SetLog(LogFile* log) { gLog = log; }

void LogStep(std::u16string_view arguments, const common::Status& status) {
    if (!gLog) return;
    const std::u16string text = status.ok ? u"" : U16(winkit::StatusErrorText(status));
    gLog->WriteLine(LogLine(Now(), status.call, arguments, LogResult(status, text)));
}

void LogNote(std::u16string_view what, std::u16string_view detail) {
    if (!gLog) return;
    gLog->WriteLine(LogLine(Now(), what, detail, u""));
}

void LogHeader(std::u16string_view commandLine, unsigned languageId, bool chinese) {
    if (!gLog) return;
    gLog->WriteLine(LogHeader(Now(), U16(HBT_VERSION_TEXT), commandLine, languageId, chinese));
}

common::Status Logged(std::u16string_view arguments, common::Status status) {
    LogStep(arguments, status);
    return status;
}

}  // namespace hbt
