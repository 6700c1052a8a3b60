/*
 * Walks a font file's Unicode character map with FreeType, whose calls used as conditions here
 * return 0 on success.
 */
#include "imaging/fonts/font_codes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

std::vector<uint16_t> font_unicode_codes(const std::string& file, int face_index)
{
    std::vector<uint16_t> codes;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib))
        return codes;
    FT_Face face = nullptr;
    if (!FT_New_Face(lib, file.c_str(), face_index, &face)) {
        if (!FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
            FT_UInt glyph = 0;
            // Codes arrive in ascending order, so the first above 0xFFFF ends the walk; glyph 0
            // marks the end of the map.
            for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && c <= 0xFFFF;
                 c = FT_Get_Next_Char(face, c, &glyph))
                codes.push_back(uint16_t(c));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return codes;
}
