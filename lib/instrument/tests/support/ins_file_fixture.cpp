/*
 * Gives tests a scratch folder tied to an object's lifetime and a picture filled pixel by pixel.
 */
#include "ins_file_fixture.h"

#include <stdlib.h>

#include <filesystem>

InsScratch::InsScratch()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "ins_XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure dir_ stays empty and the destructor removes
    // nothing.
    if (::mkdtemp(tmpl.data()))
        dir_ = tmpl;
}

InsScratch::~InsScratch()
{
    std::error_code ec;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

DibImage ins_test_picture(int width, int height, ColorRef colour)
{
    DibImage dib;
    if (dib_create(dib, width, height, 24, nullptr))
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                dib_set_pixel(dib, x, y, colour);
    return dib;
}
