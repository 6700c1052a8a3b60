// The display-command encoder: a '#' line in text form becomes the command's binary form
// (ESC, group letter, second letter, parameter bytes) at the end of the open macro.
//
// What a command takes and on which module rows it exists is the profile's command table
// (enc_tables.h); the encoder itself is the same for every compiler. A row's signature is
// read step by step; a row with a handler reads and appends by itself (the handlers below
// serve the tables of several compilers; a compiler may bring its own).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/enc_tables.h"

constexpr const char* ENC_INVALID_MSG = "not a valid command !";
constexpr const char* ENC_COUNT_MSG = "wrong number of parameters";
constexpr size_t ENC_SEND_PIECE = 255;  // bytes of one send-bytes command at most

// The command table row for the letters on module row `row`, or nullptr. second is ignored
// for a group without second letters; has_second tells which kind the group is.
const CommandRule* enc_find_command(std::span<const CommandRule> table, char group, char second,
                                    int row, bool& has_second);

// Encodes the '#' line at the cursor (standing just behind the '#') into the open macro.
// True when the command was appended; false after a reported error.
bool enc_display_command(CompileContext& ctx);

// Reads steps first..last-1 of the signature into command; the signature's last step reads
// up to the dialect's list limit unless it is bounded (a signature without steps takes a
// list that must be empty). False when a step did not give its count (nothing reported).
bool enc_read_steps(CompileContext& ctx, std::vector<uint8_t>& command, const EncSignature& sig,
                    size_t first, size_t last);

// Appends a finished command to the open macro at the image end; false (reported, nothing
// stored) when it does not fit in the image.
bool enc_append_command(CompileContext& ctx, std::span<const uint8_t> command);

// Appends the bytes of a file as commands of the lead bytes, a count byte (the low 8 bits:
// a piece of 256 bytes counts 0) and up to piece (1..256) bytes; false when the file cannot be
// read or an append failed (reported).
bool embed_file_pieces(CompileContext& ctx, const std::string& path, std::span<const uint8_t> lead,
                       size_t piece);

// Handlers of command rows.
// Send bytes (SB, or S alone): a count byte and 1..255 bytes, and/or the bytes of a file in
// <...> in pieces of the dialect's file_piece bytes, each behind the command's letters.
bool enc_send_bytes(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule);
// A counted list ($c, GX): the signature's steps but the last, then a count byte and the last
// step's items (1..255, read up to the list limit).
bool enc_counted_list(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule);
// A picture command (UL): the signature's steps, the command appended, then the picture file
// in <...> stored behind it by the profile's picture_data (not built: "not a valid command !").
bool enc_picture(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule);
// The end of a picture command: appends the finished command, then stores the picture file
// named in <...> behind it (the profile's picture_data, counted into the open macro).
bool enc_picture_behind(CompileContext& ctx, std::span<const uint8_t> command);
