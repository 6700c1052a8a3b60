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

// ---- A raw send's checks of its line's note (SendTally)

// What stays the same over a raw send.
struct RawNoteSend {
    size_t from = 0;        // the stream's bytes that went before the send
    size_t size = 0;        // and all of them
    uint64_t written0 = 0;  // the port's count of bytes written when the send began
    int baud = 0;
    int64_t offset_ms = 0;  // the notes' clock less the port's, in ms
    // What the port carries out of what it holds once the sender is gone (killed: its close
    // goes on carrying it); 0 where that is not counted on (a pseudo-terminal).
    size_t carried_at_close = 0;
};

// What the note is to say at a check: the module is somewhere from lo to hi, and the line busy
// until busy_ms (the notes' clock) with what may still be ahead of the chunk (`ahead`: what the
// port says the line may still carry). The line has carried lo at least; of what it may not have
// carried yet, what the port carries out at its close reaches the module whatever ends the
// sender, unless a drop takes it: without one the module gets to `kept` at least.
struct RawNoteCheck {
    size_t lo = 0, hi = 0;
    size_t kept = 0;
    int64_t busy_ms = 0;
    int line_ms = 0;  // the line time of what is ahead and the chunk
};
RawNoteCheck raw_note_check(const RawNoteSend& s, size_t sent, const RawNoteAt& at, long ahead);

// What the note says after a check: its fill holds for places from lo to hi (neither below
// where it was read) with lo below held_lo and hi below held_hi; the line is busy until
// busy_until_ms.
struct RawNoteHeld {
    size_t held_lo = 0, held_hi = 0;
    int64_t busy_until_ms = 0;
};

// Until where the checks of a send on a port that counts nothing of its output (its account is
// serial_line_ahead) can change nothing in the note: a later check whose place is held
// (RawNoteQuiet::holds) gives a place the note's fill holds for and a busy time it covers.
// Nothing is held when nothing can be promised.
// After a check at `at` (the line's account then) left the note as `note` says; lo: the place
// the module was noted at least at then, which later checks never go below.
RawNoteQuiet raw_note_quiet(const RawNoteSend& s, const RawNoteAt& at, size_t lo,
                            const RawNoteHeld& note);
