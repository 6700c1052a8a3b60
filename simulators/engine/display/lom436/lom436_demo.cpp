// The family's demonstration stream: an upload of our own with a 6 x 8 font (lom436_font.cpp)
// as font 3 and a few macros. The power-on macro draws a rounded
// frame, the model's name and a bar, labels the keys of the bottom row and starts the
// automatic macro over macros 1..3, which move the bar and invert a box in turn; a key of
// the bottom row runs its touch macro, which beeps.
#include <algorithm>
#include <string>

#include "engine/display/lom436/lom436_device.h"

namespace {

constexpr uint32_t FONT_ENTRY = 16 + 2 * (3 - 1);  // font 3

struct Writer {
    std::vector<uint8_t> out;
    void esc(const char* letters)
    {
        out.push_back(0x1B);
        for (const char* p = letters; *p; ++p)
            out.push_back(uint8_t(*p));
    }
    void bytes(std::initializer_list<int> values)
    {
        for (int v : values)
            out.push_back(uint8_t(v));
    }
    void text(const std::string& s)
    {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
};

std::vector<uint8_t> power_on_macro(const ModelRow& row, const Lom436Grid& g)
{
    const int w = row.width, h = row.height;
    Writer m;
    m.esc("DL");
    m.esc("FT");
    m.bytes({3});
    m.esc("F");
    m.bytes({3, 1, 1});
    m.esc("RN");
    m.bytes({0, 0, w - 1, h - 1});
    m.esc("ZZ");
    m.bytes({w / 2, 3});
    m.text(row.name);
    const int bar_top = std::min(14, h - 10);
    m.esc("RR");
    m.bytes({8, bar_top, w - 9, bar_top + 6});
    m.esc("BR");
    m.bytes({1, 9, bar_top + 1, w - 10, bar_top + 5, 0, 100, 3});
    // The keys of the bottom row take codes 1.. and a label.
    if (h >= 64) {
        const int first = (g.rows - 1) * g.cols + 1;
        m.esc("TH");
        m.bytes({first, first + g.cols - 1, 1, 2});
        m.text("press a key");
    }
    m.esc("MA");
    m.bytes({1, 3, 10});
    return m.out;
}

std::vector<uint8_t> step_macro(const ModelRow& row, int n)
{
    const int w = row.width, h = row.height;
    Writer m;
    m.esc("B");
    m.bytes({1, 33 * n});
    const int y = std::min(26, h - 6);
    const int x = 8 + (n - 1) * (w - 16) / 3;
    m.esc("RI");
    m.bytes({x, y, x + (w - 16) / 3 - 4, std::min(y + 10, h - 3)});
    return m.out;
}

std::vector<uint8_t> key_macro()
{
    Writer m;
    m.esc("J");
    m.bytes({1});
    return m.out;
}

struct Image {
    std::vector<uint8_t> bytes;
    void put16(uint32_t at, uint32_t v)
    {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
    uint32_t append(const std::vector<uint8_t>& data)
    {
        const uint32_t at = uint32_t(bytes.size());
        bytes.insert(bytes.end(), data.begin(), data.end());
        return at;
    }
    void macro(uint32_t table, uint32_t n, const std::vector<uint8_t>& body)
    {
        const uint32_t at = append(body);
        put16(table + 4 * n, at);
        put16(table + 4 * n + 2, uint32_t(body.size()));
    }
};

void record(Writer& w, uint32_t at, const uint8_t* data, uint32_t n)
{
    w.bytes({0x1B, '&', 'E', int(at & 0xFF), int(at >> 8), int(n & 0xFF), int(n >> 8), 'W'});
    w.out.insert(w.out.end(), data, data + n);
}

}  // namespace

std::vector<uint8_t> lom436_demo_stream(const ModelRow& row)
{
    const ImageTables& t = row.tables;
    const Lom436Grid& g = lom436_member(row.id).grid;
    Image image{std::vector<uint8_t>(t.end, 0xFF)};
    image.put16(FONT_ENTRY, image.append(lom436_demo_font()));
    image.macro(t.normal, 0, power_on_macro(row, g));
    for (uint32_t n = 1; n <= 3; ++n)
        image.macro(t.normal, n, step_macro(row, int(n)));
    image.macro(t.touch, 1, key_macro());

    Writer w;
    w.bytes({0x0C});
    const std::string opening = std::string("program ") + row.name;
    w.out.insert(w.out.end(), opening.begin(), opening.end());
    w.esc("QC");
    w.bytes({0});
    w.esc("O");
    w.bytes({1, 2});
    constexpr uint32_t RECORD = 256;
    for (uint32_t at = 0; at < image.bytes.size(); at += RECORD)
        record(w, at, image.bytes.data() + at,
               std::min<uint32_t>(RECORD, uint32_t(image.bytes.size()) - at));
    w.bytes({0x1B, '&', 'E', 0, 0, 0, 0, 'J'});
    return w.out;
}
