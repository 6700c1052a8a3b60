// Pixterm's state: its settings file, the link it holds and the main loop's counters, all in
// one record a test makes fresh.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/wake_set.h"
#include "proglink/link_core.h"
#include "platform/process.h"
#include "seriallink/ask_pace.h"
#include "seriallink/byte_ring.h"
#include "seriallink/com_config.h"
#include "seriallink/module_link.h"
#include "seriallink/port_discovery.h"

// pixterm.ini in the working directory, read once and never written.
struct TermSettings {
    int make_ascii_line = 0;           // [Macro] MakeAsciiLine
    int timeout = 500;                 // [transfer] timeout, ticks
    std::array<uint8_t, 256> codes{};  // [CODETABLE] "000".."255"
};

constexpr int TERM_SIM_MAX = 20;
constexpr size_t TERM_SIM_NAME_MAX = 99;
constexpr int TERM_RING_SIZE = 32000;

// Pixterm's link: both the COM ports and the programmer, the frame waits of its protocols
// (the acknowledge and the replies' data wait for cts_limit, which the settings file's
// time-out and -t set).
constexpr LinkSetup TERM_LINK = {
    .timing = {.ack_wait = PROTO_WAIT_CTS_LIMIT,
               .small_header = 50,
               .small_data = PROTO_WAIT_CTS_LIMIT,
               .short_header = PROTO_WAIT_CTS_LIMIT,
               .short_data = PROTO_WAIT_CTS_LIMIT},
    .handshake = 1,
    .cts_limit = 500,
    .block_size = 3,
    .retries = 3,
    .packet_size = 255,
};

enum TermMode : int { TERM_ASCII = 0, TERM_DEZ = 1, TERM_HEX = 2, TERM_MIX = 3 };

// Title codes besides the normal title.
enum TermTitle : int {
    TITLE_NORMAL = 0,
    TITLE_DISCONNECTED = -10,
    TITLE_CLOSED_COMPILER = -11,
    TITLE_CLOSED_HARDCOPY = -12,
    TITLE_CLOSED_HARDCOPY_SIM = -13,
};

enum TermHelp : int { HELP_PLAIN = 0, HELP_SHIFT, HELP_CTRL, HELP_ALT };

// The link state kept beside the PortConfig.
struct TermLink {
    int port = -1;  // COM number, PORT_PROGRAMMER; < 1 none
    int baud = 0;
    std::vector<std::string> sims;     // class names of simulators
    int sim_dest = -1;                 // index into sims
    int sim_ini_index = -1;            // index among simulator.ini's sections
    std::vector<std::string> sim_ini;  // simulator.ini's section names
    PortList ports;
    int port_row = -1;  // row of the port in ports
    bool high_rate = false;
    int mode = TERM_ASCII;
    bool code_table = false;
    int module_kind = 0;
    std::string module_name;
    std::string hardcopy_base = "Hardcopy";
    std::FILE* capture = nullptr;
    std::string capture_name;
    std::string last_file;
};

// How often a simulator's window that is missing (not started yet, or closed) is looked for
// again while Pixterm talks to it.
constexpr uint64_t TERM_SIM_LOOKUP_MS = 200;
// A terminal left alone (nothing typed, nothing received for the pace's idle_after_ms: the
// suite's rule, seriallink/ask_pace.h) makes longer passes, TERM_IDLE_PASS_MS, that end at
// once when a key is typed, a message of the program link or a raw port's byte arrives; a
// simulator or a packet port is asked each pass.
constexpr int TERM_IDLE_PASS_MS = 100;

// Milliseconds of silence after which a hardcopy read-out is given up; by default also the
// wait for the answer to the identification.
constexpr int TERM_HARDCOPY_SILENCE_MS = 2000;

// The module link Pixterm holds for as long as its destination stays (term_module_link):
// made when the destination is chosen or changes; a simulator's window is looked up once and
// again only when it has gone.
struct TermDest {
    ModuleLink ml;
    bool made = false;
    bool to_sim = false;
    int sim_dest = -1;
    Link* link = nullptr;
    uint64_t looked_up_ms = 0;  // the last lookup of the window (0: none yet)
};

// The link's windows as the terminal last looked at them, for the peers it gives the port to:
// looked at again when the link's list has changed, and once a second besides.
struct TermPeers {
    LinkListCache windows;
};

// What ends the waits on the port at the moment (term_stop.h): besides a signal, a close
// request and ALT+F4 seen earlier, which end every one of them.
enum class TermStopBy {
    END,        // nothing typed: the program's end only (the main loop between its waits)
    ALT_F4,     // ALT+F4 typed meanwhile; other keys wait their turn (a typed key's send)
    KEY_KEPT,   // any key, once the module has been quiet for a moment; the key stays for the
                // main loop (its fetch of the module's output)
    KEY_TAKEN,  // any key, which is taken (an RS-485 scan)
    STOP_KEYS,  // Esc, or ALT+F4 (which also ends the program); other keys are dropped (a file
                // send, a read-out, asking the module its name)
};

// The stop state the port's cancel asks (set once, term_watch_stops).
struct TermStop {
    TermStopBy by = TermStopBy::END;
    bool stopped = false;    // the current wait was stopped: what follows in it ends at once
    uint64_t active_at = 0;  // KEY_KEPT: when the module was last asked or last answered
    uint64_t received = 0;   // KEY_KEPT: the port's count of bytes received at the last look
    std::string say;         // written the moment the wait is stopped (the key is answered at
    bool said = false;       //   once, before what is on its way has settled), and whether it was
    long dropped = -1;       // the output the stop dropped from the line (com_discard_output;
    bool dropped_counted = true;  // -1: none), and whether the driver counts it
};

// The rest of a refused paste still to drop: none, up to the end of a bracketed paste, or
// until the input goes quiet (a paste without brackets).
enum class TermPasteDrop { NONE, TO_END, TO_QUIET };

struct Term {
    // Pixterm's link defaults, an identity code table and the local clock.
    Term();
    Term(const Term&) = delete;
    Term& operator=(const Term&) = delete;

    TermSettings settings;
    TermLink tl;
    PortConfig pc;
    TermDest dest;
    TermPeers peers;
    Console* con = nullptr;
    std::string* capture = nullptr;  // tests: console output is also appended here
    bool line_open = false;          // what was written last ends with no line end
    Link* link = nullptr;
    uint32_t self = 0;        // our endpoint on the link (the console window)
    std::string program_dir;  // with a trailing '/'
    std::function<ProcStart(const std::vector<std::string>&)> launch;  // starts a simulator
                                                                       // or the hardcopy window
    std::string hardcopy_window;   // the window helper; empty: libexec/hcwindow beside us
    std::function<std::tm()> now;  // local time (tests fix it)
    int claim_timeout_ms = 1000;   // a peer that does not answer in time says "no"
    int hardcopy_silence_ms = TERM_HARDCOPY_SILENCE_MS;
    int hardcopy_answer_ms = TERM_HARDCOPY_SILENCE_MS;  // the wait for the identification

    // Display ring (when full, the oldest byte goes) and line accounting.
    ByteRing ring{TERM_RING_SIZE};
    int items_left = 0, items_per_line = 79, items_per_screen = 79 * 24;
    int cols = 80, rows = 25;

    // Main loop.
    int last_rx = 0;
    AskPace pace{.idle_ms = TERM_IDLE_PASS_MS};  // when something was last typed or received
    int pass = 0;
    int pending_key = -1;
    bool pending_typed = false;
    bool alt_entry = false;
    int alt_value = 0;
    int help = HELP_PLAIN;
    int title_code = TITLE_NORMAL;
    int disconnects = 0;     // times the port was found gone
    bool port_lost = false;  // a read found it gone (and closed it): reopened when idle
    bool quit = false;
    // What is on the line goes out whole at the close, also at a signal's end: a signal's stop
    // has dropped what it stopped, or a fill that completes a cut send went to the line (which
    // the far end of a pseudo-terminal may not have read yet).
    bool keep_line = false;
    TermStop stop;
    std::optional<WakeSet> wake;  // signals and the console: the port's cancel descriptor
    bool wake_keys = false;       // the console's input is in it
    bool input_ended = false;     // the console's input reached its end
    TermPasteDrop paste_drop = TermPasteDrop::NONE;
    uint64_t input_at = 0;  // clock_now_ms() when console input last arrived
    std::string title;      // as last shown
};

// Writes text to the console (and notes whether it ended its line).
void term_out(Term& t, std::string_view text);
[[gnu::format(printf, 2, 3)]] void term_printf(Term& t, const char* fmt, ...);

// Waits up to ms for a key, a message of the program link, a byte of a raw port or a signal,
// answering the link meanwhile.
void term_idle_wait(Term& t, int ms);

// Sleeps, still answering the link.
void term_sleep(Term& t, int ms);

// True when the destination is a simulator (no COM port).
bool term_to_sim(const Term& t);
// The simulator window, 0 when it is not running (looked up now).
uint32_t term_sim_window(Term& t);

// The module the terminal talks to: its COM port, or the simulator it sends to. The link is
// kept while the destination stays; the simulator's window is looked up when the
// destination changed and, while it is missing or has gone, at most every
// TERM_SIM_LOOKUP_MS. Waits keep answering the program link. A program-link read of the
// simulator's output asks as Pixterm's window; a read in a packet protocol makes as many
// attempts as the port's retries.
ModuleLink& term_module_link(Term& t);
