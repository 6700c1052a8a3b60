// What the instrument core's tests share: a model of the default instrument drawn with a
// pinned font, small picture helpers, and the instrument file's scratch folder and picture
// (ins_file_fixture.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"
#include "ins_file_fixture.h"
#include "gaugemaker/core/ins_model.h"

// The font every test text is drawn with (fonts-dejavu-core).
extern const char* const INS_TEST_FONT;

// A fresh model holding the default instrument, texts in the test font. On the heap: the
// frame list is large.
std::unique_ptr<InstrumentModel> ins_test_model();

// Number of pixels of the picture with exactly this colour.
long ins_count_colour(const DibImage& dib, ColorRef colour);

// The bytes of an instrument file of the older layout whose pictures are named by the given
// paths (as the older designer stored them).
std::vector<uint8_t> ins_old_layout_file(const std::string& background, const std::string& frame);

// The golden PNG of this folder's tests.
std::string ins_golden(const std::string& name);
