// One run of wiresend: parse, optionally close the console terminal that holds the port,
// open the port, optionally switch the module's baud rate, send the file, close, restart
// the terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "proglink/link_core.h"
#include "platform/process.h"
#include "seriallink/com_config.h"

// Exit statuses: what happened, for scripts and the editor.
enum WsExit : int {
    WS_EXIT_SENT = 0,        // the whole file went out
    WS_EXIT_NO_PORT = 1,     // the port did not open
    WS_EXIT_NO_FILE = 2,     // the file is missing or unreadable
    WS_EXIT_INCOMPLETE = 3,  // the send stopped early (CTS or acknowledge time-out, abort)
    WS_EXIT_USAGE = 255,     // no file, no usable port or rate
};

// What the run talks to; tests replace each part.
struct WsEnv {
    std::function<void(std::string_view)> write;  // console output
    Console* keys = nullptr;  // where "press any key" and the abort key are read; null: never
    Link* link = nullptr;     // for -r; null: no terminal is looked for
    // Starts the terminal again (default: in the desktop's terminal emulator).
    std::function<ProcStart(const std::vector<std::string>&)> launch;
    std::string program_dir;          // where a terminal path without a directory is looked for
    const PortList* ports = nullptr;  // the port list to use (tests); null: built from pc.ports
    int close_wait_ms = 1000;         // after asking the terminal to close
    int restart_wait_ms = 1500;
};

// The file sender's link: both the COM ports and the programmer, 300 ticks for the CTS wait
// and every frame wait but the reply header's, packets of 64.
constexpr LinkSetup WS_LINK = {
    .timing = {.ack_wait = 300,
               .small_header = 50,
               .small_data = 300,
               .short_header = 300,
               .short_data = 300},
    .handshake = 1,
    .cts_limit = 300,
    .block_size = 3,
    .retries = 3,
    .packet_size = 64,
};

// The record a run starts with.
PortConfig ws_port_config();

// Runs wiresend with the arguments (without the program name) on pc (ports are looked up in
// pc.ports). Returns the exit status.
int ws_run(const std::vector<std::string>& args, PortConfig& pc, WsEnv& env);

// The terminal restart's argument vector: the program, -c port, -b rate and, when a protocol
// was on, -p packet size.
std::vector<std::string> ws_restart_argv(const std::string& terminal, int port, int baud,
                                         int protocol, int packet_size);
