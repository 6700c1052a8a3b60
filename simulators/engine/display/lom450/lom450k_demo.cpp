// The LOM450K-E's demonstration: an upload of our own whose power-on macro draws a colour
// chart (the sixteen colours in bank 0, a band cycling through bank 1, bands blinking inverse
// and to black in banks 2 and 3), a framed box and lines, and starts the automatic macro
// over macros 1..3, which recolour a palette entry and invert a box in turn.
#include "engine/sim_demo.h"
#include "engine/display/lom450/lom450_device.h"

namespace {

struct Writer {
    std::vector<uint8_t> out;
    void esc(const char* letters, std::initializer_list<int> bytes = {})
    {
        out.push_back(0x1B);
        for (const char* p = letters; *p; ++p)
            out.push_back(uint8_t(*p));
        for (int b : bytes)
            out.push_back(uint8_t(b));
    }
    void word(int v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    void rect(const char* letters, int x1, int y1, int x2, int y2)
    {
        esc(letters);
        for (int v : {x1, y1, x2, y2})
            word(v);
    }
};

std::vector<uint8_t> power_on_macro()
{
    Writer m;
    m.esc("FD", {7, 0});
    m.esc("DL");
    for (int c = 0; c < 16; ++c) {
        const int x = 8 + c * 19;
        for (int bank = 0; bank < 4; ++bank) {
            m.rect("RF", x, 8 + bank * 34, x + 17, 39 + bank * 34);
            m.out.push_back(uint8_t(c | bank << 4));
        }
    }
    m.esc("QR", {1, 14, 0, 2});
    m.esc("FO", {7, 9, 0});
    m.rect("RO", 8, 150, 150, 230);
    m.out.push_back(3);
    m.esc("FG", {6, 0x40});
    m.esc("GZ", {2, 2});
    m.esc("GD");
    for (int v : {170, 150, 311, 230})
        m.word(v);
    m.esc("FG", {5, 0x40});
    m.esc("GD");
    for (int v : {170, 230, 311, 150})
        m.word(v);
    m.esc("MA", {1, 3, 10});
    return m.out;
}

std::vector<uint8_t> step_macro(int n)
{
    static constexpr int SHADES[3][3] = {{15, 8, 0}, {0, 8, 15}, {10, 10, 10}};
    Writer m;
    m.esc("FP", {15, SHADES[n - 1][0], SHADES[n - 1][1], SHADES[n - 1][2]});
    m.rect("RI", 20 + 40 * (n - 1), 165, 55 + 40 * (n - 1), 215);
    return m.out;
}

}  // namespace

std::vector<uint8_t> lom450k_demo_stream(const ModelRow& row)
{
    const ImageTables& t = row.tables;
    std::vector<SimDemoMacro> macros{{t.startup, 0, power_on_macro()}};
    for (uint32_t n = 1; n <= 3; ++n)
        macros.push_back({t.normal, n, step_macro(int(n))});
    return sim_demo_upload(row, macros);
}
