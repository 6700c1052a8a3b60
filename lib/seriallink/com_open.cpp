// Opening, closing and configuring the link.
#include "platform/clock.h"
#include "com_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"

namespace {

std::string port_label(int port)
{
    return port == PORT_PROGRAMMER ? std::string("the USB programmer")
                                   : "COM" + std::to_string(port);
}

bool open_failed(PortConfig& pc, int port, LinkError e, const std::string& why)
{
    pc.link = LinkType::NONE;
    return com_fail(pc, e, port_label(port) + ": " + why);
}

LinkError open_error(PlatformError e)
{
    switch (e) {
    case PlatformError::MISSING: return LinkError::MISSING;
    case PlatformError::PERMISSION: return LinkError::PERMISSION;
    case PlatformError::BUSY: return LinkError::BUSY;
    case PlatformError::NOT_A_TTY: return LinkError::NOT_A_TTY;
    case PlatformError::SETUP: return LinkError::SETUP;
    case PlatformError::REMOVED: return LinkError::REMOVED;
    default: return LinkError::IO;
    }
}

// The rate the line's note of port (at path) says the line still goes at, 0 when it says
// nothing of the kind; seen: the device whose note that is (none where path leads nowhere).
int noted_rate(const PortConfig& pc, int port, const std::string& path, ComDevice& seen)
{
    seen = {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    PortConfig line;
    line.ports = pc.ports;
    line.port = port;
    line.opened = seen = com_device_of(path, st);
    LineNote note;
    if (!line_note_load(line, note))
        return 0;
    return note.busy_until_ms > line_note_now_ms() || !note.fill.empty() ? note.rate : 0;
}

// Whether the note read for device a is device b's: a pseudo-terminal's goes by the device (the
// one made then), another port's by the port's number.
bool same_noted_line(const ComDevice& a, const ComDevice& b)
{
    return a.pty == b.pty && (!a.pty || (a.rdev == b.rdev && a.made_ns == b.made_ns));
}

// Times a port's name is looked at for the note of the device it leads to, should it lead to
// another one each time the device is opened (a link made anew meanwhile).
constexpr int NOTED_LOOKS = 3;

}  // namespace

PortConfig port_config_make(const LinkSetup& setup)
{
    PortConfig pc;
    pc.com = setup.com;
    pc.timing = setup.timing;
    pc.handshake = setup.handshake;
    pc.cts_limit = setup.cts_limit;
    pc.block_size = setup.block_size;
    pc.retries = setup.retries;
    pc.packet_size = setup.packet_size;
    pc.ports = port_system_default();
    return pc;
}

bool com_fail(PortConfig& pc, LinkError e, const std::string& detail)
{
    pc.last = e;
    pc.error = detail.empty() ? link_error_message(e) : detail;
    return false;
}

void com_ok(PortConfig& pc)
{
    pc.last = LinkError::NONE;
    pc.error.clear();
}

bool com_is_open(const PortConfig& pc)
{
    return pc.link != LinkType::NONE && serial_is_open(pc.dev);
}

const std::string& com_last_error(const PortConfig& pc)
{
    return pc.error;
}

bool com_open(PortConfig& pc, int port, int baud)
{
    return com_open_checked(pc, port, baud, {}, {});
}

bool com_open_held(PortConfig& pc, int port, int baud, bool again)
{
    return again ? com_reopen_as(pc, port, baud, true)
                 : com_open_checked(pc, port, baud, {}, {}, true);
}

bool com_open_checked(PortConfig& pc, int port, int baud,
                      const std::function<bool(const struct stat&)>& accept,
                      const std::function<std::string(const std::string& path)>& refused, bool held)
{
    // A link that is still open would stay locked and leak: close it first.
    if (com_is_open(pc))
        com_close(pc);
    com_ok(pc);
    pc.open_baud = baud;

    bool programmer = port == PORT_PROGRAMMER;
    if (programmer) {
        pc.handshake = 0;
        if (!pc.com.usb_programmer)
            return open_failed(pc, port, LinkError::NO_PROGRAMMER,
                               "this program reaches the programmer only as a COM port");
    } else if (port < 1 || port > PORT_NUMBER_MAX) {
        return open_failed(pc, port, LinkError::NO_SUCH_PORT,
                           "not a port number (1 to 256, or 5512)");
    }
    std::string why;
    std::string path = port_device_for(pc.ports, port, &why);
    if (path.empty())
        return open_failed(pc, port,
                           programmer ? LinkError::NO_PROGRAMMER : LinkError::NO_SUCH_PORT, why);

    bool handshake = !programmer && (pc.com.always_handshake || pc.handshake != 0);
    // A line still carrying an earlier program's bytes keeps their rate: the note is read for
    // the device the name leads to, and only that device is opened (a name that has led to
    // another one since, a link made anew, is looked at again).
    const bool hold = held;
    ComDevice noted{};
    bool moved = false;
    const auto take = [&](const struct stat& st) {
        if (accept && !accept(st))
            return false;
        moved = hold && !same_noted_line(noted, com_device_of(path, st));
        return !moved;
    };
    const auto open_at = [&](int rate) {
        moved = false;
        return accept || hold ? serial_open_if(pc.dev, path, rate, handshake, take,
                                               refused ? refused(path) : std::string())
                              : serial_open(pc.dev, path, rate, handshake);
    };
    int rate = baud;
    bool opened = false;
    for (int look = 0; look < NOTED_LOOKS && !opened; ++look) {
        const int line_rate = hold ? noted_rate(pc, port, path, noted) : 0;
        rate = line_rate > 0 && line_rate != baud ? line_rate : baud;
        opened = open_at(rate);
        if (!opened && rate != baud && pc.dev.last == PlatformError::SETUP)
            opened = open_at(rate = baud);
        if (!moved)
            break;
    }
    if (!opened && moved)
        return open_failed(pc, port, LinkError::MISSING,
                           path + " led to another device at each look");
    if (!opened)
        return open_failed(pc, port, open_error(pc.dev.last), pc.dev.error);
    pc.held_baud = rate != baud ? baud : 0;
    pc.port = port;
    pc.baud = rate;
    pc.line_errors = 0;
    pc.note_failure_said = false;
    pc.link = programmer ? LinkType::PROGRAMMER : LinkType::COM;
    com_note_device(pc);
    return true;
}

bool com_close(PortConfig& pc)
{
    com_ok(pc);
    if (!com_is_open(pc)) {
        pc.link = LinkType::NONE;
        return com_fail(pc, LinkError::NOT_OPEN);
    }
    // Every byte handed to the line goes out: the pause lets the last of it leave, and the
    // driver's close waits for what is still queued. Output is dropped only by whoever
    // stopped a send (com_discard_output), never here. A line that has gone (its far end
    // closed, the adapter pulled) carries nothing more: it closes at once.
    if (pc.com.close_pause_ms > 0 && !serial_hung_up(pc.dev))
        clock_sleep_ms(uint32_t(pc.com.close_pause_ms));
    com_drain(pc);
    bool ok = serial_close(pc.dev);
    pc.link = LinkType::NONE;
    pc.held_baud = 0;
    return ok ? true : com_fail(pc, LinkError::IO, pc.dev.error);
}

bool com_removed(PortConfig& pc)
{
    if (pc.link != LinkType::COM || !serial_is_open(pc.dev))
        return false;
    SerialModem m = serial_modem(pc.dev);
    if (m.state != SerialModemState::REMOVED && !serial_hung_up(pc.dev))
        return false;
    com_drop_device(pc);
    com_fail(pc, LinkError::REMOVED);
    return true;
}

bool com_set_handshake(PortConfig& pc, bool on)
{
    com_ok(pc);
    if (pc.link != LinkType::COM || !serial_is_open(pc.dev))
        return com_fail(pc, LinkError::NOT_OPEN);
    pc.handshake = on ? 1 : 0;
    if (!serial_set_handshake(pc.dev, on))
        return com_fail(pc, LinkError::SETUP, pc.dev.error);
    return true;
}

bool com_set_rts(PortConfig& pc, bool on)
{
    com_ok(pc);
    if (pc.link != LinkType::COM || !serial_is_open(pc.dev))
        return com_fail(pc, LinkError::NOT_OPEN);
    if (!serial_set_rts(pc.dev, on))
        return com_fail(pc, LinkError::SETUP, pc.dev.error);
    return true;
}

bool com_set_baud(PortConfig& pc, int baud)
{
    com_ok(pc);
    if (!com_is_open(pc))
        return com_fail(pc, LinkError::NOT_OPEN);
    if (!serial_set_baud(pc.dev, baud)) {
        // Only a rate the port turns down is a refusal; a port that has gone, or whose
        // settings cannot be read or written at all, is named as what happened.
        const LinkError e = pc.dev.last == PlatformError::SETUP       ? LinkError::SETUP
                            : pc.dev.last == PlatformError::REMOVED   ? LinkError::REMOVED
                            : pc.dev.last == PlatformError::NOT_A_TTY ? LinkError::NOT_A_TTY
                                                                      : LinkError::IO;
        return com_fail(pc, e, pc.dev.error);
    }
    pc.baud = baud;
    pc.held_baud = 0;
    return true;
}

std::string com_rate_failure_text(const PortConfig& pc, int baud)
{
    if (pc.last == LinkError::SETUP)
        return com_rate_refused_text(baud);
    const std::string& why = pc.error.empty() ? link_error_message(pc.last) : pc.error;
    return "cannot set " + std::to_string(baud) + " baud: " + why;
}

std::string com_rate_refused_text(int baud)
{
    return "the port does not take " + std::to_string(baud) + " baud";
}

int com_get_baud(const PortConfig& pc)
{
    if (pc.link != LinkType::COM)
        return 0;
    return serial_get_baud(pc.dev);
}

long com_discard_output(PortConfig& pc)
{
    com_ok(pc);
    if (!com_is_open(pc)) {
        com_fail(pc, LinkError::NOT_OPEN);
        return -1;
    }
    const int queued = serial_output_count(pc.dev);
    if (!serial_discard_output(pc.dev)) {
        com_fail(pc, serial_hung_up(pc.dev) ? LinkError::REMOVED : LinkError::IO);
        return -1;
    }
    return queued > 0 ? queued : 0;
}

void com_drop_device(PortConfig& pc)
{
    serial_close(pc.dev);
    pc.link = LinkType::NONE;
}

// Used by the queue reading when the programmer stops answering: closed without draining
// (draining would ask the failing queue again) and opened anew.
void com_reopen_programmer(PortConfig& pc)
{
    com_drop_device(pc);
    clock_sleep_ms(50);
    com_open(pc, PORT_PROGRAMMER, pc.open_baud);
}
