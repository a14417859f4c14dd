// Counting the code units of a UTF-16 text.
#pragma once

#include <cstddef>

#include "dvlogger.h"

// The units before the terminator, four a round: the count moves once for
// four comparisons.
inline std::size_t CountUnits(const dvlogger_char16* text) {
    for (std::size_t n = 0;; n += 4)
        for (std::size_t k = 0; k < 4; ++k)
            if (text[n + k] == 0) return n + k;
}
