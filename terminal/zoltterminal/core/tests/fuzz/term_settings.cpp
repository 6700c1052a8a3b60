// Feeds arbitrary bytes to the terminal's readers of outside text: its settings file (as the
// INI layer parses it) and a typed line with escapes. What must hold: no crash or overrun,
// every value read stays in its range (sizes and places within what a window system takes),
// settings written and read again give the same record, and a line never yields more bytes
// than it has characters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zoltterminal/core/line_send.h"
#include "zoltterminal/core/term_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    IniFile ini;
    ini_parse(ini, text);
    TermSettings s;
    settings_read(s, ini);
    if (s.win < 0 || s.win > 7 || s.character < 0 || s.character > 15)
        std::abort();
    // Sizes and places a window system takes; a terminal font's size.
    if (s.width < 1 || s.width > 32767 || s.height < 1 || s.height > 32767 ||
        s.top.value_or(0) < -32768 || s.top.value_or(0) > 32767 || s.left.value_or(0) < -32768 ||
        s.left.value_or(0) > 32767 || s.font_size < 1 || s.font_size > TERM_FONT_SIZE_MAX)
        std::abort();
    if (!(s.ratio_width >= 0.0f && s.ratio_width <= 1.0f))
        std::abort();
    if (!(s.ratio_height >= 0.0f && s.ratio_height <= 1.0f))
        std::abort();
    IniFile out;
    settings_write(s, out);
    TermSettings again;
    settings_read(again, out);
    if (again.width != s.width || again.baud != s.baud || again.custom != s.custom ||
        again.ratio_width != s.ratio_width || again.ratio_height != s.ratio_height)
        std::abort();

    if (line_resolve_escapes(text).size() > size)
        std::abort();
    cmdline_parse({std::string(text)});
    port_number_from_text(std::string(text));
    baud_from_text(std::string(text));
    return 0;
}
