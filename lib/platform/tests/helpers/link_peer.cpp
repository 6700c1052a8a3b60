// A small program on the link for the multi-process tests. Usage:
//   link_peer echo <test handle> <class> <title>  answers sends with wparam + lparam, posts
//                                                 every posted message back, reports controls
//   link_peer hang <test handle> <class>          registers, then never serves the link
//   link_peer flood <test handle> <id> <count>    posts count numbered messages, then DONE
//   link_peer mutual <test handle>                on GO sends ASK to the test while the test
//                                                 sends to it; answers sends with 2 * wparam
// The test's handle travels as a decimal, as window handles do on the suite's command lines.
#include "platform/link_core.h"
#include "link_peer_msgs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::string mode = argv[1];
    uint32_t parent = uint32_t(std::strtoul(argv[2], nullptr, 10));
    std::string error;
    LinkPtr link = link_open("", &error);
    if (!link) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    bool quit = false;

    if (mode == "flood" && argc >= 5) {
        uint32_t id = uint32_t(std::atoi(argv[3]));
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i)
            if (!link_post(*link, parent, PEER_FLOOD, id, uint32_t(i)))
                return 4;
        return link_post(*link, parent, PEER_DONE, id, 0) ? 0 : 4;
    }

    uint32_t self = 0;
    if (mode == "echo" && argc >= 5) {
        self = link_create(*link, argv[3], argv[4], [&](const LinkMessage& m) -> int32_t {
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
                int32_t answer = link_send(*link, parent, PEER_ASK, 7, 0, 5000, &ok);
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
