// A peer window for the hand-over tests: registers on the program link under a title and
// answers PORT_MSG_CLAIM with the number in its answer file (read at every question; "hang"
// makes it stop answering for 3 s); each question adds a line to "<answer file>.asked".
// HC_MSG_START messages are appended to "<answer file>.start" as "port baud" lines.
//
//     claim_peer <title> <answer file>
//     claim_peer                       (started as the hardcopy viewer: the title of its
//                                       preview, files from $DMS_TEST_PEER_DIR/answer)
//
// With $DMS_TEST_PEER_GATE naming a FIFO it comes up slowly: it registers only once the test
// has opened that FIFO for writing and closed it again.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "applink/pipe_msg.h"
#include "proglink/link_core.h"

int main(int argc, char** argv)
{
    std::string title = argc > 1 ? argv[1] : "Preview (QV Hardcopy)";
    std::string answer_file;
    if (argc > 2) {
        answer_file = argv[2];
    } else if (const char* dir = std::getenv("DMS_TEST_PEER_DIR")) {
        answer_file = std::string(dir) + "/answer";
    } else {
        return 2;
    }
    if (const char* gate = std::getenv("DMS_TEST_PEER_GATE"); gate && *gate) {
        const int fd = open(gate, O_RDONLY);
        char byte;
        while (fd >= 0 && read(fd, &byte, 1) > 0) {
        }
        if (fd >= 0)
            close(fd);
    }
    ProgLinkFailure why;
    LinkPtr link = link_open("", &why);
    if (!link) {
        std::fprintf(stderr, "claim_peer: %s\n", proglink_failure_text(why).c_str());
        return 1;
    }
    uint32_t self = link_create(*link, "ClaimPeer", title, [&](const LinkMessage& m) -> int32_t {
        if (m.msg == PORT_MSG_CLAIM) {
            std::ofstream(answer_file + ".asked", std::ios::app) << m.wparam << "\n";
            std::ifstream in(answer_file);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().rfind("hang", 0) == 0) {
                sleep(3);
                return 0;
            }
            return std::atoi(text.str().c_str());
        }
        if (m.msg == HC_MSG_START) {
            std::ofstream(answer_file + ".start", std::ios::app)
                << m.wparam << " " << m.lparam << "\n";
        }
        return 0;
    });
    if (!self)
        return 1;
    link_set_active(*link, self);
    for (;;)
        link_pump(*link, 100);
}
