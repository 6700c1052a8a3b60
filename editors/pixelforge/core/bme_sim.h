// The mirror of the edited picture into a running simulator window: found by its title, asked
// for its display size and colour mode, then sent the picture as display commands in link
// messages of up to eight bytes.
//
// Sent bytes (ESC = 0x1B): the preparation ESC 'T' 'C' 0 ESC 'D' 'L' (one message); the
// header ESC 'U' mode 0 0 width height (one message; mode 'L' monochrome, 'G' 16 grey levels);
// then the rows from the top, each in messages of up to eight bytes: 8 pixels a byte with the
// leftmost in the high bit and 1 = black, or 2 pixels a byte with the left one in the high
// nibble and 0 = black .. 15 = white.
#pragma once

#include "applink/pipe_msg.h"
#include "pixelforge/core/bme_state.h"
#include "proglink/link_core.h"

#include <string_view>
#include <vector>

// The size question waits this long: a simulator that does not answer never holds the
// editor up.
constexpr int SIM_SIZE_TIMEOUT_MS = 500;
// A display of this many pixels is never sent the preparation.
constexpr int32_t SIM_NO_PREPARE_PIXELS = 12384;
// The header gives each side in one byte.
constexpr int32_t SIM_MAX_SIDE = 255;

// Titles of simulator windows: those of other module series by their prefixes ("KYV" and
// M, L, X or S; "QV Gryf"; "VESKS", "VESKM", "VESKL"; "J418" or "J440" and 0 or 1) and the
// suite's own simulators ("QV ... simulator").
bool bme_sim_title_accepted(std::string_view title);
// The first accepted window, front to back; 0 when there is none.
uint32_t bme_sim_find(Link& link);

struct SimDisplay {
    int32_t width = 0;
    int32_t height = 0;
    int mode = 0;  // 0 monochrome, else grey levels
};
SimDisplay bme_sim_display(uint32_t answer);
// The answer a simulator gives for its display.
uint32_t bme_sim_answer(const SimDisplay& d);

// The messages one send posts for the display and flags (SIM_SEND_PREPARE, SIM_SEND_PICTURE);
// none without a working bitmap, for a picture larger than the display or with a side above
// 255 pixels.
std::vector<LinkPost> bme_sim_messages(const PixelForgeState& st, const SimDisplay& d, int flags);

// Finds a simulator window, asks it for its display (waiting up to timeout_ms) and posts the
// messages. False when nothing was sent.
bool bme_sim_send(const PixelForgeState& st, Link& link, int flags,
                  int timeout_ms = SIM_SIZE_TIMEOUT_MS);
