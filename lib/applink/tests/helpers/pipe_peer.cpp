// Helper programs on the link for the seriallink tests. Usage:
//   pipe_peer sim <test window> <model> [upload file]
//       a stand-in simulator: one instance per model (a second start hands its argument to
//       the first and ends); module input bytes are echoed to the test and looped back into
//       its output ring, which answers PIPE_MSG_POLL / PIPE_MSG_READ; three keys wait in its
//       key buffer; every text it receives is posted to the test with the same code
//   pipe_peer lines <test window> <id> <count>
//       posts count compiler lines and "R E A D Y", then ends at once
// The test's window travels as a decimal, as window handles do on the suite's command lines.
#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"
#include "pipe_peer_msgs.h"
#include "applink/pipe_post.h"
#include "applink/pipe_text.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

static int run_sim(Link& link, uint32_t test, const std::string& model, const char* arg)
{
    InstanceLock lock;
    AppStart start = app_single_instance(link, model, model, arg ? arg : "", PIPE_TEXT_DROP, lock);
    if (start == AppStart::HANDED_OVER)
        return 0;
    if (start == AppStart::FAILED)
        return 7;
    std::deque<uint8_t> output;
    std::deque<uint8_t> keys = {'1', '2', '3'};
    PipeTextAssembler texts(255);
    bool quit = false;
    uint32_t self = link_create(
        link, model, "QV " + model + " simulator", [&](const LinkMessage& m) -> int32_t {
            if (m.kind == LINK_CTRL) {
                if (m.msg == LINK_CTRL_ACTIVATE)
                    link_post(link, test, PIPE_PEER_ACTIVATED, 0, 0);
                else
                    quit = true;
                return 0;
            }
            PipeText t;
            switch (pipe_text_feed(texts, m, t)) {
            case PipeFeed::TEXT:
                link_post_batch(link, test, pipe_text_messages(t.text, int(t.code)));
                return 0;
            case PipeFeed::REFUSED:
                link_post_batch(link, test,
                                pipe_text_messages("refused: " + t.text, PIPE_TEXT_LINE));
                return 0;
            case PipeFeed::TAKEN: return 0;
            case PipeFeed::OTHER: break;
            }
            if (m.msg >= PIPE_MSG_BYTES && m.msg <= PIPE_MSG_BYTES_LAST) {
                PipeUnpacked bytes;
                size_t n = pipe_unpack_bytes(bytes, m.msg, m.wparam, m.lparam);
                output.insert(output.end(), bytes.begin(), bytes.begin() + long(n));
                link_post(link, test, m.msg, m.wparam, m.lparam);
            } else if (m.msg == PIPE_MSG_POLL) {
                return int32_t(output.size() | keys.size() << 24);
            } else if (m.msg >= PIPE_MSG_READ && m.msg <= PIPE_MSG_READ_LAST) {
                uint8_t got[4] = {};
                uint32_t n = m.msg - PIPE_MSG_POLL;
                for (uint32_t i = 0; i < n && !output.empty(); ++i) {
                    got[i] = output.front();
                    output.pop_front();
                }
                return pipe_bytes_to_int(got, n);
            } else if (m.msg == PIPE_MSG_READ_KEY) {
                if (keys.empty())
                    return -1;
                int32_t k = keys.front();
                keys.pop_front();
                return k;
            } else if (m.msg == PIPE_PEER_QUIT) {
                quit = true;
            }
            return 0;
        });
    if (!self)
        return 5;
    link_post(link, test, PIPE_PEER_READY, self, 0);
    if (arg)
        link_post_batch(link, test, pipe_text_messages(arg, PIPE_TEXT_DROP));
    while (!quit) {
        link_pump(link, 50);
        if (!link_alive(link, test))
            return 6;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    std::string mode = argv[1];
    uint32_t test = uint32_t(std::strtoul(argv[2], nullptr, 10));
    ProgLinkFailure why;
    LinkPtr link = link_open("", &why);
    if (!link) {
        std::fprintf(stderr, "%s\n", proglink_failure_text(why).c_str());
        return 3;
    }
    if (mode == "sim")
        return run_sim(*link, test, argv[3], argc > 4 ? argv[4] : nullptr);
    if (mode == "lines" && argc >= 5) {
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            std::string line = "sender " + std::string(argv[3]) + " line " + std::to_string(i) +
                               ": --->ERROR in file <demo.lmc>";
            if (!pipe_post_line(*link, test, line))
                return 4;
        }
        return pipe_post_line(*link, test, "R E A D Y") ? 0 : 4;  // and end at once
    }
    return 2;
}
