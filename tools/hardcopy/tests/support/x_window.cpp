#include "x_window.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "piped_run.h"
#include "platform/process.h"

namespace {

std::string run(const std::string& tool, const std::string& display,
                const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {proc_find_on_path(tool)};
    if (argv[0].empty())
        return {};
    if (!display.empty())
        argv.insert(argv.end(), {"-display", display});
    argv.insert(argv.end(), args.begin(), args.end());
    return piped_run(argv, "", 10000).output;
}

int field(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + name.size());
}

}  // namespace

XWindow x_window(const std::string& title, const std::string& display)
{
    XWindow w;
    const std::string info = run("xwininfo", display, {"-name", title});
    if (info.find("Absolute upper-left X:") == std::string::npos)
        return w;
    w.found = true;
    w.viewable = info.find("Map State: IsViewable") != std::string::npos;
    w.x = field(info, "Absolute upper-left X:");
    w.y = field(info, "Absolute upper-left Y:");
    w.width = field(info, "Width:");
    w.height = field(info, "Height:");
    const std::string props =
        run("xprop", display, {"-name", title, "_NET_FRAME_EXTENTS", "_NET_WM_PID"});
    if (const size_t at = props.find("_NET_FRAME_EXTENTS(CARDINAL) = "); at != std::string::npos)
        std::sscanf(props.c_str() + at + 31, "%d, %d, %d, %d", &w.left, &w.right, &w.top,
                    &w.bottom);
    w.pid = field(props, "_NET_WM_PID(CARDINAL) = ");
    return w;
}
