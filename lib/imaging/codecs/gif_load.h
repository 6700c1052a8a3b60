// GIF files into picture lists: a still picture into slot 1 at its own palette depth, an
// animation played onto its logical screen, one composed frame per slot from slot 1, with
// its delay in the list's 100 ms units. The first image's transparent colour becomes the
// list's key colour.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"
#include "imaging/codecs/gif_decode.h"

// Reads the GIF file held in memory into the list (emptied first; count 0 for a file without
// any image), every image of the file or none: fails when the file is not a GIF or ends inside
// a block (gif_outline_bytes), an image or the screen passes the limits, the file holds more
// images than the list's 255 slots or the room's images, what the list would hold passes the
// room (a still picture as decoded; an animation one picture of the screen per image, a byte a
// dot while its tables, background, black and key colour are at most 256 colours, else
// three), all checked before any image is decoded, or memory ran out. An animation's images
// are composed as they are decoded, each released once drawn.
ImgStatus gif_load_bytes(ImageList& list, std::span<const uint8_t> file,
                         const GifReadOptions& options = {});

// The delay of a frame in the list's 100 ms units from the file's hundredths of a second:
// 1 up to 10 hundredths, else (d + 4) / 10, at most 255.
uint8_t gif_delay_units(uint16_t hundredths);

// The key colour for a transparent entry t of a colour table: the entry with each channel's
// low 3 bits cleared, moved on by blue + 8, green + 24, red + 56 while another entry shares
// its top 5 bits in all three channels. False when all 32 candidates collide (key then holds
// the first candidate).
bool gif_table_key(const std::vector<BgrTriple>& table, uint32_t t, BgrTriple& key);

// gif_load_bytes of the file at path (READ when it cannot be read; the list then empty).
ImgStatus gif_load(ImageList& list, const std::string& path, const GifReadOptions& options = {});
