/*
 * Formats the bytes logged since the last pass into text for three panes and hands it over from a
 * thread of its own. display_pass does the formatting under the logs' output lock, with the shown
 * counters marking how far each log has gone. DisplayThread gates the passes with flags: news_
 * asks for one, waiting_ holds the next back until Applied(), and redraw_ makes it start from the
 * beginning.
 */
#include "zoltterminal/core/display.h"

#include <pthread.h>

#include <chrono>

bool display_pass(TermLogs& logs, bool redraw, PaneUpdate& out)
{
    std::lock_guard lock(logs.output_mutex);
    out = PaneUpdate{};
    if (redraw) {
        logs.shown_rx = logs.shown_tx = logs.shown_both = 0;
        out.clear = true;
    }
    // A redraw of empty logs still returns true, so that the clear reaches the panes.
    if (logs.shown_rx >= logs.data_rx.size() && logs.shown_tx >= logs.data_tx.size() &&
        logs.shown_both >= logs.data_both.size())
        return redraw;
    const GlyphTable& g = logs.glyphs;
    out.rx.reserve(2 * (logs.data_rx.size() - logs.shown_rx));
    for (size_t i = logs.shown_rx; i < logs.data_rx.size(); ++i)
        glyph_append(out.rx, g, logs.data_rx[i]);
    logs.shown_rx = logs.data_rx.size();
    out.tx.reserve(2 * (logs.data_tx.size() - logs.shown_tx));
    for (size_t i = logs.shown_tx; i < logs.data_tx.size(); ++i)
        glyph_append(out.tx, g, logs.data_tx[i]);
    logs.shown_tx = logs.data_tx.size();
    // One run of one direction per pass.
    size_t c = logs.shown_both, end = logs.data_both.size();
    // With three received bytes followed by two sent, this pass takes three and the next one two;
    // Applied() raises news_ to bring that next pass.
    if (c < end) {
        uint16_t dir = logs.data_both[c] & LOG_RECEIVED;
        out.both_received = dir != 0;
        size_t i = c;
        while (i < end && (logs.data_both[i] & LOG_RECEIVED) == dir)
            ++i;
        out.both.reserve(2 * (i - c));
        for (size_t k = c; k < i; ++k)
            glyph_append(out.both, g, uint8_t(logs.data_both[k]));
        logs.shown_both = i;
    }
    return true;
}

DisplayThread::DisplayThread(TermLogs& logs, Deliver deliver)
    : logs_(logs), deliver_(std::move(deliver))
{
    thread_ = std::thread([this] { Run(); });
    pthread_setname_np(thread_.native_handle(), "display");
}

DisplayThread::~DisplayThread()
{
    Stop();
}

void DisplayThread::Notify()
{
    {
        std::lock_guard lock(mutex_);
        news_ = true;
    }
    cv_.notify_all();
}

void DisplayThread::Redraw()
{
    // Set before the notification, so the pass it wakes finds the request. While an update is out,
    // the flag stays up until the pass after Applied().
    redraw_ = true;
    Notify();
}

void DisplayThread::Applied()
{
    {
        std::lock_guard lock(mutex_);
        waiting_ = false;
        news_ = true;  // a both run may be left over for the next pass
    }
    cv_.notify_all();
}

// The wait in Run ends on stop_ even with an update still unapplied. A second call finds nothing
// to join, so the destructor may follow an explicit Stop().
void DisplayThread::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DisplayThread::Run()
{
    using namespace std::chrono_literals;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Left alone it sleeps: only news (or an applied update) brings a pass.
            cv_.wait(lock, [&] { return stop_ || (news_ && !waiting_); });
            if (stop_)
                return;
            if (waiting_)
                continue;
            news_ = false;
        }
        PaneUpdate update;
        if (display_pass(logs_, redraw_.exchange(false), update)) {
            {
                // Must come before deliver_: an Applied() that arrives while deliver_ still runs
                // would otherwise be overwritten, and the thread would wait for good.
                std::lock_guard lock(mutex_);
                waiting_ = true;
            }
            deliver_(std::move(update));
        }
        std::this_thread::sleep_for(1ms);  // lets bursts gather into one insertion
    }
}
