// Pieces the module link's files share; not for callers.
#pragma once

#include "seriallink/module_link.h"

// Records a failure in ml.last; the result of a call that gives a count.
int module_link_fail(ModuleLink& ml, LinkError e);

// Why a port call failed (its record says; a call that came short without a word is held).
LinkError module_link_port_error(const PortConfig& pc);

// module_link_send_paced of stream from its byte from on, telling tally (when given) of each
// chunk as it goes; PacedSendOptions::keep_from counts in stream. The bytes sent.
long module_link_paced(ModuleLink& ml, std::span<const uint8_t> stream, size_t from,
                       const PacedSendOptions& opt, SendTally* tally);
