#include "win/log.h"

#include "core/log_line.h"
#include <cwchar>

#include "hbt_version.h"
#include "win/system_calls.h"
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

common::Status LogFile::CreateNew(const std::wstring& path) {
    file_.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return winkit::CallStatus(u"CreateFileW", is_open());
}

common::Status OpenDefaultLog(LogFile& log, std::wstring& path) {
    // A clash needs someone who guesses the digits; a few new draws get past a squatter.
    constexpr int kNameAttempts = 16;
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0) return winkit::LastErrorFailure(u"GetTempPathW");
    if (length > MAX_PATH) return common::Failed(u"GetTempPathW", ERROR_BUFFER_OVERFLOW);
    std::wstring prefix(folder, length);
    if (prefix.back() != L'\\') prefix += L'\\';
    common::Status created = common::Failed(u"CreateFileW", ERROR_FILE_EXISTS);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        USHORT random = 0;
        const NTSTATUS drawn = Sys().BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random,
                                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(drawn)) return common::Failed(u"BCryptGenRandom", static_cast<unsigned long>(drawn));
        SYSTEMTIME now{};
        GetLocalTime(&now);
        wchar_t name[64] = {};
        swprintf(name, 64, L"HBTInstaller-%04u%02u%02u-%02u%02u%02u-%04X.log", now.wYear, now.wMonth, now.wDay,
                 now.wHour, now.wMinute, now.wSecond, random);
        const std::wstring candidate = prefix + name;
        if (candidate.size() >= MAX_PATH) return common::Failed(u"CreateFileW", ERROR_FILENAME_EXCED_RANGE);
        created = log.CreateNew(candidate);
        if (created) {
            path = candidate;
            return created;
        }
        if (created.error != ERROR_FILE_EXISTS && created.error != ERROR_ALREADY_EXISTS) return created;
    }
    return created;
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
