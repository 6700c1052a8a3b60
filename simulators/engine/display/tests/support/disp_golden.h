// Golden screens for display tests: the planes of a 1-bit Display written as one indexed PNG
// (index = picture bit + 2 x blink bit + 4 x terminal bit) and compared with a stored file in
// tests/golden/. On a mismatch the actual picture is kept beside the expected one as
// <name>_actual.png so a reviewer can look at both; DMS_UPDATE_GOLDEN=1 rewrites the goldens.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "imaging/picture/dib.h"
#include "engine/display/disp_state.h"

// The display's planes as an 8-bit palette picture of the display's size (a plane the
// lineage lacks counts as clear).
DibImage disp_golden_picture(const Display& d);
// Compares with <dir><name>.png.
::testing::AssertionResult disp_matches_golden_in(const Display& d, const std::string& dir,
                                                  const std::string& name);

#ifdef DMS_TEST_DATA_DIR
// Compares with tests/golden/<name>.png of the test's folder.
inline ::testing::AssertionResult disp_matches_golden(const Display& d, const std::string& name)
{
    return disp_matches_golden_in(d, std::string(DMS_TEST_DATA_DIR) + "/tests/golden/", name);
}
#endif
