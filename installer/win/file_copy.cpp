#include "win/file_copy.h"

#include <bcrypt.h>

#include <cwchar>
#include <vector>

#include "core/rules.h"
#include "win/log.h"
#include "win/package_check.h"
#include "win/system_calls.h"
#include "winkit/call_status.h"
#include "winkit/handles.h"
#include "winkit/wide.h"

using winkit::U16;

namespace hbt {
namespace {

constexpr DWORD kCopyChunkBytes = 64 * 1024;
// Random names are tried this many times before a folder counts as one that cannot be written.
constexpr int kTemporaryNameAttempts = 8;
constexpr wchar_t kTemporaryPrefix[] = L"~hbt";
constexpr wchar_t kTemporarySuffix[] = L".tmp";
constexpr size_t kTemporaryHexDigits = 8;

bool InUse(unsigned long error) { return error == kErrorAccessDenied || error == kErrorSharingViolation; }

// A new file beside `target` under a random name of the form ~hbtXXXXXXXX.tmp, opened for
// writing by nobody else. CREATE_NEW never opens a file or a link that is there already.
common::Status CreateTemporaryBeside(const std::wstring& target, std::wstring& path, winkit::UniqueFile& file) {
    const size_t slash = target.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    common::Status created = common::Failed(u"CreateFileW", ERROR_FILE_EXISTS);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        ULONG random = 0;
        const NTSTATUS drawn = Sys().BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random,
                                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(drawn))
            return common::Failed(u"BCryptGenRandom", static_cast<unsigned long>(drawn), common::ErrorKind::kNtStatus);
        wchar_t name[32] = {};
        swprintf(name, 32, L"%ls%08lX%ls", kTemporaryPrefix, static_cast<unsigned long>(random), kTemporarySuffix);
        path = folder + name;
        if (!PathFits(path)) return common::Failed(u"CreateFileW", kErrorFilenameTooLong);
        file.reset(
            Sys().CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        created = winkit::CallStatus(u"CreateFileW", static_cast<bool>(file));
        if (created || (created.error != ERROR_FILE_EXISTS && created.error != ERROR_ALREADY_EXISTS)) return created;
    }
    return created;
}

// The bytes of `from`, from its start, into `to`, flushed to the disk.
common::Status WriteAll(HANDLE from, HANDLE to) {
    LARGE_INTEGER start{};
    if (!Sys().SetFilePointerEx(from, start, nullptr, FILE_BEGIN)) return winkit::LastErrorFailure(u"SetFilePointerEx");
    std::vector<char> buffer(kCopyChunkBytes);
    for (;;) {
        DWORD read = 0;
        if (!Sys().ReadFile(from, buffer.data(), kCopyChunkBytes, &read, nullptr))
            return winkit::LastErrorFailure(u"ReadFile");
        if (read == 0) break;
        DWORD written = 0;
        if (!Sys().WriteFile(to, buffer.data(), read, &written, nullptr)) return winkit::LastErrorFailure(u"WriteFile");
        if (written != read) return common::Failed(u"WriteFile", ERROR_WRITE_FAULT);
    }
    // The source's modification time, as a file copy keeps it.
    FILETIME modified{};
    if (GetFileTime(from, nullptr, nullptr, &modified)) SetFileTime(to, nullptr, nullptr, &modified);
    return winkit::CallStatus(u"FlushFileBuffers", Sys().FlushFileBuffers(to) != FALSE);
}

// The target cannot be replaced now: the same bytes stay as they are, other ones wait for the
// next restart. `temporary` holds the new bytes.
common::Status ReplaceAtRestart(HANDLE from, const Sha256* sha256, std::u16string_view shownSource,
                                const std::wstring& temporary, const std::wstring& target, CopyReport& report) {
    const std::u16string shownTarget = U16(target);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A folder in the way is no file that a restart could replace.
        LogNote(u"not replaced", shownTarget + u" is a folder");
        Sys().DeleteFileW(temporary.c_str());
        return common::Failed(u"MoveFileExW", kErrorAccessDenied);
    }
    Sha256 wanted{};
    if (sha256) {
        wanted = *sha256;
    } else {
        LARGE_INTEGER start{};
        const common::Result<Sha256> source = Sys().SetFilePointerEx(from, start, nullptr, FILE_BEGIN)
                                                  ? FileSha256(from)
                                                  : winkit::LastErrorFailure(u"SetFilePointerEx");
        if (!source) {
            Sys().DeleteFileW(temporary.c_str());
            return Logged(shownSource, source.status());
        }
        wanted = *source;
    }
    const common::Result<Sha256> there = FileSha256At(target);
    if (there && *there == wanted) {
        LogNote(u"in use, not replaced", shownTarget + u" is the package's " + std::u16string(shownSource));
        Sys().DeleteFileW(temporary.c_str());
        return common::Succeeded(u"MoveFileExW");
    }
    const common::Status scheduled =
        Logged(U16(temporary) + u" -> " + shownTarget + u" at the next restart",
               winkit::CallStatus(u"MoveFileExW",
                                  Sys().MoveFileExW(temporary.c_str(), target.c_str(),
                                                    MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != FALSE));
    if (!scheduled) {
        Sys().DeleteFileW(temporary.c_str());
        return scheduled;
    }
    LogNote(u"in use, replaced at the next restart",
            shownTarget + (there ? u" differs from" : u" cannot be compared with") + u" the package's " +
                std::u16string(shownSource) + u"; the new file waits beside it as " + U16(temporary));
    report.replacedAtRestart.push_back(shownTarget);
    return scheduled;
}

}  // namespace

bool IsCopyTemporaryName(std::wstring_view name) {
    const size_t prefix = wcslen(kTemporaryPrefix), suffix = wcslen(kTemporarySuffix);
    if (name.size() != prefix + kTemporaryHexDigits + suffix) return false;
    if (name.substr(0, prefix) != kTemporaryPrefix || name.substr(prefix + kTemporaryHexDigits) != kTemporarySuffix)
        return false;
    for (wchar_t c : name.substr(prefix, kTemporaryHexDigits))
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) return false;
    return true;
}

common::Status CopyIntoPlace(HANDLE from, const Sha256* sha256, std::u16string_view shownSource,
                             const std::wstring& target, CopyReport& report) {
    const std::u16string what = std::u16string(shownSource) + u" -> " + U16(target);
    // A failure names the file it could not read or write.
    const auto failed = [&](const common::Status& status) {
        const bool reading = status.call == u"ReadFile" || status.call == u"SetFilePointerEx";
        report.failedFile = reading ? std::u16string(shownSource) : U16(target);
        return Logged(what, status);
    };
    if (!PathFits(target)) return failed(common::Failed(u"CreateFileW", kErrorFilenameTooLong));

    std::wstring temporary;
    winkit::UniqueFile written;
    if (const common::Status created = CreateTemporaryBeside(target, temporary, written); !created) {
        // Not even beside the target can anything be written: the step fails, naming the file.
        return failed(created);
    }
    if (const common::Status copied = WriteAll(from, written.get()); !copied) {
        written.reset();
        Sys().DeleteFileW(temporary.c_str());
        return failed(copied);
    }
    written.reset();

    const common::Status moved = winkit::CallStatus(
        u"MoveFileExW", Sys().MoveFileExW(temporary.c_str(), target.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE);
    if (moved) return Logged(what, moved);
    if (!InUse(moved.error)) {
        Sys().DeleteFileW(temporary.c_str());
        return failed(moved);
    }
    Logged(what, moved);
    const common::Status later = ReplaceAtRestart(from, sha256, shownSource, temporary, target, report);
    if (!later) report.failedFile = U16(target);
    return later;
}

common::Status CopyFileIntoPlace(const std::wstring& source, const std::wstring& target, CopyReport& report) {
    const std::u16string shown = U16(source);
    if (!PathFits(source) || !PathFits(target)) {
        report.failedFile = U16(target);
        return Logged(shown + u" -> " + U16(target), common::Failed(u"CreateFileW", kErrorFilenameTooLong));
    }
    winkit::UniqueFile from(Sys().CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from) {
        report.failedFile = shown;
        return Logged(shown + u" -> " + U16(target), winkit::LastErrorFailure(u"CreateFileW"));
    }
    return CopyIntoPlace(from.get(), nullptr, shown, target, report);
}

}  // namespace hbt
