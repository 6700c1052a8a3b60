// Feeds one input to the four module-bitmap readers (BLH plain and mirrored, BLV, BLG, BH7)
// and to the bitmap-to-BH7 command builders. Whatever a reader accepts must encode again and
// read back as the same picture; every command built must read back as a BH7 record.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "imaging/codecs/bmp_probe.h"
#include "imaging/formats/bh7_command.h"
#include "imaging/formats/bh7_format.h"
#include "imaging/formats/blg_format.h"
#include "imaging/formats/blh_format.h"
#include "imaging/formats/blv_format.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::vector<ColorRef> colours_of(const DibImage& dib)
{
    std::vector<ColorRef> out;
    out.reserve(size_t(dib.width()) * size_t(dib.height()));
    for (int y = 0; y < dib.height(); ++y)
        for (int x = 0; x < dib.width(); ++x)
            out.push_back(dib_pixel(dib, x, y));
    return out;
}

void try_blh(std::span<const uint8_t> file, int mirror)
{
    DibImage dib;
    if (!blh_decode(file, mirror, dib))
        return;
    EncodedBlock block;
    block.option = mirror;
    check(bool(blh_encode(dib, block)));
    DibImage again;
    check(bool(blh_decode(block.bytes(), mirror, again)));
    check(colours_of(again) == colours_of(dib));
}

void try_blv(std::span<const uint8_t> file)
{
    DibImage dib;
    if (!blv_decode(file, dib))
        return;
    EncodedBlock block;
    check(bool(blv_encode(dib, block)));
    DibImage again;
    check(bool(blv_decode(block.bytes(), again)));
    check(colours_of(again) == colours_of(dib));
}

void try_blg(std::span<const uint8_t> file)
{
    ImageList list;
    if (!blg_decode(file, list))
        return;
    EncodedBlock block;
    check(bool(blg_encode(list.images[1], block, list.transparent ? &list.key : nullptr)));
    ImageList again;
    check(bool(blg_decode(block.bytes(), again)));
    check(again.transparent == list.transparent);
    check(colours_of(again.images[1]) == colours_of(list.images[1]));
}

void try_bh7(std::span<const uint8_t> file)
{
    DibImage dib;
    if (!bh7_decode(file, dib))
        return;
    EncodedBlock block;
    check(bool(bh7_encode(dib, block)));
    DibImage again;
    check(bool(bh7_decode(block.bytes(), again)));
    check(again.bpp() == dib.bpp());
    check(colours_of(again) == colours_of(dib));
}

void try_commands(std::span<const uint8_t> file)
{
    // A few bytes of run-length codes may declare a whole picture of tens of millions of
    // pixels, which the builders make as asked: the programs refuse such files by their header
    // before building, and the search keeps to pictures of the size the other picture targets
    // take.
    BmpHeader header;
    if (bmp_probe(file, header, BmpProbeLimits{.sides = {.max_pixels = 1u << 22}}) ==
        BmpProbeError::TOO_LARGE)
        return;
    for (auto build : {bmp_to_bh7_command, bmp4_to_bh7_command, bmp8_to_bh7_command}) {
        EncodedBlock block;
        const int height = build(block, file, nullptr);
        if (!height)
            continue;
        DibImage dib;
        check(bool(bh7_decode(block.bytes(), dib)));
        check(dib.height() == height);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    try_blh(file, 0);
    try_blh(file, 1);
    try_blv(file);
    try_blg(file);
    try_bh7(file);
    try_commands(file);
    return 0;
}
