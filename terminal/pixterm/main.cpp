// Pixterm: the console terminal for display modules on a COM port, the USB programmer or a
// running simulator.
#include <csignal>
#include <string>
#include <vector>

#include "applink/app_launch.h"
#include "platform/console.h"
#include "proglink/link_core.h"
#include "platform/signals.h"
#include "term_loop.h"
#include "term_main.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Closing the terminal window, SIGTERM and SIGINT end the loop as ALT+F4 does; a second
    // one ends the program the usual way (also the fill after a send the first one stopped).
    SignalWatch ending({SIGTERM, SIGHUP, SIGINT}, SignalOnce::YES);
    Term t;
    t.con = &con_stdio();
    t.link = link_global();
    t.program_dir = app_program_dir();
    int result = term_main(t, args);
    return result == 1 ? 0 : 1;
}
