// wiresend: sends one file to a display module over a COM port or the USB programmer.
#include <cstdio>
#include <string>
#include <vector>

#include "applink/app_launch.h"
#include "platform/console.h"
#include "proglink/link_core.h"
#include "ws_run.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    PortConfig pc = ws_port_config();
    WsEnv env;
    env.write = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    env.keys = &con_stdio();
    env.program_dir = app_program_dir();
    // The link is only needed to find a terminal to close; opened lazily.
    bool wants_link = false;
    for (const std::string& a : args)
        if (a.size() >= 2 && a[0] == '-' && (a[1] == 'r' || a[1] == 'R'))
            wants_link = true;
    if (wants_link)
        env.link = link_global();
    int status = ws_run(args, pc, env);
    std::fputs("\n", stdout);
    return status;
}
