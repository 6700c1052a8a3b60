/*
 * Derives the pause between asks from the time stored in active_at.
 */
#include "seriallink/ask_pace.h"

void ask_pace_active(AskPace& pace, uint64_t now_ms)
{
    pace.active_at = now_ms;
}

bool ask_pace_idle(const AskPace& pace, uint64_t now_ms)
{
    // With idle_after_ms 1000 and activity at 5000, 5999 is still busy, 6000 idle.
    return pace.active_at == 0 || now_ms - pace.active_at >= uint64_t(pace.idle_after_ms);
}

int ask_pace_pause(AskPace& pace, uint64_t now_ms, int got)
{
    if (got > 0) {
        ask_pace_active(pace, now_ms);
        return 0;
    }
    return ask_pace_idle(pace, now_ms) ? pace.idle_ms : pace.busy_ms;
}
