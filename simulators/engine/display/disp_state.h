// The display of an emulated module as one record: display memory (picture plane, and by
// lineage a blink plane behind it and a terminal plane), the drawing state (window, link
// modes, pen, clipboard), fonts and text styles, picture settings, bar graphs, the terminal
// window, touch areas and menus, and the display's timers.
//
// Nothing here is a fixed size: the geometry comes from the model row and the lineage's data
// (DispLineage: planes, patterns, built-in fonts, table sizes), given to disp_init.
//
// The record is owned by the emulated module and changed only on the firmware thread. The
// planes are guarded by `mem_lock`: the firmware holds it while it executes a command (see
// DispGuard), the view takes it while it copies a refreshed rectangle (disp_copy_planes).
// Everything the display tells the outside world (changed rectangles, beeps, replies to the
// host, touch and menu macros) goes through DispObserver; fonts, pictures and frames are read
// from the memory image through DispByteSource, which never reads past its end.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// Link modes: how a new pixel is made from the old pixel o and the pattern bit p.
enum DispMode : uint8_t {
    DISP_MODE_NONE = 0,
    DISP_MODE_SET = 1,          // o OR p
    DISP_MODE_CLEAR = 2,        // o AND NOT p
    DISP_MODE_INVERT = 3,       // o XOR p
    DISP_MODE_REPLACE = 4,      // p
    DISP_MODE_REPLACE_INV = 5,  // NOT p
    DISP_MODE_ZERO = 6,         // 0 (blink plane of text and pictures)
    DISP_MODE_ONE = 7,          // 1
};

// Inclusive rectangle in display pixels. Signed, so that computed rectangles (pens, frames,
// menus) can start left of or above the display before they are clipped.
struct DispRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    bool operator==(const DispRect&) const = default;
    bool empty() const { return x1 > x2 || y1 > y2; }
};

// Read access to the module's memory image (fonts, pictures, frames live there). Only
// addresses below source_size() are asked for.
class DispByteSource {
public:
    virtual ~DispByteSource() = default;
    virtual uint32_t source_size() const = 0;
    virtual uint8_t source_byte(uint32_t address) const = 0;
};

// A byte source over bytes in memory (built-in fonts, test images).
class DispSpanSource : public DispByteSource {
public:
    DispSpanSource() = default;
    explicit DispSpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    void reset(std::span<const uint8_t> bytes) { bytes_ = bytes; }
    uint32_t source_size() const override { return uint32_t(bytes_.size()); }
    uint8_t source_byte(uint32_t address) const override { return bytes_[address]; }

private:
    std::span<const uint8_t> bytes_;
};

// Size and pixel layout of a display: rows top to bottom, bit 7 leftmost on 1-bit planes,
// one byte per pixel on 8-bit planes.
struct DispGeometry {
    int width = 0;
    int height = 0;
    int bits = 1;         // bits per pixel: 1 or 8
    int row_bytes = 0;    // bytes of one row of a plane
    int plane_bytes = 0;  // bytes of one plane
    int last_x() const { return width - 1; }
    int last_y() const { return height - 1; }
    DispRect full() const { return DispRect{0, 0, width - 1, height - 1}; }
};

// The geometry of a display of width x height pixels at 1 or 8 bits a pixel.
DispGeometry disp_geometry(int width, int height, int bits);

// Fill patterns: count patterns of width (8 or 16) x height (a power of 2) pixels, rows top
// to bottom, (width / 8) bytes a row, the leftmost pixel in bit 7 of the first byte. Pattern
// n is taken modulo count; a bit is looked up with absolute display coordinates.
struct DispPatternTable {
    const uint8_t* rows = nullptr;
    int count = 1;
    int width = 8;
    int height = 8;
    int solid_number = -1;  // a number that stands for every pixel (none: -1)
};

// A built-in font: its number and its "FH7" record.
struct DispBuiltinFont {
    int number = 0;
    DispSpanSource source;
};

// Where a lineage finds its fonts and how its strings read. Font numbers are taken as
// ((n - first) mod count) + first; font n of the memory image has a little-endian pointer of
// pointer_bytes bytes at pointer_bytes x (n - first), all ones for none.
struct DispFontRules {
    int first = 0;
    int count = 16;
    int pointer_bytes = 2;
    int power_on = 5;                  // font of the string, menu and label slots at power-on
    bool terminal_selectable = false;  // the terminal slot takes fixed-pitch fonts too
    bool keep_number_on_miss = true;   // a number without a font is taken, the fields kept
    int line_table_bytes = 764;        // bytes of the string line table
    int image_last = 255;              // the last number the memory image's directory holds
    uint8_t code1_char = '~';          // characters that give control codes 1 and 2
    uint8_t code2_char = '@';
    // Text blinking on a blink plane that the view XORs over the picture: code 1 sets the
    // character's cell in the blink plane (inverse blink), code 2 draws the glyph there too.
    bool xor_blink = false;
    // Strings in colour (8-bit displays): '\' with a hexadecimal digit 0-9, A-F or one of the
    // letters of font_colour_code, '~' and '@' are control codes that change the text colours
    // (code1_char and code2_char then stand for none); codes of width 0 are dropped.
    bool colour_codes = false;
};

struct Display;

// What the shared touch, menu and bar code is about to draw on an 8-bit display; a lineage's
// `colours` hook sets the display's colour_fg and colour_bg for it.
enum class DispColourUse : uint8_t {
    Clear,      // an area removed with clearing, a bar deleted with clearing: background
    Label,      // a touch key's label
    MenuFrame,  // a menu box: its outline (foreground) and its inside (background)
    MenuText,   // the items of a menu box
    Drawing,    // the lines of a drawing area
};

// How a lineage's touch panel differs: label and menu zoom 1 .. zoom_mask + 1, rotations AND
// rotation_mask, the bar report mode AND bar_report_mask, keys over grid cells ('AC', 'AG'),
// the free area's reply with x as a 16-bit word, and the frame of a new key (null: the frame
// records of disp_frame_box; otherwise the lineage's frame `style` drawn on the window's edge,
// and the key shows its state by inversion), and colour touch-key pictures (null: the 1-bit
// picture keys of pict_key; otherwise the lineage draws touch-key image `image` at the
// window's x1, y1, makes the window its extent and returns false when the image is missing).
//
// Labels: with label_letters a first 'C', 'L' or 'R' places the label and is not drawn;
// without, the label is centred and moved by half its height along the rotation. Menus: with
// menu_letters a first 'L', 'O', 'R' or 'U' of a menu key's text is the box's direction;
// menu_anchor opens the box at an anchor point the key's definition took from the rotation
// (else beside the key by the direction); menu_keeps_style makes a menu key keep the menu font,
// zoom, rotation and spacing of its definition. `picture` draws picture n of the lineage's
// directory for a picture key (null: pict_key), as `key_picture` does.
struct DispTouchRules {
    uint8_t zoom_mask = 3;
    uint8_t rotation_mask = 1;
    uint8_t bar_report_mask = 3;
    bool grid_cells = false;
    bool word_x = false;
    bool label_letters = true;
    bool menu_letters = true;
    bool menu_anchor = false;
    bool menu_keeps_style = false;
    void (*key_frame)(Display& d, int style) = nullptr;
    bool (*key_picture)(Display& d, int image) = nullptr;
    bool (*picture)(Display& d, int n) = nullptr;
};

// How a lineage's text terminal differs. The defaults are the terminal of the Zolt436-D: text
// sent while it is off is lost, and positioning ('TP', 'TR') settles a pending overflow.
// Terminals with a window font, rotation and spacing keep drawing while off (the view hides
// the text plane), keep the pending overflow on positioning and home the saved position with a
// new window.
struct DispTermRules {
    bool drops_while_off = true;
    bool position_clears_pending = true;
    bool window_homes_saved = false;
};

// What a lineage's display has, as data: its planes, patterns, built-in fonts and the sizes
// of its tables. One constant record per lineage; the display keeps a pointer to it.
struct DispLineage {
    bool blink_plane = false;    // a blink plane lies directly behind the picture plane
    bool text_plane = false;     // terminal text has a plane of its own
    uint8_t command_planes = 0;  // plane selection every command starts with (see plane_sel)
    // The plane selection of drawings that show in both blink phases (bars, touch keys, menus):
    // 1 where picture B shows the blink plane, 0 where the blink plane is an XOR mask.
    uint8_t whole_planes = 1;
    DispPatternTable patterns;
    std::span<const DispBuiltinFont> fonts;  // the first one is the terminal's font
    int bar_count = 1;
    bool bar_define_draws = true;  // a bar is drawn empty when it is defined
    int touch_areas = 1;
    int menu_slots = 1;
    int show_clip_buffer = 1;  // the clipboard buffer that show-clipboard shows
    DispFontRules font_rules;
    DispTouchRules touch;
    // The pattern number a bar with pattern byte n draws with, after loading it where the
    // lineage loads its patterns (null: n itself).
    int (*bar_pattern)(Display& d, int n) = nullptr;
    // Sets the colours of the shared code's drawings on an 8-bit display (null: kept).
    void (*colours)(Display& d, DispColourUse use) = nullptr;
    DispTermRules terminal;
};

// Bounded reads: 0 beyond the end.
uint8_t disp_src_u8(const DispByteSource* src, uint32_t address);
uint16_t disp_src_u16(const DispByteSource* src, uint32_t address);
// True when [address, address + length) lies inside the source.
bool disp_src_holds(const DispByteSource* src, uint32_t address, uint32_t length);

// Macro tables the display starts macros from.
enum class DispMacroKind : uint8_t { Touch, Menu };

// What the display reports. Called on the firmware thread while it holds mem_lock: an
// implementation records or forwards, it never takes mem_lock itself.
class DispObserver {
public:
    virtual ~DispObserver() = default;
    // A rectangle of display memory changed (already clipped to the display).
    virtual void disp_refresh(const DispRect& r) {}
    // What the view shows changed as a whole (terminal shown or hidden, show-clipboard).
    virtual void disp_view_changed() {}
    // Only the screen colours changed (a palette step), not display memory.
    virtual void disp_colours_changed() { disp_view_changed(); }
    // A beep of `ticks` 100 ms ticks starts.
    virtual void disp_beep(int ticks) {}
    // Bytes for the host. False when they could not be queued (the sender stops).
    virtual bool disp_send(std::span<const uint8_t> bytes) { return true; }
    // Starts macro n of a table; false when the image holds no such macro.
    virtual bool disp_run_macro(DispMacroKind kind, int n) { return false; }
    // The touch table changed (the window updates its cursor).
    virtual void disp_touch_changed() {}
};

// Clipboard buffer record: the picture planes (the blink rows one plane behind).
struct ClipRecord {
    int32_t x = 0;
    int32_t width = 0;
    uint8_t y = 0;
    uint8_t height = 0;  // 0 = empty
    std::vector<uint8_t> buffer;
};

// A loaded font: where its character table and glyph data lie in its source.
struct FontSlot {
    int number = -1;  // font number loaded, -1 = none (reload on the next selection)
    const DispByteSource* src = nullptr;
    uint32_t table = 0;  // address of the character table
    uint32_t data = 0;   // address of the glyph data
    uint8_t first = 0;
    uint8_t last = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t gap = 0;
    uint8_t fixed = 0;
};

// The analog-value slots serve the LOM450K-E's two analog inputs, one each.
enum FontSlotId : uint8_t {
    FONT_SLOT_TERMINAL = 0,
    FONT_SLOT_STRING = 1,
    FONT_SLOT_MENU = 2,
    FONT_SLOT_LABEL = 3,
    FONT_SLOT_ANALOG1 = 4,
    FONT_SLOT_ANALOG2 = 5,
};
constexpr int FONT_SLOTS = 6;

struct TextStyle {
    uint8_t zoom_x = 1;
    uint8_t zoom_y = 1;
    uint8_t mode = DISP_MODE_REPLACE;
    uint8_t rotation = 0;
    uint8_t blink = 0;  // string blink mode 0, 1 or 2 (strings only)
    int pattern = -1;   // pattern number of the glyphs' set pixels (-1: none, see disp_draw.h)
};

// The colours a string is drawn in on an 8-bit display, changed by its control codes: the
// current pair (Display::colour_fg, colour_bg), the pair it started with, which of the two
// the codes change, and the state of the two attribute toggles.
struct TextColours {
    uint8_t start_fg = 7;
    uint8_t start_bg = 0;
    bool target_bg = false;
    bool blink = false;    // '~': attribute 3 on both colours
    bool inverse = false;  // '@': attribute 2 on both colours
};

// Picture settings of the 'U' group and the work picture they read into.
struct PictSettings {
    uint8_t mode = DISP_MODE_REPLACE;
    uint8_t zoom_x = 1;
    uint8_t zoom_y = 1;
    uint8_t rotation = 0;
    uint8_t blink = 0;
    uint8_t pattern = 0;  // picture pattern of the lineages that have one (0: none)
};

struct WorkPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t row_bytes = 0;
    std::vector<uint8_t> rows;  // packed, bit 7 leftmost
};

struct BarRecord {
    int32_t current = 0;
    int32_t length = 0;
    int32_t x1 = 0, x2 = 0;
    uint8_t y1 = 0, y2 = 0;
    uint8_t direction = 0;  // 'L', 'R', 'O', 'U'; 0 = not defined
    uint8_t type = 0;       // bit 0 frame; 2 or more needle
    uint8_t pattern = 0;    // pattern, or the needle's width
    uint8_t start = 0;
    uint16_t range = 0;
    uint8_t last = 0;
    // 8-bit displays: the frame, bar and background colours taken at definition.
    std::array<uint8_t, 3> colours{7, 7, 0};
    uint8_t analog = 0;  // the analog input (1 or 2) the bar shows; 0: none
};
// One output of the terminal: the window on the LCD, or an external character display.
struct TerminalState {
    DispRect window;
    uint8_t rotation = 0;  // 0..3: the rows run down, right, up or left
    uint8_t spacing = 0;   // pixels between two text lines
    int column = 1;
    int row = 1;
    int saved_column = 1;
    int saved_row = 1;
    bool saved_pending = false;
    int columns = 0;
    int rows = 0;
    uint8_t overflow_mode = 2;
    bool pending = false;
    bool wrap = true;
    bool cursor_on = true;
    bool terminal_on = true;
    bool cursor_shown = false;
    uint8_t blink_countdown = 0;
};

// Where terminal output goes.
enum TermOutput : uint8_t { TERM_OUT_NONE = 0, TERM_OUT_LCD = 1, TERM_OUT_CHARS = 2 };

constexpr int HD44780_BYTES = 256;
constexpr int HD44780_CG = -1;  // the character generator memory is addressed

// An external character display with an HD44780 controller, and the terminal redirected to
// it. Its display data and address outlive a restart of the module.
struct Hd44780State {
    std::array<uint8_t, HD44780_BYTES> data{};
    int address = 0;
    bool split = false;  // 16 x 1 with columns 9..16 at the second line's address
    TerminalState term;  // columns 0: not defined
    // Counts every change of the display data (the dialog redraws when it moves).
    std::atomic<uint32_t> changes{0};
};

enum TouchKind : uint8_t {
    TOUCH_FREE_SLOT = 0,
    TOUCH_KEY = 1,
    TOUCH_SWITCH = 2,
    TOUCH_BAR = 3,
    TOUCH_DRAW = 4,
    TOUCH_MENU_KEY = 5,
    TOUCH_MENU_ITEMS = 6,
    TOUCH_FREE_AREA = 7,
};

struct TouchArea {
    int32_t x1 = 0, x2 = 0;
    uint8_t y1 = 0, y2 = 0;
    uint8_t down = 0;
    uint8_t up = 0;
    uint8_t kind = TOUCH_FREE_SLOT;
    uint8_t param = 0;
    uint8_t group = 0;
    uint8_t frame = 0;
    uint8_t shown = 0;  // the pressed state is shown (inverted, frame or picture)
};
// A touch sample as the window thread publishes it: bit 31 = pending, bits 8..15 x + 1,
// bits 0..7 y + 1 (0, 0 = not touched). One atomic word, so a sample is never seen half
// written.
constexpr uint32_t TOUCH_SAMPLE_PENDING = 0x80000000u;

struct TouchState {
    int count = 0;
    std::vector<TouchArea> areas;  // the lineage's number of entries
    bool on = true;
    bool beep = true;
    bool invert = true;
    uint8_t frame_style = 1;
    uint8_t group = 0;
    uint8_t bar_report = 1;
    int pressed = 0;  // index + 1, 0 = none
    int prev_x = 0;   // previous sample x + 1 (0 = not touched)
    int prev_px = 0, prev_py = 0;
    bool wait_release = false;
    int last_x = 0, last_y = 0;  // last drawing / touch point
    std::atomic<uint32_t> sample{0};
};

constexpr int MENU_TEXT_BYTES = 256;

struct MenuSettings {
    uint8_t zoom_x = 1;
    uint8_t zoom_y = 1;
    uint8_t rotation = 0;
    uint8_t spacing = 0;
};

struct MenuSlot {
    bool used = false;
    uint8_t direction = 'U';
    uint8_t first_code = 0;
    std::array<uint8_t, MENU_TEXT_BYTES> text{};  // label, NUL, items separated by '|', NUL
    size_t items = 0;                             // offset of the items in text
    // 8-bit displays: the box's outline and inside, and its text's colours, taken at definition.
    std::array<uint8_t, 4> colours{};
    // The menu settings and font at definition (the lineages that keep them, and the rotation
    // of an anchored box), and the anchor point.
    MenuSettings settings;
    FontSlot font;
    int32_t anchor_x = 0, anchor_y = 0;
};

struct MenuBox {
    int count = 0;  // 0 = no box shown
    int selected = 0;
    DispRect box;
    DispRect inner;
    int item_height = 0;
    int open_menu = 255;  // slot of the menu key whose box is shown
    int last_key = -1;    // table index of the menu key pressed last
    bool request_pending = false;
    bool auto_open = true;
    uint8_t rotation = 0;
    std::vector<uint8_t> saved;  // the picture and blink planes under the box
    DispRect saved_rect;
};

struct LabelSettings {
    uint8_t rotation = 0;
    uint8_t attribute = 0;
};

struct TimerState {
    uint8_t beep = 0;
    uint8_t blink_period = 0;
    uint8_t blink_countdown = 0;
    uint8_t blink_phase = 0;
};

struct Display {
    // Guards the planes against the view thread.
    std::mutex mem_lock;
    const DispLineage* lineage = nullptr;
    DispGeometry geo;
    const char* version_text = "";  // printed by the terminal's version command
    // Picture plane, then the blink plane directly behind it when the lineage has one.
    std::vector<uint8_t> mem;
    std::vector<uint8_t> term;  // terminal plane (empty when the lineage has none)

    DispRect win;
    uint8_t plane_sel = 1;       // 1 = blink plane and picture plane, 0 = the drawn plane only
    bool draw_terminal = false;  // the drawn plane is the terminal plane
    bool blink_only = false;     // area operations go to the blink plane alone
    uint8_t line_mode = DISP_MODE_SET;
    int line_pattern = -1;  // pattern of points, lines and pen frames (-1: every pixel)
    // 8-bit displays: the colour values areas are drawn in (bit 6 set: transparent, the pixel
    // stays); the link mode picks foreground or background (disp_colour_area).
    uint8_t colour_fg = 7;
    uint8_t colour_bg = 0;
    uint8_t pen_w = 1;
    uint8_t pen_h = 1;
    int32_t line_x = 0, line_y = 0;  // end of the last line ('GW' starts there)
    // Loaded 16 x 16 pattern records (16 rows of two bytes) of the lineages that load their
    // patterns before drawing; drawn as pattern number disp_pattern_record(k).
    std::array<std::array<uint8_t, 32>, 3> pattern_records{};
    std::array<ClipRecord, 2> clip;
    bool show_clipboard = false;
    bool display_on = true;
    // Automatic display update: while off, changed rectangles are not reported to the view.
    bool auto_update = true;

    std::array<FontSlot, FONT_SLOTS> slots{};
    std::array<TextStyle, FONT_SLOTS> styles{};
    uint8_t text_blink = 0;  // blink mode of the string being drawn
    TextColours text_colours;

    PictSettings pict;
    WorkPicture work;

    std::vector<BarRecord> bars;
    TerminalState terminal;
    uint8_t term_output = TERM_OUT_LCD;
    Hd44780State chars;
    uint8_t address = 0;  // RS-485 address shown by 'TQ'

    TouchState touch;
    LabelSettings label;
    std::vector<MenuSlot> menus;
    MenuBox menu_box;
    MenuSettings menu;

    TimerState timers;

    const DispByteSource* image = nullptr;
    DispObserver* observer = nullptr;
};

// Holds the display memory for one command of the firmware.
using DispGuard = std::lock_guard<std::mutex>;

// Program start: planes and tables sized for the lineage and a display of width x height at
// `bits` a pixel, everything zero, bars undefined, then power-on.
void disp_init(Display& d, const DispLineage& lineage, int width, int height, int bits,
               const DispByteSource* image, DispObserver* observer);
// Power-on and restart of the emulated module: planes cleared, drawing state, fonts (slots
// invalidated so a new image is read afresh), styles, terminal, touch and menus reset. Bars
// keep their records.
void disp_power_on(Display& d);

// Copies the picture, blink and terminal planes under mem_lock (for the view); each span
// holds one plane (a plane the lineage lacks comes out blank). While show-clipboard is on the
// two planes come from the lineage's show-clipboard buffer; the terminal plane is blank while the
// terminal is off, and all three while the display is switched off.
void disp_copy_planes(Display& d, std::span<uint8_t> picture, std::span<uint8_t> blink,
                      std::span<uint8_t> terminal);

// The blink phase the view shows now (0: picture plane, 1: blink plane), read under mem_lock.
uint8_t disp_blink_phase(Display& d);

// Reports a changed rectangle (clipped; nothing when empty).
void disp_refresh(Display& d, const DispRect& r);

// Sends a reply packet ESC, letter, length, data. False when it could not be queued.
bool disp_reply(Display& d, uint8_t letter, std::span<const uint8_t> data);
// Starts a beep of `ticks` (0 does nothing).
void disp_beep(Display& d, int ticks);
