// "FH7" font records: the built-in font and records in the memory image. Every field read
// from a record is checked against the end of its source: a damaged header, table or glyph
// offset is refused, never read past.
#pragma once

#include <cstdint>
#include <span>

#include "engine/display/disp_state.h"

constexpr uint32_t FONT_HEADER_BYTES = 16;

// Reads the record at `base` of src into the slot's drawing fields (number untouched). False,
// with the slot unchanged, when the signature is wrong, first > last, or the header, the
// character table or the glyph data offset lie outside the source.
bool font_fh7_load(const DispByteSource* src, uint32_t base, FontSlot& slot);

// The glyph of code c: its width and the address of its rows. False when c lies outside the
// font, has width 0, or its rows would reach past the source's end.
bool font_fh7_glyph(const FontSlot& slot, int c, int& width, uint32_t& address);
