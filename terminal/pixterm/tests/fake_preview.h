// Test support: the hardcopy viewer's preview window on a link of its own (the directory's
// "link" folder), served on a thread of its own. It claims COM3 for the first `yes` questions
// and then lets go of it; a test may change `yes` while it runs.
#pragma once

#include <atomic>
#include <thread>

#include "applink/pipe_msg.h"
#include "eventually.h"
#include "proglink/link_core.h"
#include "support/pty_module.h"

struct FakePreview {
    PtyTempDir& dir;
    std::atomic<int> yes;
    std::atomic<int> claims{0};
    std::atomic<uint32_t> start_port{0}, start_baud{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread thread;
    FakePreview(PtyTempDir& d, int y) : dir(d), yes(y)
    {
        thread = std::thread([this] {
            LinkPtr link = link_open(dir.path() + "/link");
            link_create(*link, "ZolthardcopyPreviewWndClass", "Preview (QV Hardcopy)",
                        [this](const LinkMessage& m) {
                            if (m.kind == LINK_SEND && m.msg == PORT_MSG_CLAIM && m.wparam == 3)
                                return int32_t(claims++ < yes ? 1 : 0);
                            if (m.msg == HC_MSG_START) {
                                start_port = m.wparam;
                                start_baud = m.lparam;
                            }
                            return int32_t(0);
                        });
            ready = true;
            while (!stop)
                link_pump(*link, 20);
        });
        eventually([&] { return ready.load(); });
    }
    ~FakePreview()
    {
        stop = true;
        thread.join();
    }
    FakePreview(const FakePreview&) = delete;
    FakePreview& operator=(const FakePreview&) = delete;
};
