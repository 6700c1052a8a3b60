/*
 * Turns bytes from the module into console output and keeps the state of the line being filled.
 * term_show_byte formats a byte for the current mode and counts it against items_left; when that
 * reaches zero, the next byte begins a new line and brings the help line back. The items per line
 * come from the mode and the console width, so term_read_size has to supply the size. Help and
 * title are built as plain strings first and then sent out by their show functions.
 */
#include "term_display.h"

#include <cstdio>

#include "platform/path.h"
#include "seriallink/com_link.h"
#include "term_glyphs.h"

namespace {

constexpr uint16_t HELP_COLOUR = 0xF4;  // red on white

}  // namespace

void term_ring_put(Term& t, uint8_t byte)
{
    // The capture file gets the raw byte, whatever the display mode later makes of it.
    if (t.tl.capture)
        std::fputc(byte, t.tl.capture);
    t.ring.put_over(byte);
}

int term_ring_get(Term& t)
{
    return t.ring.get();
}

std::string term_format_byte(int mode, uint8_t b)
{
    // The module's bytes never reach the console as control bytes: only line ends stay
    // what they are, everything else is shown as its glyph.
    char buf[32];
    // Byte 0x41 becomes " 65d " in DEZ, "41h " in HEX and "[41h: 65d:A] " in MIX. These widths of
    // 5, 4 and 13 columns are the divisors in term_items_per_line, so the two must change
    // together.
    switch (mode) {
    case TERM_DEZ: std::snprintf(buf, sizeof buf, "%3dd ", b); return buf;
    case TERM_HEX: std::snprintf(buf, sizeof buf, "%02Xh ", b); return buf;
    case TERM_MIX: {
        std::snprintf(buf, sizeof buf, "[%02Xh:%3dd:", b, b);
        // Bytes 7 to 10 and 13 show as a blank here, so a line end cannot break the bracketed
        // group.
        std::string_view shown = (b >= 7 && b <= 10) || b == 13 ? " " : term_glyph(b);
        return std::string(buf).append(shown).append("] ");
    }
    default:
        if (b == '\r' || b == '\n')
            return std::string(1, char(b));
        return std::string(b == 7 ? " " : term_glyph(b));
    }
}

int term_items_per_line(int mode, int width)
{
    // One column stays free at the right. At 80 columns the 79 left hold 15 items in DEZ, 19 in
    // HEX, 6 in MIX and 79 in ASCII. The lower limit of 1 keeps a very narrow console going.
    int w = std::max(width - 1, 1);
    switch (mode) {
    case TERM_DEZ: return std::max(w / 5, 1);
    case TERM_HEX: return std::max(w / 4, 1);
    case TERM_MIX: return std::max(w / 13, 1);
    default: return w;
    }
}

void term_new_line(Term& t)
{
    // Writes nothing itself: the newline comes with the next byte, so repeated calls still give a
    // single line break.
    t.items_left = 0;
}

void term_show_byte(Term& t, uint8_t byte)
{
    // The newline may scroll the help line off the top row, so it is written again.
    if (t.items_left <= 0) {
        term_out(t, "\n");
        term_show_help(t, HELP_PLAIN);
    }
    // A carriage return takes the cursor back to the start of the same row, so the count is
    // refilled below without a newline.
    if (t.tl.mode == TERM_ASCII && byte == '\r')
        t.items_left = 0;
    if (t.items_left <= 0) {
        t.items_per_line = term_items_per_line(t.tl.mode, t.cols);
        t.items_left = t.items_per_line;
        t.items_per_screen = t.items_per_line * std::max(t.rows - 1, 1);
    }
    term_out(t, term_format_byte(t.tl.mode, byte));
    --t.items_left;
}

std::string term_help_text(int help, bool high_rate)
{
    switch (help) {
    case HELP_SHIFT:
        return "SHIFT+ F1-F4=ASC/DEZ/HEX/MIX  F5=CodeTable  F6=RTS/CTS  F7=Short- F8=Smallprot ";
    case HELP_CTRL:
        return "CTRL+F1/F2=HC/Name F4=Set Marvexuhr F6/F7=ADR485/Scan F8/F9=Re/Send F10=Capture";
    case HELP_ALT:
        return high_rate ? "ALT+ 1=12 2=24 4=48 9=96 0=192 8=384 7=576 5=1152 3=2304 6=4608 A=9216 "
                           " F4=Exit"
                         : "ALT+    1=1200 2=2400 4=4800 9=9600 0=19200 8=38400 7=57600 5=115200   "
                           " F4=Exit";
    default:
        return "F1=$01  F2=$02  F3=$03  F4=$04  F5=$05  F6=$06  F7=$07  F8=$08  F9=$09  F10=$00";
    }
}

// The chosen help is remembered even when there is no terminal to draw on. The escape sequences
// are split into two literals because "\x1b7" would be read as one longer hex escape.
void term_show_help(Term& t, int help)
{
    t.help = help;
    if (!t.con || !con_out_is_terminal(*t.con))
        return;
    std::string text = term_help_text(help, t.tl.high_rate);
    // Padding or cutting to the full width overwrites what a longer help line left behind.
    // Counting bytes as columns works because the help texts are pure ASCII.
    if (int(text.size()) < t.cols)
        text.append(size_t(t.cols - int(text.size())), ' ');
    else
        text.resize(size_t(std::max(t.cols, 1)));
    // Save the cursor, write the top row, restore the cursor and the colour.
    term_out(t, "\x1b"
                "7");
    con_goto(*t.con, 0, 0);
    con_set_color(*t.con, HELP_COLOUR);
    term_out(t, text);
    con_set_color(*t.con, CON_NORMAL);
    term_out(t, "\x1b"
                "8");
}

std::string term_title_text(const Term& t, int code)
{
    const TermLink& l = t.tl;
    char buf[600];
    switch (code) {
    case TITLE_DISCONNECTED:
        std::snprintf(buf, sizeof buf, "REZ Uvorirar - COM%d: disconnected", l.port);
        return buf;
    case TITLE_CLOSED_COMPILER:
        std::snprintf(buf, sizeof buf, "REZ Uvorirar - COM%d: closed for Compiler", l.port);
        return buf;
    case TITLE_CLOSED_HARDCOPY:
        std::snprintf(buf, sizeof buf, "REZ Uvorirar - COM%d: closed for Hardcopy", l.port);
        return buf;
    case TITLE_CLOSED_HARDCOPY_SIM: return "REZ Uvorirar - closed for Hardcopy";
    default: break;
    }
    // port_row may point at no row, so it is checked against the table before use. A CDC port gets
    // a title without a baud rate.
    bool cdc = l.port_row >= 0 && l.port_row < int(l.ports.rows.size()) &&
               l.ports.rows[size_t(l.port_row)].kind == PORT_KIND_CDC;
    std::string s;
    if (l.port < 1) {
        std::string name =
            l.sim_dest >= 0 && l.sim_dest < int(l.sims.size()) ? l.sims[size_t(l.sim_dest)] : "";
        s = "REZ Uvorirar - QV " + name + " simulator  ";
    } else if (cdc) {
        s = "REZ Uvorirar - COM" + std::to_string(l.port) + ":  ";
    } else {
        s = "REZ Uvorirar - COM" + std::to_string(l.port) + ": " + std::to_string(l.baud) +
            " baud  ";
    }
    static const char* const TAGS[] = {"[ASCII]", "[DEZ]", "[HEX]", "[MIX]"};
    // The mask keeps the index within the four tags, whose order must follow the mode values.
    s += TAGS[l.mode & 3];
    if (l.code_table)
        s += "  [CodeTable]";
    if (l.port >= 1) {
        bool hs_allowed = l.port_row >= 0 && l.port_row < int(l.ports.rows.size()) &&
                          l.ports.rows[size_t(l.port_row)].handshake_allowed;
        // A packet protocol takes precedence over the handshake tag, and RTS/CTS appears only
        // where the port's row allows it.
        if (t.pc.protocol == PROTOCOL_SMALL)
            s += "  [smallprotocol]";
        else if (t.pc.protocol == PROTOCOL_SHORT)
            s += "  [shortprotocol]";
        else if (t.pc.handshake && hs_allowed)
            s += "  [RTS/CTS]";
    }
    // A running capture takes the place of the module's name.
    if (l.capture)
        s += "  Capture to File: " + path_file_part(l.capture_name);
    else if (l.module_kind)
        s += " " + term_visible(l.module_name);
    return s;
}

void term_show_title(Term& t, int code)
{
    // Code and text are kept in the state even when neither a console nor a link is there to show
    // them.
    t.title_code = code;
    t.title = term_title_text(t, code);
    if (t.con)
        con_set_title(*t.con, t.title);
    if (t.link && t.self)
        link_set_title(*t.link, t.self, t.title);
}

void term_read_size(Term& t)
{
    // Without a console the previous size stays in force. For 80 x 25 in HEX mode this gives 19
    // items per line and 19 * 24 = 456 per screen.
    if (t.con)
        con_size(*t.con, &t.cols, &t.rows);
    t.items_per_line = term_items_per_line(t.tl.mode, t.cols);
    t.items_per_screen = t.items_per_line * std::max(t.rows - 1, 1);
}

namespace {

// A text that starts a line of the console begins with a capital.
std::string sentence(std::string text)
{
    // The explicit ASCII range is independent of the locale and leaves a digit or a UTF-8 byte at
    // the start unchanged.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

std::string term_rate_refused(int baud)
{
    return sentence(com_rate_refused_text(baud));
}

std::string term_rate_failure(const PortConfig& pc, int baud)
{
    return sentence(com_rate_failure_text(pc, baud));
}
