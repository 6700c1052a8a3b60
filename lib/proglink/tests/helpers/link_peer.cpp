// A small program on the link for the multi-process tests. Usage:
//   link_peer echo <test handle> <class> <title>  answers sends with wparam + lparam, posts
//                                                 every posted message back, reports controls
//   link_peer hang <test handle> <class>          registers, then never serves the link
//   link_peer flood <test handle> <id> <count>    posts count numbered messages (0: until
//                                                 killed), then DONE
//   link_peer mutual <test handle>                on GO sends ASK to the test while the test
//                                                 sends to it; answers sends with 2 * wparam
//   link_peer stuck <test handle> <target> <conns> <sends>
//                                                 opens conns raw connections to target, writes
//                                                 sends requests on each and never reads the
//                                                 answers; READY to the test, then waits
//   link_peer hold <test handle> <target> <conns> opens conns idle connections to target;
//                                                 READY (wparam = how many) to the test, waits
//   link_peer actflood <test handle> <target> <n> asks target to come to the front n times
//                                                 (0: until killed); READY to the test after
//                                                 the first thousand, DONE after the last
// The test's handle travels as a decimal, as window handles do on the suite's command lines.
#include "proglink/link_core.h"
#include "proglink/link_registry.h"
#include "proglink/link_wire.h"
#include "link_peer_msgs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// Failures in a row after which an endless flood takes its target for gone.
constexpr int FLOOD_FAILURES_MAX = 20;

// A raw connection to an endpoint's socket, as a misbehaving program would open it.
static int raw_connect(const std::string& dir, uint32_t target)
{
    std::string path = link_endpoint_file(dir, target, "sock");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path - 1));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::string mode = argv[1];
    uint32_t parent = uint32_t(std::strtoul(argv[2], nullptr, 10));
    // Test knob for the receiver: fewer connections per endpoint.
    LinkOptions options;
    if (const char* maxconn = std::getenv("DMS_PEER_MAXCONN"))
        options.max_connections = size_t(std::atoi(maxconn));
    ProgLinkFailure why;
    LinkPtr link = link_open("", &why, options);
    if (!link) {
        std::fprintf(stderr, "%s\n", proglink_failure_text(why).c_str());
        return 3;
    }
    bool quit = false;

    if ((mode == "stuck" || mode == "hold") && argc >= 5) {
        rlimit rl{};
        getrlimit(RLIMIT_NOFILE, &rl);
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
        uint32_t target = uint32_t(std::strtoul(argv[3], nullptr, 10));
        int conns = std::atoi(argv[4]);
        int sends = argc >= 6 ? std::atoi(argv[5]) : 0;
        std::vector<int> fds;
        for (int i = 0; i < conns; ++i) {
            int fd = raw_connect(link_dir(*link), target);
            if (fd < 0)
                break;
            fds.push_back(fd);
        }
        std::vector<uint8_t> bytes;
        for (int i = 0; i < sends; ++i) {
            LinkFrame f;
            f.kind = LINK_SEND;
            f.seq = uint32_t(i + 1);
            f.msg = PEER_FLOOD;
            link_frame_encode(f, bytes);
        }
        for (int fd : fds) {
            // Non-blocking: a receiver that stops reading must not stop this helper.
            size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n =
                    send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
        }
        link_post(*link, parent, PEER_READY, uint32_t(fds.size()), 0);
        pause();  // holds everything open; the test kills it
        return 0;
    }

    if (mode == "actflood" && argc >= 5) {
        uint32_t target = uint32_t(std::strtoul(argv[3], nullptr, 10));
        int count = std::atoi(argv[4]);
        // An endless flood goes on past an activation that timed out on a busy receiver (but
        // not past a run of them: the receiver is gone); a counted one reports it.
        int failed = 0;
        for (int i = 0; count == 0 || i < count; ++i) {
            failed = link_activate(*link, target) ? 0 : failed + 1;
            if (failed > (count == 0 ? FLOOD_FAILURES_MAX : 0))
                return 4;
            if (i == 1000 && !link_post(*link, parent, PEER_READY, 0, 0))
                return 4;
        }
        return link_post(*link, parent, PEER_DONE, 0, 0) ? 0 : 4;
    }

    if (mode == "flood" && argc >= 5) {
        uint32_t id = uint32_t(std::atoi(argv[3]));
        int count = std::atoi(argv[4]);
        // Likewise an endless flood goes on past a post that found no room in time; a counted
        // one (whose order the test checks) reports it.
        int failed = 0;
        for (int i = 0; count == 0 || i < count; ++i) {
            failed = link_post(*link, parent, PEER_FLOOD, id, uint32_t(i)) ? 0 : failed + 1;
            if (failed > (count == 0 ? FLOOD_FAILURES_MAX : 0))
                return 4;
        }
        return link_post(*link, parent, PEER_DONE, id, 0) ? 0 : 4;
    }

    // More test knobs for the receiver: a low descriptor limit, and no echo of posts and
    // controls (so a flood does not flow back to the test).
    if (const char* nofile = std::getenv("DMS_PEER_NOFILE")) {
        rlimit rl{};
        getrlimit(RLIMIT_NOFILE, &rl);
        rl.rlim_cur = rlim_t(std::atoi(nofile));
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    bool quiet = std::getenv("DMS_PEER_QUIET") != nullptr;

    uint32_t self = 0;
    if (mode == "echo" && argc >= 5) {
        self = link_create(*link, argv[3], argv[4], [&](const LinkMessage& m) -> int32_t {
            if (quiet && m.kind != LINK_SEND && m.msg != PEER_QUIT)
                return 0;
            if (m.kind == LINK_CTRL) {
                if (m.msg == LINK_CTRL_CLOSE) {
                    link_post(*link, parent, PEER_CLOSED, 0, 0);
                    quit = true;
                } else {
                    link_post(*link, parent, PEER_ACTIVATED, 0, 0);
                }
                return 0;
            }
            if (m.kind == LINK_SEND)
                return int32_t(m.wparam + m.lparam);
            if (m.msg == PEER_QUIT)
                quit = true;
            else
                link_post(*link, parent, m.msg, m.wparam, m.lparam);
            return 0;
        });
    } else if (mode == "hang" && argc >= 4) {
        self = link_create(*link, argv[3], "hung", nullptr);
        link_post(*link, parent, PEER_READY, self, 0);
        pause();  // never serves the link; the test kills it
        return 0;
    } else if (mode == "mutual") {
        self = link_create(*link, "mutual", "mutual", [&](const LinkMessage& m) -> int32_t {
            if (m.kind == LINK_SEND)
                return int32_t(m.wparam * 2);
            if (m.msg == PEER_GO) {
                bool ok = false;
                int32_t answer = link_send(*link, parent, PEER_ASK, 7, 0, 60000, &ok);
                link_post(*link, parent, PEER_RESULT, uint32_t(answer), ok ? 1 : 0);
            } else if (m.msg == PEER_QUIT) {
                quit = true;
            }
            return 0;
        });
    } else {
        return 2;
    }
    if (!self)
        return 5;
    link_post(*link, parent, PEER_READY, self, 0);
    while (!quit) {
        link_pump(*link, 50);
        if (!link_alive(*link, parent))
            return 6;
    }
    link_pump(*link, 0);
    return 0;
}
