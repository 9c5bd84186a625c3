// The list of the driver package's files that a release builds into HBTInstaller.exe (so the
// program's signature covers it), and the check of a package against it. Before a run changes
// anything, every file of the list must be there with its SHA-256; the Windows layer keeps each
// file open from its check until the run has ended, and every copy reads the open file, so that
// what was hashed is what is installed. An installer built without the list checks nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hbt {

using Sha256 = std::array<uint8_t, 32>;

struct PackageFile {
    std::u16string path;  // relative to the package root, "\" between folders
    Sha256 sha256{};
};

struct PackageList {
    std::vector<PackageFile> files;
    // Whether `path` (relative to the package root, "\" or "/" between folders) is a file of
    // the list; letters compare without regard to case, as Windows names do.
    bool Holds(std::u16string_view path) const;
    // The position of `path` in `files`, compared as Holds compares it.
    std::optional<size_t> IndexOf(std::u16string_view path) const;
    // The positions in `files` of the files directly in `folder` (relative to the root, not in
    // a sub-folder of it), in the list's order; names compare as Holds compares them.
    std::vector<size_t> FilesIn(std::u16string_view folder) const;
};

// The list's text: UTF-8, one line per file in sha256sum's format ("HEX  PATH", or
// "HEX *PATH"), "/" or "\" between folders, LF or CRLF line ends; blank lines are skipped.
// Nothing, with `error` saying why, for a malformed line, a path that is absolute, names a
// drive or a stream (":"), holds an empty, "." or ".." part, or comes twice, and for a list
// without files.
std::optional<PackageList> ParsePackageList(std::string_view text, std::u16string& error);

// What the check found of one file, or of the list itself.
enum class PackageFileState {
    kMatches,      // there, with the listed SHA-256
    kMissing,      // not there
    kChanged,      // there, with another SHA-256
    kUnreadable,   // there, but it could not be opened or read (held open for writing, denied)
    kUnlisted,     // a file the installer needs that the list does not name
    kListDamaged,  // the list built into the program cannot be read
};

// One file as the Windows layer read it.
struct PackageFileRead {
    PackageFileState state = PackageFileState::kMatches;  // kMatches: read; sha256 holds its hash
    Sha256 sha256{};
    unsigned long error = 0;  // the system error of kMissing and kUnreadable
};

// The outcome: the first file, in the list's order, that is not as listed.
struct PackageVerdict {
    PackageFileState state = PackageFileState::kMatches;  // kMatches: every file as listed
    std::u16string file;  // relative to the root, "\" between folders; kListDamaged: what is wrong
    unsigned long error = 0;
    size_t filesChecked = 0;  // the files found as listed
    bool ok() const { return state == PackageFileState::kMatches; }
};

// Reads every file of `list` through `read`, in the list's order, and stops at the first that
// is not as listed. Then every file the installer needs on `platform` must be on the list
// (a file it copies without a listed hash would be installed unchecked).
PackageVerdict CheckPackage(const PackageList& list, int platform,
                            const std::function<PackageFileRead(const std::u16string&)>& read);

// The verdict on a list that cannot be parsed: kListDamaged, with what is wrong.
PackageVerdict DamagedListVerdict(std::u16string error);

}  // namespace hbt
