/*
 * Forwards a small set of int-returning calls to the port API, turning its bool and long results
 * into ints.
 */
#include "seriallink/com_legacy.h"

#include "seriallink/com_link.h"

PortConfig port_config_for(LinkProgram)
{
    return port_config_make({.com = {.usb_programmer = false,
                                     .programmer_reconnect = false,
                                     .always_handshake = true,
                                     .write_timeout_ms = 60000,
                                     .close_pause_ms = 200}});
}

int com_open_port(PortConfig& pc, int port, int baud)
{
    return com_open(pc, port, baud) ? 1 : 0;
}

int com_close_port(PortConfig& pc)
{
    return com_close(pc) ? 1 : 0;
}

int com_busy(PortConfig& pc)
{
    return com_held(pc) ? 1 : 0;
}

int com_bytes_waiting(PortConfig& pc)
{
    return int(com_waiting(pc));
}

int com_read_block(PortConfig& pc, uint8_t* buf, int n, int ticks)
{
    // Tested first because com_read's -1 would otherwise turn into 0 below.
    if (!com_is_open(pc))
        return -1;
    // A short read gives 0, though the bytes that came are already in buf and gone from the queue.
    return n > 0 && com_read(pc, buf, size_t(n), ticks) == n ? n : 0;
}
