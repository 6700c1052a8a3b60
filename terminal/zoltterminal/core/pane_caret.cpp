#include "zoltterminal/core/pane_caret.h"

#include <algorithm>

namespace {

bool blank(const std::vector<PaneChar>& kinds, size_t i)
{
    return kinds[i] == PaneChar::SEPARATOR;
}

}  // namespace

size_t pane_caret_step(const std::vector<PaneChar>& kinds, size_t caret, size_t anchor,
                       bool forward)
{
    const size_t size = kinds.size();
    caret = std::min(caret, size);
    anchor = std::min(anchor, size);
    size_t i = caret;
    if (forward && caret >= anchor) {
        // Over the blank before the next glyph, then over that glyph.
        while (i < size && blank(kinds, i))
            ++i;
        return std::min(i + 1, size);
    }
    if (forward) {
        // To the start of the next glyph, never past the anchor.
        ++i;
        while (i < anchor && blank(kinds, i))
            ++i;
        return std::min(i, anchor);
    }
    if (caret <= anchor) {
        // To the start of the glyph before, over its blank.
        if (i == 0)
            return 0;
        --i;
        while (i > 0 && blank(kinds, i))
            --i;
        return i;
    }
    // To the end of the glyph before, never past the anchor.
    --i;
    while (i > anchor && blank(kinds, i - 1))
        --i;
    return std::max(i, anchor);
}
