// The nine emulated display modules as data: display size and planes, identification bytes,
// coordinate limits, memory image size and table offsets, stack depth and the sizes of the
// members' own tables.
//
// The models fall into four lineages that share one interpreter and differ in the points
// of ModelRow; each lineage has one display device (sim_device.h), and the six members of
// the LOM436 family differ only in their row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class SimLineage : uint8_t {
    ZOLT436,  // Zolt436-D: EEPROM, ESC and '#', 16-bit table addresses, '#' numbers
    LOM450,   // LOM450-E: data flash, 24-bit addresses, 16-bit coordinates
    LOM450K,  // LOM450K-E: as LOM450-E with colours, lock masks and processes
    LOM436,   // LOM436-D family: EEPROM, ESC only, one-byte coordinates
};

enum SimModelId : uint8_t {
    SIM_ZOLT436_D,
    SIM_LOM450_E,
    SIM_LOM450K_E,
    SIM_LOM436_D,
    SIM_LOM436_C,
    SIM_LOM422_C,
    SIM_LOM422_D,
    SIM_LOM416_C,
    SIM_LOM412_B,
    SIM_MODEL_COUNT
};

// The groups of settings-file keys (a key names the groups that read it); a model reads one.
enum SimSettingsGroup : uint8_t {
    SIM_SETTINGS_ZOLT = 1,
    SIM_SETTINGS_LOM450 = 2,
    SIM_SETTINGS_LOM450K = 4,
    SIM_SETTINGS_LOM436 = 8,
};

// A table offset that the model does not have.
constexpr uint32_t SIM_NO_TABLE = 0xFFFFFFFFu;

// Offsets of the tables at the start of the memory image (bytes from address 0).
struct ImageTables {
    uint32_t fonts;     // font start addresses (see font_first/font_stride)
    uint32_t pictures;  // picture start addresses, entry n at pictures + n * addr_bytes
    uint32_t startup;   // start-up macros by reset cause (SIM_NO_TABLE: normal macro 0)
    uint32_t normal;
    uint32_t touch;
    uint32_t port;
    uint32_t menu;
    uint32_t matrix;        // entries 0..64
    uint32_t bit;           // entries 0..16
    uint32_t analog;        // entries 0..19
    uint32_t key_pictures;  // LOM450K-E touch-key pictures
    uint32_t process;
    uint32_t end;  // first byte after the tables
};

struct ModelRow {
    SimModelId id;
    const char* name;  // program, settings section and image file name
    SimLineage lineage;
    int width, height;    // display size in pixels; coordinates are limited to it
    int planes;           // display planes: picture, blink and terminal planes (1 to 3)
    int bits;             // bits per pixel of the display planes (1, or 8 on the colour model)
    uint8_t id_reply[9];  // raw answer to '?'
    uint8_t id_len;
    bool hash_introducer;   // '#' opens commands besides ESC
    bool word_coordinates;  // coordinates are 16-bit words (LOM450-E, LOM450K-E)
    uint8_t stack_depth;    // macro stack capacity (8 or 16)
    uint8_t process_count;  // macro processes (0, 4 or 16)
    uint8_t addr_bytes;     // 2 (EEPROM models) or 3 (data flash)
    char program_letter;    // 'E' (ESC '&' 'E') or 'D' (ESC '&' 'D')
    uint32_t system_area;   // bytes filled with 0xFF by a write at address 0 (0: all)
    int mem_kb_default;     // memKB when the settings have none
    int baud_default;
    uint8_t bang_default;       // power-on value of '!'
    const char* version_text;   // 'SV' (empty when the model has none)
    const char* absent_groups;  // LOM436 family: group letters this member lacks
    const char* absent_subs;    // LOM436 family: group and sub-letter pairs it lacks ("DCQM")
    uint8_t bar_mask;           // bar number n addresses bar (n - 1) AND bar_mask
    uint16_t user_char_bytes;   // LOM436 family: size of the user-character table ('E'), 0: none
    bool com_thread;            // the COM link runs on a thread of its own (else polled)
    bool small_protocol;        // the COM link can speak the small protocol
    // 'SV' answers with a packet (ESC 'V', the length, the text); else the text and its 0 byte.
    bool version_packet;
    // The RS-485 address comes from the settings at power-on (else 255), and 'KA' sets it only
    // while it is 0.
    bool settings_address;
    // A programming record that does not fit marks an overflow; the restart after the upload
    // then reports it and erases the image.
    bool overflow_erases;
    // The image holds its length word and check value behind the tables ('&' 'C' writes them).
    bool image_check_value;
    // Starting a macro sets the idle counter of the processes back to 0.
    bool macro_start_idles;
    // 'MG' repeats its macro (else runs it once).
    bool single_macro_repeats;
    // Settings: the key group, the largest zoom, and whether the memory image is 32 or 64 KB
    // only (else memKB KB, grown to a longer file).
    SimSettingsGroup settings_group;
    uint8_t zoom_max;
    bool image_32_or_64;
    ImageTables tables;
};

// The row of a model.
const ModelRow& model_row(SimModelId id);

// All rows, in SimModelId order.
std::span<const ModelRow> model_rows();

// The row whose name matches (letter case ignored), or null.
const ModelRow* model_find(std::string_view name);
