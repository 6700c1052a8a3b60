// Keyword handlers shared by the compilers.
#include "frontend/keyword_handlers.h"

#include <algorithm>
#include <cstdint>

#include "frontend/line_dispatch.h"
#include "frontend/line_hooks.h"
#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "frontend/source_reader.h"

namespace {

// Builds the rows of keyword tables and provides the handlers those rows call. Each builder starts
// from kw_row and fills the fields its handler reads later, so a row's handler and fields belong
// together. Handlers read their parameters at the cursor of the compile context, report bad input
// with report_error, and store results in the options or the current include frame. Several of
// them depend on where the previous reading step left the cursor.
constexpr size_t DEVICE_NAME_LIMIT = 79;

// The cursor behind the keyword's word (letters, digits and '_').
void skip_keyword_word(CompileContext& ctx)
{
    source_read_word(ctx);
}

}  // namespace

KeywordEntry kw_row(const char* word, int len, KeywordHandler handler, bool closes)
{
    // Fields not set here keep their defaults; the other builders rely on this and set only what
    // their handler needs.
    KeywordEntry e{word, len};
    e.handler = handler;
    e.closes = closes;
    return e;
}

KeywordEntry kw_line_row(const char* word, int len, KeywordHandler handler)
{
    KeywordEntry e = kw_row(word, len, handler);
    e.on_line = true;
    return e;
}

KeywordEntry kw_value_row(const char* word, int len, KeywordTarget target, int32_t lo, int32_t hi,
                          const char* range_msg, const char* missing_msg)
{
    // kw_value is the handler that reads target, the limits and both messages. The limits are
    // inclusive.
    KeywordEntry e = kw_row(word, len, kw_value);
    e.target = target;
    e.lo = lo;
    e.hi = hi;
    e.range_msg = range_msg;
    e.missing_msg = missing_msg;
    return e;
}

KeywordEntry kw_any_value_row(const char* word, int len, KeywordTarget target)
{
    // No int32_t lies outside these limits, so the range check in kw_value cannot fail and needs
    // no message.
    return kw_value_row(word, len, target, INT32_MIN, INT32_MAX, nullptr);
}

KeywordEntry kw_flag_row(const char* word, int len, KeywordTarget target)
{
    KeywordEntry e = kw_row(word, len, kw_set_flag);
    e.target = target;
    // kw_set_flag stores arg as it is, so a row with another arg can use the same handler to store
    // a different value.
    e.arg = 1;
    return e;
}

KeywordEntry kw_header_row(const char* word, int len, int32_t kind)
{
    // The true marks the row as closing; arg carries the macro kind to kw_macro_header, so one
    // handler serves all kinds.
    KeywordEntry e = kw_row(word, len, kw_macro_header, true);
    e.arg = kind;
    return e;
}

KeywordEntry kw_whole_row(const char* word, KeywordHandler handler, bool closes)
{
    KeywordEntry e = kw_row(word, 0, handler, closes);
    e.whole_word = true;
    return e;
}

bool baud_rate_supported(const CompileContext& ctx, int64_t rate)
{
    const auto& rates = ctx.profile.baud_rates;
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

void kw_set_flag(CompileContext& ctx, const KeywordEntry& entry)
{
    *entry.target(ctx) = entry.arg;
}

void kw_value(CompileContext& ctx, const KeywordEntry& entry)
{
    int32_t value = 0;
    // The target is written only after both checks, so a missing or refused parameter leaves the
    // earlier value in place. With limits 0 and 255, 255 is stored and 256 is reported.
    if (!keyword_parameter(ctx, value, entry.missing_msg))
        return;
    if (value < entry.lo || value > entry.hi) {
        report_error(ctx, entry.range_msg ? entry.range_msg : "wrong parameter !");
        return;
    }
    *entry.target(ctx) = value;
}

void kw_path(CompileContext& ctx, const KeywordEntry&)
{
    std::string dir;
    IncludeFrame& top = ctx.frame();
    if (!source_angle_name(ctx, dir)) {
        // Each failure in this handler clears the path, so names after a refused line are not
        // looked up in the directory of an earlier one.
        top.path.clear();
        report_error(ctx, ctx.profile.no_path_msg);
        return;
    }
    if (source_drive_refused(ctx, dir)) {
        top.path.clear();
        return;
    }
    dir = source_name_to_path(dir);
    // The slash is added before the length check and counts towards the limit: with a limit of 64,
    // a name of 64 characters without a closing slash is refused. An empty name stays empty and
    // does not become the root directory.
    if (!dir.empty() && dir.back() != '/')
        dir.push_back('/');
    if (dir.size() > ctx.profile.frame_name_limit) {
        top.path.clear();
        report_error(ctx, text_format("Path too long (at most %zu characters) !",
                                      ctx.profile.frame_name_limit));
        return;
    }
    top.path = dir;
}

// The most passes INCLUDE <file>,n makes over one file.
constexpr int32_t INCLUDE_REPEAT_LIMIT = 65535;

void kw_include(CompileContext& ctx, const KeywordEntry&)
{
    std::string name;
    if (!source_file_name(ctx, name))
        return;
    int32_t repeat = 1;
    if (ctx.profile.include_repeat) {
        // source_file_name leaves the cursor on the '>', which has to be passed before the count
        // can be read. For <a>,3 the comma is skipped and repeat becomes 3; when nothing follows,
        // it stays 1.
        if (!ctx.at_end())
            ++ctx.cursor;  // the '>'
        source_skip_blanks(ctx);
        if (ctx.at() == ',') {
            ++ctx.cursor;
            source_skip_blanks(ctx);
        }
        if (!ctx.at_end())
            repeat = line_evaluate_parameter(ctx);
    }
    // A count far beyond any table a source repeats would read a small file for hours; the
    // line is refused with a word instead.
    if (repeat > INCLUDE_REPEAT_LIMIT) {
        report_error(ctx, text_format("Repeat count %d is too large (at most %d) !", int(repeat),
                                      INCLUDE_REPEAT_LIMIT));
        return;
    }
    source_open_include(ctx, name, repeat);
}

void kw_destination(CompileContext& ctx, const KeywordEntry&)
{
    std::string name;
    // A name that cannot be read leaves the earlier upload path unchanged.
    if (source_file_name(ctx, name))
        ctx.upload_path = name;
}

void kw_rs485_address(CompileContext& ctx, const KeywordEntry&)
{
    int32_t value = 0;
    if (!keyword_parameter(ctx, value, "there is no RS485 address !"))
        return;
    ctx.options.rs485_address = value;
    if (value < 0 || value > 255)
        report_error(ctx, "wrong RS485 address (allowed 0..255) !");
}

void kw_eeprom_i2c(CompileContext& ctx, const KeywordEntry& entry)
{
    // The size comes from the table row, so keywords for different sizes share this handler. It is
    // stored even when the address turns out missing or wrong.
    ctx.options.eeprom_size_kb = entry.arg;
    int32_t value = 0;
    if (!keyword_parameter(ctx, value, "there is no EEP-I2C address !"))
        return;
    // The lowest bit must be clear: 0xA0 is taken, 0xA1 is refused. A refused address also resets
    // the option, so no earlier address stays in force.
    if (value < 0 || value > 0xFE || (value & 1)) {
        ctx.options.eeprom_address = 0;
        report_error(ctx, "wrong EEP-I2C address (allowed only even addreses $00..$FE) !");
        return;
    }
    ctx.options.eeprom_address = value;
}

// A baud rate given on a USB or COM line: taken when this compiler supports it; 0 or less
// leaves the rate unset.
static void take_baud_rate(CompileContext& ctx, int32_t rate)
{
    if (rate <= 0)
        return;
    if (baud_rate_supported(ctx, rate))
        ctx.options.baud_rate = rate;
    else
        report_error(ctx, text_format("baudrate %d is not supported !", rate));
}

namespace {

void usb_line(CompileContext& ctx, bool takes_rate)
{
    source_skip_word(ctx);
    if (!ctx.at_end())
        ++ctx.cursor;
    source_skip_blanks(ctx);
    // A quote here means the line gives only a name. Otherwise the number is read first, which
    // must leave the cursor where the quoted name can be found.
    if (takes_rate && ctx.at() != '"' && !ctx.at_end())
        take_baud_rate(ctx, line_evaluate_parameter(ctx));
    std::string name;
    if (!source_quoted_text(ctx, name)) {
        report_error(ctx, "Cannot found a USB/COM name !");
    } else if (name.size() > DEVICE_NAME_LIMIT) {
        report_error(
            ctx, text_format("USB name too long (at most %zu characters) !", DEVICE_NAME_LIMIT));
    } else {
        ctx.options.device_name = name;
    }
    // Runs after the name was read, also when that failed. A rate set earlier is kept; an
    // unsupported one was not stored, so the default applies. The autoscan rate is used only if
    // autoscan is 1 and the profile has a rate other than 0 for it.
    if (ctx.options.baud_rate == 0)
        ctx.options.baud_rate = ctx.options.autoscan == 1 && ctx.profile.usb_autoscan_rate
                                    ? ctx.profile.usb_autoscan_rate
                                    : ctx.profile.usb_rate;
}

}  // namespace

void kw_usb(CompileContext& ctx, const KeywordEntry&)
{
    usb_line(ctx, true);
}

void kw_usb_name(CompileContext& ctx, const KeywordEntry&)
{
    // A number before the name is not taken as a baud rate here.
    usb_line(ctx, false);
}

void kw_com(CompileContext& ctx, const KeywordEntry&)
{
    size_t word_start = ctx.cursor;
    skip_keyword_word(ctx);
    std::string_view word = std::string_view(ctx.line).substr(word_start, ctx.cursor - word_start);
    // The port number is read from the digits behind the first three characters, so COM12 gives
    // 12. A port that is already set wins over the one in the source.
    if (ctx.options.port == 0 && word.size() > 3 && word[3] >= '0' && word[3] <= '9') {
        int64_t port = 0;
        // Capping at INT32_MAX in each round keeps the next multiplication by ten within 64 bits,
        // however many digits there are.
        for (size_t i = 3; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
            port = std::min<int64_t>(port * 10 + (word[i] - '0'), INT32_MAX);
        ctx.options.port = int32_t(port);
    }
    // A rate that is already set wins, and the rest of the line is not evaluated.
    if (ctx.options.baud_rate != 0)
        return;
    // The word was read above only for its digits. The cursor goes back so that source_skip_word
    // starts from the beginning of the keyword, as in usb_line.
    ctx.cursor = word_start;
    source_skip_word(ctx);
    if (ctx.at_end())
        return;
    ++ctx.cursor;
    take_baud_rate(ctx, line_evaluate_parameter(ctx));
}
