#include "applink/app_handover.h"

#include "applink/pipe_post.h"
#include "platform/signals.h"
#include "platform/text_format.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

int app_take_wait_ms()
{
    const char* text = std::getenv("DMS_HANDOFF_WAIT_MS");
    if (!text || !*text)
        return APP_TAKE_WAIT_MS;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    return *end == '\0' && ms >= 1 && ms <= 24L * 3600 * 1000 ? int(ms) : APP_TAKE_WAIT_MS;
}

AppTaken app_wait_taken(Link& link, uint32_t window, int wait_ms,
                        const std::function<void()>& on_long_wait)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const auto deadline = start + milliseconds(std::max(wait_ms, 0));
    const auto say_at = start + milliseconds(APP_SAY_WAIT_MS);
    bool said = !on_long_wait;
    for (;;) {
        if (signal_noted())
            return AppTaken::STOPPED;
        const auto until = said ? deadline : std::min(deadline, say_at);
        const auto slice = std::max<long long>(
            0, duration_cast<milliseconds>(until - steady_clock::now()).count());
        // A sync that is still unanswered when the next one goes is answered too late to
        // count: only the answer to the last one is waited for.
        if (pipe_wait_handled(link, window, int(slice)))
            return AppTaken::TAKEN;
        if (!link_alive(link, window))
            return AppTaken::GONE;
        const auto now = steady_clock::now();
        if (now >= deadline)
            return AppTaken::NOT_TAKEN;
        if (!said && now >= say_at) {
            said = true;
            on_long_wait();
        } else if (now < until) {
            // The connection ended early while the window is still listed: its program is
            // ending (or a signal ended the link's wait); look again shortly.
            link_pump(link, 20);
        }
    }
}

std::string app_wait_words(int ms)
{
    return ms % 1000 == 0 ? text_format("%d s", ms / 1000) : text_format("%d ms", ms);
}

pid_t app_window_pid(Link& link, uint32_t window)
{
    for (const LinkEndpoint& ep : link_list(link))
        if (ep.handle == window)
            return ep.pid;
    return 0;
}
