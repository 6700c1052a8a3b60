// Reading a module's screen out over the module link: the request of the plan, then the
// reply, cut to where its head starts, into the decoder until it is whole; and the whole
// read-out the programs share (hc_read_screen): identification, a faster rate and no packet
// protocol where that speeds it up, the reply, then rate and protocol set back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "seriallink/hc_plan.h"
#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/module_link.h"

struct HcReadoutCalls {
    std::function<void(size_t first, int rows)> rows{};  // new rows of the picture
    std::function<void(bool got)> tick{};                // after each read
};

// Drops what the module sent before (in reads of drain_chunk bytes), sends the request,
// waits 100 ms and reads. REFUSED when the answer is no hardcopy of the screen; SILENT at
// once when the request did not go out (GONE when the link went with it).
ReadoutEnd hc_readout(ModuleLink& ml, const HcPlan& plan, HcDecoder& d, const ReadoutOptions& opt,
                      const HcReadoutCalls& calls, size_t drain_chunk = 1024);

// ---- The whole read-out

// A program's own link settings for its read-outs over a port, in place of the port's for the
// read-out's time.
struct HcReadoutRow {
    int cts_limit = 0;            // ticks the port waits for CTS
    ProtoTiming timing{};         // the frames' waits and attempts
    int retries = 1;              // attempts of each exchange until the module's output is fetched
    int retries_after_fetch = 0;  // attempts of the frames after each fetch (each fetch again
                                  // with one); 0: retries
};

// What differs between the programs' read-outs.
struct HcScreenOptions {
    HcPlanOptions plan{};  // the program's greys; the newest series' video frame
    // Over a port, the program's row for the read-out (a viewer's); none: the port's own
    // attempts and waits for every frame (a terminal's). Either way each fetch of the module's
    // output in a packet protocol goes with one attempt.
    std::optional<HcReadoutRow> row;
    int answer_ms = 2000;  // the wait for the answer to the identification
    // Over a COM port: faster raises the rate for the read-out to at least 115200 baud (with
    // high_rate, the port having opened at 230400: 230400 for the ZoltTFT rows and
    // newest_rate for the newest series) and leaves the packet protocol for the rows that
    // read faster without it. Both are set back afterwards, unless the module fell silent
    // (it took the new rate and then stopped answering) or the port went. A rate the port
    // cannot take is not told to the module: the read-out goes on at baud.
    bool faster = true;
    int baud = 115200;  // the rate the port runs at
    bool high_rate = false;
    int newest_rate = 921600;
    // Reads of the reply; the newest series reads 2000 bytes at a time on a port that is no
    // USB CDC port, 32000 otherwise.
    ReadoutOptions readout{.chunk = 1024, .tick_ms = 20, .silent_ticks = 100};
};

enum class HcOutcome {
    DONE,        // the whole screen arrived
    NO_MODULE,   // nothing identified
    NO_PICTURE,  // identified, but with no picture depth (the newest series' placeholder)
    SILENT,      // the module stopped answering
    BAD_REPLY,   // the answer is no hardcopy of the screen
    STOPPED,     // stopped from outside (the link's stop): what came so far
    SIM_ON_COM,  // the simulator serves its COM port and answers there: nothing was asked
    GONE,        // the port or the simulator's window went away meanwhile
};

struct HcScreen {
    HcOutcome outcome = HcOutcome::NO_MODULE;
    int row = -1;         // the identified row of the table
    ModuleInfo module{};  // its row, with the reported size
    HcDecoder decoder;    // the picture so far and how much of the reply it holds
    bool rate_changed = false;
    int refused_rate = 0;  // the faster rate the port could not take (read at baud instead)
    bool proto_switched = false;
    int baud = 0;     // a port's rate afterwards: options' baud, or the raised rate it kept
    int sim_com = 0;  // SIM_ON_COM: the simulator's port
};

struct HcScreenCalls {
    // The module is identified and its empty picture made; the read-out itself follows.
    std::function<void(const HcScreen&)> began{};
    std::function<void(const HcDecoder&, size_t first, int rows)> rows{};  // new rows
    std::function<void(const HcDecoder&, bool got)> tick{};                // after each read
};

// What a reader says when the simulator serves its COM port (port > 0): "The simulator
// answers on its port COM3: read it there".
std::string hc_sim_on_com_text(int port);

// Reads the screen of the module on the link. Identification (module_link_identify):
// ESC '?' raw (after what waits on the line was dropped), then the raw small-protocol probe
// and, for a module in the small protocol, the question in frames (a newest-series module
// fills its row of table when the table has one). The port's protocol follows what the
// module speaks; when nothing was identified it is as before. During the read-out the port
// goes with the link settings opt.row gives; the port's own settings are back afterwards. A
// stop (the link's) ends the read-out, after which rate and protocol are still set back in
// full.
HcScreen hc_read_screen(ModuleLink& ml, std::vector<ModuleInfo>& table, const HcScreenOptions& opt,
                        const HcScreenCalls& calls = {});
