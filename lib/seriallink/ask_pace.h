// How often a program asks a module for its output when the module keeps it until asked (in
// the small or short protocol, or a simulator's window), so that a program left alone sleeps
// between asks instead of asking again the moment an answer came:
//   - an answer that brought bytes: ask again at once (more may be waiting);
//   - an answer without bytes, or an ask that failed: wait busy_ms while bytes came or went
//     within the last idle_after_ms, idle_ms once the link has been left alone that long.
// The program marks what goes out (a send, a key) with ask_pace_active, and ends its wait
// at once when the user does something, so a pause never holds back what the user does.
// idle_ms keeps received bytes on the screen within about a tenth of a second.
#pragma once

#include <cstdint>

constexpr int ASK_BUSY_MS = 20;
constexpr int ASK_IDLE_AFTER_MS = 1000;
constexpr int ASK_IDLE_MS = 80;

struct AskPace {
    int busy_ms = ASK_BUSY_MS;
    int idle_after_ms = ASK_IDLE_AFTER_MS;
    int idle_ms = ASK_IDLE_MS;
    uint64_t active_at = 0;  // when bytes last came or went (clock_now_ms); 0: never
};

// Bytes came or went at now_ms.
void ask_pace_active(AskPace& pace, uint64_t now_ms);

// True once nothing has come or gone for idle_after_ms.
bool ask_pace_idle(const AskPace& pace, uint64_t now_ms);

// After an ask that brought got bytes (below 1: none, or it failed): how long to wait before
// the next one, in milliseconds (0: at once). Bytes mark the link active.
int ask_pace_pause(AskPace& pace, uint64_t now_ms, int got);
