// Golden screens of each command group on the LOM436-D and the two smallest members. Each
// script draws in coordinates scaled to the member's display; a golden that differs keeps
// the actual picture beside it (tests/golden/*_actual.png).
#include <gtest/gtest.h>

#include <functional>

#include "disp_golden.h"
#include "lom436_harness.h"

namespace {

// Scales a coordinate given for 240 x 128 to the member's display.
struct Scale {
    int w, h;
    // Division rounds down, so 239 and 127 land on the last column and row of a display of up to
    // 240 x 128: at 120 x 32 they give 119 and 31.
    uint8_t x(int v) const { return uint8_t(v * w / 240); }
    uint8_t y(int v) const { return uint8_t(v * h / 128); }
    Bytes rect(int x1, int y1, int x2, int y2) const { return {x(x1), y(y1), x(x2), y(y2)}; }
    Bytes pt(int px, int py) const { return {x(px), y(py)}; }
};

// The zero ends the string; without it the next command's bytes would be read as more text.
Bytes z(const std::string& s)
{
    Bytes b = text_bytes(s);
    b.push_back(0);
    return b;
}

struct Script {
    const char* name;
    std::function<Bytes(const Scale&)> stream;
};

const Script SCRIPTS[] = {
    {"lines",
     [](const Scale& s) {
         // RS fills its rectangle, and the next two G lines start outside it, cross it and leave
         // again, so V 3 and V 5 are seen on filled and unfilled ground.
         return cat({esc("V", {1}), esc("P", s.pt(4, 4)), esc("P", s.pt(8, 4)),
                     esc("G", cat({s.pt(10, 10), s.pt(230, 40)})), esc("W", s.pt(200, 120)),
                     esc("W", s.pt(10, 10)), esc("G", cat({s.pt(20, 100), s.pt(60, 60)})),
                     esc("RS", s.rect(120, 60, 180, 100)), esc("V", {3}),
                     esc("G", cat({s.pt(100, 80), s.pt(200, 80)})), esc("V", {5}),
                     esc("G", cat({s.pt(110, 50), s.pt(190, 110)})), esc("V", {0}),
                     esc("G", cat({s.pt(0, 127), s.pt(239, 127)}))});
     }},
    {"areas",
     [](const Scale& s) {
         Bytes b;
         // Each area is 25 wide with 4 free columns to the next: n = 1 spans 33 to 57. At a width
         // of 120 that becomes 16 to 28, one column clear of the first area, which ends at 14.
         for (int n = 0; n < 8; ++n)
             b = cat({b, esc("RM", cat({s.rect(4 + 29 * n, 4, 28 + 29 * n, 40), {uint8_t(n)}}))});
         return cat({b, esc("RO", cat({s.rect(4, 48, 70, 90), {2}})),
                     esc("RJ", cat({s.rect(80, 48, 150, 90), {3}})),
                     esc("RR", s.rect(160, 48, 230, 90)), esc("RN", s.rect(164, 52, 226, 86)),
                     esc("RS", s.rect(4, 96, 120, 124)), esc("RL", s.rect(20, 100, 60, 120)),
                     esc("RI", s.rect(40, 104, 200, 116)),
                     esc("RM", cat({s.rect(130, 96, 236, 124), {255}}))});
     }},
    {"clipboard",
     [](const Scale& s) {
         // CS comes before RL changes the left part of the same rectangle, so the golden shows
         // which content CR and the second CK use. At (230, 120) a copy of 53 x 33 overruns the
         // right and bottom edges.
         return cat({esc("RO", cat({s.rect(8, 8, 60, 40), {3}})), esc("CS", s.rect(8, 8, 60, 40)),
                     esc("CK", s.pt(150, 70)), esc("RL", s.rect(8, 8, 30, 40)), esc("CR"),
                     esc("CK", s.pt(230, 120))});
     }},
    {"text",
     [](const Scale& s) {
         // F and L go back to 1 after use so that later strings are drawn plainly. E takes the
         // next eight bytes as character 200, which the last string uses; the LOM416-C has no E
         // and takes them as text.
         return cat({esc("ZL", s.pt(2, 2)),
                     z("Left|two"),
                     esc("ZR", s.pt(237, 2)),
                     z("Right"),
                     esc("F", {3, 2, 1}),
                     esc("ZZ", s.pt(120, 40)),
                     z("Wide"),
                     esc("F", {3, 1, 1}),
                     esc("L", {3, 3}),
                     esc("RS", s.rect(60, 60, 180, 80)),
                     esc("ZZ", s.pt(120, 66)),
                     z("Inverse"),
                     esc("L", {1, 1}),
                     esc("ZO", s.pt(20, 20)),
                     z("Up|Dn"),
                     esc("ZM", s.pt(230, 64)),
                     z("Mid"),
                     esc("ZU", s.pt(200, 127)),
                     z("Bot"),
                     esc("E", {200}),
                     Bytes{0x3C, 0x42, 0xA5, 0x81, 0xA5, 0x99, 0x42, 0x3C},
                     esc("ZL", s.pt(60, 100)),
                     Bytes{200, 'O', 'K', 0}});
     }},
    {"bars",
     [](const Scale& s) {
         // A bar must be defined before B can set it by number. Bar 4 goes to 1, 3 and then 2, so
         // it both grows and shrinks.
         return cat({esc("BR", cat({{1}, s.rect(4, 4, 120, 20), {0, 100, 255}})), esc("B", {1, 75}),
                     esc("BL", cat({{2}, s.rect(124, 4, 236, 20), {10, 20, 3}})), esc("B", {2, 15}),
                     esc("BO", cat({{3}, s.rect(4, 30, 30, 124), {0, 10, 2}})), esc("B", {3, 10}),
                     esc("BU", cat({{4}, s.rect(40, 30, 60, 124), {0, 4, 255}})), esc("B", {4, 1}),
                     esc("B", {4, 3}), esc("B", {4, 2})});
     }},
    {"keys",
     [](const Scale& s) {
         return cat({esc("TH", {1, 2, 9, 3}), z("Go"), esc("TV", {3, 3, 7, 2}), z("V"),
                     esc("TH", {4, 4, 9, 1}), z("x"), esc("TM", {9}), esc("P", s.pt(239, 127))});
     }},
    {"menu",
     [](const Scale& s) {
         // The byte after the list's zero preselects an entry: 2 is Save, and NN then moves on to
         // Quit.
         return cat({esc("RM", cat({s.rect(0, 0, 239, 127), {2}})), esc("NH", s.pt(8, 4)),
                     z("Load|Save|Quit"), Bytes{2}, esc("NN"), esc("NA"), esc("NV", s.pt(230, 2)),
                     z("Yes|No"), Bytes{1}, esc("NI")});
     }},
    {"terminal",
     [](const Scale&) {
         // Terminal positions count character cells, so nothing is scaled; 250, 250 lies past the
         // last cell of every member.
         return cat({text_bytes("Hello\r\nterminal"), esc("O", {3, 3}), text_bytes("3,3"),
                     esc("O", {250, 250}), text_bytes("wrap"), Bytes{0x0D, 0x0A},
                     text_bytes("next")});
     }},
};

struct ScreenCase {
    SimModelId id;
    // Points into SCRIPTS, so the loop filling the cases must take scripts by reference; the
    // address of a loop copy would dangle.
    const Script* script;
};

std::vector<ScreenCase> screen_cases()
{
    std::vector<ScreenCase> v;
    for (SimModelId id : {SIM_LOM436_D, SIM_LOM416_C, SIM_LOM412_B})
        for (const Script& s : SCRIPTS)
            v.push_back({id, &s});
    return v;
}

// Names both the test and its golden, so renaming a script needs a renamed golden. The hyphen goes
// because GoogleTest allows only letters, digits and underscores in names.
std::string case_name(const ScreenCase& c)
{
    std::string s = model_row(c.id).name;
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return std::string(c.script->name) + "_" + s;
}

class Lom436Screen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Lom436Screen, MatchesItsGolden)
{
    const ScreenCase& c = GetParam();
    Lom436Harness h(c.id);
    const ModelRow& row = h.m().model;
    h.run(c.script->stream(Scale{row.width, row.height}));
    // Text, lines and keys leave something to see on every member.
    EXPECT_GT(h.ink(), 0);
    // Taken only after ink(), which locks the same mutex for each pixel it reads.
    std::lock_guard hold(h.m().display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(h.m().display, case_name(c)));
}

INSTANTIATE_TEST_SUITE_P(Groups, Lom436Screen, ::testing::ValuesIn(screen_cases()),
                         [](const auto& info) { return case_name(info.param); });

TEST(Lom436Screen, PicturesOfTheImageAndOfTheStream)
{
    Lom436Harness h(SIM_LOM436_D, false);
    // Picture 2 of the image: 12 x 3 at 4000.
    const Bytes picture = {12, 3, 0xFF, 0xF0, 0x80, 0x10, 0xFF, 0xF0};
    std::copy(picture.begin(), picture.end(), h.m().flash.bytes.begin() + 4000);
    // The picture table starts at 48 with two bytes an entry, low byte first: picture 2 is at 52,
    // and 4000 is stored as 0xA0, 0x0F.
    h.m().flash.bytes[48 + 4] = uint8_t(4000 & 0xFF);
    h.m().flash.bytes[48 + 5] = uint8_t(4000 >> 8);
    h.run(cat({esc("UE", {20, 20, 2}), esc("UE", {60, 20, 3}), esc("UE", {234, 126, 2})}));
    EXPECT_EQ(lom436_rows(h, {20, 20, 31, 22}), "############\n#..........#\n############\n");
    EXPECT_EQ(h.ink({60, 20, 80, 40}), 0);          // picture 3 is missing
    EXPECT_EQ(h.ink({234, 126, 239, 127}), 6 + 1);  // cut at the corner
}

}  // namespace
