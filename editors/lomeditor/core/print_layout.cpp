/*
 * Works out how much text fits on a page and which document lines a page prints, with every
 * divisor raised to at least 1.
 */
#include "print_layout.h"

#include <algorithm>

PrintLayout print_layout(int width, int height, int avg_char_width, int line_height, int line_count)
{
    PrintLayout l;
    l.line_height = std::max(line_height, 1);
    l.chars_per_line = std::max(width / std::max(avg_char_width, 1), 1);
    l.lines_per_page = std::max(height / l.line_height - PRINT_SPARE_LINES, 1);
    // Rounds up: 45 lines at 20 a page give (45 + 19) / 20 = 3 pages.
    l.pages = std::max((std::max(line_count, 0) + l.lines_per_page - 1) / l.lines_per_page, 1);
    return l;
}

std::u32string print_line_text(std::u32string_view line, int chars_per_line)
{
    std::u32string out(line.substr(0, size_t(std::max(chars_per_line, 0))));
    if (!out.empty() && out.back() < 14)
        out.back() = U' ';
    return out;
}

// A page past the end gets an empty range.
void print_page_range(const PrintLayout& layout, int line_count, int page, int* first, int* last)
{
    *first = std::min(page * layout.lines_per_page, line_count);
    *last = std::min(*first + layout.lines_per_page, line_count);
}
