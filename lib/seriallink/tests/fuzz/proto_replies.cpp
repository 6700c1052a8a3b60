// The module's replies above the frame level: the buffer and protocol information, the
// fetch of its output with its repeat requests, the module name, and the byte-wise read of
// a raw identification answer. The input's first byte chooses the protocol and the request;
// the rest is what the module sends: pieces of a length byte and that many bytes, one piece
// each time the host has written something. They come from the far end of a socket pair
// that stands in for the port (no device needed).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "seriallink/com_config.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/proto_link.h"

namespace {

// The far end: answers every write of the host with the next piece of the replies.
class ReplyLink {
public:
    ReplyLink(const uint8_t* data, size_t size)
    {
        for (size_t at = 0; at < size;) {
            const size_t n = std::min<size_t>(data[at], size - at - 1);
            pieces_.emplace_back(data + at + 1, data + at + 1 + n);
            at += 1 + n;
        }
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
            return;
        host = sv[0];
        module_ = sv[1];
        fcntl(host, F_SETFL, fcntl(host, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { serve(); });
    }
    ~ReplyLink()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (module_ >= 0)
            close(module_);
    }
    ReplyLink(const ReplyLink&) = delete;
    ReplyLink& operator=(const ReplyLink&) = delete;

    int host = -1;  // handed to the port record, which closes it

private:
    void serve()
    {
        size_t next = 0;
        while (!stop_) {
            pollfd p{module_, POLLIN, 0};
            if (poll(&p, 1, 2) <= 0)
                continue;
            uint8_t sink[4096];
            if (recv(module_, sink, sizeof sink, MSG_DONTWAIT) <= 0)
                return;
            if (next < pieces_.size()) {
                const std::vector<uint8_t>& piece = pieces_[next++];
                if (!piece.empty())
                    send(module_, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
        }
    }

    std::vector<std::vector<uint8_t>> pieces_;
    int module_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t how = data[0];
    ReplyLink link(data + 1, size - 1);
    if (link.host < 0)
        return 0;

    FakeClock clock;
    PortConfig pc = port_config_make({.com = {.programmer_reconnect = false}, .retries = 100});
    pc.link = LinkType::COM;
    pc.dev.fd = link.host;  // the device closes it
    pc.handshake = 0;
    pc.retries = 1 + (how >> 6);
    pc.protocol = (how & 1) ? PROTOCOL_SHORT : PROTOCOL_SMALL;
    pc.timing = {.ack_wait = 2,
                 .small_header = 2,
                 .small_data = 2,
                 .short_header = 2,
                 .short_data = 2,
                 .attempts = 0,
                 .repeats = 0};

    switch ((how >> 2) & 7) {
    case 0: proto_buffer_info(pc); break;
    case 1: proto_protocol_info(pc); break;
    case 2: {
        std::string name;
        proto_module_name(pc, name);
        break;
    }
    case 3: {
        // Fetches until nothing more comes, into a small buffer (the rest is carried over).
        uint8_t out[7];
        for (int i = 0; i < 8 && proto_fetch_output(pc, out) > 0; ++i) {
        }
        break;
    }
    case 4: {
        // The raw answer follows the probe the host writes.
        ModuleIdent id;
        const uint8_t probe[] = {0x1B, '?'};
        com_write(pc, probe, 2);
        const int first = com_read_byte(pc, 2);
        if (first >= 0)
            identify_read_raw(pc, first, 1, (how & 2) != 0, id);
        break;
    }
    default: {
        uint8_t out[300];
        proto_fetch_output(pc, out);
        proto_buffer_info(pc);
        break;
    }
    }
    return 0;
}
