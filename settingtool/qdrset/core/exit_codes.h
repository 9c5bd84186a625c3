// qdrset's exit codes, the same for every command.
#pragma once

namespace qdr::cli {

enum ExitCode : int {
    kExitOk = 0,         // done; a batch: every unit succeeded
    kExitRunFailed = 1,  // the printer run failed; a batch: a unit failed, or its log could not be written
    kExitUsage = 2,      // usage, entry or profile errors (a batch: before its first unit)
    // A file that cannot be read or written (qdrset picture's input and output, a batch's audit
    // log when it is opened): the same code as usage errors, as qdrset has always exited.
    kExitFileFailed = 2,
    // Stopped by Ctrl+C during a run, as a shell expects of a command stopped so (128 + SIGINT).
    kExitInterrupted = 130,
};

}  // namespace qdr::cli
