/*
 * Binds the numbered controls of a gauge dialog to the fields of InstrumentSettings through four
 * constant tables: sliders, colour swatches, check boxes and lists. A row holds the control's id,
 * group title and label, and functions that reach the field in a settings object passed in, so the
 * tables keep no state. Sliders, swatches and lists use one accessor returning a reference, for
 * reading and writing alike. Check boxes use a get and set pair, because many of them stand for
 * one bit of a word. Some of those words are shared with a swatch, whose row names the box by its
 * id.
 */
#include "gauge_controls.h"

// Groups of the dialog, by the titles they show.
#define FG "Foreground"
// Rows of different tables are tied to one group by using the same title. Each use expands to a
// string literal, and C++ does not promise that equal literals share an address, so groups have to
// be compared by their text, after a test for the null group that two rows carry.
#define IND "Indicator"
#define SCALE "Scale"
#define TEXT "Text"
#define BG "Background"

// The accessors return int32_t&, so a field of another type does not compile here. A value stored
// through one reaches the settings as it is: .min and .max are data beside the accessor and do not
// clamp. In the circle rows .circle has to name the same index as the accessor, as
// INS_CIRCLE_FRONT does twice in row 7581. .tick equals .max except in the two angle rows, where
// the span from -180 to 180 is ten times the 36.
const GaugeSlider GAUGE_SLIDERS[] = {
    {.id = 7140, .group = FG, .label = "Rotation Point (RP)",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.rp_size; },
     .min = 0, .max = 200, .line = 1, .page = 10, .tick = 200},
    {.id = 7230, .group = IND, .label = "Angle Begin",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.angle_begin; },
     .min = -180, .max = 180, .line = 5, .page = 30, .tick = 36, .kind = GaugeSliderKind::ANGLE},
    {.id = 7232, .group = IND, .label = "Angle End",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.angle_end; },
     .min = -180, .max = 180, .line = 5, .page = 30, .tick = 36, .kind = GaugeSliderKind::ANGLE},
    {.id = 7242, .group = IND, .label = "Length Begin",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.length_begin; },
     .min = 1, .max = 200, .line = 1, .page = 10, .tick = 200,
     .kind = GaugeSliderKind::LENGTH_BEGIN},
    {.id = 7240, .group = IND, .label = "Length End",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.length_end; },
     .min = -200, .max = 200, .line = 1, .page = 10, .tick = 200},
    {.id = 7252, .group = IND, .label = "Width Begin",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.width_begin; },
     .min = 1, .max = 20, .line = 1, .page = 2, .tick = 20},
    {.id = 7250, .group = IND, .label = "Width End",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.width_end; },
     .min = 1, .max = 20, .line = 1, .page = 2, .tick = 20},
    {.id = 7332, .group = SCALE, .label = "Segments Main",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.main_segments; },
     .min = 0, .max = 36, .line = 1, .page = 5, .tick = 36},
    {.id = 7334, .group = SCALE, .label = "Offset Main",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.main_offset; },
     .min = -25, .max = 25, .line = 1, .page = 5, .tick = 25},
    {.id = 7336, .group = SCALE, .label = "Length Main",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.main_length; },
     .min = 1, .max = 25, .line = 1, .page = 5, .tick = 25},
    {.id = 7338, .group = SCALE, .label = "Witdh Main",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.main_width; },
     .min = 1, .max = 3, .line = 1, .page = 1, .tick = 3},
    {.id = 7352, .group = SCALE, .label = "Segments Sub",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.sub_segments; },
     .min = 1, .max = 36, .line = 1, .page = 5, .tick = 36},
    {.id = 7354, .group = SCALE, .label = "Offset Sub",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.sub_offset; },
     .min = -25, .max = 25, .line = 1, .page = 5, .tick = 25},
    {.id = 7356, .group = SCALE, .label = "Length Sub",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.sub_length; },
     .min = 1, .max = 25, .line = 1, .page = 5, .tick = 25},
    {.id = 7358, .group = SCALE, .label = "Witdh Sub",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.sub_width; },
     .min = 1, .max = 3, .line = 1, .page = 1, .tick = 3},
    {.id = 7431, .group = TEXT, .label = "Offset",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.text_offset; },
     .min = -40, .max = 40, .line = 1, .page = 5, .tick = 40},
    {.id = 7441, .group = TEXT, .label = "X",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.static_x; },
     .min = 0, .max = 200, .line = 1, .page = 20, .tick = 200, .kind = GaugeSliderKind::HALF},
    {.id = 7443, .group = TEXT, .label = "Y",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.static_y; },
     .min = 0, .max = 200, .line = 1, .page = 20, .tick = 200, .kind = GaugeSliderKind::HALF},
    {.id = 7530, .group = BG, .label = "Left",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.border_left; },
     .min = -50, .max = 50, .line = 1, .page = 5, .tick = 50},
    {.id = 7532, .group = BG, .label = "Top",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.border_top; },
     .min = -50, .max = 50, .line = 1, .page = 5, .tick = 50},
    {.id = 7534, .group = BG, .label = "Right",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.border_right; },
     .min = -50, .max = 50, .line = 1, .page = 5, .tick = 50},
    {.id = 7536, .group = BG, .label = "Bottom",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.border_bottom; },
     .min = -50, .max = 50, .line = 1, .page = 5, .tick = 50},
    {.id = 7581, .group = BG, .label = "Front Size",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.circle_size[INS_CIRCLE_FRONT]; },
     .min = 0, .max = 250, .line = 1, .page = 10, .tick = 250, .kind = GaugeSliderKind::CIRCLE,
     .circle = INS_CIRCLE_FRONT},
    {.id = 7571, .group = BG, .label = "Middle Size",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.circle_size[INS_CIRCLE_MIDDLE]; },
     .min = 0, .max = 250, .line = 1, .page = 10, .tick = 250, .kind = GaugeSliderKind::CIRCLE,
     .circle = INS_CIRCLE_MIDDLE},
    {.id = 7561, .group = BG, .label = "Rear Size",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.circle_size[INS_CIRCLE_REAR]; },
     .min = 0, .max = 250, .line = 1, .page = 10, .tick = 250, .kind = GaugeSliderKind::CIRCLE,
     .circle = INS_CIRCLE_REAR},
};
// Derived from the array, so an added row is counted by itself: the size of 25 rows divided by the
// size of one gives 25. The division has to stand behind the initialiser, because sizeof cannot be
// applied to an array declared without its length.
const int GAUGE_SLIDER_COUNT = int(sizeof GAUGE_SLIDERS / sizeof GAUGE_SLIDERS[0]);

// Rows with a .box share their word with the GAUGE_CHECKS row of that id: 7330 with 7331, 7350
// with 7351, the circles 7583, 7573 and 7563 with 7580, 7570 and 7560, and GID_TRANSPARENT with
// GID_USE. The reference gives the whole word, flag bit included, so code that stores a new colour
// through it must carry the flag over, or the box changes too. A changed check id has to be
// changed here as well.
const GaugeSwatch GAUGE_SWATCHES[] = {
    {.id = 7150, .group = FG, .label = "Color",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.rp_colour; }},
    {.id = 7260, .group = IND, .label = "Color",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.indicator_colour; }},
    {.id = 7330, .group = SCALE, .label = "Background Main",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.main_ring; },
     .kind = InsSwatch::RING, .box = 7331},
    {.id = 7340, .group = SCALE, .label = "Color Main",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.main_tick_colour; }},
    {.id = 7350, .group = SCALE, .label = "Background Sub",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.sub_ring; },
     .kind = InsSwatch::RING, .box = 7351},
    {.id = 7360, .group = SCALE, .label = "Color Sub",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.sub_tick_colour; }},
    {.id = 7434, .group = TEXT, .label = "Color Scale",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.scale_text_colour; }},
    {.id = 7446, .group = TEXT, .label = "Color Static",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.static_text_colour; }},
    {.id = 7583, .group = BG, .label = "Front Color",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.circle_colour[INS_CIRCLE_FRONT]; },
     .kind = InsSwatch::CIRCLE, .box = 7580},
    {.id = 7573, .group = BG, .label = "Middle Color",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.circle_colour[INS_CIRCLE_MIDDLE]; },
     .kind = InsSwatch::CIRCLE, .box = 7570},
    {.id = 7563, .group = BG, .label = "Rear Color",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.circle_colour[INS_CIRCLE_REAR]; },
     .kind = InsSwatch::CIRCLE, .box = 7560},
    {.id = 7590, .group = BG, .label = "Background",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.background_colour; }},
    {.id = GID_TRANSPARENT, .group = nullptr, .label = "Transparent",
     .field = [](InstrumentSettings& s) -> uint32_t& { return s.transparent; },
     .kind = InsSwatch::TRANSPARENT, .box = GID_USE},
};
// Counts the GID_TRANSPARENT row as well, so a loop up to this number meets a row whose .group is
// null.
const int GAUGE_SWATCH_COUNT = int(sizeof GAUGE_SWATCHES / sizeof GAUGE_SWATCHES[0]);

namespace {

// The circle is a template argument, not a parameter, so that each instance has the plain
// signature a .get entry is called with and one body serves the three circle rows.
template <int Circle>
bool pie_get(const InstrumentSettings& s)
{
    // The test leaves either 0 or the flag's own bit, and the conversion to bool makes true of the
    // latter, wherever the bit lies in the word.
    return s.circle_colour[Circle] & INS_PIE;
}
// Counterpart of pie_get for the same index; a row must name the same circle in both, or the box
// would show one circle and change another.
template <int Circle>
void pie_set(InstrumentSettings& s, bool on)
{
    // Touches the INS_PIE bit alone. The rest of the word is the colour that the circle's swatch
    // edits, so it has to survive both directions; setting a state that already holds changes
    // nothing.
    s.circle_colour[Circle] = on ? s.circle_colour[Circle] | INS_PIE
                                 : s.circle_colour[Circle] & ~INS_PIE;
}

}  // namespace

// In each row .get must return what .set last stored. "Clockwise" is kept inverted: checked stores
// 0 in counter_clockwise, unchecked stores 1, and a loaded value other than 0 reads as unchecked.
// "Fit X" and "Y" share the field fit as bits 1 and 2: with both checked it is 3, and clearing X
// leaves 3 & ~1 = 2, so Y stays.
const GaugeCheck GAUGE_CHECKS[] = {
    {.id = 7265, .group = IND, .label = "Clockwise",
     .get = [](const InstrumentSettings& s) { return s.counter_clockwise == 0; },
     .set = [](InstrumentSettings& s, bool on) { s.counter_clockwise = on ? 0 : 1; }},
    {.id = 7331, .group = SCALE, .label = "",
     .get = [](const InstrumentSettings& s) { return !(s.main_ring & INS_RING_OFF); },
     .set = [](InstrumentSettings& s, bool on) {
         // The flag says "off" while the box says "on", so checking clears the bit and unchecking
         // sets it, just as .get negates its test. The colour bits stay in place, so a ring
         // switched off and on again has its former colour.
         s.main_ring = on ? s.main_ring & ~INS_RING_OFF : s.main_ring | INS_RING_OFF;
     }},
    {.id = 7351, .group = SCALE, .label = "",
     .get = [](const InstrumentSettings& s) { return !(s.sub_ring & INS_RING_OFF); },
     .set = [](InstrumentSettings& s, bool on) {
         // Same inversion as for the main ring, but on a word of its own, so the two rings are
         // switched independently.
         s.sub_ring = on ? s.sub_ring & ~INS_RING_OFF : s.sub_ring | INS_RING_OFF;
     }},
    {.id = 7543, .group = BG, .label = "Fit X",
     .get = [](const InstrumentSettings& s) { return (s.fit & 1) != 0; },
     .set = [](InstrumentSettings& s, bool on) { s.fit = on ? s.fit | 1 : s.fit & ~1; }},
    {.id = 7544, .group = BG, .label = "Y",
     .get = [](const InstrumentSettings& s) { return (s.fit & 2) != 0; },
     .set = [](InstrumentSettings& s, bool on) { s.fit = on ? s.fit | 2 : s.fit & ~2; }},
    {.id = 7550, .group = BG, .label = "connect to Indicator",
     .get = [](const InstrumentSettings& s) { return s.connect != 0; },
     .set = [](InstrumentSettings& s, bool on) { s.connect = on ? 1 : 0; }},
    {.id = 7580, .group = BG, .label = "Front",
     .get = pie_get<INS_CIRCLE_FRONT>, .set = pie_set<INS_CIRCLE_FRONT>},
    {.id = 7570, .group = BG, .label = "Middle",
     .get = pie_get<INS_CIRCLE_MIDDLE>, .set = pie_set<INS_CIRCLE_MIDDLE>},
    {.id = 7560, .group = BG, .label = "Rear",
     .get = pie_get<INS_CIRCLE_REAR>, .set = pie_set<INS_CIRCLE_REAR>},
    {.id = GID_USE, .group = nullptr, .label = "use",
     .get = [](const InstrumentSettings& s) { return (s.transparent & INS_TRANSPARENT_USED) != 0; },
     .set = [](InstrumentSettings& s, bool on) {
         // Here the flag has the box's own sense, unlike the ring flags: checked sets it. Clearing
         // it keeps the colour in the word, ready for when the box is checked again.
         s.transparent = on ? s.transparent | INS_TRANSPARENT_USED
                            : s.transparent & ~INS_TRANSPARENT_USED;
     }},
};
// The last row counted, GID_USE, has a null .group, like its swatch.
const int GAUGE_CHECK_COUNT = int(sizeof GAUGE_CHECKS / sizeof GAUGE_CHECKS[0]);

// The rows carry no range and no entries, only the field that holds the choice as an int32_t. Five
// rows share the label "Antialiasing" and differ in group and field, so a row must be looked up by
// id, not by label. The one row that sets .resolution marks a list of another kind; the others
// leave it at its default.
const GaugeList GAUGE_LISTS[] = {
    {.id = 7160, .group = FG, .label = "Antialiasing",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.aa_foreground; }},
    {.id = 7270, .group = IND, .label = "Resolution",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.resolution; }, .resolution = true},
    {.id = 7280, .group = IND, .label = "Antialiasing",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.aa_indicator; }},
    {.id = 7361, .group = SCALE, .label = "Antialiasing",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.aa_scale; }},
    {.id = 7450, .group = TEXT, .label = "Antialiasing",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.aa_text; }},
    {.id = 7595, .group = BG, .label = "Antialiasing",
     .field = [](InstrumentSettings& s) -> int32_t& { return s.aa_background; }},
};
// Unlike the swatch and check tables, each row counted here has a group.
const int GAUGE_LIST_COUNT = int(sizeof GAUGE_LISTS / sizeof GAUGE_LISTS[0]);
