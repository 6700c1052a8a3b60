// The key grid: fixed keys over the display whose codes the host assigns; a key pressed with
// the pointer (or on the keyboard panel) runs the touch macro of its code or sends the code.
#include <algorithm>

#include "engine/cmd_table.h"
#include "engine/fw_thread.h"
#include "engine/macro_engine.h"
#include "engine/sim_ports.h"
#include "engine/sim_reader.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

const Lom436Grid& grid(SimModule& m)
{
    return lom436_state(m).member->grid;
}

void changed_labels(SimModule& m)
{
    // The version is raised before the notice, so whoever reads it on the notice finds the new
    // number.
    ++lom436_state(m).keys.labels_version;
    m.display_link.disp_view_changed();
}

}  // namespace

// The result is always a key from 1 to the number of keys, as positions beyond the grid are
// clamped to its edge. With 6 columns of 20 x 16 cells and no offset, (45, 30) is column 2, row 1,
// and so key 9.
int lom436_key_at(const Lom436Grid& g, int x, int y)
{
    const int col = std::clamp((x > g.off_x ? x - g.off_x : x) / g.cell_w, 0, g.cols - 1);
    const int row = std::clamp((y > g.off_y ? y - g.off_y : y) / g.cell_h, 0, g.rows - 1);
    return row * g.cols + col + 1;
}

// The index counts from 0, one less than the key number.
DispRect lom436_key_rect(const Lom436Grid& g, int index)
{
    const int x = (index % g.cols) * g.cell_w + g.off_x;
    const int y = (index / g.cols) * g.cell_h + g.off_y;
    return DispRect{x, y, x + g.cell_w - 1, y + g.cell_h - 1};
}

void lom436_keys_power_on(SimModule& m)
{
    Lom436Keys& k = lom436_state(m).keys;
    k.beep = true;
    k.invert = false;
    k.report = true;
    k.current = k.previous = 0;
    k.changed = k.skip_once = false;
    k.last_index = 0;
    k.scanning = false;
    // Codes come before lom436_key_press, which looks up the code of a key already held and starts
    // the scanning.
    lom436_keys_assign(m, 1);
    lom436_key_press(m);
}

// A start of 0 takes the codes from all keys; otherwise they count up from start and wrap at 8
// bits.
void lom436_keys_assign(SimModule& m, int start)
{
    Lom436Keys& k = lom436_state(m).keys;
    const int keys = grid(m).keys();
    for (int i = 0; i < keys; ++i)
        k.codes[size_t(i)] = start ? uint8_t(start + i) : 0;
    changed_labels(m);
}

void lom436_key_press(SimModule& m)
{
    Lom436Keys& k = lom436_state(m).keys;
    // Read once, because the pointer's thread can change it between the range test and the lookup.
    const int finger = k.finger;
    if (finger > 0 && finger <= grid(m).keys()) {
        k.current = k.codes[size_t(finger - 1)];
        k.last_index = finger;
        // A key already down is taken over without a beep, macro or reply. Only its inversion
        // follows at the next scan.
        k.skip_once = true;
        k.changed = true;
    }
    k.scanning = true;
}

// The caller holds the display's lock, as this may draw.
void lom436_key_release(SimModule& m)
{
    Lom436Keys& k = lom436_state(m).keys;
    k.scanning = false;
    uint8_t shown = k.current;
    // A change still pending has not been drawn, so the previous code is the one shown inverted.
    // If a press is released before any scan, that is 0 and nothing is inverted.
    if (k.changed) {
        shown = k.previous;
        k.changed = false;
    }
    if (k.invert && shown > 0)
        lom436_key_invert(m, shown);
    k.previous = k.current = 0;
}

void lom436_key_invert(SimModule& m, int code)
{
    Lom436Keys& k = lom436_state(m).keys;
    const Lom436Grid& g = grid(m);
    // The whole grid is searched, since the keys of a block share one code and invert together. A
    // second call restores them.
    for (int i = 0; i < g.keys(); ++i)
        if (k.codes[size_t(i)] == code)
            lom436_area(m.display, lom436_key_rect(g, i), DISP_MODE_INVERT, LOM436_NO_PATTERN);
}

void lom436_keys_scan(SimModule& m)
{
    Lom436Keys& k = lom436_state(m).keys;
    if (!k.scanning)
        return;
    const int finger = k.finger;
    // A change left by lom436_key_press is handled before a new finger position is looked at.
    if (!k.changed && finger != k.last_index) {
        k.last_index = finger;
        const uint8_t code =
            finger > 0 && finger <= grid(m).keys() ? k.codes[size_t(finger - 1)].load() : 0;
        // Sliding between two keys of the same code is no change, so a block acts as one large
        // key.
        if (code != k.current) {
            k.previous = k.current;
            k.current = code;
            k.changed = true;
        }
    }
    if (!k.changed)
        return;
    k.changed = false;
    {
        // Held for the inversions only, and released before the beep, macro and reply. The old key
        // is restored before the new one is marked.
        std::lock_guard hold(m.display.mem_lock);
        if (k.invert && k.previous > 0)
            lom436_key_invert(m, k.previous);
        if (k.invert && k.current > 0)
            lom436_key_invert(m, k.current);
    }
    if (k.skip_once) {
        k.skip_once = false;
        return;
    }
    if (k.beep && k.current > 0)
        sim_beep(m, 2);
    // Tried with code 0 as well, when the finger leaves, whereas the beep and the reply need a
    // real code. The code is sent only if no touch macro started.
    if (macro_start_kind(m, MACRO_TOUCH, k.current))
        macro_auto_stop(m);
    else if (k.report && k.current > 0)
        sim_reply_byte(m, k.current);
}

void lom436_key_block(SimModule& m, const CmdArgs& args)
{
    const bool vertical = args.sub == 'V';
    const Lom436Grid& g = grid(m);
    Lom436State& s = lom436_state(m);
    // The two cells are opposite corners in either order, clamped to the grid. With 6 columns,
    // cells 9 and 2 give columns 1..2 and rows 0..1, four keys in all.
    const int a = std::clamp(int(args.byte(0)), 1, g.keys()) - 1;
    const int b = std::clamp(int(args.byte(1)), 1, g.keys()) - 1;
    const uint8_t code = args.byte(2);
    const int mode = args.byte(3) & 3;
    // The text is read before the lock is taken, as reading may wait for input.
    const std::span<const uint8_t> text = args.text(LOM436_STRING_MAX);
    const int c1 = std::min(a % g.cols, b % g.cols), c2 = std::max(a % g.cols, b % g.cols);
    const int r1 = std::min(a / g.cols, b / g.cols), r2 = std::max(a / g.cols, b / g.cols);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            s.keys.codes[size_t(r * g.cols + c)] = code;
    const DispRect first = lom436_key_rect(g, r1 * g.cols + c1);
    const DispRect last = lom436_key_rect(g, r2 * g.cols + c2);
    const DispRect block{first.x1, first.y1, last.x2, last.y2};
    {
        std::lock_guard hold(m.display.mem_lock);
        Display& d = m.display;
        if (mode != 0)
            lom436_area(d, block, DISP_MODE_CLEAR, 7);
        int lines = 1;
        for (uint8_t c : text)
            lines += c == '|';
        const Lom436Style& st = s.styles[LOM436_FONT_TEXT];
        // Half the depth of all lines, to centre them: two lines of height 8 at zoom 1 start 8
        // pixels above the middle, or to the right of it when vertical.
        const int half = lines * s.fonts[LOM436_FONT_TEXT].height * st.zoom_y / 2;
        const int cx = (block.x1 + block.x2) / 2, cy = (block.y1 + block.y2) / 2;
        if (vertical)
            lom436_string(m, std::min(cx + half, d.geo.last_x()), cy, 'M', text);
        else
            lom436_string(m, cx, std::max(cy - half, 0), 'Z', text);
        if (mode >= 2)
            lom436_rectangle(d, block, DISP_MODE_SET, true);
    }
    changed_labels(m);
    // A finger already on the block takes up its new code here without setting off a reaction.
    if (s.keys.scanning)
        lom436_key_press(m);
}

void lom436_key_finger(SimModule& m, int key)
{
    // Stored before the wake, so the woken thread finds the new key. The reaction itself comes
    // from lom436_keys_scan.
    lom436_state(m).keys.finger = key;
    sim_wake(m);
}

uint8_t lom436_key_code(SimModule& m, int key)
{
    const Lom436State& s = lom436_state(m);
    return key >= 1 && key <= s.member->grid.keys() ? s.keys.codes[size_t(key - 1)].load() : 0;
}

void lom436_keyboard_size(SimModule& m, int& cols, int& rows)
{
    cols = grid(m).cols;
    rows = grid(m).rows;
}

int lom436_keyboard_label(SimModule& m, int key)
{
    // A key outside the grid gives -1, which sets it apart from a key with no code, which gives 0.
    return key >= 1 && key <= grid(m).keys() ? lom436_key_code(m, key) : -1;
}
