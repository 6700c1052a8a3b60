#include "line_pace.h"

#include <algorithm>
#include <chrono>
#include <thread>

LinePace::LinePace(int baud, LinePaceClock clock) : baud_(baud), clock_(std::move(clock))
{
    if (!clock_.now)
        clock_.now = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
    if (!clock_.sleep)
        clock_.sleep = [](int64_t ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
}

int64_t LinePace::now() const
{
    return clock_.now();
}

int64_t LinePace::carried_ms() const
{
    return run_start_ms_ + run_bytes_ * 10000 / baud_;
}

void LinePace::carry(const std::vector<PtyPair::SentByte>& sent, size_t more)
{
    const int64_t looked = now();
    // A byte goes once the line has carried the ones before it, or when it is sent, if the
    // line was idle by then: the schedule follows the line, not when the module looks.
    for (const PtyPair::SentByte& b : sent) {
        int64_t at = b.at_ms;
        if (!seen_.empty()) {
            at = std::min(at, seen_.front().second);
            --seen_bytes_;
            if (--seen_.front().first == 0)
                seen_.pop_front();
        }
        if (at > carried_ms()) {
            run_start_ms_ = at;
            run_bytes_ = 0;
        }
        ++run_bytes_;
    }
    // What waits beyond what was seen before was sent by now; what is gone was dropped.
    if (more > seen_bytes_) {
        seen_.emplace_back(more - seen_bytes_, looked);
        seen_bytes_ = more;
    }
    while (seen_bytes_ > more) {
        const size_t drop = std::min(seen_bytes_ - more, seen_.back().first);
        seen_bytes_ -= drop;
        if ((seen_.back().first -= drop) == 0)
            seen_.pop_back();
    }
    const int64_t wait = carried_ms() - now();
    if (wait > 0)
        clock_.sleep(wait);
}

void LinePace::resume()
{
    const int64_t t = now();
    if (carried_ms() < t) {
        run_start_ms_ = t;
        run_bytes_ = 0;
    }
}
