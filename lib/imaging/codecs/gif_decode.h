// Reading GIF files (87a and 89a) into their images: gif_decode_bytes collects every image of
// the file with its own colour table, position and the graphic-control values in force;
// gif_load_bytes (gif_load.h) turns that into a picture list.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"

// The images a file may hold: a picture list has slots 1..255 for them. A file with more is
// refused (its images are counted before any is decoded), never cut short.
constexpr int GIF_MAX_FRAMES = IMGLIST_SLOTS - 1;

// One image of the file as decoded.
struct GifFrame {
    DibImage picture;   // 1, 4 or 8 bits with the image's colour table
    uint16_t left = 0;  // position on the logical screen
    uint16_t top = 0;
    uint16_t delay = 0;        // hundredths of a second
    uint16_t disposal = 0;     // 0..7
    int32_t transparent = -1;  // colour index, -1 for none
};

struct GifFrames {
    uint16_t count = 0;  // images read, at most GIF_MAX_FRAMES (= frames.size())
    uint16_t screen_width = 0;
    uint16_t screen_height = 0;
    BgrTriple background;  // global table's entry at the background index; black without one
    std::vector<GifFrame> frames;
    uint64_t codes = 0;  // LZW codes expanded: the work the image data cost
};

// How a GIF file is read.
struct GifReadOptions {
    // The largest image taken and the room of the list the images go into: a few bytes of LZW
    // codes may announce far larger pictures, so the images are checked, from their
    // descriptors, before any is decoded.
    ImgLimits limits;
};

// What the file's blocks say of its images, read without decoding any: the logical screen,
// how many images, the widest and their heights together, what their pictures hold as decoded
// and how many colours they can show.
struct GifOutline {
    uint16_t screen_width = 0;
    uint16_t screen_height = 0;
    BgrTriple background;  // as GifFrames has it
    uint32_t images = 0;
    int32_t widest = 0;
    uint64_t heights = 0;
    uint64_t bytes = 0;        // the images' pictures as decoded (dib_block_bytes of each)
    uint32_t colours = 0;      // distinct colours of the tables, the background and black
    bool first_keyed = false;  // the first image has a transparent entry in its table
};

// Walks the file's blocks as gif_decode_bytes does, stepping over the image data. Fails when
// the file is not a GIF, ends inside a block (TRUNCATED: a file may end without its trailer
// behind a whole block, not inside its header, a table, an extension or an image's data), an
// image has no dots or passes the limits' sides, the file holds more than GIF_MAX_FRAMES
// images or more than the list's room takes (each failure but a cut says which image, or how
// many, and why). What the images hold is the caller's to check against the list's room: as
// decoded, or composed on the screen.
ImgStatus gif_outline_bytes(std::span<const uint8_t> file, GifOutline& outline,
                            const GifReadOptions& options = {});

// Reads the GIF file held in memory into the record (also with no image at all): every image
// of the file, or none (the failures of gif_outline_bytes and the images' pictures together
// passing the list's room, all checked first, and memory running out). Images whose data are
// broken keep what decoded (the rest of the picture is index 0); an image without any colour
// table ends reading with an empty record.
ImgStatus gif_decode_bytes(std::span<const uint8_t> file, GifFrames& frames,
                           const GifReadOptions& options = {});

// gif_decode_bytes of the file at path (READ when it cannot be read; the record then empty).
ImgStatus gif_decode(const std::string& path, GifFrames& frames,
                     const GifReadOptions& options = {});

// The same walk handing each image to `take` as soon as it is decoded (its picture may be
// taken, and is released after), so that the images are not all held at once; `head` gets the
// screen, the background and the number of images taken (`frames` stays empty). A failure of
// `take` ends the walk with it. The caller checks the file first (gif_outline_bytes, and the
// room for what it makes of the images): an image without any colour table ends the walk
// with NO_PICTURE, a file that ends inside a block with TRUNCATED.
ImgStatus gif_decode_each(std::span<const uint8_t> file, GifFrames& head,
                          const std::function<ImgStatus(GifFrame&)>& take,
                          const GifReadOptions& options = {});
