/*
 * Supplies the tests with a default model in a fixed font, an exact colour count, the bytes of an
 * old-layout file and the paths of golden pictures. The fixed font matters for the golden
 * comparisons, since another font would draw the texts with other pixels.
 */
#include "ins_fixture.h"

#include <cstring>

#include "gaugemaker/core/ins_raster.h"
#include "imaging/picture/byteio.h"
#include "instrument/ins_file.h"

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

std::vector<uint8_t> ins_old_layout_file(const std::string& background, const std::string& frame)
{
    InstrumentFile f;
    f.image_block = {1, 2, 3};
    f.settings_block.assign(INS_OLD_SETTINGS_SIZE, 0);
    // The record is zeroed above, so a zero byte follows each copied path: the frame's starts at
    // 0, the background's at 1640.
    std::memcpy(f.settings_block.data(), frame.data(), frame.size());
    std::memcpy(f.settings_block.data() + 1640, background.data(), background.size());
    put_le32(f.settings_block.data() + 524 + 12, 100);  // length_begin
    return ins_file_bytes(f);
}

std::string ins_golden(const std::string& name)
{
    return std::string(DMS_TEST_DATA_DIR) + "/tests/golden/" + name + ".png";
}
