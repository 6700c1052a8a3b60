// The demonstration streams: generated uploads with a few macros of our own per model.
//
// The power-on macro clears the display, draws a frame and a title and starts the
// automatic macro over macros 1..3, which invert boxes and write texts in turn.
#include "engine/sim_demo.h"

#include <algorithm>
#include <string>

#include "platform/crc16.h"
#include "engine/flash_image.h"

namespace {

// Collects a byte stream in the form one model expects. It keeps a reference to the row, so the
// row must outlive the writer.
class DemoWriter {
public:
    explicit DemoWriter(const ModelRow& row) : row_(row) {}

    void esc(const char* letters)
    {
        out_.push_back(0x1B);
        for (const char* p = letters; *p; ++p)
            out_.push_back(uint8_t(*p));
    }
    void byte(int v) { out_.push_back(uint8_t(v)); }
    // One byte per coordinate keeps just the low eight bits, so positions above 255 need a row
    // with word_coordinates.
    void point(int x, int y)
    {
        if (row_.word_coordinates) {
            word(x);
            word(y);
        } else {
            byte(x);
            byte(y);
        }
    }
    void word(int v)
    {
        byte(v & 0xFF);
        byte(v >> 8 & 0xFF);
    }
    // Strings inside a macro need the closing zero byte; the upload's opening line passes false
    // because it ends with CR LF instead.
    void text(const std::string& s, bool zero = true)
    {
        out_.insert(out_.end(), s.begin(), s.end());
        if (zero)
            byte(0);
    }
    // Moves the buffer out, so call it last.
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    const ModelRow& row_;
    std::vector<uint8_t> out_;
};

// Turns thousandths of the display's width (of == 0) or height (any other value) into pixels,
// rounded down: 80 on a width of 240 gives 19.
int scaled(const ModelRow& row, int v, int of)
{
    return std::max(0, v * (of == 0 ? row.width : row.height) / 1000);
}

// A frame of frame type 1 around the display.
void frame(DemoWriter& w, const ModelRow& row, int inset)
{
    w.esc("RR");
    w.point(inset, inset);
    w.point(row.width - 1 - inset, row.height - 1 - inset);
    w.byte(1);
}

void centred_text(DemoWriter& w, const ModelRow& row, int y, const std::string& s)
{
    w.esc("ZC");
    w.point(row.width / 2, y);
    w.text(s);
}

std::vector<uint8_t> power_on_macro(const ModelRow& row)
{
    DemoWriter w(row);
    w.esc("DL");
    frame(w, row, 0);
    frame(w, row, 2);
    centred_text(w, row, scaled(row, 120, 1), std::string(row.name) + " demo");
    centred_text(w, row, scaled(row, 300, 1), "display module suite");
    w.esc("MA");
    w.byte(1);
    w.byte(3);
    w.byte(10);
    return w.take();
}

// The box for n = 1, 2, 3 starts at 80, 360 and 640 thousandths of the width and is 240 wide, so
// neighbours stay 40 apart.
std::vector<uint8_t> step_macro(const ModelRow& row, int n)
{
    DemoWriter w(row);
    const int x1 = scaled(row, 80 + 280 * (n - 1), 0);
    const int x2 = x1 + scaled(row, 240, 0);
    const int y1 = scaled(row, 520, 1), y2 = scaled(row, 800, 1);
    // The boxes and the word below them go, inside the inner frame.
    w.esc("RL");
    w.point(scaled(row, 60, 0), y1);
    // The inner frame's bottom line is at height - 3, so ending at height - 5 leaves it standing.
    w.point(scaled(row, 940, 0), row.height - 5);
    w.esc("RI");
    w.point(x1, y1);
    w.point(x2, y2);
    static const char* const WORDS[] = {"draw", "write", "run"};
    centred_text(w, row, scaled(row, 860, 1), WORDS[(n - 1) % 3]);
    return w.take();
}

// Places macros behind the tables and fills the table entries.
struct DemoImage {
    std::vector<uint8_t> bytes;
    int addr_bytes;

    // Stores v low byte first in width bytes, growing the image with 0xFF when the field reaches
    // past its end.
    void put(uint32_t at, uint32_t v, int width)
    {
        if (bytes.size() < at + uint32_t(width))
            bytes.resize(at + uint32_t(width), 0xFF);
        for (int i = 0; i < width; ++i)
            bytes[at + uint32_t(i)] = uint8_t(v >> (8 * i));
    }
    // An entry is the body's start followed by its length, each addr_bytes wide. With two-byte
    // addresses, entry 3 begins 12 bytes into its table. The entry must lie inside the table area,
    // or it would overwrite macro bodies.
    void add_macro(uint32_t table, uint32_t n, const std::vector<uint8_t>& body)
    {
        // Taken before the insert, while the size is still the offset at which the body will
        // begin.
        const uint32_t start = uint32_t(bytes.size());
        bytes.insert(bytes.end(), body.begin(), body.end());
        const uint32_t entry = table + n * uint32_t(2 * addr_bytes);
        put(entry, start, addr_bytes);
        put(entry + uint32_t(addr_bytes), uint32_t(body.size()), addr_bytes);
    }
};

}  // namespace

std::vector<uint8_t> sim_demo_stream(SimModelId id)
{
    const ModelRow& row = model_row(id);
    const ImageTables& t = row.tables;
    const bool startup_table = t.startup != SIM_NO_TABLE;
    // Without a startup table the power-on macro takes entry 0 of the normal table; the steps use
    // entries 1 to 3, so they never collide.
    std::vector<SimDemoMacro> macros{
        {startup_table ? t.startup : t.normal, 0, power_on_macro(row)}};
    for (uint32_t n = 1; n <= 3; ++n)
        macros.push_back({t.normal, n, step_macro(row, int(n))});
    return sim_demo_upload(row, macros);
}

std::vector<uint8_t> sim_demo_upload(const ModelRow& row, const std::vector<SimDemoMacro>& macros)
{
    // Filling the whole table area first makes the bodies land behind it and leaves unused entries
    // at 0xFF.
    DemoImage image{std::vector<uint8_t>(row.tables.end, 0xFF), row.addr_bytes};
    for (const SimDemoMacro& m : macros)
        image.add_macro(m.table, m.n, m.body);
    if (row.image_check_value) {
        // The length word and the check value behind the image, as the compiler stores them.
        const uint32_t used = uint32_t(image.bytes.size());
        // The length must be in place before the check value is computed, because the sum covers
        // it; the length does not count the two check bytes.
        image.put(0, used, 2);
        const uint16_t crc = crc16_value(std::span(image.bytes).first(used));
        image.put(used, crc, 2);
    }

    DemoWriter w(row);
    w.byte(0x0C);
    w.text(std::string("program ") + row.name, false);
    w.text("\r\n", false);
    const uint32_t record = 256;
    for (uint32_t at = 0; at < image.bytes.size(); at += record) {
        // The last record carries what is left: 600 bytes go out as 256, 256 and 88.
        const uint32_t n = std::min<uint32_t>(record, uint32_t(image.bytes.size()) - at);
        w.byte(0x1B);
        w.byte('&');
        w.byte(row.program_letter);
        for (int i = 0; i < row.addr_bytes; ++i)
            w.byte(int(at >> (8 * i)));
        for (int i = 0; i < row.addr_bytes; ++i)
            w.byte(int(n >> (8 * i)));
        w.byte('W');
        for (uint32_t i = 0; i < n; ++i)
            w.byte(image.bytes[at + i]);
    }
    // The closing record has the same layout with address and length zero, the letter J and no
    // data.
    w.byte(0x1B);
    w.byte('&');
    w.byte(row.program_letter);
    for (int i = 0; i < 2 * row.addr_bytes; ++i)
        w.byte(0);
    w.byte('J');
    return w.take();
}
