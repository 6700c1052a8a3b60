/*
 * Turns the names in the viewer's destination list into ports or simulators, and decides what
 * should happen when a terminal is wanted on one. Apart from reading the section names of
 * simulator.ini it only computes: the terminal functions return flags and an argument list, and
 * closing, raising or starting is left to the caller.
 */
#include "hardcopy/core/hc_ports.h"

#include <cstdlib>

#include "platform/ini.h"
#include "seriallink/com_config.h"

std::vector<std::string> hc_simulator_list(const std::string& simulator_ini)
{
    std::vector<std::string> out;
    size_t chars = 0;
    for (const std::string& s : ini_read_section_names(simulator_ini)) {
        // Each name counts one character more than its length. The first name that passes 1024
        // ends the list, even if later ones are shorter; the newest series' entry is added
        // regardless.
        chars += s.size() + 1;
        if (chars > 1024)
            break;
        out.push_back("QV " + s + " simulator");
    }
    out.emplace_back(HC_NEWEST_SIMULATOR);
    return out;
}

std::string hc_simulator_class(std::string_view entry)
{
    constexpr std::string_view head = "QV ", tail = " simulator";
    // The length must exceed 13, the head's 3 and the tail's 10, so at least one character is left
    // for the class.
    if (entry.size() <= head.size() + tail.size() || entry.substr(0, head.size()) != head)
        return {};
    // The first tail after the head ends the class, and text behind it is ignored: "QV 50
    // simulator (2)" gives "50".
    const size_t end = entry.find(tail, head.size());
    if (end == std::string_view::npos)
        return {};
    return std::string(entry.substr(head.size(), end - head.size()));
}

HcDestination hc_destination(std::string_view name, const std::vector<std::string>& sims,
                             const PortList& ports, int manual_com)
{
    HcDestination d;
    for (size_t i = 0; i < sims.size(); ++i)
        if (sims[i] == name) {
            d.sim_index = int(i);
            break;
        }
    // An entry that has the form of a simulator's name but is not in the list is still a
    // simulator; its sim_index stays -1.
    if (d.sim_index >= 0 || !hc_simulator_class(name).empty()) {
        d.sim_class = hc_simulator_class(name);
        d.baud_enabled = false;
        d.kind = PORT_KIND_SIMULATOR;
        return d;
    }
    if (name == HC_MANUAL) {
        d.manual = true;
        d.port = manual_com;
        return d;
    }
    if (name.find("5512-xUSB") != std::string_view::npos) {
        d.port = PORT_PROGRAMMER;
    } else if (size_t at = name.find("(COM"); at != std::string_view::npos) {
        // Skips the four characters of "(COM"; atoi then stops at the bracket, so "(COM12)" gives
        // 12.
        d.port = std::atoi(std::string(name.substr(at + 4)).c_str());
    }
    for (const PortEntry& e : ports.rows)
        if (e.friendly_name == name) {
            d.kind = e.kind;
            break;
        }
    // The kind comes from an exact match of the name, so a port missing from the list keeps kind 0
    // and its rate choice.
    d.baud_enabled = d.kind != PORT_KIND_CDC;
    return d;
}

// A claim of kind NONE matches nothing, whatever its number.
bool hc_claim_matches(const HcClaim& claim, bool simulator, int number)
{
    const HcClaim::Kind kind = simulator ? HcClaim::SIMULATOR : HcClaim::PORT;
    return claim.kind == kind && claim.number == number;
}

HcTerminalStart hc_terminal_start(const std::string& program, bool console,
                                  const std::optional<std::string>& title, int port, int baud,
                                  HcProtocolSeen seen)
{
    HcTerminalStart s;
    bool packets = seen == HcProtocolSeen::PACKETS;
    if (console && title) {
        const size_t colon = title->find(':');
        // The running rate is the number after the title's first colon. Without a colon it is 0,
        // which differs from any real rate, so that terminal is closed and started again.
        const int running = colon == std::string::npos ? 0 : std::atoi(title->c_str() + colon + 1);
        // For a running console terminal the title overrides what the last read-out saw, in both
        // directions.
        packets = title->find("smallprotocol") != std::string::npos;
        if (running != baud)
            s.close_running = true;
    }
    // A windowed terminal that is already running comes to the front at whatever rate it has,
    // since only the console branch sets close_running.
    if (title && !s.close_running) {
        s.bring_to_front = true;
        return s;
    }
    s.argv = {program, "-c" + std::to_string(port), "-b" + std::to_string(baud)};
    if (packets)
        s.argv.emplace_back("-p64");
    else if (!console && seen == HcProtocolSeen::RAW)
        s.argv.emplace_back("-p0");
    return s;
}

// With neither a running terminal nor a class the result stays empty, and nothing is started or
// raised.
HcTerminalStart hc_terminal_on_simulator(const std::string& program,
                                         const std::optional<std::string>& title,
                                         const std::string& sim_class)
{
    HcTerminalStart s;
    if (title)
        s.bring_to_front = true;
    else if (!sim_class.empty())
        s.argv = {program, sim_class};
    return s;
}

HcProtocolSeen hc_protocol_seen(const HcReceived& r, int protocol_after)
{
    if (r.row < 0)
        return HcProtocolSeen::UNKNOWN;
    return protocol_after != PROTOCOL_RAW || r.proto_switched ? HcProtocolSeen::PACKETS
                                                              : HcProtocolSeen::RAW;
}
