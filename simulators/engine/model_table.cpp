// The rows of the nine emulated models.
#include "engine/model_table.h"

#include <array>
#include <cctype>

namespace {

// Table sizes follow from the distance to the next offset: 256 picture entries of 2 bytes fill 32
// to 544, and a 4-byte macro entry (16-bit start, 16-bit length) gives 4 start-up entries from 544
// to 560 and 256 entries for each of normal, touch and menu (560 + 256 * 4 = 1584). Moving one
// offset shifts the room of its neighbour, so they must change together and agree with addr_bytes
// in the row.
constexpr ImageTables ZOLT_TABLES{
    .fonts = 0,
    .pictures = 32,
    .startup = 544,
    .normal = 560,
    .touch = 1584,
    .port = SIM_NO_TABLE,
    .menu = 2608,
    .matrix = SIM_NO_TABLE,
    .bit = SIM_NO_TABLE,
    .analog = SIM_NO_TABLE,
    .key_pictures = SIM_NO_TABLE,
    .process = SIM_NO_TABLE,
    .end = 3632,
};
// With 3-byte addresses a picture entry takes 3 bytes and a macro entry 6, so 256 pictures run
// from 48 to 816 and 256 normal macros from 816 to 2352. The matrix table has 65 entries (6960 +
// 65 * 6 = 7350) and the bit table 17 (up to 7452). The offsets don't rise in member order:
// startup lies last, and its 3 entries end at 8514, the value that system_area repeats in the row.
constexpr ImageTables LOM450_TABLES{
    .fonts = 0,
    .pictures = 48,
    .startup = 8496,
    .normal = 816,
    .touch = 2352,
    .port = 3888,
    .menu = 5424,
    .matrix = 6960,
    .bit = 7350,
    .analog = SIM_NO_TABLE,
    .key_pictures = SIM_NO_TABLE,
    .process = SIM_NO_TABLE,
    .end = 8514,
};
// Keeps every offset of LOM450_TABLES and adds three tables: analog and key_pictures lie between
// the bit table and startup, and process follows startup with 256 entries of 6 bytes (8514 + 1536
// = 10050). A change to a shared offset has to be made in both layouts, and a new end also in
// system_area of the row.
constexpr ImageTables LOM450K_TABLES{
    .fonts = 0,
    .pictures = 48,
    .startup = 8496,
    .normal = 816,
    .touch = 2352,
    .port = 3888,
    .menu = 5424,
    .matrix = 6960,
    .bit = 7350,
    .analog = 7452,
    .key_pictures = 7728,
    .process = 8514,
    .end = 10050,
};
// Pictures, normal and touch lie as in ZOLT_TABLES, but the 1024 bytes from 2608 hold the port
// macros here, not the menu macros. With no startup table, normal macro 0 serves at reset.
constexpr ImageTables LOM436_TABLES{
    .fonts = 16,
    .pictures = 48,
    .startup = SIM_NO_TABLE,
    .normal = 560,
    .touch = 1584,
    .port = 2608,
    .menu = SIM_NO_TABLE,
    .matrix = SIM_NO_TABLE,
    .bit = SIM_NO_TABLE,
    .analog = SIM_NO_TABLE,
    .key_pictures = SIM_NO_TABLE,
    .process = SIM_NO_TABLE,
    .end = 3632,
};

// A member of the LOM436 family: size, identification, memory and missing groups.
constexpr ModelRow lom436(SimModelId id, const char* name, int w, int h, uint8_t id0, uint8_t id1,
                          uint8_t id2, int mem_kb, const char* absent, const char* absent_subs,
                          uint8_t bar_mask, uint16_t user_chars)
{
    // The parameters carry what differs between members; a value written here holds for all six,
    // so a new difference needs a new parameter. id_reply has room for nine bytes: the three given
    // come first, the rest are zero, and id_len = 3 marks where the answer ends.
    return ModelRow{
        .id = id,
        .name = name,
        .lineage = SimLineage::LOM436,
        .width = w,
        .height = h,
        .planes = 1,
        .bits = 1,
        .id_reply = {id0, id1, id2},
        .id_len = 3,
        .hash_introducer = false,
        .word_coordinates = false,
        .stack_depth = 8,
        .process_count = 0,
        .addr_bytes = 2,
        .program_letter = 'E',
        .system_area = 0,
        .mem_kb_default = mem_kb,
        .baud_default = 9600,
        .bang_default = 255,
        .version_text = "",
        .absent_groups = absent,
        .absent_subs = absent_subs,
        .bar_mask = bar_mask,
        .user_char_bytes = user_chars,
        .com_thread = false,
        .small_protocol = false,
        .version_packet = false,
        .settings_address = false,
        .overflow_erases = false,
        .image_check_value = false,
        .macro_start_idles = false,
        .single_macro_repeats = false,
        .settings_group = SIM_SETTINGS_LOM436,
        .zoom_max = 3,
        .image_32_or_64 = false,
        .tables = LOM436_TABLES,
    };
}

// The order must be that of SimModelId, because model_row uses the id as the index. The array size
// comes from SIM_MODEL_COUNT, so an id added without its row leaves a zeroed row at the end, whose
// null name model_find would turn into a string_view. A bar_mask has to be a power of two less one
// to wrap bar numbers evenly: with 15, bar 17 gives 16 AND 15 = 0, the same as bar 1.
const std::array<ModelRow, SIM_MODEL_COUNT> ROWS = {{
    {
        .id = SIM_ZOLT436_D,
        .name = "Zolt436-D",
        .lineage = SimLineage::ZOLT436,
        .width = 240,
        .height = 128,
        .planes = 3,
        .bits = 1,
        .id_reply = {0xFF, 0xFF, 0x48, 0xF0, 0x00, 0x80, 0x00, 0x01, 0x42},
        .id_len = 9,
        .hash_introducer = true,
        .word_coordinates = false,
        .stack_depth = 8,
        .process_count = 4,
        .addr_bytes = 2,
        .program_letter = 'E',
        .system_area = 0,
        .mem_kb_default = 32,
        .baud_default = 115200,
        .bang_default = 50,
        .version_text = "QV Zolt436-D V1.8 Rev.B TP+ simulation",
        .absent_groups = "",
        .absent_subs = "",
        .bar_mask = 31,
        .user_char_bytes = 0,
        .com_thread = true,
        .small_protocol = true,
        .version_packet = true,
        .settings_address = true,
        .overflow_erases = true,
        .image_check_value = true,
        .macro_start_idles = false,
        .single_macro_repeats = false,
        .settings_group = SIM_SETTINGS_ZOLT,
        .zoom_max = 3,
        .image_32_or_64 = true,
        .tables = ZOLT_TABLES,
    },
    {
        .id = SIM_LOM450_E,
        .name = "LOM450-E",
        .lineage = SimLineage::LOM450,
        .width = 320,
        .height = 240,
        .planes = 3,
        .bits = 1,
        .id_reply = {0x41, 0xF0, 0x48},
        .id_len = 3,
        .hash_introducer = true,
        .word_coordinates = true,
        .stack_depth = 16,
        .process_count = 0,
        .addr_bytes = 3,
        .program_letter = 'D',
        .system_area = 8514,
        .mem_kb_default = 512,
        .baud_default = 9600,
        .bang_default = 50,
        .version_text = "QV LOM450 V1.4 Rev.D simulation",
        .absent_groups = "",
        .absent_subs = "",
        .bar_mask = 255,
        .user_char_bytes = 0,
        .com_thread = false,
        .small_protocol = false,
        .version_packet = false,
        .settings_address = false,
        .overflow_erases = false,
        .image_check_value = false,
        .macro_start_idles = false,
        .single_macro_repeats = false,
        .settings_group = SIM_SETTINGS_LOM450,
        .zoom_max = 2,
        .image_32_or_64 = false,
        .tables = LOM450_TABLES,
    },
    {
        .id = SIM_LOM450K_E,
        .name = "LOM450K-E",
        .lineage = SimLineage::LOM450K,
        .width = 320,
        .height = 240,
        .planes = 1,
        .bits = 8,
        .id_reply = {0xFF, 0xFF, 0x48, 0x40, 0x01, 0xF0, 0x00, 0x04, 0x41},
        .id_len = 9,
        .hash_introducer = true,
        .word_coordinates = true,
        .stack_depth = 16,
        .process_count = 16,
        .addr_bytes = 3,
        .program_letter = 'D',
        .system_area = 10050,
        .mem_kb_default = 512,
        .baud_default = 9600,
        .bang_default = 50,
        .version_text = "QV LOM450K-E V1.0 Rev.B simulation",
        .absent_groups = "",
        .absent_subs = "",
        .bar_mask = 255,
        .user_char_bytes = 0,
        .com_thread = false,
        .small_protocol = false,
        .version_packet = false,
        .settings_address = false,
        .overflow_erases = false,
        .image_check_value = false,
        .macro_start_idles = true,
        .single_macro_repeats = true,
        .settings_group = SIM_SETTINGS_LOM450K,
        .zoom_max = 2,
        .image_32_or_64 = false,
        .tables = LOM450K_TABLES,
    },
    // 'YM' (port line directions) exists on the LOM416-C only; the two smallest members
    // have no show-clipboard ('DC', 'DN') and no cursor drawing ('QM').
    // Bars: 16, but 2 on the LOM416-C and 4 on the LOM412-B; user characters: a 128-byte
    // table, none on the LOM416-C (no 'E') and 64 bytes on the LOM412-B.
    lom436(SIM_LOM436_D, "LOM436-D", 240, 128, 0xF0, 0x80, 'H', 64, "", "YM", 15, 128),
    lom436(SIM_LOM436_C, "LOM436-C", 240, 64, 0xF0, 0x40, 'H', 64, "", "YM", 15, 128),
    lom436(SIM_LOM422_C, "LOM422-C", 160, 80, 0xA0, 0x50, 'h', 64, "I", "YM", 15, 128),
    lom436(SIM_LOM422_D, "LOM422-D", 160, 128, 0xA0, 0x80, 'H', 64, "I", "YM", 15, 128),
    lom436(SIM_LOM416_C, "LOM416-C", 128, 64, 0x80, 0x40, 'V', 64, "CEIN", "DCDNQM", 1, 0),
    lom436(SIM_LOM412_B, "LOM412-B", 120, 32, 0x78, 0x20, 'V', 32, "CIN", "DCDNQMYM", 3, 64),
}};

}  // namespace

// The reference points into the constant table, so it stays valid while the program runs and needs
// no copy.
const ModelRow& model_row(SimModelId id)
{
    // An id out of range, SIM_MODEL_COUNT included, gets the Zolt436-D row instead of reading past
    // the array; a caller can't tell this from a real request for that model.
    return ROWS[id < SIM_MODEL_COUNT ? id : SIM_ZOLT436_D];
}

std::span<const ModelRow> model_rows()
{
    return ROWS;
}

// A linear search that accepts whole names only: "lom450-e" finds the LOM450-E, while "LOM450"
// finds nothing.
const ModelRow* model_find(std::string_view name)
{
    // The loop variable must stay a reference, since its address is returned; a copy would leave
    // the caller with a dangling pointer.
    for (const ModelRow& row : ROWS) {
        const std::string_view n(row.name);
        // Equal lengths are also what keeps name[i] below within bounds, as the loop counts by the
        // length of the row's name.
        if (n.size() != name.size())
            continue;
        bool same = true;
        // The casts keep a char with a negative value out of std::toupper, which is defined only
        // for unsigned char values and EOF.
        for (size_t i = 0; i < n.size() && same; ++i)
            same = std::toupper(uint8_t(n[i])) == std::toupper(uint8_t(name[i]));
        if (same)
            return &row;
    }
    return nullptr;
}
