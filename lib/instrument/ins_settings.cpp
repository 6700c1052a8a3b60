/*
 * Converts the instrument record to and from its stored bytes, supplies the defaults and limits
 * what a stored block may bring in. One table of offsets, ins_for_each_field, drives both
 * directions: Encoder writes each field it is handed and Decoder reads it, so the two cannot
 * disagree about the layout. ins_settings_take is the way in for stored blocks: it tells the
 * layouts apart, decodes, clamps and then collects the pictures behind the record. An older block
 * is first rearranged into the current layout by take_old, so that it goes through the same
 * decoder.
 */
#include "ins_settings.h"

#include <algorithm>
#include <cstring>

#include "imaging/picture/byteio.h"

namespace {

// A text field of the stored form: its bytes, of which at most `max` characters count.
template <class Str> struct TextField {
    Str& text;
    size_t capacity;
    // Below the field's width in each use, so a cut text still leaves room for a NUL.
    size_t max;
};
// Str becomes const std::string for a const record and std::string otherwise, which is what
// matches the text overload of Encoder or of Decoder.
template <class Str> TextField(Str&, size_t, size_t) -> TextField<Str>;

// Calls f (offset, field) for every stored field of the record, in the order of the layout.
// Integers and colours take 4 bytes; texts are TextField records.
template <class S, class F> void ins_for_each_field(S& s, F&& f)
{
    // The offsets are the file format: moving one makes existing files read wrongly. Stretches no
    // call names, such as 20 to 69 and 110 to 155, are reserved.
    f(0, s.version);
    f(4, s.transparent);
    f(8, s.rp_size);
    f(12, s.rp_colour);
    f(16, s.aa_foreground);
    f(70, s.angle_begin);
    f(74, s.angle_end);
    f(78, s.length_end);
    f(82, s.length_begin);
    f(86, s.width_end);
    f(90, s.width_begin);
    f(94, s.indicator_colour);
    f(98, s.resolution);
    f(102, s.aa_indicator);
    f(106, s.counter_clockwise);
    f(156, s.main_segments);
    f(160, s.main_length);
    f(164, s.main_offset);
    f(168, s.main_width);
    f(172, s.sub_segments);
    f(176, s.sub_length);
    f(180, s.sub_offset);
    f(184, s.sub_width);
    f(188, s.main_tick_colour);
    f(192, s.sub_tick_colour);
    f(196, s.aa_scale);
    f(200, s.main_ring);
    f(204, s.sub_ring);
    f(258, TextField{s.scale_text, INS_TEXT_MAX + 1, INS_TEXT_MAX});
    f(618, s.text_offset);
    f(626, s.scale_text_colour);
    const size_t fonts[] = {630, 1146};
    auto* font = &s.scale_font;
    // Both fonts share one inner layout of 144 bytes, 128 for the face and four numbers: 630 + 144
    // = 774, where static_text starts, and 1146 + 144 = 1290, where aa_text starts.
    for (size_t base : fonts) {
        f(base, TextField{font->face, 128, INS_FACE_MAX});
        f(base + 128, font->size);
        f(base + 132, font->weight);
        f(base + 136, font->italic);
        f(base + 140, font->charset);
        font = &s.static_font;
    }
    f(774, TextField{s.static_text, INS_TEXT_MAX + 1, INS_TEXT_MAX});
    f(1134, s.static_x);
    f(1138, s.static_y);
    f(1142, s.static_text_colour);
    f(1290, s.aa_text);
    f(1344, s.fit);
    f(1348, s.border_left);
    f(1352, s.border_top);
    f(1356, s.border_right);
    f(1360, s.border_bottom);
    for (size_t i = 0; i < INS_CIRCLES; ++i) {
        f(1364 + 4 * i, s.circle_size[i]);
        f(1376 + 4 * i, s.circle_colour[i]);
    }
    f(1388, s.background_colour);
    f(1392, s.aa_background);
    f(1396, s.connect);
    for (size_t i = 0; i < INS_PICTURES; ++i) {
        // A slot takes 80 + 3 * 4 = 92 bytes, so the frame picture's slot starts at 1542 and ends
        // before 1634.
        const size_t base = 1450 + 92 * i;
        f(base, TextField{s.picture[i].name, 80, INS_PICTURE_NAME_MAX});
        f(base + 80, s.picture[i].length);
        f(base + 84, s.picture[i].transparent);
        f(base + 88, s.picture[i].key);
    }
}

// Needs a zeroed buffer of INS_SETTINGS_SIZE bytes: texts are written without their NUL and
// reserved bytes are not written at all.
struct Encoder {
    uint8_t* out;
    void operator()(size_t off, int32_t v) const { put_le32(out + off, uint32_t(v)); }
    void operator()(size_t off, uint32_t v) const { put_le32(out + off, v); }
    void operator()(size_t off, const TextField<const std::string>& t) const
    {
        // A scale text of 400 characters is cut to 359; its last byte lands at 616 and the zero at
        // 617 ends it before text_offset at 618.
        const size_t n = std::min(t.text.size(), t.max);
        std::memcpy(out + off, t.text.data(), n);
    }
};

struct Decoder {
    const uint8_t* in;
    void operator()(size_t off, int32_t& v) const { v = int32_t(get_le32(in + off)); }
    void operator()(size_t off, uint32_t& v) const { v = get_le32(in + off); }
    void operator()(size_t off, TextField<std::string> t) const
    {
        const char* p = reinterpret_cast<const char*>(in + off);
        // strnlen stops at max, so a text stored without a NUL does not run into the next field.
        t.text.assign(p, strnlen(p, t.max));
    }
};

uint32_t rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return rgb_colorref(r, g, b);
}

// The older layout: which bytes of the old block land where in the current one.
struct OldRange {
    size_t from;
    size_t to;
    size_t length;
};
// Fields keep their order inside a range, so each moves by to - from: the background colour at
// 2196 lands at 2196 - 2152 + 1344 = 1388. The targets leave out the fields at 0, 4, 106, 200, 204
// and 1396, which take_old fills in itself.
constexpr OldRange OLD_RANGES[] = {
    {.from = 512, .to = 8, .length = 12},      // rp_size .. aa_foreground
    {.from = 524, .to = 70, .length = 36},     // angle_begin .. aa_indicator
    {.from = 560, .to = 156, .length = 44},    // main_segments .. aa_scale
    {.from = 604, .to = 258, .length = 1036},  // scale_text .. aa_text
    {.from = 2152, .to = 1344, .length = 52},  // fit .. aa_background
};
constexpr size_t OLD_FRAME_PATH = 0;
constexpr size_t OLD_BACKGROUND_PATH = 1640;
constexpr size_t OLD_PATH_SIZE = 512;
constexpr size_t OLD_BACKGROUND_COLOUR = 2196;

std::string old_path(std::span<const uint8_t> block, size_t off)
{
    const char* p = reinterpret_cast<const char*>(block.data() + off);
    return std::string(p, strnlen(p, OLD_PATH_SIZE - 1));
}

// The block must be exactly INS_OLD_SETTINGS_SIZE bytes, which ins_settings_take has checked,
// since the copies are made without a bounds test; the last one ends at 2152 + 52 = 2204. The
// picture slots have no source and stay empty, and the two paths are handed back instead.
InsSettingsIntake take_old(std::span<const uint8_t> block)
{
    std::array<uint8_t, INS_SETTINGS_SIZE> bytes{};
    for (const OldRange& r : OLD_RANGES)
        std::memcpy(bytes.data() + r.to, block.data() + r.from, r.length);
    InsSettingsIntake in;
    in.kind = InsBlockKind::OLD;
    in.settings = ins_settings_decode(bytes);
    InstrumentSettings& s = in.settings;
    s.version = INS_VERSION;
    s.counter_clockwise = 0;
    s.connect = 1;
    s.main_ring = rgb(222, 222, 222) | INS_RING_OFF;
    s.sub_ring = rgb(200, 200, 200) | INS_RING_OFF;
    const uint32_t old_background = get_le32(block.data() + OLD_BACKGROUND_COLOUR);
    // Any of the top eight bits marks the background as the transparent colour: 0x01FFFFFF gives
    // background 0x00FFFFFF and transparent 0x02FFFFFF. The last range copied those bits into the
    // record too, so they are masked off here.
    if (old_background & ~INS_COLOUR_BITS) {
        s.background_colour = old_background & INS_COLOUR_BITS;
        s.transparent = s.background_colour | INS_TRANSPARENT_USED;
    } else {
        s.transparent = rgb(200, 200, 200);
    }
    ins_settings_clamp(s);
    in.old_paths[INS_PICTURE_BACKGROUND] = old_path(block, OLD_BACKGROUND_PATH);
    in.old_paths[INS_PICTURE_FRAME] = old_path(block, OLD_FRAME_PATH);
    return in;
}

// A packed picture as the designer stores it: uncompressed, 24 bits per pixel, every row
// inside the bytes.
bool take_picture(std::span<const uint8_t> bytes, DibImage& out)
{
    // Works on its own copy, so out stays as it was when the bytes are refused, and a taken
    // picture does not depend on the caller's block.
    DibImage dib;
    dib.packed.assign(bytes.begin(), bytes.end());
    if (!dib_set_pointers(dib) || dib.bpp() != 24 || dib.compression() != DIB_BI_RGB)
        return false;
    out = std::move(dib);
    return true;
}

// The range of a number of the record as the main dialog offers it.
struct FieldRange {
    // A pointer to member lets the loop in ins_settings_clamp treat each row alike, so a new limit
    // needs a row and no code.
    int32_t InstrumentSettings::*field;
    int32_t min, max;
};
constexpr int32_t LENGTH_BEGIN_MIN = 1, LENGTH_BEGIN_MAX = 200;
constexpr int32_t CIRCLE_MAX = 250;
constexpr int32_t AA_MAX = 3;
constexpr FieldRange FIELD_RANGES[] = {
    {&InstrumentSettings::rp_size, 0, 200},
    {&InstrumentSettings::aa_foreground, 0, AA_MAX},
    {&InstrumentSettings::angle_begin, -180, 180},
    {&InstrumentSettings::angle_end, -180, 180},
    {&InstrumentSettings::length_end, -200, 200},
    {&InstrumentSettings::length_begin, LENGTH_BEGIN_MIN, LENGTH_BEGIN_MAX},
    {&InstrumentSettings::width_end, 1, 20},
    {&InstrumentSettings::width_begin, 1, 20},
    {&InstrumentSettings::resolution, INS_RES_MAIN_SCALE, INS_RES_HIGHEST},
    {&InstrumentSettings::aa_indicator, 0, AA_MAX},
    {&InstrumentSettings::main_segments, 0, 36},
    {&InstrumentSettings::main_length, 1, 25},
    {&InstrumentSettings::main_offset, -25, 25},
    {&InstrumentSettings::main_width, 1, 3},
    {&InstrumentSettings::sub_segments, 1, 36},
    {&InstrumentSettings::sub_length, 1, 25},
    {&InstrumentSettings::sub_offset, -25, 25},
    {&InstrumentSettings::sub_width, 1, 3},
    {&InstrumentSettings::aa_scale, 0, AA_MAX},
    {&InstrumentSettings::text_offset, -40, 40},
    {&InstrumentSettings::static_x, 0, 200},
    {&InstrumentSettings::static_y, 0, 200},
    {&InstrumentSettings::aa_text, 0, AA_MAX},
    {&InstrumentSettings::border_left, -50, 50},
    {&InstrumentSettings::border_top, -50, 50},
    {&InstrumentSettings::border_right, -50, 50},
    {&InstrumentSettings::border_bottom, -50, 50},
    {&InstrumentSettings::aa_background, 0, AA_MAX},
};

}  // namespace

void ins_settings_clamp(InstrumentSettings& s)
{
    // Switches and bit sets keep their meaning: any nonzero value is on.
    s.counter_clockwise = s.counter_clockwise != 0;
    s.connect = s.connect != 0;
    // Only bits 0 and 1 have a meaning: 7 becomes 3 and 4 becomes 0.
    s.fit &= 3;
    for (const FieldRange& r : FIELD_RANGES)
        s.*r.field = std::clamp(s.*r.field, r.min, r.max);
    // A circle linked to the indicator moves with its length: from the slider's range it
    // reaches as far as the length can move either way.
    constexpr int32_t reach = LENGTH_BEGIN_MAX - LENGTH_BEGIN_MIN;
    // reach is 199, so a radius may lie between -199 and 449.
    for (int32_t& radius : s.circle_size)
        radius = std::clamp(radius, -reach, CIRCLE_MAX + reach);
}

InstrumentSettings ins_settings_defaults()
{
    // Fields not named below keep the zero of their initialiser: the borders, the circle radii and
    // the picture slots. The numbers must lie inside FIELD_RANGES, or storing and taking the
    // defaults would change them.
    InstrumentSettings s;
    s.version = INS_VERSION;
    s.transparent = rgb(200, 200, 200);
    s.rp_size = 5;
    s.rp_colour = rgb(0, 0, 0);
    s.aa_foreground = 3;
    s.angle_begin = -60;
    s.angle_end = 60;
    s.length_end = 0;
    s.length_begin = 100;
    s.width_end = 5;
    s.width_begin = 1;
    s.indicator_colour = rgb(255, 0, 0);
    s.resolution = INS_RES_HIGH;
    s.aa_indicator = 3;
    s.counter_clockwise = 0;
    s.main_segments = 6;
    s.main_length = 14;
    s.main_offset = 3;
    s.main_width = 2;
    s.sub_segments = 5;
    s.sub_length = 8;
    s.sub_offset = 8;
    s.sub_width = 1;
    s.main_tick_colour = rgb(0, 0, 255);
    s.sub_tick_colour = rgb(0, 200, 0);
    s.aa_scale = 2;
    s.main_ring = rgb(200, 200, 200);
    s.sub_ring = rgb(170, 170, 170);
    s.scale_text = "0;5;10;15;20;25;30";
    s.text_offset = 20;
    s.scale_text_colour = rgb(0, 0, 0);
    s.scale_font = {.face = "Arial", .size = 12, .weight = 700, .italic = 0, .charset = 0};
    s.static_text = "mA";
    s.static_x = 100;
    // On the scale of 0 to 200 this is 40 % of the height, while static_x = 100 is the middle of
    // the width.
    s.static_y = 80;
    s.static_text_colour = rgb(0, 0, 0);
    s.static_font = {.face = "Arial", .size = 24, .weight = 700, .italic = 0, .charset = 0};
    s.aa_text = 1;
    s.fit = 3;
    s.circle_colour = {rgb(255, 255, 180), rgb(255, 255, 100), rgb(255, 255, 150)};
    s.background_colour = rgb(255, 255, 255);
    s.aa_background = 3;
    s.connect = 1;
    return s;
}

std::array<uint8_t, INS_SETTINGS_SIZE> ins_settings_encode(const InstrumentSettings& s)
{
    std::array<uint8_t, INS_SETTINGS_SIZE> out{};
    // The version is written as it stands in s; a record still at version 0 would come back from
    // ins_settings_take as OTHER.
    ins_for_each_field(s, Encoder{out.data()});
    return out;
}

InstrumentSettings ins_settings_decode(std::span<const uint8_t> bytes)
{
    InstrumentSettings s;
    // A shorter span gives a record of zeros and empty texts without any error, so a caller has to
    // check the length itself.
    if (bytes.size() >= INS_SETTINGS_SIZE)
        ins_for_each_field(s, Decoder{bytes.data()});
    return s;
}

InsSettingsIntake ins_settings_take(std::span<const uint8_t> block)
{
    // The older layout is known by its exact length alone; its first bytes are a path, so there is
    // no version to read.
    if (block.size() == INS_OLD_SETTINGS_SIZE)
        return take_old(block);
    InsSettingsIntake in;
    // The length is tested first because that keeps the read of the version inside the block.
    if (block.size() < INS_SETTINGS_SIZE || int32_t(get_le32(block.data())) != INS_VERSION)
        return in;
    in.kind = InsBlockKind::CURRENT;
    in.settings = ins_settings_decode(block);
    ins_settings_clamp(in.settings);
    // The pictures follow the record back to back; once one does not fit, none behind it
    // can be found.
    uint64_t at = INS_SETTINGS_SIZE;
    bool lost = false;
    for (size_t i = 0; i < INS_PICTURES; ++i) {
        PictureSlot& slot = in.settings.picture[i];
        const int64_t length = slot.length;
        // The sign is tested before the cast to unsigned, and the sum has 64 bits: INT32_MAX
        // behind 1818 gives 2147485465, which is compared with the real size instead of turning
        // negative.
        const bool fits = !lost && length > 0 && at + uint64_t(length) <= block.size();
        // A length of zero or less means an empty slot that takes no bytes, so the next picture is
        // still looked for at the same place.
        lost = lost || (length > 0 && !fits);
        if (!fits || !take_picture(block.subspan(at, size_t(length)), in.pictures[i])) {
            // Length, flag and key are reset together, while the name is kept.
            slot.length = slot.transparent = 0;
            slot.key = 0;
        }
        // Moves past a refused picture as well, since its length did fit: an 8-bit background does
        // not hide the frame picture behind it.
        if (fits)
            at += uint64_t(length);
    }
    return in;
}
