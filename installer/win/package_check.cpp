#include "win/package_check.h"

#include <bcrypt.h>

#include <new>

#include "core/path_text.h"
#include "core/rules.h"
#include "win/file_copy.h"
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

common::Result<Sha256> FileSha256(HANDLE file, std::string* kept) {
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
        if (kept) {
            try {
                kept->append(reinterpret_cast<const char*>(buffer.data()), read);
            } catch (const std::bad_alloc&) {
                return common::Failed(u"ReadFile", ERROR_NOT_ENOUGH_MEMORY);
            }
        }
        status = Sys().BCryptHashData(hash.get(), buffer.data(), read, 0);
        if (!BCRYPT_SUCCESS(status)) return HashFailure(u"BCryptHashData", status);
    }
    Sha256 digest{};
    status = Sys().BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) return HashFailure(u"BCryptFinishHash", status);
    return digest;
}

common::Status ReadToEnd(HANDLE file, std::string& bytes) {
    std::vector<char> buffer(kReadChunkBytes);
    for (;;) {
        DWORD read = 0;
        if (!Sys().ReadFile(file, buffer.data(), kReadChunkBytes, &read, nullptr))
            return winkit::LastErrorFailure(u"ReadFile");
        if (read == 0) return common::Succeeded(u"ReadFile");
        try {
            bytes.append(buffer.data(), read);
        } catch (const std::bad_alloc&) {
            return common::Failed(u"ReadFile", ERROR_NOT_ENOUGH_MEMORY);
        }
    }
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
    configBytes_.clear();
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
        // config.ini is read from the bytes hashed here: what names the driver is what was checked.
        const bool config = common::SamePath(relative, kConfigFile);
        const common::Result<Sha256> digest = FileSha256(file.get(), config ? &configBytes_ : nullptr);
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

const std::string* CheckedPackage::ConfigBytes() const { return checked_ ? &configBytes_ : nullptr; }

const PackageList& CheckedPackage::list() const {
    static const PackageList kNone;
    return checked_ ? list_ : kNone;
}

common::Status CheckedPackage::CopyFolder(std::u16string_view folder, const std::wstring& target,
                                          CopyReport& report) const {
    if (!checked_) return common::Failed(u"CopyFolder", ERROR_INVALID_FUNCTION);
    for (const size_t index : list_.FilesIn(folder)) {
        const std::u16string& relative = list_.files[index].path;
        const common::Status copied = CopyAt(index, target + L"\\" + Wide(relative.substr(folder.size() + 1)), report);
        if (!copied) return copied;
    }
    return common::Succeeded(u"WriteFile");
}

common::Status CheckedPackage::CopyFile(std::u16string_view relative, const std::wstring& target,
                                        CopyReport& report) const {
    if (!checked_) return common::Failed(u"CopyFile", ERROR_INVALID_FUNCTION);
    const std::optional<size_t> index = list_.IndexOf(relative);
    if (!index) return Logged(relative, common::Failed(u"CopyFile", ERROR_FILE_NOT_FOUND));
    return CopyAt(*index, target, report);
}

common::Status CheckedPackage::CopyAt(size_t index, const std::wstring& target, CopyReport& report) const {
    const PackageFile& listed = list_.files[index];
    return CopyIntoPlace(open_[index].get(), &listed.sha256, listed.path, target, report);
}

}  // namespace hbt
