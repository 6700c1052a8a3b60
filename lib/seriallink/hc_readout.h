// Reading a module's screen out over the module link: the request of the plan, then the
// reply, cut to where its head starts, into the decoder until it is whole.
#pragma once

#include <functional>

#include "seriallink/hc_plan.h"
#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/module_link.h"

struct HcReadoutCalls {
    std::function<void(size_t first, int rows)> rows{};  // new rows of the picture
    std::function<void(bool got)> tick{};                // after each read
};

// Drops what the module sent before (in reads of drain_chunk bytes), sends the request,
// waits 100 ms and reads. REFUSED when the answer is no hardcopy of the screen.
ReadoutEnd hc_readout(ModuleLink& ml, const HcPlan& plan, HcDecoder& d, const ReadoutOptions& opt,
                      const HcReadoutCalls& calls, size_t drain_chunk = 1024);
