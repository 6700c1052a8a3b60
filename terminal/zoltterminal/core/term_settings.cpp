/*
 * Moves TermSettings to and from an IniFile, and turns command line and edit box text into port,
 * rate and protocol choices. Reading checks or masks most values so that a damaged entry falls
 * back by itself, while writing stores the fields as they stand. The text functions share no
 * state: cmdline_parse passes port and rate on as text, which port_number_from_text and
 * baud_from_text can turn into numbers.
 */
#include "zoltterminal/core/term_settings.h"

#include "platform/window_place.h"

#include <charconv>
#include <cstdlib>

namespace {

constexpr const char* POS = "Postion";
constexpr const char* SET = "Settings";
constexpr const char* VIEW = "View";
constexpr const char* FONT = "Font custom";

// A decimal fraction, or def when the value is not one.
float read_ratio(const IniFile& ini, const char* key, float def)
{
    std::string text = ini_get_string(ini, POS, key, "");
    if (text.empty())
        return def;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // The whole text must be a number: "0.5x" gives def. The range test is negated as a whole so
    // that a NaN, which fails every comparison, is refused too.
    if (end == text.c_str() || *end != '\0' || !(v >= 0.0f && v <= 1.0f))
        return def;
    return v;
}

// "0", "00" ...: the text after "-p" asks for no packets.
bool packet_size_zero(const std::string& text)
{
    // Starts at 1 because from_chars leaves n alone when it fails, so text without digits never
    // passes for zero.
    unsigned long n = 1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() && n == 0;
}

}  // namespace

std::string settings_ratio_text(float ratio)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, ratio);
    // to_chars writes no terminating zero, so the string is built from the range up to r.ptr.
    return std::string(buf, r.ptr);
}

// The values already in s serve as the defaults, so fill s before the call.
void settings_read(TermSettings& s, const IniFile& ini)
{
    // Sizes and places within what a window system takes (brought onto the screen when used).
    s.width = window_extent(ini_get_int(ini, POS, "width", s.width));
    s.height = window_extent(ini_get_int(ini, POS, "height", s.height));
    // Asked for first, so that a missing key leaves the optional empty instead of turning into
    // place 0.
    if (ini_has_key(ini, POS, "top"))
        s.top = window_coord(ini_get_int(ini, POS, "top", 0));
    if (ini_has_key(ini, POS, "left"))
        s.left = window_coord(ini_get_int(ini, POS, "left", 0));
    s.state = ini_get_int(ini, POS, "State", 0) == 2 ? 2 : 0;
    s.port = ini_get_int(ini, SET, "port", s.port);
    s.baud = ini_get_int(ini, SET, "baud", s.baud);
    s.small_protocol = ini_get_int(ini, SET, "SmallProt", s.small_protocol ? 1 : 0) != 0;
    // Drops bits that stand for no pane: 9 becomes 1.
    s.win = ini_get_int(ini, VIEW, "win", s.win) & 7;
    s.ratio_width = read_ratio(ini, "pnl_widht_ver", s.ratio_width);
    s.ratio_height = read_ratio(ini, "pnl_height_ver", s.ratio_height);
    // A size out of range is ignored, not clamped: 100 leaves 14 at 14.
    if (const int size = ini_get_int(ini, VIEW, "FontSize", s.font_size);
        size >= 1 && size <= TERM_FONT_SIZE_MAX)
        s.font_size = size;
    s.character = ini_get_int(ini, VIEW, "character", s.character) & 15;
    for (int b = 0; b < 256; ++b)
        s.custom[size_t(b)] =
            uint16_t(ini_get_int(ini, FONT, std::to_string(b), s.custom[size_t(b)]));
}

void settings_write(const TermSettings& s, IniFile& ini)
{
    ini_set_int(ini, POS, "width", s.width);
    ini_set_int(ini, POS, "height", s.height);
    ini_set_int(ini, POS, "top", s.top.value_or(0));
    ini_set_int(ini, POS, "left", s.left.value_or(0));
    ini_set_int(ini, POS, "State", s.state);
    ini_set_int(ini, SET, "port", s.port);
    ini_set_int(ini, SET, "baud", s.baud);
    ini_set_int(ini, SET, "SmallProt", s.small_protocol ? 1 : 0);
    ini_set_int(ini, VIEW, "win", s.win);
    ini_set_string(ini, POS, "pnl_widht_ver", settings_ratio_text(s.ratio_width));
    ini_set_string(ini, POS, "pnl_height_ver", settings_ratio_text(s.ratio_height));
    ini_set_int(ini, VIEW, "FontSize", s.font_size);
    ini_set_int(ini, VIEW, "character", s.character);
    for (int b = 0; b < 256; ++b)
        ini_set_int(ini, FONT, std::to_string(b), s.custom[size_t(b)]);
}

TermCommandLine cmdline_parse(const std::vector<std::string>& args)
{
    TermCommandLine cl;
    for (const std::string& a : args) {
        // The three tests are independent and match anywhere in the argument; a later argument
        // replaces an earlier one's value.
        if (size_t p = a.find("-c"); p != std::string::npos)
            cl.port_text = "COM " + a.substr(p + 2);
        if (size_t p = a.find("-b"); p != std::string::npos)
            cl.baud_text = a.substr(p + 2);
        if (size_t p = a.find("-p"); p != std::string::npos)
            cl.small_protocol = !packet_size_zero(a.substr(p + 2));
    }
    cl.connect = !args.empty();
    return cl;
}

int port_number_from_text(const std::string& text)
{
    size_t p = text.find("COM");
    if (p == std::string::npos)
        return 0;
    p += 3;
    // from_chars does not skip blanks itself.
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    int n = 0;
    auto r = std::from_chars(text.data() + p, text.data() + text.size(), n);
    // Text after the digits is allowed, as in "(COM5)". "COM-3" parses as -3 and gives 0, as does
    // a number too large for int.
    return r.ec == std::errc() && n > 0 ? n : 0;
}

int baud_from_text(const std::string& text)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return 0;
    while (*end == ' ')
        ++end;
    // The upper bound keeps the conversion to int defined. "9600.7 " gives 9600, "9600 baud" gives
    // 0.
    if (*end != '\0' || !(v > 0 && v < 1e8))
        return 0;
    return int(v);
}
