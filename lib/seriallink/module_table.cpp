// The module table and its look-ups.
#include "seriallink/module_table.h"

#include "platform/ascii.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr ModuleInfo row(int32_t w, int32_t h, char orient, int32_t colours, char family,
                         const char* name, int32_t text_limit)
{
    ModuleInfo r{w, h, orient, colours, family, {}, text_limit};
    for (int i = 0; i < MODULE_NAME_MAX && name[i] != '\0'; ++i)
        r.name[i] = name[i];
    return r;
}

constexpr std::array<ModuleInfo, MODULE_ROW_COUNT> FULL_TABLE{{
    row(120, 32, 'V', 2, 'A', "LOM412-B", 95),
    row(122, 32, 'V', 2, 'A', "LOM414-B", 87),
    row(128, 64, 'V', 2, 'A', "RY418-CQ", 31),
    row(128, 64, 'V', 2, 'A', "LOM416-C", 31),
    row(160, 80, 'h', 2, 'A', "LOM422-C", 129),
    row(160, 128, 'H', 2, 'A', "LOM422-D", 189),
    row(240, 64, 'H', 2, 'A', "LOM436-C", 187),
    row(240, 128, 'H', 2, 'A', "LOM436-D", 191),
    row(320, 240, 'H', 2, 'A', "LOM450-E", 255),
    row(320, 240, 'H', 16, 'A', "LOM450K-E", 255),
    row(128, 64, 'H', 2, 'B', "Zolt418-C", 255),
    row(160, 104, 'H', 2, 'B', "Zolt422-D", 255),
    row(240, 128, 'H', 2, 'B', "Zolt436-D", 255),
    row(320, 240, 'H', 2, 'B', "Zolt450-E", 255),
    row(320, 240, 'H', 65536, 'A', "ZoltTFT61-R", 255),
    row(480, 272, 'H', 65536, 'A', "ZoltTFT66-R", 255),
    row(640, 480, 'H', 65536, 'A', "ZoltTFT68-R", 255),
    row(800, 480, 'H', 65536, 'A', "ZoltTFT72-R", 255),
    row(172, 72, 'H', 4, 'A', "Gryfon34-R", 255),
    row(102, 64, 'H', 2, 'C', "Wexo406-C", 255),
    row(128, 64, 'H', 2, 'C', "Wexo418-C", 255),
    row(999, 999, 'H', MODULE_COLOURS_ANY, 'A', "Marvex", 255),
}};

// The TFT rows the LOM compilers carry in place of the full table's (their sizes and
// families differ from the full table's rows of the same names).
constexpr ModuleInfo LOM_TFT66 = row(480, 272, 'H', 65536, 'A', "ZoltTFT66-R", 255);
constexpr ModuleInfo LOM_TFT68 = row(320, 240, 'H', 65536, 'B', "ZoltTFT68-R", 255);
constexpr ModuleInfo LOM_TFT63 = row(320, 240, 'H', 65536, 'C', "ZoltTFT63-R", 255);
constexpr ModuleInfo LOM_TFT72 = row(800, 480, 'H', 65536, 'A', "ZoltTFT72-R", 255);

std::vector<ModuleInfo> first_rows(int count)
{
    return {FULL_TABLE.begin(), FULL_TABLE.begin() + count};
}

}  // namespace

std::string_view module_name(const ModuleInfo& r)
{
    return {r.name, strnlen(r.name, sizeof r.name)};
}

void module_set_name(ModuleInfo& r, std::string_view name)
{
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name.data(), std::min<size_t>(name.size(), MODULE_NAME_MAX));
}

std::span<const ModuleInfo> module_table_full()
{
    return FULL_TABLE;
}

std::vector<ModuleInfo> module_table(ModuleTableBuild build)
{
    switch (build) {
    case ModuleTableBuild::HARDCOPY: return first_rows(22);
    case ModuleTableBuild::WEXO: return first_rows(21);
    case ModuleTableBuild::ZOLT: return first_rows(19);
    case ModuleTableBuild::ZOLTTFT: return first_rows(18);
    case ModuleTableBuild::LOM: {
        std::vector<ModuleInfo> t = first_rows(14);
        t.insert(t.end(), {LOM_TFT66, LOM_TFT68, LOM_TFT63, LOM_TFT72});
        return t;
    }
    case ModuleTableBuild::LOM450: {
        std::vector<ModuleInfo> t = first_rows(11);
        t.insert(t.end(), {FULL_TABLE[MODULE_ZOLT436_D], FULL_TABLE[MODULE_ZOLT450_E], LOM_TFT66,
                           LOM_TFT68, LOM_TFT63});
        return t;
    }
    }
    return {};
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
