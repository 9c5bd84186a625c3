// The check of the driver package against the list of its files that a release builds into
// HBTInstaller.exe, and the only source of the run's copies of package files. Each listed file
// is opened for reading with read sharing only and stays open until the object ends: nobody
// can write, rename or delete it in between, and every copy reads that handle from its start.
// A folder above a file can still be swapped for a link to another folder (a junction
// re-pointed), but a copy never opens the file by its path again, so what was hashed is what
// is installed.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/install_pass.h"
#include "core/package_list.h"
#include "core/status.h"
#include "winkit/handles.h"

namespace hbt {

// The list built into this program (resource IDR_PACKAGE_LIST); nothing when it carries none,
// as a developer's build and the tests' programs do.
std::optional<std::string> EmbeddedPackageList();

// The SHA-256 of an open file, read from where its file pointer stands to its end; with `kept`,
// the bytes hashed are kept there too.
common::Result<Sha256> FileSha256(HANDLE file, std::string* kept = nullptr);

// The bytes of an open file, from where its file pointer stands to its end.
common::Status ReadToEnd(HANDLE file, std::string& bytes);

// The SHA-256 of the file at `path`, opened for reading while anyone may hold it.
common::Result<Sha256> FileSha256At(const std::wstring& path);

class CheckedPackage {
public:
    // Checks the package in `root` (no closing backslash) against the list's text, for
    // `platform`, and keeps every file found as listed open. A second check starts afresh.
    PackageVerdict Check(const std::wstring& root, std::string_view listText, int platform);

    // Copies every listed file directly in `folder` (relative to the root, "\" between
    // folders; its sub-folders are not copied) into `target`, overwriting, as CopyIntoPlace
    // copies (win/file_copy.h): a target in use that is not the verified file is replaced at
    // the next restart and named in `report`.
    common::Status CopyFolder(std::u16string_view folder, const std::wstring& target, CopyReport& report) const;

    // Copies the listed file `relative` to `target` in the same way.
    common::Status CopyFile(std::u16string_view relative, const std::wstring& target, CopyReport& report) const;

    // The bytes of data\config.ini as the check hashed them, once a check found every file as
    // listed; else nothing. The installer reads the driver name from them, never from the file.
    const std::string* ConfigBytes() const;

    // The list, once a check found every file as listed; else an empty one.
    const PackageList& list() const;

private:
    common::Status CopyAt(size_t index, const std::wstring& target, CopyReport& report) const;

    std::wstring root_;
    PackageList list_;
    std::vector<winkit::UniqueFile> open_;  // open_[i] holds list_.files[i]
    std::string configBytes_;
    bool checked_ = false;  // every file of the list found as listed
};

}  // namespace hbt
