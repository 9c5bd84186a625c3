// One copy of a file into place, as every copy of the installation makes it: the bytes are
// written beside the target under a name of their own (~hbtXXXXXXXX.tmp), flushed, and moved over
// the target in one step (MoveFileExW, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). A
// failure at any point leaves the target as it was and takes the temporary file away, so a full
// disk never leaves a registered monitor without its DLL.
//
// A target the system will not replace (access denied or a sharing violation: the spooler holds
// the port monitor or a driver file loaded) is compared with the new bytes: the same bytes are
// passed over; other bytes wait beside it and MoveFileExW(MOVEFILE_DELAY_UNTIL_REBOOT) puts them in
// its place at the next restart (the pair is written to PendingFileRenameOperations in the
// registry, which wine writes as Windows does: "\??\TEMP" then "!\??\TARGET"). The run goes on,
// and the target is added to CopyReport::replacedAtRestart.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/install_pass.h"
#include "core/package_list.h"
#include "core/status.h"

namespace hbt {

// Copies what `from` holds, read from its start, into `target`. `sha256` is the SHA-256 of
// those bytes when known (the checked package's), else they are hashed when a target in use must
// be compared. `shownSource` names the source in the log. A failure names `target` in
// `report.failedFile`.
common::Status CopyIntoPlace(HANDLE from, const Sha256* sha256, std::u16string_view shownSource,
                             const std::wstring& target, CopyReport& report);

// The same from the file at `source`, opened for reading while others may read it too.
common::Status CopyFileIntoPlace(const std::wstring& source, const std::wstring& target, CopyReport& report);

// Whether `path` is one of the temporary files CopyIntoPlace makes (its name, not its folder).
bool IsCopyTemporaryName(std::wstring_view name);

}  // namespace hbt
