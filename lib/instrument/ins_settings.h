// The instrument record: everything the designer knows about one gauge (the indicator and its
// sweep, the scale with ticks and labels, a fixed text, the background with three circles and
// a picture, the frame picture, the rotation-point disk, antialias levels, the transparent
// colour), its defaults, and its stored form.
//
// The stored form is 1818 bytes, little-endian, every field at a fixed offset with zero gaps
// between groups; it is the second block of an instrument file, followed by the packed
// pictures. It is written and read field by field. Colours are 0x00BBGGRR with flag bits in
// the high byte: INS_RING_OFF (rings), INS_TRANSPARENT_USED (the transparent colour),
// INS_PIE (circles). Angles are degrees, 0 at 12 o'clock, clockwise; lengths are pixels from
// the rotation point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture/dib.h"

constexpr size_t INS_SETTINGS_SIZE = 1818;
constexpr size_t INS_OLD_SETTINGS_SIZE = 2204;  // the older layout with picture paths
constexpr int32_t INS_VERSION = 2;

constexpr uint32_t INS_COLOUR_BITS = 0x00FFFFFF;
constexpr uint32_t INS_RING_OFF = 1u << 24;
constexpr uint32_t INS_TRANSPARENT_USED = 1u << 25;
constexpr uint32_t INS_PIE = 1u << 26;

// Text capacities of the stored form (characters, the terminating NUL not counted).
constexpr size_t INS_TEXT_MAX = 359;
constexpr size_t INS_FACE_MAX = 31;
constexpr size_t INS_PICTURE_NAME_MAX = 79;

// Antialias levels 0 "Off" .. 3 "High"; frame-count rules.
enum InsResolution { INS_RES_MAIN_SCALE = 0, INS_RES_SUB_SCALE, INS_RES_HIGH, INS_RES_HIGHEST };

// Circles and picture slots by index.
enum InsCircle { INS_CIRCLE_REAR = 0, INS_CIRCLE_MIDDLE, INS_CIRCLE_FRONT, INS_CIRCLES };
enum InsPictureSlot { INS_PICTURE_BACKGROUND = 0, INS_PICTURE_FRAME, INS_PICTURES };

struct InstrumentFont {
    std::string face;  // at most INS_FACE_MAX characters
    int32_t size = 0;  // points
    int32_t weight = 0;
    int32_t italic = 0;
    int32_t charset = 0;
    bool operator==(const InstrumentFont&) const = default;
};

struct PictureSlot {
    std::string name;         // file-name part of the picture imported last; empty = none
    int32_t length = 0;       // bytes of the packed picture held for the slot; 0 = none
    int32_t transparent = 0;  // the imported file declared a transparent colour
    uint32_t key = 0;         // that colour
    bool operator==(const PictureSlot&) const = default;
};

struct InstrumentSettings {
    int32_t version = 0;
    uint32_t transparent = 0;
    int32_t rp_size = 0;
    uint32_t rp_colour = 0;
    int32_t aa_foreground = 0;
    int32_t angle_begin = 0;
    int32_t angle_end = 0;
    int32_t length_end = 0;
    int32_t length_begin = 0;
    int32_t width_end = 0;
    int32_t width_begin = 0;
    uint32_t indicator_colour = 0;
    int32_t resolution = 0;
    int32_t aa_indicator = 0;
    int32_t counter_clockwise = 0;
    int32_t main_segments = 0;
    int32_t main_length = 0;
    int32_t main_offset = 0;
    int32_t main_width = 0;
    int32_t sub_segments = 0;
    int32_t sub_length = 0;
    int32_t sub_offset = 0;
    int32_t sub_width = 0;
    uint32_t main_tick_colour = 0;
    uint32_t sub_tick_colour = 0;
    int32_t aa_scale = 0;
    uint32_t main_ring = 0;
    uint32_t sub_ring = 0;
    std::string scale_text;  // labels separated by ';'
    int32_t text_offset = 0;
    uint32_t scale_text_colour = 0;
    InstrumentFont scale_font;
    std::string static_text;  // '|' starts a new line
    int32_t static_x = 0;     // 0..200 = 0..100 % of the width from the left
    int32_t static_y = 0;     // 0..200 = 0..100 % of the height from the bottom
    uint32_t static_text_colour = 0;
    InstrumentFont static_font;
    int32_t aa_text = 0;
    int32_t fit = 0;  // bit 0: stretch the background picture to the width, bit 1: height
    int32_t border_left = 0;
    int32_t border_top = 0;
    int32_t border_right = 0;
    int32_t border_bottom = 0;
    std::array<int32_t, INS_CIRCLES> circle_size{};
    std::array<uint32_t, INS_CIRCLES> circle_colour{};
    uint32_t background_colour = 0;
    int32_t aa_background = 0;
    int32_t connect = 0;  // circle radii follow changes of length_begin
    std::array<PictureSlot, INS_PICTURES> picture{};
    bool operator==(const InstrumentSettings&) const = default;
};

// The default instrument.
InstrumentSettings ins_settings_defaults();

// The stored form of the record (texts cut to their capacity, reserved bytes zero).
std::array<uint8_t, INS_SETTINGS_SIZE> ins_settings_encode(const InstrumentSettings& s);

// The record from its stored form (at least INS_SETTINGS_SIZE bytes). Texts end at their
// first NUL or at their capacity, a face after INS_FACE_MAX characters; reserved bytes are
// ignored.
InstrumentSettings ins_settings_decode(std::span<const uint8_t> bytes);

// Brings every number into the range the main dialog offers for it (a circle's radius into
// what a linked circle can reach as the indicator's length moves), so that nothing sized by
// the record can grow beyond what the designer itself makes. Colours and texts are left.
void ins_settings_clamp(InstrumentSettings& s);

// What a stored settings block held.
enum class InsBlockKind {
    CURRENT,  // version 2: the record and the pictures that fit behind it
    OLD,      // the older layout: the record and the paths of its two pictures
    OTHER,    // another length or version: nothing taken
};

struct InsSettingsIntake {
    InsBlockKind kind = InsBlockKind::OTHER;
    InstrumentSettings settings;
    // CURRENT: the pictures found behind the record (empty when none or unusable; the
    // slot's length, transparent and key are then 0). 24 bits per pixel.
    std::array<DibImage, INS_PICTURES> pictures{};
    // OLD: the stored paths of the background and the frame picture (as written, possibly
    // Windows-style), to be imported anew.
    std::array<std::string, INS_PICTURES> old_paths{};
};

// Reads a stored settings block (the current layout, the older 2204-byte one, or anything
// else); the record taken is clamped (ins_settings_clamp). Picture lengths are checked
// against the block in 64 bits and every picture must be a sound uncompressed 24-bit packed
// bitmap of exactly its stated length to be taken.
InsSettingsIntake ins_settings_take(std::span<const uint8_t> block);
