// Export of a monochrome picture as source-code data: a C header (.h) or a BASIC file (.BAS)
// holding the picture as a byte array behind a 2-byte header of width and height, in the
// horizontal (BLH) or vertical (BLV) bit layout. Lines end with CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/picture/dib.h"

// The packed data: width, height, then the rows (horizontal) or bands (vertical) of a BLH or
// BLV file. None for an empty picture, one not of 1 bit, or one of 256 pixels or more a side.
std::optional<std::vector<uint8_t>> export_pack_horizontal(const DibImage& dib);
std::optional<std::vector<uint8_t>> export_pack_vertical(const DibImage& dib);

// "Image_" + the path's file name (after its last '\' or '/') cut before its last '.', with
// spaces turned into '_' (made safe by export_clean_text).
std::string export_array_name(std::string_view path);

// A name as it may stand in generated source: control characters removed, every "*/" broken
// into "* /" so that it cannot end a comment.
std::string export_clean_text(std::string_view text);

// The texts of the two exports for packed data, with CR LF line ends; `document` is the name
// shown in the first comment line. Empty for packed data shorter than its 2-byte header.
std::string export_c_text(const std::vector<uint8_t>& packed, std::string_view name,
                          std::string_view document);
std::string export_basic_text(const std::vector<uint8_t>& packed, std::string_view name,
                              std::string_view document);

// Write the picture to `path` in layout 'V' (vertical) or any other value (horizontal).
// Fails when the picture cannot be packed (WRONG_PICTURE) or the file cannot be written.
ImgStatus export_c_array(const DibImage& dib, char layout, const std::string& path,
                         std::string_view document);
ImgStatus export_basic_array(const DibImage& dib, char layout, const std::string& path,
                             std::string_view document);
