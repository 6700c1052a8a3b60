// Sizes of things already stored in the image being built, as the extent functions of the
// macro language see them: pictures and other resources by number, and texts measured in
// a stored font.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/expr_build.h"

// What text measuring needs of a font: its code range, height and per-code widths.
struct ExprFont {
    int first = 0;
    int last = -1;
    int height = 0;
    std::vector<uint8_t> widths;  // widths[code - first]
};

// Where the evaluator gets stored resources from. The default answers "not there" to every
// question, which the extent functions report as not available.
class ExprResources {
public:
    virtual ~ExprResources() = default;
    // Width (selector 'W') or height ('H') in dots of resource number of the kind on the
    // page (-1 when the call gave none: the current page), 0 when there is none.
    virtual int32_t resource_extent(ExprResourceKind kind, int32_t number, int32_t page,
                                    char selector);
    // The font of that number (and page), or nullptr when the slot is free.
    virtual const ExprFont* font(int32_t number, int32_t page);
    // The text of STRING resource number on the page, empty when there is none.
    virtual std::string string_resource(int32_t number, int32_t page);
};

// How a text is measured: the fields of its packed parameter and the characters that
// measure as nothing.
struct ExprMeasure {
    std::span<const ExprPackField> fields;
    std::string_view markup;
};

// STRING_P: the arguments packed into the fields (a missing argument counts as 0).
int32_t expr_pack_text(std::span<const ExprPackField> fields, std::span<const int32_t> args);

// Width ('W' or 'w') or height ('H' or 'h') in dots of text drawn in font with the packed
// value par; any other selector gives 0. A string-code field (when the dialect has one and
// par sets it) joins STRING resources from resources on page; pass nullptr to take it as an
// ordinary character.
int32_t expr_measure_text(const ExprFont& font, std::string_view text, int32_t par, char selector,
                          const ExprMeasure& how, ExprResources* resources = nullptr,
                          int32_t page = -1);

// Reads the fields text measuring needs from an FH7 font record (signature "FH7", first and
// last code, height, 3-byte width entries). False when the bytes hold no complete record.
bool expr_font_from_fh7(std::span<const uint8_t> record, ExprFont& font);
