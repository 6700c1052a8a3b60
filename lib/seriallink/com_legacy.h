// The calls the simulator's COM link still makes, kept until that link moves onto the port
// API above. Not for new code.
#pragma once

#include <cstdint>

#include "seriallink/com_config.h"

enum class LinkProgram { SIMULATOR };

// The simulator's link: COM ports only, always RTS/CTS, a long write time-out.
PortConfig port_config_for(LinkProgram program);

// Opening (1 when open) and closing.
int com_open_port(PortConfig& pc, int port, int baud);
int com_close_port(PortConfig& pc);
// 1 while CTS holds the output back, 0 otherwise.
int com_busy(PortConfig& pc);
// Bytes in the input queue, -1 when nothing is open.
int com_bytes_waiting(PortConfig& pc);
// n when n bytes were read within the ticks, 0 otherwise, -1 when nothing is open.
int com_read_block(PortConfig& pc, uint8_t* buf, int n, int ticks);
