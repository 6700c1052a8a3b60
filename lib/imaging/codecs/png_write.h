// Writing pictures as PNG files.
//
// Palette pictures (1, 4, 8 bits) become palette PNGs of their own depth; 16-, 24- (and
// 32-) bit pictures become 8-bit colour PNGs. A key colour becomes PNG transparency: for
// palette pictures a tRNS entry of 0 for every table entry of the key colour; for colour
// pictures either a tRNS key (trns set) or an alpha channel that is 0 on the key colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"

// The whole PNG file for dib into out. Fails when the picture is empty or of an unknown depth,
// or memory runs out.
ImgStatus png_encode(const DibImage& dib, const BgrTriple* key, int trns,
                     std::vector<uint8_t>& out);

// Writes dib as a PNG file at path; fails when the picture cannot be
// encoded or the file cannot be written. The file replaces an older one only once it is
// complete, so a failed write leaves the older file as it was.
ImgStatus png_write(const DibImage& dib, const BgrTriple* key, int trns, const std::string& path);

// png_write with the arguments in the order the hardcopy viewer gives them.
ImgStatus png_save(const DibImage& dib, const std::string& path, const BgrTriple* key, int trns);
