// Posting bytes and texts to another program's window over the link.
//
// Bytes go as PIPE_MSG_BYTES messages of up to six bytes (the bitmap editor's form: eight),
// each numbered base + its count. A text goes as PIPE_MSG_TEXT with PIPE_TEXT_BEGIN, its
// characters (up to the first NUL) in PIPE_MSG_TEXT_CHARS messages of up to six, and, for
// the closing forms, PIPE_MSG_TEXT with the closing code. Everything one call posts leaves
// in a single write, so its messages arrive together, in order, and never mixed with
// another text of the same program. Each call returns false when the window is gone or did
// not take the messages in time.
#pragma once

#include "proglink/link_core.h"
#include "applink/pipe_msg.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The messages pipe_post_* would post, for callers and tests that need them.
std::vector<LinkPost> pipe_bytes_messages(std::span<const uint8_t> data, int chunk = PIPE_CHUNK);
// PIPE_TEXT_BEGIN and the characters; with close_code > 0 also the closing message.
std::vector<LinkPost> pipe_text_messages(std::string_view text, int close_code = -1);

// Posting nothing (0 bytes) posts no message and succeeds.
bool pipe_post_bytes(Link& link, uint32_t window, std::span<const uint8_t> data);
// The bitmap editor's form: messages of up to eight bytes (WM_USER + 1 .. + 8).
bool pipe_post_bytes8(Link& link, uint32_t window, std::span<const uint8_t> data);

// A text without a closing message (PIPE_TEXT_BEGIN and the characters).
bool pipe_post_text(Link& link, uint32_t window, std::string_view text);
// A text closed by PIPE_TEXT_LINE, PIPE_TEXT_OPEN, PIPE_TEXT_DROP or PIPE_TEXT_NAME.
bool pipe_post_line(Link& link, uint32_t window, std::string_view text);
bool pipe_post_open(Link& link, uint32_t window, std::string_view text);
bool pipe_post_drop(Link& link, uint32_t window, std::string_view text);
bool pipe_post_name(Link& link, uint32_t window, std::string_view text);

// Waits until the window has handled everything this program posted to it before (it
// answers PIPE_MSG_SYNC queued behind them), at most timeout_ms. False when it is gone or
// did not answer in time.
bool pipe_wait_handled(Link& link, uint32_t window, int timeout_ms = LINK_SEND_TIMEOUT_MS);
