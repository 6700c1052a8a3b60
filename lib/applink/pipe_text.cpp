/*
 * Rebuilds texts from posted messages, keeping one buffer per connection. pipe_text_feed appends
 * chunks until a closing code moves the text out, then checks it by that code before delivering or
 * refusing it.
 */
#include "applink/pipe_text.h"

#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"

bool pipe_bare_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string_view::npos;
}

static PipeTextAssembler::Buffer& buffer_for(PipeTextAssembler& a, uint64_t conn)
{
    for (auto it = a.buffers.begin(); it != a.buffers.end(); ++it)
        if (it->conn == conn) {
            // Moving the entry to the front keeps the list in order of use, so the pop_back below
            // drops the longest idle sender, along with any unfinished text it had.
            a.buffers.splice(a.buffers.begin(), a.buffers, it);
            return a.buffers.front();
        }
    if (a.buffers.size() >= PIPE_TEXT_SENDERS)
        a.buffers.pop_back();
    a.buffers.push_front({conn, {}, false});
    return a.buffers.front();
}

PipeFeed pipe_text_feed(PipeTextAssembler& a, const LinkMessage& m, PipeText& out)
{
    if (m.kind != LINK_POST)
        return PipeFeed::OTHER;
    if (m.msg >= PIPE_MSG_TEXT_CHARS && m.msg <= PIPE_MSG_TEXT_CHARS_LAST) {
        PipeTextAssembler::Buffer& b = buffer_for(a, m.conn);
        PipeUnpacked chars;
        size_t n = pipe_unpack_bytes(chars, m.msg - PIPE_MSG_TEXT, m.wparam, m.lparam);
        for (size_t i = 0; i < n && chars[i] != 0; ++i) {  // a NUL ends the chunk
            // At the limit further characters are dropped and cut stays set until the next BEGIN
            // or known closing code.
            if (b.text.size() < a.limit)
                b.text += char(chars[i]);
            else
                b.cut = true;
        }
        return PipeFeed::TAKEN;
    }
    if (m.msg != PIPE_MSG_TEXT)
        return PipeFeed::OTHER;
    PipeTextAssembler::Buffer& b = buffer_for(a, m.conn);
    if (m.wparam == PIPE_TEXT_BEGIN) {
        b.text.clear();
        b.cut = false;
        return PipeFeed::TAKEN;
    }
    if (m.wparam > PIPE_TEXT_NAME)
        return PipeFeed::TAKEN;  // unknown closing codes are ignored
    out.code = m.wparam;
    out.sender = m.sender;
    out.cut = b.cut;
    out.text = std::move(b.text);
    // A moved-from string has unspecified contents, so it is cleared before the next text is
    // appended.
    b.text.clear();
    b.cut = false;
    // A cut file name could name a different file, so only a compiler line passes shortened.
    if (out.cut && out.code != PIPE_TEXT_LINE) {
        out.text = "text longer than " + std::to_string(a.limit) + " characters refused";
        return PipeFeed::REFUSED;
    }
    if (out.code == PIPE_TEXT_NAME && !pipe_bare_name(out.text)) {
        out.text = "base name \"" + out.text + "\" refused: not a bare name";
        return PipeFeed::REFUSED;
    }
    return PipeFeed::TEXT;
}
