// Waiting in tests: a test waits for a condition, never for a stretch of time.
//
// eventually(condition) checks the condition until it holds or the deadline passes. The
// deadline only bounds a hang: a passing run never comes near it, however loaded the machine,
// so it is generous and says nothing about speed. Between two checks it runs a step that
// lets the awaited thing happen: by default a short pause; a test that has to serve
// something while it waits (an event loop, a link) passes a step that does that.
//
// holds_throughout(condition, window) is the other side: that something does NOT happen
// (a second update, a byte on the line) can only be watched for a while. A slow machine
// makes such a check weaker, never wrong; no test may use it to wait for something.
#pragma once

#include <chrono>
#include <thread>

// How long a wait may take before the test calls it a hang.
constexpr std::chrono::milliseconds EVENTUALLY_DEADLINE{30000};

// The default step between two checks.
inline void eventually_pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// True as soon as condition() holds; false when it still does not hold at the deadline.
template <class Condition, class Step>
bool eventually(Condition&& condition, std::chrono::milliseconds deadline, Step&& step)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        step();
    }
}

template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds deadline = EVENTUALLY_DEADLINE)
{
    return eventually(condition, deadline, eventually_pause);
}

// True when condition() held at every check during window.
template <class Condition, class Step>
bool holds_throughout(Condition&& condition, std::chrono::milliseconds window, Step&& step)
{
    const auto end = std::chrono::steady_clock::now() + window;
    for (;;) {
        if (!condition())
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return true;
        step();
    }
}

template <class Condition>
bool holds_throughout(Condition&& condition, std::chrono::milliseconds window)
{
    return holds_throughout(condition, window, eventually_pause);
}
