// Pieces shared by the files of the frame layer; not for callers.
#pragma once

#include <cstddef>

#include "seriallink/com_config.h"
#include "seriallink/proto_link.h"

// A wait of the timing table in ticks (PROTO_WAIT_CTS_LIMIT resolved).
int proto_wait(const PortConfig& pc, int ticks);
// Attempts per frame and repeat requests of the program.
int proto_attempts(const PortConfig& pc);
int proto_repeats(const PortConfig& pc);

// Reads one reply frame of the given protocol into pc.frame.
LinkError proto_read_reply(PortConfig& pc, bool short_frame, size_t* length);
