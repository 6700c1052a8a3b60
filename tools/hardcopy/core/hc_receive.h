// The viewer's read-out (the module link's, hc_readout.h, with the viewer's options): identify
// the module, raise the rate and switch the packet protocol off where that speeds things up,
// ask for the screen and decode the reply as it arrives, then set rate and protocol back.
//
// It runs on a worker thread of its own (the program link keeps being served meanwhile, so
// the terminals' claims are answered), reading every tick_ms and handing each batch of new
// rows to a callback. silent_ticks empty ticks in a row (2 s) give the read-out up: the
// picture is blanked and rate and protocol are left as they are (the module is not
// answering them either). Whatever the module sent before each request is dropped, and the
// reply is taken from where its first bytes are those of the model's reply.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hardcopy/core/hc_link.h"
#include "seriallink/hc_plan.h"
#include "seriallink/hc_readout.h"
#include "imaging/picture/dib.h"
#include "seriallink/module_table.h"

// The viewer's pictures: its greys of the 4-bit rows.
constexpr HcPlanOptions HC_PLAN_VIEWER = {.grey_light = 165, .grey_dark = 76};

struct HcReceiveOptions {
    int baud = 115200;         // the rate the port was opened with
    bool fast_receive = true;  // raise the rate for the read-out
    int fast_rate = 921600;    // the newest series' rate with fast_receive
    bool high_rate = false;    // the port opened at 230400
    bool video = false;        // newest series: the video frame
    int tick_ms = 20;
    int silent_ticks = 100;  // also bounds the wait for the answer to ESC '?'
};

struct HcReceived {
    HcOutcome outcome = HcOutcome::NO_MODULE;
    int row = -1;         // the identified row of the full table
    ModuleInfo module{};  // with the reported size
    DibImage picture;
    bool rate_changed = false;  // (and restored, unless silent)
    int refused_rate = 0;       // the faster rate the port could not take: read at the old one
    bool proto_switched = false;
    int sim_com = 0;   // SIM_ON_COM: the simulator's port
    std::string lost;  // GONE: what went ("the port has gone (adapter unplugged?)")
};

// A message for each outcome, for the dialog's status line.
const char* hc_outcome_message(HcOutcome o);

// New rows of the picture: the picture so far, the first reply row and the count.
using HcRowsArrived = std::function<void(const DibImage& picture, size_t first, int rows)>;

HcReceived hc_receive(ModuleLink& l, const HcReceiveOptions& opt, const HcRowsArrived& rows = {});

// The status line for a read-out: its outcome's message, with the simulator's port where it
// answers on one, what went when the link was lost, and a faster rate the port refused.
std::string hc_outcome_text(const HcReceived& r);
