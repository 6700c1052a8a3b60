// The characters a font file holds: the Unicode code points of its Unicode character map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The code points of the face's Unicode map in ascending order (at most 65536, those of the
// basic plane); empty when the file cannot be opened or has no Unicode map.
std::vector<uint16_t> font_unicode_codes(const std::string& file, int face_index = 0);
