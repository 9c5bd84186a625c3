// The English texts of texts_window.h (see there how to add one).
#include "texts.h"

namespace qdr {

namespace {
[[maybe_unused]] constexpr uint16_t Id(WindowText id) { return static_cast<uint16_t>(id); }
}  // namespace

const std::vector<TextRow>& WindowTextsEnglish() {
    static const std::vector<TextRow> rows = {
        // One row per id of texts_window.h, in its order.
    };
    return rows;
}

}  // namespace qdr
