// The check of the driver package against the list of its files that a release builds into
// HBTInstaller.exe, and the files it keeps open: each is opened for reading with read sharing
// only, so that nobody can write, rename or delete it (nor the folders above it) from its check
// until the object ends, after the copies that read it.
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

class CheckedPackage {
public:
    // Checks the package in `root` (no closing backslash) against the list's text, for
    // `platform`, and keeps every file found as listed open. A second check starts afresh.
    PackageVerdict Check(const std::wstring& root, std::string_view listText, int platform);
    // Whether `path` is a file below the root that the list names and the check holds open.
    bool Holds(const std::wstring& path) const;

private:
    std::wstring root_;
    PackageList list_;
    std::vector<winkit::UniqueFile> open_;
};

}  // namespace hbt
