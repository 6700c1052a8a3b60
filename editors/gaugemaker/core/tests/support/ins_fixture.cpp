#include "ins_fixture.h"

#include "gaugemaker/core/ins_raster.h"

const char* const INS_TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::unique_ptr<InstrumentModel> ins_test_model()
{
    auto m = std::make_unique<InstrumentModel>();
    m->settings = ins_settings_defaults();
    m->font_file = INS_TEST_FONT;
    return m;
}

long ins_count_colour(const DibImage& dib, ColorRef colour)
{
    long n = 0;
    for (int y = 0; y < dib.height(); ++y)
        for (int x = 0; x < dib.width(); ++x)
            n += dib_pixel(dib, x, y) == colour;
    return n;
}

std::string ins_golden(const std::string& name)
{
    return std::string(DMS_TEST_DATA_DIR) + "/tests/golden/" + name + ".png";
}
