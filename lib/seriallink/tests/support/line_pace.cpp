#include "line_pace.h"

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

void LinePace::carry(const std::vector<PtyPair::SentByte>& sent)
{
    if (sent.empty())
        return;
    // Once late by more than 50 ms the schedule starts again from now.
    if (run_bytes_ == 0 || now() > carried_ms() + 50) {
        run_start_ms_ = now();
        run_bytes_ = 0;
    }
    run_bytes_ += int64_t(sent.size());
    const int64_t wait = carried_ms() - now();
    if (wait > 0)
        clock_.sleep(wait);
}

void LinePace::resume()
{
    run_bytes_ = 0;
}
