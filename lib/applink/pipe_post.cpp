/*
 * Cuts byte runs and texts into numbered messages and hands each set to one link_post_batch call.
 * Texts reuse the byte chunker with shifted message numbers, and the closing senders differ only
 * in the code they pass.
 */
#include "applink/pipe_post.h"

#include "applink/pipe_pack.h"

std::vector<LinkPost> pipe_bytes_messages(std::span<const uint8_t> data, int chunk)
{
    std::vector<LinkPost> out;
    // One extra place covers a shorter last part: 13 bytes in sixes need 13 / 6 + 1 = 3 messages.
    // chunk must be positive, as it is both divisor and step.
    out.reserve(data.size() / size_t(chunk) + 1);
    for (size_t pos = 0; pos < data.size(); pos += size_t(chunk)) {
        std::span<const uint8_t> part =
            data.subspan(pos, std::min(size_t(chunk), data.size() - pos));
        LinkPost p;
        // The number carries the length: 8 bytes in sixes go out as 1030 and then 1026.
        p.msg = PIPE_WM_USER + uint32_t(part.size());
        if (chunk == PIPE_CHUNK8)
            pipe_pack_bytes8(part, p.wparam, p.lparam);
        else
            pipe_pack_bytes(part, p.wparam, p.lparam);
        out.push_back(p);
    }
    return out;
}

std::vector<LinkPost> pipe_text_messages(std::string_view text, int close_code)
{
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<LinkPost> out;
    out.push_back({PIPE_MSG_TEXT, PIPE_TEXT_BEGIN, 0});
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (LinkPost p : pipe_bytes_messages(bytes)) {
        // Moves the number up by ten and keeps the count in it, so six characters go as 1040
        // instead of 1030.
        p.msg += PIPE_MSG_TEXT - PIPE_WM_USER;
        out.push_back(p);
    }
    if (close_code > 0)
        out.push_back({PIPE_MSG_TEXT, uint32_t(close_code), 0});
    return out;
}

bool pipe_post_bytes(Link& link, uint32_t window, std::span<const uint8_t> data)
{
    // An empty run returns true without asking the link, so success here does not show that the
    // window exists.
    return data.empty() || link_post_batch(link, window, pipe_bytes_messages(data));
}

bool pipe_post_bytes8(Link& link, uint32_t window, std::span<const uint8_t> data)
{
    return data.empty() || link_post_batch(link, window, pipe_bytes_messages(data, PIPE_CHUNK8));
}

bool pipe_post_text(Link& link, uint32_t window, std::string_view text)
{
    return link_post_batch(link, window, pipe_text_messages(text));
}

bool pipe_post_line(Link& link, uint32_t window, std::string_view text)
{
    return link_post_batch(link, window, pipe_text_messages(text, PIPE_TEXT_LINE));
}

bool pipe_post_open(Link& link, uint32_t window, std::string_view text)
{
    return link_post_batch(link, window, pipe_text_messages(text, PIPE_TEXT_OPEN));
}

bool pipe_post_drop(Link& link, uint32_t window, std::string_view text)
{
    return link_post_batch(link, window, pipe_text_messages(text, PIPE_TEXT_DROP));
}

bool pipe_post_name(Link& link, uint32_t window, std::string_view text)
{
    return link_post_batch(link, window, pipe_text_messages(text, PIPE_TEXT_NAME));
}

bool pipe_wait_handled(Link& link, uint32_t window, int timeout_ms)
{
    bool ok = false;
    // The answer's value is dropped because 0 is a normal reply; only ok tells a reply from a
    // failure.
    link_send(link, window, PIPE_MSG_SYNC, 0, 0, timeout_ms, &ok);
    return ok;
}
