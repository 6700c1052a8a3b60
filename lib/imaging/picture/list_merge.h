// A list built file by file, each file's pictures given one minimal palette with those already
// there before they are appended (imglist_min_palette_pair, then imglist_append), with the
// work of each step bounded by what the new file holds.
//
// Done literally, every step rebuilds every picture of the list so far: the work grows with
// the square of the number of files. Here a step reads only the new pictures (their colours in
// the order the palette meets them, capped at 257, the RGB565 values they use for the choice
// of a key colour, which of their pixels are key-coloured) and works out the depth, table and
// key the list would have; `finish` then makes each picture once. The result is that of the
// literal steps, byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/picture/dib.h"

class ListMerge {
public:
    // The list as its first file filled it.
    explicit ListMerge(ImageList& list);

    // Gives the list and `more` one palette (and, when either is transparent, one new key
    // colour) as imglist_min_palette_pair does (a pair that cannot be laid out, or left without
    // a free key colour, is left as it is), then appends more to the list. Returns what
    // imglist_append returns.
    int append(ImageList& more);

    // Makes the pictures as the steps so far left them. On failure (memory) the pictures not
    // yet made keep their own palettes.
    ImgStatus finish();

    // The room the list leaves (imglist_room) with each picture counted at what it holds now
    // or at what `finish` makes of it, whichever is more: the most the list holds on the way.
    ImgListRoom room() const;

    // What a step needs of one picture: its width; its colours in the order the palette of a
    // list meets them (bottom row first), each list without repeats and ending at 257 colours,
    // those of its bottom row and those of all its rows, a key-coloured pixel standing as
    // KEY; and the key that made its pixels key-coloured, when its file had one.
    struct Colours {
        static constexpr uint32_t KEY = 1u << 24;
        int32_t width = 0;
        std::vector<uint32_t> bottom;
        std::vector<uint32_t> all;
        bool keyed = false;  // some pixel is key-coloured
        bool has_key = false;
        BgrTriple key;
    };

private:
    bool same_palette(const ImageList& more) const;
    void merge(const std::vector<const Colours*>& pictures, uint32_t key);

    ImageList& list_;
    // Whether the pictures before pending_end_ are to get the depth and table below.
    bool pending_ = false;
    int pending_end_ = 0;
    int depth_ = 0;
    std::vector<BgrTriple> table_;  // the colours in the order met (empty for 24 bits)
    std::array<Colours, IMGLIST_SLOTS> colours_{};
    std::array<bool, IMGLIST_SLOTS> known_{};
    // The RGB565 values the list's pixels use, those of key-coloured pixels aside.
    std::vector<uint8_t> used_;
};
