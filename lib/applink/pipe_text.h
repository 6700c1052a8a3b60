// Putting texts back together on the receiving side.
//
// Texts arrive as PIPE_MSG_TEXT (BEGIN), PIPE_MSG_TEXT_CHARS chunks and a closing
// PIPE_MSG_TEXT. The assembler keeps one bounded buffer per sending connection, so texts of
// two programs never mix, and never grows past its limit. Everything in the messages is
// untrusted: a text that did not fit is delivered only as a compiler line (cut, and marked
// so); a cut file name or base name is refused, and a base name must be a bare name.
#pragma once

#include "proglink/link_core.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

struct PipeText {
    uint32_t code = 0;  // PIPE_TEXT_OPEN, _DROP, _LINE or _NAME
    std::string text;
    uint32_t sender = 0;  // the sender's handle as it gave it
    bool cut = false;     // characters beyond the limit were dropped (lines only)
};

constexpr size_t PIPE_TEXT_SENDERS = 32;  // buffers kept; the least recently used goes

struct PipeTextAssembler {
    // Longest text kept, in characters (the receivers' buffers: simulators 256 bytes with
    // the NUL, editor and instrument designer 512).
    explicit PipeTextAssembler(size_t max_chars = 511) : limit(max_chars) {}

    struct Buffer {
        uint64_t conn = 0;
        std::string text;
        bool cut = false;
    };
    size_t limit;
    std::list<Buffer> buffers;  // most recently used first
};

enum class PipeFeed {
    OTHER,    // not a text message: handle it elsewhere
    TAKEN,    // part of a text, nothing complete yet
    TEXT,     // a text is complete: see out
    REFUSED,  // a closing message whose text is not acceptable (reason in out.text)
};

PipeFeed pipe_text_feed(PipeTextAssembler& assembler, const LinkMessage& m, PipeText& out);

// A base name as PIPE_TEXT_NAME may carry: not empty, not "." or "..", no '/', '\' or ':'.
bool pipe_bare_name(std::string_view name);
