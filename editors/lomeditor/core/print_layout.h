// The page layout of a printed macro file: lines are cut at the page width, never wrapped;
// every page holds the same number of lines, six fewer than fit on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int PRINT_LEFT = 150;  // device units from the printable area's left edge
constexpr int PRINT_TOP = 200;   // device units to the first line
constexpr int PRINT_SPARE_LINES = 6;

struct PrintLayout {
    int chars_per_line = 1;
    int lines_per_page = 1;  // never below 1, however small the page or large the font
    int pages = 1;           // an empty document still prints one (blank) page
    int line_height = 1;
};

PrintLayout print_layout(int printable_width, int printable_height, int avg_char_width,
                         int line_height, int line_count);

// The text printed for one document line: at most chars_per_line characters; a control
// character (code below 14) that ends the cut text prints as a blank.
std::u32string print_line_text(std::u32string_view line, int chars_per_line);

// Document lines [first, last) of page p.
void print_page_range(const PrintLayout& layout, int line_count, int page, int* first, int* last);
