#include "win/package_check.h"

#include <bcrypt.h>

#include "core/rules.h"
#include "win/log.h"
#include "win/resource.h"
#include "win/system_calls.h"
#include "winkit/call_status.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::Wide;

namespace hbt {
namespace {

constexpr DWORD kReadChunkBytes = 64 * 1024;

// A BCrypt failure: its NTSTATUS stands as the error code.
common::Status HashFailure(const char16_t* call, NTSTATUS status) {
    return common::Failed(call, static_cast<unsigned long>(status), common::ErrorKind::kNtStatus);
}

struct AlgorithmTraits {
    static BCRYPT_ALG_HANDLE Invalid() { return nullptr; }
    static void Close(BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashTraits {
    static BCRYPT_HASH_HANDLE Invalid() { return nullptr; }
    static void Close(BCRYPT_HASH_HANDLE h) { BCryptDestroyHash(h); }
};

}  // namespace

std::optional<std::string> EmbeddedPackageList() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_PACKAGE_LIST), RT_RCDATA);
    if (!found) return std::nullopt;
    const DWORD size = SizeofResource(nullptr, found);
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // A list that is there but cannot be read is an empty one, which the check refuses.
    if (!data) return std::string();
    return std::string(static_cast<const char*>(data), size);
}

common::Result<Sha256> FileSha256(HANDLE file) {
    winkit::UniqueH<BCRYPT_ALG_HANDLE, AlgorithmTraits> algorithm;
    NTSTATUS status = Sys().BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) return HashFailure(u"BCryptOpenAlgorithmProvider", status);
    winkit::UniqueH<BCRYPT_HASH_HANDLE, HashTraits> hash;
    status = Sys().BCryptCreateHash(algorithm.get(), hash.put(), nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) return HashFailure(u"BCryptCreateHash", status);
    std::vector<UCHAR> buffer(kReadChunkBytes);
    for (;;) {
        DWORD read = 0;
        if (!Sys().ReadFile(file, buffer.data(), kReadChunkBytes, &read, nullptr))
            return winkit::LastErrorFailure(u"ReadFile");
        if (read == 0) break;
        status = Sys().BCryptHashData(hash.get(), buffer.data(), read, 0);
        if (!BCRYPT_SUCCESS(status)) return HashFailure(u"BCryptHashData", status);
    }
    Sha256 digest{};
    status = Sys().BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) return HashFailure(u"BCryptFinishHash", status);
    return digest;
}

common::Result<Sha256> FileSha256At(const std::wstring& path) {
    winkit::UniqueFile file(
        Sys().CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return winkit::LastErrorFailure(u"CreateFileW");
    return FileSha256(file.get());
}

PackageVerdict CheckedPackage::Check(const std::wstring& root, std::string_view listText, int platform) {
    root_ = root;
    open_.clear();
    checked_ = false;
    std::u16string error;
    std::optional<PackageList> list = ParsePackageList(listText, error);
    if (!list) {
        list_ = PackageList{};
        return DamagedListVerdict(std::move(error));
    }
    list_ = std::move(*list);
    const PackageVerdict verdict = CheckPackage(list_, platform, [&](const std::u16string& relative) {
        PackageFileRead result;
        const std::wstring path = root_ + L"\\" + Wide(relative);
        if (!PathFits(path)) {
            result.state = PackageFileState::kUnreadable;
            result.error = kErrorFilenameTooLong;
            return result;
        }
        // Read sharing only: while the handle is open no one can write, rename or delete the
        // file, and a file someone holds open for writing cannot be opened at all.
        winkit::UniqueFile file(Sys().CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) {
            const common::Status opened = Logged(U16(path), winkit::LastErrorFailure(u"CreateFileW"));
            const bool gone = opened.error == ERROR_FILE_NOT_FOUND || opened.error == ERROR_PATH_NOT_FOUND;
            result.state = gone ? PackageFileState::kMissing : PackageFileState::kUnreadable;
            result.error = opened.error;
            return result;
        }
        const common::Result<Sha256> digest = FileSha256(file.get());
        if (!digest) {
            Logged(U16(path), digest.status());
            result.state = PackageFileState::kUnreadable;
            result.error = digest.status().error;
            return result;
        }
        result.sha256 = *digest;
        open_.push_back(std::move(file));
        return result;
    });
    checked_ = verdict.ok() && open_.size() == list_.files.size();
    return verdict;
}

const PackageList& CheckedPackage::list() const {
    static const PackageList kNone;
    return checked_ ? list_ : kNone;
}

common::Status CheckedPackage::CopyFolder(std::u16string_view folder, const std::wstring& target) const {
    if (!checked_) return common::Failed(u"CopyFolder", ERROR_INVALID_FUNCTION);
    for (const size_t index : list_.FilesIn(folder)) {
        const std::u16string& relative = list_.files[index].path;
        bool passedOver = false;
        const common::Status copied =
            CopyAt(index, target + L"\\" + Wide(relative.substr(folder.size() + 1)), passedOver);
        if (!copied && !passedOver) return copied;
    }
    return common::Succeeded(u"WriteFile");
}

common::Status CheckedPackage::CopyFile(std::u16string_view relative, const std::wstring& target,
                                        bool& passedOver) const {
    passedOver = false;
    if (!checked_) return common::Failed(u"CopyFile", ERROR_INVALID_FUNCTION);
    const std::optional<size_t> index = list_.IndexOf(relative);
    if (!index) return Logged(relative, common::Failed(u"CopyFile", ERROR_FILE_NOT_FOUND));
    return CopyAt(*index, target, passedOver);
}

common::Status CheckedPackage::CopyAt(size_t index, const std::wstring& target, bool& passedOver) const {
    passedOver = false;
    const PackageFile& listed = list_.files[index];
    const std::u16string what = listed.path + u" -> " + U16(target);
    if (target.size() >= kMaxPathChars) return Logged(what, common::Failed(u"CreateFileW", kErrorFilenameTooLong));
    const HANDLE from = open_[index].get();
    LARGE_INTEGER start{};
    if (!Sys().SetFilePointerEx(from, start, nullptr, FILE_BEGIN))
        return Logged(what, winkit::LastErrorFailure(u"SetFilePointerEx"));
    winkit::UniqueFile to(
        Sys().CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!to) {
        const common::Status opened = Logged(what, winkit::LastErrorFailure(u"CreateFileW"));
        if (opened.error != kErrorAccessDenied && opened.error != kErrorSharingViolation) return opened;
        // A driver file the spooler holds open: the copy already there stays, and the log
        // says whether it is the verified one.
        passedOver = true;
        const common::Result<Sha256> there = FileSha256At(target);
        if (!there) LogNote(u"in use, not replaced", U16(target) + u": cannot be compared with " + listed.path);
        else if (*there != listed.sha256)
            LogNote(u"in use, not replaced", U16(target) + u" differs from the package's " + listed.path);
        else LogNote(u"in use, not replaced", U16(target) + u" is the package's " + listed.path);
        return opened;
    }
    std::vector<char> buffer(kReadChunkBytes);
    common::Status copied = common::Succeeded(u"WriteFile");
    for (;;) {
        DWORD read = 0;
        if (!Sys().ReadFile(from, buffer.data(), kReadChunkBytes, &read, nullptr)) {
            copied = winkit::LastErrorFailure(u"ReadFile");
            break;
        }
        if (read == 0) break;
        DWORD written = 0;
        if (!Sys().WriteFile(to.get(), buffer.data(), read, &written, nullptr)) {
            copied = winkit::LastErrorFailure(u"WriteFile");
            break;
        }
        if (written != read) {
            copied = common::Failed(u"WriteFile", ERROR_WRITE_FAULT);
            break;
        }
    }
    if (copied) {
        // The source's modification time, as a file copy keeps it.
        FILETIME modified{};
        if (GetFileTime(from, nullptr, nullptr, &modified)) SetFileTime(to.get(), nullptr, nullptr, &modified);
        return Logged(what, copied);
    }
    // No half-written file is left behind.
    to.reset();
    Sys().DeleteFileW(target.c_str());
    return Logged(what, copied);
}

}  // namespace hbt
