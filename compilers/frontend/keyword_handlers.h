// Keyword handlers shared by the compilers. A compiler's keyword table names them and gives
// their data (ranges, messages, the setting a value goes to) in its rows.
#pragma once

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

// Sets the row's target to the row's arg (OBJECTFILE, VERIFY).
void kw_set_flag(CompileContext& ctx, const KeywordEntry& entry);

// A value lo..hi for the row's target; range_msg when outside (the setting is kept),
// missing_msg (or "missing parameter") when the line has no value.
void kw_value(CompileContext& ctx, const KeywordEntry& entry);

// PATH <dir>: the search path of the current file, with a separator appended.
void kw_path(CompileContext& ctx, const KeywordEntry& entry);

// INCLUDE <name>[,count]: the file's lines follow (count passes when the build allows it).
void kw_include(CompileContext& ctx, const KeywordEntry& entry);

// DESTINATION <name>: the upload file's path.
void kw_destination(CompileContext& ctx, const KeywordEntry& entry);

// RS485ADR n: the RS-485 address 0..255 (a rejected value is kept; the error stops the run).
void kw_rs485_address(CompileContext& ctx, const KeywordEntry& entry);

// EEP32KADR / EEP64KADR n: an I2C EEPROM of arg KB at an even bus address 0x00..0xFE.
void kw_eeprom_i2c(CompileContext& ctx, const KeywordEntry& entry);

// USB [rate] "name": programming through a USB device found by its name; without a rate
// the build's USB rate (while AUTOSCAN is on, its autoscan rate where it has one). A line
// with nothing behind the keyword only lacks the name.
void kw_usb(CompileContext& ctx, const KeywordEntry& entry);

// USB "name" of the builds whose USB line takes no rate: anything before the quote is
// skipped; the rate is the build's USB rate as above.
void kw_usb_name(CompileContext& ctx, const KeywordEntry& entry);

// COMn [rate]: programming port and rate, unless already set.
void kw_com(CompileContext& ctx, const KeywordEntry& entry);

// Makers of the usual rows of a compiler's keyword table.
using KeywordTarget = int32_t* (*)(CompileContext&);
// A keyword compared over len characters of the word (closes: closes the open macro first).
KeywordEntry kw_row(const char* word, int len, KeywordHandler handler, bool closes = false);
// A keyword compared with the line's start.
KeywordEntry kw_line_row(const char* word, int len, KeywordHandler handler);
// A value lo..hi for target (kw_value); range_msg for a value outside, missing_msg (null:
// "missing parameter") for a line without one.
KeywordEntry kw_value_row(const char* word, int len, KeywordTarget target, int32_t lo, int32_t hi,
                          const char* range_msg, const char* missing_msg = nullptr);
// Any value for target (kw_value without a range).
KeywordEntry kw_any_value_row(const char* word, int len, KeywordTarget target);
// Sets target to 1 (kw_set_flag).
KeywordEntry kw_flag_row(const char* word, int len, KeywordTarget target);
// A macro header of the profile's macro kind `kind` (closes the open macro, kw_macro_header).
KeywordEntry kw_header_row(const char* word, int len, int32_t kind);
// A keyword matched as a whole word only.
KeywordEntry kw_whole_row(const char* word, KeywordHandler handler, bool closes = false);

// True when rate is one of the build's baud rates.
bool baud_rate_supported(const CompileContext& ctx, int64_t rate);
