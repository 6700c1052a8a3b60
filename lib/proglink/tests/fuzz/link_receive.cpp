// Drives the link's receive loops with untrusted bytes over real sockets: what a peer
// writes to one of our endpoints (requests, posts and controls in pieces of any size,
// several frames in one read, garbage), and what comes back as answers on a connection of
// ours (partial frames, answers nobody asked for, other kinds of frames).
//
// Input: byte 0 chooses the piece size of the writes (1..64; the answers come in at most four
// pieces), the rest is split at the first "||" into the bytes for the endpoint and the bytes
// for the answers.
#include "proglink/link_core.h"
#include "proglink/link_registry.h"
#include "raw_peer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr size_t MAX_ANSWER_PIECES = 4;

struct State {
    std::string dir;
    LinkPtr link;
    uint32_t endpoint = 0;
    uint32_t fake = 0x1234567;  // a raw listener standing for another program's endpoint
    int listener = -1;

    State()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "dms-fuzz-link-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
        link = link_open(dir);
        if (!link)
            std::abort();
        endpoint = link_create(*link, "Fuzz", "fuzz",
                               [](const LinkMessage& m) { return int32_t(m.wparam); });
        std::string path = link_endpoint_file(dir, fake, "sock");
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener, 16) != 0)
            std::abort();
    }
    ~State()
    {
        link.reset();
        close(listener);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

State& state()
{
    static State s;
    return s;
}

void write_in_pieces(int fd, std::string_view bytes, size_t piece, Link& link)
{
    for (size_t at = 0; at < bytes.size(); at += piece) {
        size_t n = std::min(piece, bytes.size() - at);
        if (send(fd, bytes.data() + at, n, MSG_NOSIGNAL | MSG_DONTWAIT) <= 0)
            break;
        link_dispatch(link);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    State& s = state();
    size_t piece = size_t(data[0] % 64) + 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t split = rest.find("||");
    std::string_view to_endpoint = rest.substr(0, split);
    std::string_view answers =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 2);

    // A peer writing to our endpoint over a connection of its own.
    int conn = raw_peer_connect(link_endpoint_file(s.dir, s.endpoint, "sock"));
    if (conn < 0)
        return 0;
    write_in_pieces(conn, to_endpoint, piece, *s.link);
    link_dispatch(*s.link);
    close(conn);
    link_dispatch(*s.link);

    // Answers arriving on our own connection to another endpoint (only when the input has
    // some: every send there waits a little for its answer).
    if (split != std::string_view::npos && link_post(*s.link, s.fake, 1, 2, 3)) {
        int peer = accept4(s.listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) {
            // Every send waits a little for an answer that never comes: a few pieces per
            // input, however small the piece size, keep the run fast.
            piece = std::max(piece, (answers.size() + MAX_ANSWER_PIECES - 1) / MAX_ANSWER_PIECES);
            for (size_t at = 0; at < answers.size(); at += piece) {
                size_t n = std::min(piece, answers.size() - at);
                if (send(peer, answers.data() + at, n, MSG_NOSIGNAL | MSG_DONTWAIT) <= 0)
                    break;
                link_send(*s.link, s.fake, 7, 8, 9, 0);
            }
            link_send(*s.link, s.fake, 7, 8, 9, 0);
            close(peer);
            link_send(*s.link, s.fake, 7, 8, 9, 0);  // the peer is gone: the connection is dropped
        }
    }
    return 0;
}
