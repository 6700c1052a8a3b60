// The display: turns what is new in the logs into pane text off the window's thread.
//
// A pass (display_pass) takes, under the logs' lock, everything new of data_rx and data_tx
// and one run of one direction from data_both, formats it with the current glyphs and moves
// the shown counters. The window inserts the result into its panes: rx and tx text at their
// ends, the both run in red for received and green for sent bytes. Text is inserted by its
// length, so a byte shown as U+0000 does not cut it.
//
// DisplayThread runs passes on a thread of its own and hands each result to `deliver`, which
// must only post it to the window; the window calls Applied() once it has inserted it, and
// the thread makes no further pass until then (back-pressure: a busy window is never
// flooded). Stopping never waits for the window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "zoltterminal/core/term_logs.h"

struct PaneUpdate {
    bool clear = false;         // empty all three panes before inserting (a redraw)
    std::u16string rx;          // append to the receive pane
    std::u16string tx;          // append to the transmit pane
    std::u16string both;        // append to the both pane ...
    bool both_received = true;  // ... in the colour of received (else sent) bytes
};

// One pass. With redraw the counters start again from 0 and the update clears the panes.
// False when there was nothing to do (no redraw and no log longer than its counter).
bool display_pass(TermLogs& logs, bool redraw, PaneUpdate& out);

class DisplayThread {
public:
    using Deliver = std::function<void(PaneUpdate)>;
    DisplayThread(TermLogs& logs, Deliver deliver);
    ~DisplayThread();
    DisplayThread(const DisplayThread&) = delete;
    DisplayThread& operator=(const DisplayThread&) = delete;

    void Notify();   // the logs have grown
    void Redraw();   // rebuild all panes from the logs (a glyph mode change)
    void Applied();  // the window has inserted the last update
    void Stop();

private:
    void Run();

    TermLogs& logs_;
    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool news_ = false;
    bool waiting_ = false;  // an update is out and not yet applied
    std::atomic<bool> redraw_{false};
    std::thread thread_;
};
