#include "ws_run.h"

#include <csignal>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <functional>

#include "applink/app_launch.h"
#include "applink/app_window.h"
#include "applink/term_window.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/text_format.h"
#include "platform/path.h"
#include "platform/signals.h"
#include "platform/wake_set.h"
#include "proglink/shell_link.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/link_error.h"
#include "seriallink/module_link.h"
#include "seriallink/proto_link.h"
#include "ws_options.h"

namespace {

// The largest file sent (read whole before sending): far beyond any module's memory.
constexpr uint64_t WS_FILE_LIMIT = 256u << 20;

[[gnu::format(printf, 2, 3)]] void say(WsEnv& env, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = text_vformat(fmt, ap);
    va_end(ap);
    if (!text.empty() && env.write)
        env.write(text);
}

// What a run has said on the console: how many pieces, and whether its last line is still
// open (a notice of the link, said as "\n<text>" like the program's own messages, ends none).
struct WsSaid {
    uint64_t pieces = 0;
    bool line_open = false;
};

// Ends the open line, so that what is said next starts one of its own.
void end_open_line(WsEnv& env, const WsSaid& said)
{
    if (said.line_open)
        say(env, "\n");
}

void wait_key(WsEnv& env)
{
    if (env.keys)
        con_wait_key(*env.keys);
}

// What stops the work on the port: ESC typed on the console, or an ending signal (SIGINT,
// SIGTERM, SIGHUP), noted while the port is open (a second one ends the program at once).
// Every wait on the port asks it, and wakes for either through one descriptor.
class WsStop {
public:
    explicit WsStop(WsEnv& env)
        : env_(env), watch_({SIGINT, SIGTERM, SIGHUP}, SignalOnce::YES),
          wake_({signal_fd(), env.keys && env.keys->raw ? env.keys->in_fd : -1})
    {
    }
    int fd() const { return wake_.fd(); }
    // True once stopped; it stays so.
    bool stopped()
    {
        if (!esc_ && !signal_noted())
            esc_ = esc_pressed();
        return esc_ || signal_noted();
    }
    bool by_esc() const { return esc_; }

private:
    // Reads the keys typed meanwhile: true at ESC; the other keys are dropped.
    bool esc_pressed()
    {
        if (!env_.keys || !env_.keys->raw)
            return false;
        ConKey k;
        while (con_key_available(*env_.keys, 0) && con_read_key(*env_.keys, &k, 0) == ConRead::KEY)
            if (k.vk == CON_VK_ESCAPE)
                return true;
        return false;
    }

    WsEnv& env_;
    SignalWatch watch_;
    WakeSet wake_;
    bool esc_ = false;
};

// The module link on the port; with the program link open (-r) its waits serve it meanwhile,
// ending early when the run is stopped.
ModuleLink port_link(PortConfig& pc, WsEnv& env, WsStop& stop)
{
    ModuleLink ml{.pc = &pc};
    ml.notice = [&env](const std::string& text) { say(env, "\n%s", text.c_str()); };
    if (env.link)
        ml.pause = [&env, &stop](int ms) {
            const uint64_t end = clock_now_ms() + uint64_t(std::max(ms, 0));
            for (uint64_t now = clock_now_ms(); now < end && !stop.stopped(); now = clock_now_ms())
                link_pump(*env.link, int(end - now));
        };
    return ml;
}

void pause_ms(WsEnv& env, int ms)
{
    if (env.link)
        link_pump(*env.link, ms);
    else
        clock_sleep_ms(uint32_t(ms));
}

// The console terminal that holds the port: the last endpoint of its class whose title
// names the port. 0 when none.
uint32_t find_terminal(Link& link, const std::string& title_text)
{
    uint32_t found = 0;
    for (const LinkEndpoint& ep : link_list(link))
        if (ep.cls == TERM_WINDOW_CLASS &&
            link_title_matches(ep.title, LinkMatch::CONTAINS, title_text))
            found = ep.handle;
    return found;
}

// Tells the module the new rate in the form of the protocol in use and follows it.
void change_module_baud(PortConfig& pc, const WsOptions& o, WsEnv& env, WsStop& stop)
{
    say(env, "\nchange baudrate to %d\n", o.new_baud);
    ModuleLink ml = port_link(pc, env, stop);
    ModuleBaudOptions b;
    b.form = o.protocol == PROTOCOL_SHORT ? BaudForm::NEWEST : BaudForm::SHORT;
    b.newest_crlf = true;
    b.frame_unacknowledged = true;
    b.settle_ms = 400;
    b.drain = true;
    b.after_ms = 200;
    // A command that did not go out leaves module and port at the old rate: the file goes
    // at that rate.
    if (module_link_set_baud(ml, o.new_baud, b) < 0)
        say(env, "cannot change the baudrate: %s\n",
            pc.error.empty() ? module_link_error_message(ml) : pc.error.c_str());
}

// The file to send: unquoted, and a shell link replaced by its target.
bool file_to_send(std::string name, std::string& out)
{
    if (!name.empty() && (name.front() == '"' || name.front() == '\''))
        name.erase(0, 1);
    if (!name.empty() && (name.back() == '"' || name.back() == '\''))
        name.pop_back();
    out = name;
    if (!shell_link_name(name))
        return true;
    std::string target;
    switch (shell_link_read(name, target)) {
    case ShellLink::NOT_A_LINK: return true;
    case ShellLink::NO_TARGET: return false;
    case ShellLink::TARGET: {
        PathResult p = path_from_windows(target);
        out = p.path;
        return p.ok();
    }
    }
    return false;
}

// Sends the file's bytes: how the send ended. One that ended early, stopped or given up, drops
// what the line has not carried and completes the record (or command) the module was left in,
// so that the module takes what comes next as commands.
SendOutcome send_file(PortConfig& pc, const WsOptions& o, std::span<const uint8_t> data, WsEnv& env,
                      WsStop& stop, const WsSaid& said)
{
    const bool proto = o.protocol != PROTOCOL_RAW;
    ModuleLink ml = port_link(pc, env, stop);
    PacedSendOptions paced;
    paced.chunk = proto ? o.packet_size : o.block_size;
    // Room is asked (-a1) for as long as the module answers (it may be busy with a long
    // command); without acknowledges it is assumed after a pause.
    paced.room = !proto ? PacedRoom::NONE : o.read_acks ? PacedRoom::ASK : PacedRoom::ASSUME;
    paced.assume_pause_ms = com_get_baud(pc) >= 9600 ? 1 : 10;
    paced.ack_wait = o.read_acks ? -1 : 0;
    paced.retries = 3;
    paced.fill_limit = MODULE_LONGEST_RECORD;
    paced.stop = [&stop] { return stop.stopped(); };
    int64_t shown = 0;
    // A figure takes the place of the one before it; after a notice (said meanwhile, on a line
    // of its own) it starts a new line instead of writing over the notice's end.
    uint64_t figure_end = said.pieces;
    const auto figure = [&](int64_t pct, const char* tail) {
        say(env, "%s%3" PRId64 "%c%s", said.pieces == figure_end ? "\b\b\b\b" : "\n", pct, '%',
            tail);
        figure_end = said.pieces;
    };
    paced.progress = [&](size_t sent, size_t total) {
        const int64_t pct = int64_t(sent) * 100 / int64_t(total);
        if (pct != shown) {
            shown = pct;
            figure(pct, "");
        }
        return true;
    };
    const SendOutcome sent = module_link_send_outcome(ml, data, paced);
    if (sent.done())
        figure(100, " ok ");
    else if (stop.by_esc())
        say(env, "\naborted by ESC");
    else if (sent.end == SendEnd::FAILED)
        say(env, "\n%s", module_link_error_message(ml));  // the port has gone
    else if (!signal_noted())
        say(env, "\nTimeout CTS ?");
    module_link_complete_record(ml, data, sent, paced);
    return sent;
}

}  // namespace

PortConfig ws_port_config()
{
    return port_config_make(WS_LINK);
}

std::vector<std::string> ws_restart_argv(const std::string& terminal, int port, int baud,
                                         int protocol, int packet_size)
{
    std::vector<std::string> argv = {terminal, "-c" + std::to_string(port),
                                     "-b" + std::to_string(baud)};
    if (protocol != PROTOCOL_RAW)
        argv.push_back("-p" + std::to_string(packet_size));
    return argv;
}

int ws_run(const std::vector<std::string>& args, PortConfig& pc, WsEnv& given)
{
    // Everything is said through the run's own writer, which keeps count of it.
    WsSaid said;
    WsEnv env = given;
    if (given.write)
        env.write = [&said, write = given.write](std::string_view text) {
            if (text.empty())
                return;
            ++said.pieces;
            said.line_open = text.back() != '\n';
            write(text);
        };
    PortList ports;
    if (env.ports)
        ports = *env.ports;
    else
        com_build_port_list(ports, pc.ports);
    WsOptions o = ws_parse(args, ports);
    for (const std::string& m : o.messages)
        say(env, "%s", m.c_str());
    if (!ws_usable(o)) {
        end_open_line(env, said);  // the usage starts a line of its own, after any message
        for (const std::string& line : ws_usage_lines())
            say(env, "%s\n", line.c_str());
        wait_key(env);
        return WS_EXIT_USAGE;
    }

    // Close the console terminal that holds the port (only a console terminal).
    std::string title_text = std::string(TERM_TITLE_PREFIX) + "COM" + std::to_string(o.port) + ":";
    bool closed_terminal = false;
    if (o.restart && env.link) {
        if (uint32_t term = find_terminal(*env.link, title_text)) {
            end_open_line(env, said);
            say(env, "Close %s\n", title_text.c_str());
            app_close_window(*env.link, term);
            pause_ms(env, env.close_wait_ms);
            closed_terminal = true;
        }
    }

    pc.cts_limit = o.cts_limit;
    pc.block_size = o.block_size;
    pc.protocol = o.protocol;
    pc.packet_size = o.packet_size;
    pc.retries = 3;
    if (o.handshake >= 0)
        pc.handshake = o.handshake;
    else if (o.protocol != PROTOCOL_RAW)
        pc.handshake = 0;
    else if (o.by_name)
        pc.handshake = o.named.handshake_allowed;
    else
        pc.handshake = 1;

    int status = WS_EXIT_SENT;
    int ended_by = 0;  // the signal that stopped the work on the port
    // A line that still carries an earlier program's bytes opens at their rate (see below).
    const bool opened = com_open_held(pc, o.port, o.baud);
    if (!opened) {
        say(env, "\nError: cannot open COM%d: !", o.port);
        if (!com_last_error(pc).empty())
            say(env, "\n%s", com_last_error(pc).c_str());
        say(env, "\n Beliebige Taste druecken...");
        wait_key(env);
        status = WS_EXIT_NO_PORT;
    } else {
        // From here on ESC and the ending signals stop every wait on the port; what a stop
        // leaves unsent is dropped before the port closes, so the far end gets no more of the
        // file and the next program on the port starts clean.
        bool raw_keys =
            env.keys && con_in_is_terminal(*env.keys) && !env.keys->raw && con_raw_begin(*env.keys);
        WsStop stop(env);
        pc.cancel = [&stop] { return stop.stopped(); };
        pc.cancel_fd = stop.fd();
        if (env.link)
            link_set_cancel_fd(*env.link, stop.fd());
        com_set_handshake(pc, pc.handshake);
        // What the line still carries of an earlier program goes before anything of ours.
        ModuleLink noted = port_link(pc, env, stop);
        const bool lost = module_link_complete_noted(noted).lost;
        if (!lost && o.new_baud && !(o.by_name && o.named.kind == PORT_KIND_CDC))
            change_module_baud(pc, o, env, stop);

        std::string name;
        std::vector<uint8_t> bytes;
        if (stop.stopped()) {
            status = WS_EXIT_INCOMPLETE;
        } else if (lost) {
            // The port went while the line was given its time: said as when it goes in the
            // middle of a send, and nothing is sent.
            say(env, "\n%s", link_error_message(LinkError::REMOVED));
            status = WS_EXIT_INCOMPLETE;
        } else if (!file_to_send(o.file, name) || !file_read_all(name, bytes, WS_FILE_LIMIT)) {
            end_open_line(env, said);
            say(env, "cannot open file %s", name.c_str());
            status = WS_EXIT_NO_FILE;
        } else {
            end_open_line(env, said);
            say(env, "send %s with %zu bytes:     ", name.c_str(), bytes.size());
            if (!send_file(pc, o, bytes, env, stop, said).done())
                status = WS_EXIT_INCOMPLETE;
        }
        ended_by = signal_noted();
        com_close(pc);
        pc.cancel = {};
        pc.cancel_fd = -1;
        if (env.link)
            link_set_cancel_fd(*env.link, -1);
        if (raw_keys)
            con_raw_end(*env.keys);
    }
    if (ended_by) {
        // The same end as any other program's: by the signal, the terminal as it was; a
        // terminal closed for the send is not started by a program that was told to end.
        say(env, "\n");
        signal_end(ended_by);
        return status;
    }

    // The terminal comes back with the sender's port and rate, also when the port failed:
    // the user asked to have it closed only for the time of the send.
    if (closed_terminal) {
        say(env, "\nRestart %s\n", title_text.c_str());
        pause_ms(env, env.restart_wait_ms);
        std::string program = o.terminal;
        PathResult found = proc_find_program(o.terminal, env.program_dir);
        if (found.ok())
            program = found.path;
        std::vector<std::string> argv =
            ws_restart_argv(program, o.port, o.baud, o.protocol, o.packet_size);
        ProcStart started =
            env.launch ? env.launch(argv) : proc_start_console(argv, path_dir_part(program));
        if (!started.ok())
            say(env, "\n%s\n", platform_failure_text(started.failure).c_str());
    }
    return status;
}
