/*
 * Supplies the table of built-in fonts and handles the string commands. The table is built once,
 * on first use, and handed out as a span. String drawing is left to lom450e_cmd_string, with the
 * display's colours exchanged around the call, while 'M' only changes the pattern of the string
 * style.
 */
#include "engine/display/lom450/lom450k_text.h"

#include <array>
#include <vector>

#include "engine/display/disp_draw.h"
#include "engine/cmd_display.h"
#include "engine/sim_module.h"
#include "engine/cmd_table.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450e_cmds.h"
#include "engine/display/lom450/lom450e_looks.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

constexpr int FIXED_FONTS = LOM450E_BUILTIN_FONTS;
constexpr int FIRST_PROPORTIONAL = 17;
constexpr int PROPORTIONAL_FONTS = 7;

// The fixed fonts' bytes are kept beside the fonts whose sources are made from them, so both live
// equally long.
struct FontRecords {
    std::array<std::vector<uint8_t>, FIXED_FONTS> fixed;
    std::array<DispBuiltinFont, FIXED_FONTS + PROPORTIONAL_FONTS> fonts;
};

const FontRecords& font_records()
{
    // Initialised on the first call and kept until the program ends, so spans handed out stay
    // valid. The vectors keep their buffers when the record is moved out of the lambda; a copy
    // would put the bytes elsewhere.
    static const FontRecords records = [] {
        FontRecords r;
        for (int i = 0; i < FIXED_FONTS; ++i) {
            r.fixed[size_t(i)] = lom450e_font_bytes(i + 1, false);
            r.fonts[size_t(i)] = {.number = i + 1, .source = DispSpanSource(r.fixed[size_t(i)])};
        }
        for (int i = 0; i < PROPORTIONAL_FONTS; ++i) {
            // The proportional fonts follow the fixed ones without a gap, so a font's index is not
            // its number: 17 comes right after the last fixed font.
            const int n = FIRST_PROPORTIONAL + i;
            r.fonts[size_t(FIXED_FONTS + i)] = {.number = n,
                                                .source = DispSpanSource(lom450k_font_record(n))};
        }
        return r;
    }();
    return records;
}

}  // namespace

std::span<const DispBuiltinFont> lom450k_builtin_fonts()
{
    return font_records().fonts;
}

void lom450k_cmd_string(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    if (sub != 'M') {
        // Strings in the colours of 'FZ'; the drawing colours of other commands come back.
        Display& d = m.display;
        // Saved before the call and put back after it, which also discards colour changes made
        // within the string.
        const ColourPair kept{d.colour_fg, d.colour_bg};
        const ColourPair& colours = lom450k_state(m).colours.strings;
        d.colour_fg = colours.fg;
        d.colour_bg = colours.bg;
        lom450e_cmd_string(m, a);
        d.colour_fg = kept.fg;
        d.colour_bg = kept.bg;
        return;
    }
    const uint8_t n = a.byte(0);
    DispCommand c(m);
    // A reference into the string slot's style, so assigning to it is the setting itself.
    int& pattern = c.d.styles[FONT_SLOT_STRING].pattern;
    if (n == 0)
        pattern = DISP_SOLID;
    else if (n <= LOM450_BUILTIN_PATTERNS)
        pattern = n;
}
