#include "applink/app_window.h"

#include "applink/pipe_post.h"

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
        while (i < title.size() && title[i] >= '0' && title[i] <= '9' && port < 1000)
            port = port * 10 + (title[i++] - '0');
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

AppStart app_single_instance(Link& link, std::string_view key, std::string_view cls,
                             std::string_view text, uint32_t code, InstanceLock& lock, int wait_ms)
{
    if (instance_claim(link, key, lock))
        return AppStart::FIRST;
    uint32_t first = instance_wait_owner(link, cls, wait_ms);
    if (first == 0 || !app_bring_to_front(link, first))
        return AppStart::FAILED;
    if (!text.empty()) {
        std::vector<LinkPost> msgs = pipe_text_messages(text, int(code));
        if (!link_post_batch(link, first, msgs))
            return AppStart::FAILED;
    }
    return AppStart::HANDED_OVER;
}
