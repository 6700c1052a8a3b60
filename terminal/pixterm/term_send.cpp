#include "term_send.h"

#include <algorithm>
#include <cinttypes>
#include <optional>
#include <unistd.h>

#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"
#include "applink/pipe_post.h"
#include "platform/file_io.h"
#include "platform/path.h"
#include "proglink/shell_link.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "seriallink/tick.h"
#include "term_stop.h"

namespace {

constexpr uint64_t SEND_FILE_LIMIT = 256u << 20;
constexpr const char* MACRO_DIR = "/_temp";

bool ends_with_ci(const std::string& s, const char* ext)
{
    size_t n = std::char_traits<char>::length(ext);
    return s.size() >= n && path_iequal(std::string_view(s).substr(s.size() - n), ext);
}

// A text as module input: one data packet of the protocol in use.
bool send_text(Term& t, std::string_view text)
{
    return module_link_send_text(term_module_link(t), text);
}

// Writes one command line (its units, line end included) to out: 8-bit text as bytes;
// UTF-16 as 16-bit units, or as bytes when the line is pure ASCII and make_ascii is on (one
// blank before the first CR or LF when the unit count is odd).
void emit_line(std::vector<uint8_t>& out, const std::vector<unsigned>& line, bool utf16,
               bool make_ascii)
{
    bool ascii = std::all_of(line.begin(), line.end(), [](unsigned u) { return u < 0x100; });
    if (!utf16 || (ascii && make_ascii)) {
        bool pad = utf16 && line.size() % 2 == 1;
        for (unsigned u : line) {
            if (pad && (u == '\r' || u == '\n')) {
                out.push_back(' ');
                pad = false;
            }
            out.push_back(uint8_t(u));
        }
        return;
    }
    for (unsigned u : line) {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    }
}

}  // namespace

bool term_is_utf16_text(const std::vector<uint8_t>& text)
{
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        if (text[i] == '#' && text[i + 1] == 0)
            return true;
    return false;
}

// Keeps the command part of every line: from the line's first '#' through its line end.
// "/**" starts a comment to the end of the line; when a command has begun, the comment's
// first two characters become CR LF, which end the command. Lines without '#' and text after
// the last LF are dropped. UTF-16 text (a leading FF FE mark, or '#' 0 at an even position)
// is filtered on 16-bit units; with make_ascii_line a pure-ASCII line goes out as 8-bit
// bytes (one blank added before its line end when its unit count is odd, so that the bytes
// that follow stay on even positions).
size_t term_filter_macro(std::vector<uint8_t>& text, bool make_ascii_line)
{
    if (text.size() < 2)
        return text.size();
    bool utf16 = false;
    if (text[0] == 0xFF && text[1] == 0xFE) {
        text.erase(text.begin(), text.begin() + 2);
        utf16 = true;
    } else {
        utf16 = term_is_utf16_text(text);
    }
    const std::vector<uint8_t> src = std::move(text);
    size_t units = utf16 ? src.size() / 2 : src.size();
    auto unit = [&](size_t i) -> unsigned {
        return utf16 ? unsigned(src[2 * i] | src[2 * i + 1] << 8) : src[i];
    };
    std::vector<uint8_t> out;
    std::vector<unsigned> line;
    bool in_cmd = false;
    for (size_t i = 0; i < units; ++i) {
        unsigned c = unit(i);
        if (c == '/' && i + 3 <= units && unit(i + 1) == '*' && unit(i + 2) == '*') {
            if (in_cmd) {
                line.push_back('\r');
                line.push_back('\n');
                emit_line(out, line, utf16, make_ascii_line);
            }
            line.clear();
            in_cmd = false;
            while (i < units && unit(i) != '\n')
                ++i;
            continue;
        }
        if (c == '#' && !in_cmd)
            in_cmd = true;
        if (in_cmd)
            line.push_back(c);
        if (c == '\n') {
            if (in_cmd)
                emit_line(out, line, utf16, make_ascii_line);
            line.clear();
            in_cmd = false;
        }
    }
    text = std::move(out);
    return text.size();
}

int term_raw_chunk(const PortConfig& pc)
{
    const int block = std::max(pc.block_size, 1);
    const int tenth_second = pc.baud / 100;  // 10 bits a byte
    return std::max(block, tenth_second / block * block);
}

namespace {

// The options of a file's send, and of the fill after it.
PacedSendOptions send_options(const Term& t)
{
    PacedSendOptions paced;
    paced.retries = 3;
    // Each packet waits for room, a wait that the CTS time-out (at least a second) ends.
    paced.room_limit_ms = std::max(t.pc.cts_limit, 100) * TICK_MS;
    // Raw bytes still go out in blocks of the block size; the progress and the keys are
    // looked at about ten times a second.
    if (!term_to_sim(t) && t.pc.protocol == PROTOCOL_RAW)
        paced.chunk = term_raw_chunk(t.pc);
    paced.fill_limit = MODULE_LONGEST_RECORD;
    return paced;
}

bool raw_port(const Term& t)
{
    return !term_to_sim(t) && t.pc.protocol == PROTOCOL_RAW;
}

// Sends stream from `from` on as a file's bytes (what lies before went already), showing the
// percentage, and when it ends early the stop's words and the count (what the module took of
// those bytes), why the link was lost ("the port has gone (adapter unplugged?)") or
// "Timeout CTS ?". How it ended, in the stream's bytes. In a protocol the
// packets are of the size the module reports (paced keeps it for the fill).
//
// Esc, ALT+F4 or a signal end every wait of the send at once, also a write the line holds
// back, and what the line has not carried of it is dropped. Esc is answered at once; the
// count follows once the packet in flight has settled (it counts when the module acknowledges
// it within its wait).
SendOutcome send_part(Term& t, std::span<const uint8_t> stream, size_t from,
                      PacedSendOptions& paced)
{
    TermStopScope stop(t, TermStopBy::STOP_KEYS);
    stop.on_stop("\nsend stopped");
    ModuleLink& ml = term_module_link(t);
    const bool raw = raw_port(t);
    // A module that names no size takes the port's packets (nothing is asked of a simulator).
    if (const int largest = raw ? 0 : module_link_largest_packet(ml); largest != 0) {
        ml.last = LinkError::NONE;
        paced.chunk = largest > 0 ? largest : t.pc.packet_size;
    }
    const size_t total = stream.size() - std::min(from, stream.size());
    paced.stop = [&stop] { return stop.stopped(); };
    // A figure takes the place of the one before it (or of the send line's last blanks); after
    // a notice of the link, which ends its line, it starts the new line instead.
    const auto figure = [&t](int64_t pct, const char* tail) {
        term_printf(t, "%s%3" PRId64 "%c%s", t.line_open ? "\b\b\b\b" : "", pct, '%', tail);
    };
    int64_t shown = -1;
    paced.progress = [&](size_t sent, size_t total) {
        if (stop.said())
            return true;  // the stop's words stay: the count follows them
        const int64_t pct = int64_t(sent) * 100 / int64_t(total);
        if (pct != shown) {
            shown = pct;
            figure(pct, "");
        }
        return true;
    };
    SendOutcome out = module_link_send_outcome(ml, stream, paced, from);
    paced.stop = {};
    paced.progress = {};
    if (out.done()) {
        figure(100, " ok ");
    } else {
        // Raw: what was handed to the line (a block cut in its middle too), less what the stop
        // may have dropped of it.
        if (raw)
            out = module_link_after_drop(out, t.stop.dropped, t.stop.dropped_counted);
        if (out.end == SendEnd::STOPPED) {
            if (!stop.said())
                term_out(t, "\nsend stopped");
            term_printf(t, " after %zu of %zu bytes", out.confirmed - std::min(out.confirmed, from),
                        total);
        } else if (out.end == SendEnd::FAILED) {
            term_printf(t, "\n%s", module_link_error_message(ml));  // the port has gone
        } else {
            term_out(t, "\nTimeout CTS ?");
        }
    }
    return out;
}

// After a send of stream that ended early, stopped or given up: the rest of the command it
// left the module in, so that the module takes what comes next as commands (a module inside
// a memory record would take the next programming for the record's data). The fill is none
// of the file's bytes and is not counted; the program's end asked meanwhile ends it. What it
// handed to the line goes out whole, also when a signal ends the program later.
void complete_command(Term& t, std::span<const uint8_t> stream, const SendOutcome& out,
                      const PacedSendOptions& paced)
{
    const RecordEnd r =
        module_link_complete_record(term_module_link(t), stream, out, paced, term_fill_abort(t));
    t.keep_line = t.keep_line || !r.fill.empty();
}

}  // namespace

int term_send_buffer(Term& t, const uint8_t* data, int64_t length)
{
    const std::span<const uint8_t> bytes(data, size_t(length));
    PacedSendOptions paced = send_options(t);
    const SendOutcome out = send_part(t, bytes, 0, paced);
    if (out.done())
        return 1;
    complete_command(t, bytes, out, paced);
    return 0;
}

TermSent term_send_file(Term& t, const std::string& given)
{
    std::string name = given;
    if (term_to_sim(t)) {
        // The simulator opens the file itself.
        if (::access(name.c_str(), R_OK) != 0) {
            term_printf(t, "cannot open file %s", name.c_str());
            return TermSent::NO_FILE;
        }
        const ModuleLink& ml = term_module_link(t);
        return ml.sim && pipe_post_open(*ml.link, ml.sim, path_full(name, "")) ? TermSent::SENT
                                                                               : TermSent::STOPPED;
    }
    if (!com_is_open(t.pc))
        return TermSent::STOPPED;
    if (shell_link_name(name)) {
        std::string target;
        switch (shell_link_read(name, target)) {
        case ShellLink::NOT_A_LINK: break;
        case ShellLink::NO_TARGET:
            term_printf(t, "cannot open file %s", name.c_str());
            return TermSent::NO_FILE;
        case ShellLink::TARGET: name = path_from_windows(target).path; break;
        }
    }
    std::vector<uint8_t> bytes;
    if (!file_read_all(name, bytes, SEND_FILE_LIMIT)) {
        term_printf(t, "cannot open file %s", name.c_str());
        return TermSent::NO_FILE;
    }
    term_printf(t, "send %s with %zu bytes:     ", name.c_str(), bytes.size());
    return term_send_buffer(t, bytes.data(), int64_t(bytes.size())) ? TermSent::SENT
                                                                    : TermSent::STOPPED;
}

bool term_name_ok(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (c == '<' || c == '>' || uint8_t(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

TermSent term_upload_macro(Term& t, const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, SEND_FILE_LIMIT)) {
        term_printf(t, "cannot open file %s", path.c_str());
        return TermSent::NO_FILE;
    }
    size_t original = bytes.size();
    if (!ends_with_ci(path, ".QMC"))
        term_filter_macro(bytes, t.settings.make_ascii_line != 0);
    std::string name = path_file_part(path_change_extension(path, ".qmc"));
    if (!term_name_ok(name)) {
        term_printf(t, "cannot upload %s: the module does not take this file name\n", name.c_str());
        return TermSent::STOPPED;
    }
    term_printf(t, "Create file on SDcard: <%s/%s>\n", MACRO_DIR, name.c_str());
    if (bytes.size() < original)
        term_printf(t, "remove spaces+comments (orgsize %zu) -> ", original);
    term_printf(t, "send %zu bytes:     ", bytes.size());
    const std::string where = std::string(MACRO_DIR) + "/" + name;
    const std::string open = "#FDC<" + std::string(MACRO_DIR) + ">\n#FWO<" + where + ">0\n#FWD" +
                             std::to_string(bytes.size()) + ",";
    const std::string close = "\n#FWC\n#MRN<" + where + ">\n";
    // The module takes the file's bytes as the data of "#FWD": an upload that ends in them, or
    // after "#FWD" went, leaves it waiting for the rest, which is filled in (complete_command).
    std::vector<uint8_t> stream(open.begin(), open.end());
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    // The file is closed and started only when the module took all of it: the rest of a file
    // that did not go out whole would become commands, and its start would run a part. Esc is
    // answered at once ("upload stopped"); what the module made of the command in flight
    // follows once it has settled.
    TermStopScope stop(t, TermStopBy::STOP_KEYS);
    stop.on_stop("\nupload stopped");
    const std::string file = "<" + where + ">";
    auto ended = [&](bool stopped, const std::string& rest) {
        if (!stopped)
            term_out(t, "\nupload failed");
        else if (!stop.said())
            term_out(t, "\nupload stopped");
        term_out(t, rest);
        return TermSent::STOPPED;
    };
    PacedSendOptions paced = send_options(t);
    ModuleLink& ml = term_module_link(t);
    std::optional<SendTally> opening(std::in_place, ml, stream, paced.fill_limit);
    opening->going(open.size());
    const bool opened = send_text(t, open);
    if (opened)
        opening->went(open.size());
    if (!opened || stop.stopped()) {
        // How the command went: raw bytes handed to the line, less what the stop dropped; a
        // packet that was not acknowledged may be on its way.
        SendOutcome out = opening->end(opened ? LinkError::CANCELLED : ml.last);
        if (raw_port(t))
            out = module_link_after_drop(out, t.stop.dropped, t.stop.dropped_counted);
        const TermSent r =
            opened ? ended(true, ": the module's file " + file + " is empty and was not started")
            : out.end == SendEnd::STOPPED ? ended(true, ": " + file + " was not created")
                                          : ended(false, ": the module did not take the command "
                                                         "to create " +
                                                             file);
        complete_command(t, stream, out, paced);
        return r;
    }
    opening.reset();  // the file's send notes the line from here on
    const SendOutcome out = send_part(t, stream, open.size(), paced);
    if (!out.done()) {
        ended(out.end == SendEnd::STOPPED,
              ": the module's file " + file + " is incomplete and was not started");
        complete_command(t, stream, out, paced);
        return TermSent::STOPPED;
    }
    // What follows the file holds no record: a module that took part of it waits for nothing.
    if (!send_text(t, close))
        return ended(module_link_send_end(ml.last) == SendEnd::STOPPED,
                     ": the module's file " + file + " was not closed and not started");
    if (stop.said())
        term_out(t, " too late: the module had taken the whole file");
    term_printf(t, "\nStart macro <%s>", where.c_str());
    return TermSent::SENT;
}

TermSent term_send_by_type(Term& t, std::string name)
{
    if (!name.empty() && name.front() == '"') {
        name.erase(0, 1);
        size_t q = name.find('"');
        if (q != std::string::npos)
            name.resize(q);
    }
    if (t.tl.module_kind == 2 &&
        (ends_with_ci(name, ".QMC") || ends_with_ci(name, ".QMM") || ends_with_ci(name, ".QMS")))
        return term_upload_macro(t, name);
    return term_send_file(t, name);
}

std::vector<std::string> term_clock_packets(const std::tm& now)
{
    char second[160];
    std::snprintf(second, sizeof second,
                  "#WTD%d,%d,%d,%d,%d,%d,1\n\r\nnew: #YPD'%%h:%%m:%%s  %%D.%%M:%%Y'\n", now.tm_hour,
                  now.tm_min, now.tm_sec, now.tm_mday, now.tm_mon + 1, now.tm_year + 1900);
    return {"#ODI0\n#YDO1\n#YPA12\nold: #YPD'%h:%m:%s  %D.%M:%Y'\n", second};
}

void term_set_clock(Term& t)
{
    if (t.tl.module_kind != 2)
        return;
    TermStopScope stop(t, TermStopBy::STOP_KEYS);  // a module that does not answer is asked long
    for (const std::string& p : term_clock_packets(t.now()))
        if (!send_text(t, p))
            return;
}
