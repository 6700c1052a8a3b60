// wiresend's command line: the file to send and the options that say how.
//
//   wiresend file [-cN|-cName] [-bRATE] [-nRATE] [-sN] [-tN] [-p[N]] [-a0|1] [-h0|1] [-r['path']]
//
// Options start with '-' and a letter in either case; the value follows without a blank.
// A later argument overrides an earlier one.
#pragma once

#include <string>
#include <vector>

#include "seriallink/port_discovery.h"

constexpr const char* WS_TERMINAL_DEFAULT = "Pixterm.exe";

struct WsOptions {
    std::string file;      // the argument that is not an option
    int port = 1;          // 1..256, PORT_PROGRAMMER; 0 = not usable (usage text)
    int baud = 9600;       // 0 = not supported (usage text)
    int new_baud = 0;      // -n: rate to switch the module to, 0 = none
    int handshake = -1;    // -h: 0 or 1; -1 automatic
    int read_acks = 1;     // -a
    int protocol = 0;      // 0 raw, 1 small, 2 short
    int block_size = 3;    // -s, raw sending
    int cts_limit = 300;   // -t, ticks
    int packet_size = 64;  // -p
    bool by_name = false;  // the port was chosen by name
    PortEntry named;       // ... this row
    bool restart = false;  // -r given
    std::string terminal = WS_TERMINAL_DEFAULT;
    std::vector<std::string> messages;  // what the parsing has to say, in order
};

// Parses the arguments (without the program name). Names given with -c are looked up in
// ports (the port list, programmer first).
WsOptions ws_parse(const std::vector<std::string>& args, const PortList& ports);

// True when the options name a file, a port and a rate: otherwise the usage text is due.
bool ws_usable(const WsOptions& o);

// The usage text, line by line as printed.
const std::vector<std::string>& ws_usage_lines();
