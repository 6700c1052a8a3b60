/*
 * Thin calls onto the link find, raise and close windows, title parsers pick simulators and their
 * COM ports out of the window list, and app_single_instance settles which of several starts keeps
 * running. A start either claims the lock or raises the holder's window, posts its text there and
 * may wait until it is taken. When the holder ends in between, claim_after tries for the freed
 * key, and a further round may follow. Every successful claim returns FIRST.
 */
#include "applink/app_window.h"

#include "applink/pipe_post.h"

#include <chrono>

bool app_bring_to_front(Link& link, uint32_t window)
{
    return link_activate(link, window);
}

bool app_close_window(Link& link, uint32_t window)
{
    return link_request_close(link, window);
}

uint32_t app_find_window(Link& link, LinkMatch how, std::string_view text)
{
    return link_find_title(link, how, text);
}

uint32_t app_find_window_last(Link& link, LinkMatch how, std::string_view text)
{
    // Each match overwrites the one before, so the scan must run to the end of the list; 0 remains
    // when nothing matches.
    uint32_t found = 0;
    for (const LinkEndpoint& ep : link_list(link))
        if (link_title_matches(ep.title, how, text))
            found = ep.handle;
    return found;
}

uint32_t app_find_class(Link& link, std::string_view cls)
{
    return link_find_class(link, cls);
}

std::vector<std::string> app_find_simulators(Link& link)
{
    std::vector<std::string> classes;
    for (const LinkEndpoint& ep : link_list(link))
        if (link_title_matches(ep.title, LinkMatch::PREFIX, "QV") &&
            link_title_matches(ep.title, LinkMatch::CONTAINS, "simulator"))
            classes.push_back(ep.cls.substr(0, APP_CLASS_MAX));
    return classes;
}

int app_title_com_port(std::string_view title)
{
    // The last " COM<n>:" of the title (the program's own title comes first).
    for (size_t at = title.rfind(" COM"); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : title.rfind(" COM", at - 1)) {
        size_t i = at + 4;
        int port = 0;
        // The bound is tested before each digit, so port stays below 10000 and cannot overflow:
        // "COM12345:" stops at 1234, and the 5 then fails the colon test.
        while (i < title.size() && title[i] >= '0' && title[i] <= '9' && port < 1000)
            port = port * 10 + (title[i++] - '0');
        // A rejected candidate sends the search further left: in "A COM3: 9600 COM x" the last "
        // COM" has no digits, so the result is 3.
        if (i > at + 4 && i < title.size() && title[i] == ':' && port > 0)
            return port;
    }
    return 0;
}

int app_sim_com_port(Link& link, uint32_t window)
{
    for (const LinkEndpoint& ep : link_list(link))
        if (ep.handle == window)
            return app_title_com_port(ep.title);
    return 0;
}

namespace {

// After the first instance ended: this start takes the key once the ended program's lock is
// free (true), or another start that took it first shows its window (false), within wait_ms.
bool claim_after(Link& link, std::string_view key, std::string_view cls, uint32_t ended,
                 InstanceLock& lock, int wait_ms)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(wait_ms);
    for (;;) {
        // The claim precedes the deadline test, so even a wait of 0 gets one attempt.
        if (instance_claim(link, key, lock))
            return true;
        const uint32_t now_first = link_find_class(link, cls);
        // The ended program's window may still be listed for a while; only a different handle
        // means that another start won.
        if ((now_first != 0 && now_first != ended) || steady_clock::now() >= deadline)
            return false;
        link_pump(link, 20);
    }
}

}  // namespace

AppStart app_single_instance(Link& link, std::string_view key, std::string_view cls,
                             std::string_view text, uint32_t code, InstanceLock& lock, int wait_ms,
                             const AppHandOver& hand)
{
    // A first instance that ends while this start hands over frees the key; a few rounds at
    // most, should others keep starting and ending meanwhile.
    constexpr int ROUNDS = 4;
    for (int round = 0; round < ROUNDS; ++round) {
        if (instance_claim(link, key, lock))
            return AppStart::FIRST;
        const uint32_t first = instance_wait_owner(link, cls, wait_ms);
        if (first == 0 || !app_bring_to_front(link, first)) {
            // Its holder may have ended just now.
            return instance_claim(link, key, lock) ? AppStart::FIRST : AppStart::FAILED;
        }
        if (text.empty())
            return AppStart::HANDED_OVER;
        // GONE stands when the post fails and the window is no longer alive, which leads to
        // claim_after below.
        AppTaken taken = AppTaken::GONE;
        if (link_post_batch(link, first, pipe_text_messages(text, int(code)))) {
            if (hand.take_wait_ms <= 0)
                return AppStart::HANDED_OVER;
            std::function<void()> said;
            if (hand.on_long_wait)
                said = [&] { hand.on_long_wait(first); };
            taken = app_wait_taken(link, first, hand.take_wait_ms, said);
        } else if (link_alive(link, first)) {
            return AppStart::FAILED;
        }
        switch (taken) {
        case AppTaken::TAKEN: return AppStart::HANDED_OVER;
        case AppTaken::NOT_TAKEN:
        case AppTaken::STOPPED: return AppStart::NOT_TAKEN;
        case AppTaken::GONE: break;
        }
        // On false the next round starts afresh, so the text goes to whichever instance holds the
        // key by then.
        if (claim_after(link, key, cls, first, lock, wait_ms))
            return AppStart::FIRST;
    }
    return AppStart::FAILED;
}
