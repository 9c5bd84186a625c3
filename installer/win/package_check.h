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

#include "core/package_list.h"
#include "core/status.h"
#include "winkit/handles.h"

namespace hbt {

// The list built into this program (resource IDR_PACKAGE_LIST); nothing when it carries none,
// as a developer's build and the tests' programs do.
std::optional<std::string> EmbeddedPackageList();

// The SHA-256 of an open file, read from where its file pointer stands to its end.
common::Result<Sha256> FileSha256(HANDLE file);

// The SHA-256 of the file at `path`, opened for reading while anyone may hold it.
common::Result<Sha256> FileSha256At(const std::wstring& path);

class CheckedPackage {
public:
    // Checks the package in `root` (no closing backslash) against the list's text, for
    // `platform`, and keeps every file found as listed open. A second check starts afresh.
    PackageVerdict Check(const std::wstring& root, std::string_view listText, int platform);

    // Copies every listed file directly in `folder` (relative to the root, "\" between
    // folders; its sub-folders are not copied) into `target`, overwriting. A target the system
    // refuses to replace (access denied or sharing violation: a driver file the spooler holds
    // open) is passed over, and the log says whether the copy there is the verified file.
    common::Status CopyFolder(std::u16string_view folder, const std::wstring& target) const;

    // Copies the listed file `relative` to `target` in the same way; `passedOver` tells
    // whether the system refused to replace the target.
    common::Status CopyFile(std::u16string_view relative, const std::wstring& target, bool& passedOver) const;

    // The list, once a check found every file as listed; else an empty one.
    const PackageList& list() const;

private:
    common::Status CopyAt(size_t index, const std::wstring& target, bool& passedOver) const;

    std::wstring root_;
    PackageList list_;
    std::vector<winkit::UniqueFile> open_;  // open_[i] holds list_.files[i]
    bool checked_ = false;                  // every file of the list found as listed
};

}  // namespace hbt
