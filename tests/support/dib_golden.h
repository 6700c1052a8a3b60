// Golden pictures for the tests of drawing code: a picture compared pixel by pixel with a PNG
// file. On a mismatch the actual picture is kept beside the expected one as <name>_actual.png
// so that a reviewer can look at both; with the update switch (golden_files.h) the golden is
// written instead. Header-only; the test links the imaging library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "golden_files.h"
#include "imaging/picture/dib.h"
#include "imaging/codecs/png_read.h"
#include "imaging/codecs/png_write.h"
#include "platform/file_io.h"

inline ::testing::AssertionResult dib_matches_golden(const DibImage& actual,
                                                     const std::string& golden_png)
{
    std::string actual_png = golden_png;
    actual_png.insert(actual_png.size() - 4, "_actual");
    if (actual.empty())
        return ::testing::AssertionFailure() << "no picture to compare with " << golden_png;
    if (golden_update_wanted()) {
        std::filesystem::remove(actual_png);
        if (!png_write(actual, nullptr, 0, golden_png))
            return ::testing::AssertionFailure() << "cannot write " << golden_png;
        return ::testing::AssertionSuccess();
    }
    std::vector<uint8_t> file;
    DibImage expected;
    int16_t transparent = 0;
    BgrTriple key;
    const bool readable =
        file_read_all(golden_png, file, 64 << 20) && png_decode(file, expected, transparent, key) &&
        expected.width() == actual.width() && expected.height() == actual.height();
    long differing = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; readable && y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (dib_pixel(expected, x, y) != dib_pixel(actual, x, y) && differing++ == 0) {
                first_x = x;
                first_y = y;
            }
    if (readable && differing == 0) {
        std::filesystem::remove(actual_png);
        return ::testing::AssertionSuccess();
    }
    (void)png_write(actual, nullptr, 0, actual_png);
    if (!readable)
        return ::testing::AssertionFailure() << "no readable golden of the same size " << golden_png
                                             << "; actual kept in " << actual_png;
    return ::testing::AssertionFailure()
           << differing << " pixels differ from " << golden_png << ", first at (" << first_x << ", "
           << first_y << "); actual kept in " << actual_png;
}
