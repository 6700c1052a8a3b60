// The image-data inflater against zlib's own uncompress(): on good streams and on thousands
// of damaged ones (bytes changed, cut short, lengthened), both agree on whether the stream is
// good within the room given, and on every byte it gives. Streams split over many pieces, and
// pieces that arrive only after a read ran dry, give the same.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "imaging/codecs/png_inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes deflated(const Bytes& raw, int level)
{
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress2(out.data(), &n, raw.data(), uLong(raw.size()), level);
    out.resize(n);
    return out;
}

// zlib's verdict: the output when the stream ends properly within `room` bytes.
bool zlib_verdict(const Bytes& z, size_t room, Bytes& out)
{
    out.assign(room + 1, 0);
    uLongf n = uLongf(room);
    // uncompress() needs room > 0; an empty output is checked with a spare byte.
    int rc = uncompress(out.data(), &n, z.data(), uLong(z.size()));
    out.resize(n);
    return rc == Z_OK && n <= room;
}

// Ours, with the stream in `pieces` parts that are handed over one at a time whenever a read
// runs dry.
bool our_verdict(const Bytes& z, size_t room, size_t pieces, Bytes& out)
{
    std::vector<std::span<const uint8_t>> parts;
    PngInflater inf(parts, room);
    size_t step = z.empty() ? 1 : (z.size() + pieces - 1) / pieces;
    size_t given = 0;
    auto give = [&] {
        if (given >= z.size())
            return false;
        size_t n = std::min(step, z.size() - given);
        parts.push_back({z.data() + given, n});
        given += n;
        return true;
    };
    out.assign(room, 0);
    size_t at = 0;
    for (;;) {
        PngInflate s = inf.read(out.data(), room, at);
        if (s == PngInflate::Broken)
            return false;
        if (s == PngInflate::Done || s == PngInflate::Ended)
            break;
        if (!give())
            return false;
    }
    for (;;) {
        PngInflate s = inf.finish();
        if (s == PngInflate::Done)
            break;
        if (s == PngInflate::Broken || !give())
            return false;
    }
    out.resize(size_t(inf.produced()));
    return true;
}

}  // namespace

TEST(PngInflate, AgreesWithZlibOnGoodAndDamagedStreams)
{
    std::mt19937 rng(11);
    Bytes raw(3000);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t((i % 97 < 40) ? i / 7 : rng() % 6);
    int disagreements = 0, good = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes z = deflated(raw, round % 10);
        switch (round % 4) {
        case 0: break;  // the stream as it is
        case 1:
            for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k)
                z[rng() % z.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 2: z.resize(rng() % z.size()); break;
        default: z.push_back(uint8_t(rng())); break;
        }
        // Room for exactly the output, for less, and for more.
        size_t room = round % 3 == 0   ? raw.size()
                      : round % 3 == 1 ? raw.size() - 1 - rng() % 100
                                       : raw.size() + 50;
        Bytes want, got;
        bool zlib_ok = zlib_verdict(z, room, want);
        bool ours_ok = our_verdict(z, room, 1 + rng() % 7, got);
        good += zlib_ok;
        if (zlib_ok != ours_ok || (zlib_ok && got != want)) {
            ++disagreements;
            ADD_FAILURE() << "round " << round << ": zlib " << zlib_ok << ", ours " << ours_ok;
            if (disagreements > 5)
                break;
        }
    }
    EXPECT_GT(good, 500);
}

TEST(PngInflate, EveryHeaderIsJudgedAsZlibJudgesIt)
{
    // Method, window size, check bits and the preset-dictionary flag, all 65536 of them.
    Bytes raw(64);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 5);
    Bytes z = deflated(raw, 6);
    int accepted = 0;
    for (unsigned h = 0; h < 65536; ++h) {
        z[0] = uint8_t(h >> 8);
        z[1] = uint8_t(h);
        Bytes want, got;
        bool zlib_ok = zlib_verdict(z, raw.size(), want);
        ASSERT_EQ(our_verdict(z, raw.size(), 1, got), zlib_ok) << std::hex << h;
        accepted += zlib_ok;
    }
    // Window sizes 0..7 with the four compression levels: 32 good headers.
    EXPECT_EQ(accepted, 32);
}
