// The host side: input and output rings, keys, feeds and the link message handlers.
#include "engine/sim_link.h"

#include <algorithm>

#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/formats/bh7_format.h"
#include "platform/file_io.h"
#include "engine/sim_device.h"
#include "engine/fw_thread.h"
#include "engine/sim_com_link.h"
#include "engine/sim_demo.h"
#include "engine/sim_module.h"

size_t sim_input_write(SimModule& m, std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    // Host bytes end the automatic macro sequence (the firmware thread acts on the request).
    m.stop_auto = true;
    const size_t n = m.input.write(bytes);
    sim_wake(m);
    return n;
}

size_t sim_input_write(SimModule& m, const std::string& text)
{
    return sim_input_write(m, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::vector<uint8_t> sim_output_take_all(SimModule& m)
{
    std::vector<uint8_t> out(m.output.count());
    out.resize(m.output.read(out));
    return out;
}

bool sim_key_put(SimModule& m, uint8_t key)
{
    if (m.client == 0)
        return false;
    return m.keys.put(key);
}

void sim_set_feed(SimModule& m, std::vector<uint8_t> bytes)
{
    std::lock_guard lk(m.feed_mu);
    m.feed.data = std::move(bytes);
    m.feed.offset = 0;
    m.feed_active = !m.feed.data.empty();
    sim_bell_release(m);
}

namespace {

// A name as a command line or a message may bring it: one leading and one trailing quote
// (" or ') go.
std::string unquoted(std::string path)
{
    auto quote = [](char c) { return c == '"' || c == '\''; };
    if (!path.empty() && quote(path.back()))
        path.pop_back();
    if (!path.empty() && quote(path.front()))
        path.erase(0, 1);
    return path;
}

}  // namespace

bool sim_open_feed_file(SimModule& m, const std::string& quoted, std::string* error)
{
    const std::string path = unquoted(quoted);
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, FLASH_MAX_BYTES * 2u)) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    sim_set_feed(m, std::move(bytes));
    return true;
}

void sim_demo_start(SimModule& m)
{
    sim_set_feed(m, m.device.demo_stream ? m.device.demo_stream(m.model)
                                         : sim_demo_stream(m.model.id));
}

bool sim_feed_active(const SimModule& m)
{
    return m.feed_active.load();
}

bool sim_feed_holds_input(const SimModule& m)
{
    return m.feed_active || m.reset || m.input_settled < m.feed_mark;
}

size_t sim_feed_chunk(SimModule& m)
{
    // The first power-on empties the input ring: a feed waits for a started firmware thread
    // to pass it (a program's first tick, or a test's wait, may come before it ran).
    if (m.power_ons == 0 && m.thread.joinable())
        return 0;
    std::lock_guard lk(m.feed_mu);
    size_t moved = 0;
    while (m.feed.remaining() > 0 && m.input.count() <= FEED_MARK) {
        const size_t slice = std::min(m.feed.remaining(), FEED_SLICE);
        sim_input_write(m, {m.feed.data.data() + m.feed.offset, slice});
        m.feed.offset += slice;
        moved += slice;
    }
    if (moved > 0) {
        m.feed_mark = m.input.stored_total();
        // The interpreter may have taken the slices already and gone to wait for input: woken,
        // it settles once more, now against the new mark (else the port waits for ever).
        sim_wake(m);
    }
    if (m.feed.remaining() == 0) {
        m.feed.data.clear();
        m.feed.offset = 0;
        m.feed_active = false;
        sim_bell_release(m);
    }
    return moved;
}

bool sim_timer_tick(SimModule& m, ComLink* link, int ticks)
{
    if (sim_feed_active(m))
        sim_feed_chunk(m);
    else if (link)
        com_link_poll(*link);
    return sim_ticks(m, ticks);
}

bool sim_load_file(SimModule& m, const std::string& quoted, int x, int y, std::string* error)
{
    const std::string path = unquoted(quoted);
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, FLASH_MAX_BYTES * 2u)) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    const bool bmp = bmp_signature(bytes);
    if (bmp || (bh7_is_command(bytes) && m.device.picture_import)) {
        // A picture: the display layer turns it into its load-picture command (a picture
        // record file is placed and checked; on a model without them it is command data).
        const auto import = m.device.picture_import;
        if (!import) {
            if (error)
                *error = "pictures cannot be loaded on this model";
            return false;
        }
        std::vector<uint8_t> command;
        std::string why;
        if (!import(m, bytes, x, y, command, why)) {
            if (error)
                *error = why;
            return false;
        }
        bytes = std::move(command);
    }
    sim_set_feed(m, std::move(bytes));
    return true;
}

namespace {

void text_begin(SimModule& m)
{
    std::lock_guard lk(m.feed_mu);
    m.text_buffer.clear();
    m.text_cut = false;
}

void text_append(SimModule& m, uint32_t n, uint32_t wparam, uint32_t lparam)
{
    PipeUnpacked chars{};
    const size_t count = pipe_unpack_bytes(chars, n, wparam, lparam);
    std::lock_guard lk(m.feed_mu);
    for (size_t i = 0; i < count; ++i) {
        if (m.text_buffer.size() >= SIM_TEXT_MAX) {
            m.text_cut = true;  // a path that does not fit is never opened
            return;
        }
        m.text_buffer.push_back(char(chars[i]));
    }
}

void text_end(SimModule& m, uint32_t code)
{
    std::string path;
    {
        std::lock_guard lk(m.feed_mu);
        if (m.text_cut)
            return;
        path = m.text_buffer;
    }
    std::string error;
    if (code == PIPE_TEXT_OPEN)
        sim_open_feed_file(m, path);
    else if (code == PIPE_TEXT_DROP && !sim_load_file(m, path, 0, 0, &error) && m.observer)
        // The same box as File -> Open of the file (a second start hands its file this way).
        m.observer->on_message("Error: QV " + std::string(m.model.name) + " simulator", error);
}

}  // namespace

int32_t sim_link_message(SimModule& m, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    // Up to six bytes, or eight in the bitmap editor's picture messages (the first six sit
    // where the six-byte form has them).
    if (message >= PIPE_MSG_BYTES && message <= PIPE_MSG_BYTES8_LAST) {
        PipeUnpacked8 bytes{};
        const size_t n = pipe_unpack_bytes8(bytes, message, wparam, lparam);
        sim_input_write(m, {bytes.data(), n});
        return 0;
    }
    // The bitmap editor's display question: width, height and a monochrome display.
    if (message == SIM_MSG_SIZE)
        return int32_t(uint32_t(m.model.width) << 16 | (uint32_t(m.model.height) & 0xFFFC));
    if (message == PIPE_MSG_TEXT) {
        if (wparam == PIPE_TEXT_BEGIN)
            text_begin(m);
        else
            text_end(m, wparam);
        return 0;
    }
    if (message >= PIPE_MSG_TEXT_CHARS && message <= PIPE_MSG_TEXT_CHARS_LAST) {
        text_append(m, message - PIPE_MSG_TEXT, wparam, lparam);
        return 0;
    }
    if (message == PIPE_MSG_POLL) {
        m.client = lparam;
        const uint32_t out =
            m.com_open ? 0u : uint32_t(std::min<size_t>(m.output.count(), 0xFFFFFF));
        return int32_t(out | uint32_t(m.keys.count()) << 24);
    }
    if (message >= PIPE_MSG_READ && message <= PIPE_MSG_READ_LAST) {
        const uint32_t n = message - PIPE_MSG_POLL;
        uint8_t bytes[4];
        for (uint32_t i = 0; i < n; ++i) {
            const int b = m.output.get();
            bytes[i] = b < 0 ? 0xFF : uint8_t(b);
        }
        return pipe_bytes_to_int({bytes, n}, n);
    }
    if (message == PIPE_MSG_READ_KEY)
        return m.keys.get();
    if (message == PIPE_MSG_REGISTER) {
        m.client = lparam;
        return 1;
    }
    return 0;
}
