// The viewer's destinations: the port list's rows, "manual" with a COM number, the
// simulators named in simulator.ini, and how a chosen name turns into a port or a simulator.
// Also what starting a terminal on the chosen port means.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardcopy/core/hc_receive.h"
#include "seriallink/port_discovery.h"

constexpr const char* HC_MANUAL = "manual";
constexpr const char* HC_NEWEST_SIMULATOR = "QV Marvex simulator";

// "QV <section> simulator" for every section of simulator.ini (names of at most 1024
// characters in all), then the newest series' simulator. An entry's position is the
// simulator index the console terminal claims with.
std::vector<std::string> hc_simulator_list(const std::string& simulator_ini);

// "QV <class> simulator" -> class; empty for any other text.
std::string hc_simulator_class(std::string_view entry);

struct HcDestination {
    int port = 0;        // COM number, PORT_PROGRAMMER, or 0 for a simulator
    int sim_index = -1;  // position in the simulator list, -1 for ports
    std::string sim_class;
    bool manual = false;       // the COM number box applies
    bool baud_enabled = true;  // rate and fast receive apply (not simulators, not USB CDC)
    int kind = 0;              // the port row's kind, 0 when not in the list
};

// What a chosen entry means. Simulator entries (also running ones of kind 4) give the
// class; "manual" the manual COM number; other names the number in "(COMn)" (5512 for the
// programmer's "5512-xUSB", 0 when neither).
HcDestination hc_destination(std::string_view name, const std::vector<std::string>& sims,
                             const PortList& ports, int manual_com);

// Who claims: the terminals ask with a port (PORT_MSG_CLAIM) or a simulator index
// (PORT_MSG_CLAIM_SIM); a claim matches only its own kind, so simulator 3 never takes COM3.
struct HcClaim {
    enum Kind { NONE, PORT, SIMULATOR } kind = NONE;
    int number = -1;
};
bool hc_claim_matches(const HcClaim& claim, bool simulator, int number);

// What the viewer knows of the packet protocol of the module on a port, from its last
// read-out there.
enum class HcProtocolSeen {
    UNKNOWN,  // not read yet, or nothing answered
    RAW,      // it answered raw
    PACKETS,  // it answered in the small protocol (also the newest series, read in the short)
};

// Starting a terminal on the chosen port (the console terminal, or the windowed one).
struct HcTerminalStart {
    bool close_running = false;     // a console terminal at another rate: close it first
    bool bring_to_front = false;    // the running one stays
    std::vector<std::string> argv;  // empty: nothing to start
};

// title: the running terminal's whole title, when one was found for the port. A console
// terminal at the same rate stays; at another rate it is closed and started again with the
// viewer's rate, in the packet protocol when its title said "smallprotocol". A first start
// follows what the last read-out found: -p64 for a module on the packet protocol; for a raw
// one the console terminal gets no -p (it runs raw) and the windowed one -p0 (raw, whatever
// its own settings say: a raw module takes packet frames for text and commands); when
// nothing is known each runs as it would on its own.
HcTerminalStart hc_terminal_start(const std::string& program, bool console,
                                  const std::optional<std::string>& title, int port, int baud,
                                  HcProtocolSeen seen);

// What a read-out found: RAW or PACKETS once a module was identified (PACKETS when the port
// was in a packet protocol afterwards, protocol_after a PortConfig protocol, or it was
// switched off only for the read-out), UNKNOWN when none was.
HcProtocolSeen hc_protocol_seen(const HcReceived& r, int protocol_after);

// The console terminal on a simulator: program and the simulator's class as one argument.
HcTerminalStart hc_terminal_on_simulator(const std::string& program,
                                         const std::optional<std::string>& title,
                                         const std::string& sim_class);
