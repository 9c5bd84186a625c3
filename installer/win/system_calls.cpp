#include "win/system_calls.h"

namespace hbt {

SystemCalls& Sys() {
    // Made on first use, not at start-up: taking an address of a delay-loaded function loads
    // nothing, but this keeps the table out of the program's static initialisation.
    static SystemCalls calls;
    return calls;
}

}  // namespace hbt
