// The module table and its look-ups.
#include "seriallink/module_table.h"

#include "platform/ascii.h"

#include <algorithm>
#include <cstring>

std::string_view module_name(const ModuleInfo& r)
{
    return {r.name, strnlen(r.name, sizeof r.name)};
}

std::span<const ModuleInfo> module_table_full()
{
    return MODULE_ROWS;
}

std::vector<ModuleInfo> module_table(const ModuleTableShape& shape)
{
    const int first = std::clamp(shape.first_rows, 0, int(MODULE_ROW_COUNT));
    std::vector<ModuleInfo> t(MODULE_ROWS.begin(), MODULE_ROWS.begin() + first);
    t.insert(t.end(), shape.own_rows.begin(), shape.own_rows.end());
    return t;
}

bool module_row_matches(const ModuleInfo& r, const ModuleDisplay& shown, ModuleMatch match)
{
    bool same = r.width == shown.width && r.height == shown.height;
    bool turned = r.width == shown.height && r.height == shown.width;
    if (!same && !(match == ModuleMatch::TURNED && turned))
        return false;
    return r.orientation == shown.orientation && r.colours == shown.colours &&
           r.family == shown.family;
}

int module_find_display(std::span<const ModuleInfo> table, const ModuleDisplay& shown,
                        ModuleMatch match)
{
    int found = -1;
    for (size_t i = 0; i < table.size(); ++i)
        if (module_row_matches(table[i], shown, match))
            found = static_cast<int>(i);
    return found;
}

int module_find_by_name(std::span<const ModuleInfo> table, std::string_view text, int compare_len)
{
    int found = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        std::string_view name = module_name(table[i]);
        size_t n = compare_len > 0 ? static_cast<size_t>(compare_len) : name.size();
        bool agree = n > 0;
        // Compare like a bounded case-blind string compare: a position past the end of a
        // string counts as NUL, and both ending at the same place ends the compare.
        for (size_t k = 0; k < n && agree; ++k) {
            char a = k < name.size() ? ascii_lower(name[k]) : '\0';
            char b = k < text.size() ? ascii_lower(text[k]) : '\0';
            if (a != b)
                agree = false;
            else if (a == '\0')
                break;
        }
        if (agree)
            found = static_cast<int>(i);
    }
    return found;
}

int power_of_two(int n)
{
    // Doubling in unsigned arithmetic: codes of 31 and above wrap instead of overflowing,
    // and the loop ends once every bit has gone.
    uint32_t v = 1;
    for (int i = 0; i < n && v != 0; ++i)
        v <<= 1;
    return static_cast<int>(v);
}
