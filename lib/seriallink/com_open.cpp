// Opening, closing and setting up the link.
#include "platform/clock.h"
#include "com_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/tick.h"

namespace {

void close_device(PortConfig& pc)
{
    serial_close(pc.dev);
    pc.link = LinkType::NONE;
}

std::string port_label(int port)
{
    return port == PORT_PROGRAMMER ? std::string("the USB programmer")
                                   : "COM" + std::to_string(port);
}

int open_failed(PortConfig& pc, int port, const std::string& why)
{
    pc.last_error = port_label(port) + ": " + why;
    pc.link = LinkType::NONE;
    return 0;
}

}  // namespace

bool com_is_open(const PortConfig& pc)
{
    return pc.link != LinkType::NONE && serial_is_open(pc.dev);
}

const std::string& com_last_error(const PortConfig& pc)
{
    return pc.last_error;
}

static int open_link(PortConfig& pc, int port, int baud, bool force_handshake)
{
    // A link that is still open would stay locked and leak: close it first.
    if (com_is_open(pc))
        com_close(pc);
    pc.last_error.clear();
    pc.open_baud = baud;

    bool programmer = port == PORT_PROGRAMMER;
    if (programmer) {
        pc.handshake = 0;
        if (!pc.profile.usb_programmer)
            return open_failed(pc, port, "this program reaches the programmer only as a COM port");
    } else if (port < 1 || port > PORT_NUMBER_MAX) {
        return open_failed(pc, port, "not a port number (1 to 256, or 5512)");
    }
    std::string why;
    std::string path = port_device_for(pc.ports, port, &why);
    if (path.empty())
        return open_failed(pc, port, why);

    bool handshake =
        !programmer && (force_handshake || pc.profile.always_handshake || pc.handshake != 0);
    if (!serial_open(pc.dev, path, baud, handshake))
        return open_failed(pc, port, pc.dev.error);
    pc.port = port;
    pc.baud = baud;
    pc.link = programmer ? LinkType::PROGRAMMER : LinkType::COM;
    return 1;
}

int com_open(PortConfig& pc, int port, int baud)
{
    return open_link(pc, port, baud, false);
}

int com_open_port(PortConfig& pc, int port, int baud)
{
    return open_link(pc, port, baud, true);
}

int com_close(PortConfig& pc)
{
    bool open = com_is_open(pc);
    if (pc.profile.close_only_when_open && !open)
        return 0;
    if (pc.profile.close_wait_ticks > 0)
        tick_wait(pc.profile.close_wait_ticks);
    else
        clock_sleep_ms(50);
    if (!open)
        return 0;
    com_drain(pc);
    bool ok = serial_close(pc.dev);
    pc.link = LinkType::NONE;
    return ok ? 1 : 0;
}

int com_close_port(PortConfig& pc)
{
    return com_close(pc);
}

int com_check_removed(PortConfig& pc)
{
    if (pc.link != LinkType::COM || !serial_is_open(pc.dev))
        return 0;
    SerialModem m = serial_modem(pc.dev);
    if (m.state != SerialModemState::REMOVED && !serial_hung_up(pc.dev))
        return 0;
    close_device(pc);
    return 1;
}

void com_set_handshake(PortConfig& pc, int on)
{
    if (pc.link != LinkType::COM)
        return;
    pc.handshake = on ? 1 : 0;
    serial_set_handshake(pc.dev, on != 0);
}

int com_set_baud(PortConfig& pc, int baud)
{
    if (!com_is_open(pc))
        return pc.profile.set_baud_no_port;
    if (!serial_set_baud(pc.dev, baud))
        return 0;
    pc.baud = baud;
    return 1;
}

int com_get_baud(const PortConfig& pc)
{
    if (pc.link != LinkType::COM)
        return 0;
    return serial_get_baud(pc.dev);
}

int com_flush_sleep(PortConfig& pc, int n)
{
    bool open = com_is_open(pc);
    if (pc.profile.flush_only_when_open && !open)
        return 0;
    if (open) {
        int pending = serial_output_count(pc.dev);
        serial_drain_output(pc.dev, pc.profile.write_timeout_ms + (pending > 0 ? pending : 0));
    }
    if (n > 0)
        clock_sleep_ms(uint32_t(n) * TICK_MS);
    return 1;
}

// Used by the queue reading when the programmer stops answering: closed without draining
// (draining would ask the failing queue again) and opened anew.
void com_reopen_programmer(PortConfig& pc)
{
    close_device(pc);
    clock_sleep_ms(50);
    com_open(pc, PORT_PROGRAMMER, pc.open_baud);
}
