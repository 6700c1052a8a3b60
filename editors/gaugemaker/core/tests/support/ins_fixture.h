// What the instrument core's tests share: a model of the default instrument drawn with a
// pinned font, a scratch folder, and small picture helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"
#include "inscore/ins_model.h"

// The font every test text is drawn with (fonts-dejavu-core).
extern const char* const INS_TEST_FONT;

// A fresh model holding the default instrument, texts in the test font. On the heap: the
// frame list is large.
std::unique_ptr<InstrumentModel> ins_test_model();

// A folder of its own under the temporary directory, removed with its files at the end.
class InsScratch {
public:
    InsScratch();
    ~InsScratch();
    InsScratch(const InsScratch&) = delete;
    InsScratch& operator=(const InsScratch&) = delete;
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// A 24-bit picture of one colour.
DibImage ins_test_picture(int width, int height, ColorRef colour);

// Number of pixels of the picture with exactly this colour.
long ins_count_colour(const DibImage& dib, ColorRef colour);

// The golden PNG of this folder's tests.
std::string ins_golden(const std::string& name);
