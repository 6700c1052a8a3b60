// The controls of the main dialog as tables: which field of the instrument record each one
// edits and how. The dialog builds its widgets from these rows and finds them again by id
// (object name "c<id>").
#pragma once

#include <cstdint>

#include "gaugemaker/core/ins_designer.h"
#include "instrument/ins_settings.h"

enum class GaugeSliderKind {
    PLAIN,
    ANGLE,         // positions count steps of 5 degrees
    HALF,          // the label shows half the value (a percentage)
    LENGTH_BEGIN,  // with connect, the circles move along
    CIRCLE,        // a circle's radius: the circle becomes linked
};

struct GaugeSlider {
    int id;
    const char* group;
    const char* label;
    int32_t& (*field)(InstrumentSettings&);
    int min, max, line, page, tick;
    GaugeSliderKind kind = GaugeSliderKind::PLAIN;
    int circle = 0;
};

struct GaugeSwatch {
    int id;
    const char* group;
    const char* label;
    uint32_t& (*field)(InstrumentSettings&);
    InsSwatch kind = InsSwatch::PLAIN;
    int box = 0;  // the check box whose state the swatch's rule reads
};

struct GaugeCheck {
    int id;
    const char* group;
    const char* label;
    bool (*get)(const InstrumentSettings&);
    void (*set)(InstrumentSettings&, bool);
};

struct GaugeList {
    int id;
    const char* group;
    const char* label;
    int32_t& (*field)(InstrumentSettings&);
    bool resolution = false;  // the resolution list; else an antialias list
};

extern const GaugeSlider GAUGE_SLIDERS[];
extern const int GAUGE_SLIDER_COUNT;
extern const GaugeSwatch GAUGE_SWATCHES[];
extern const int GAUGE_SWATCH_COUNT;
extern const GaugeCheck GAUGE_CHECKS[];
extern const int GAUGE_CHECK_COUNT;
extern const GaugeList GAUGE_LISTS[];
extern const int GAUGE_LIST_COUNT;

// Ids of the other controls.
enum GaugeId {
    GID_TRANSPARENT = 7050,
    GID_USE = 7060,
    GID_LOAD = 7010,
    GID_SAVE_AS = 7020,
    GID_CANCEL = 7030,
    GID_SAVE_EXIT = 7040,
    GID_FOREGROUND = 7100,
    GID_FRAME_NAME = 7130,
    GID_FRAME_IMPORT = 7131,
    GID_FRAME_CLEAR = 7132,
    GID_IMAGES = 7275,
    GID_SCALE_TEXT = 7430,
    GID_SCALE_FONT = 7433,
    GID_STATIC_TEXT = 7440,
    GID_STATIC_FONT = 7445,
    GID_BACKGROUND = 7500,
    GID_PICTURE_NAME = 7540,
    GID_PICTURE_IMPORT = 7541,
    GID_PICTURE_CLEAR = 7542,
};
