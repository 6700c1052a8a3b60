// A simulator whose COM port goes (the far end of its pseudo-terminal closes, as an adapter
// pulled): the window says so, shows no port, and choosing the port again opens it anew, on
// the Zolt436-D (its link has a thread) and on a LOM436-D (its link is polled by the window).
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "shell_fixture.h"
#include "sim_pty.h"
#include "sim_window.h"
#include "shell/core/sim_models.h"

namespace {

constexpr int CMD_COM5 = 315;

// A pseudo-terminal as COM5 (DMS_COM5); the test is the host on its master side.
struct HostPty : SimPty {
    // Asks for the module's identification; true when its answer came back while the window
    // ran.
    bool answers()
    {
        const uint8_t ask[] = {27, '?'};
        if (write(master, ask, sizeof ask) != ssize_t(sizeof ask))
            return false;
        size_t got = 0;
        return shell_pump_until([&] {
            pollfd p{master, POLLIN, 0};
            uint8_t buf[64];
            ssize_t n = 0;
            if (poll(&p, 1, 0) > 0 && (n = read(master, buf, sizeof buf)) > 0)
                got += size_t(n);
            return got > 0;
        });
    }
};

struct PortCase {
    const char* name;
    const SimDescription& (*description)();
};

const PortCase CASES[] = {
    {"Zolt436-D", []() -> const SimDescription& { return sim_desc_zolt436d(); }},
    {"LOM436-D", []() -> const SimDescription& { return sim_desc_lom436(SIM_LOM436_D); }},
};

}  // namespace

TEST(SimPortGone, TheWindowSaysSoAndChoosingThePortAgainOpensIt)
{
    shell_test_app();
    for (const PortCase& c : CASES) {
        SCOPED_TRACE(c.name);
        ShellTempDir dir;
        // Raw, so that both lineages answer the identification alike.
        shell_write_file(dir.path + "/simulator.ini",
                         "[" + std::string(c.name) + "]\ncom=5\nbaud=115200\nprotocol=0\n");
        auto first = std::make_unique<HostPty>();
        SimStartup s;
        s.settings_path = dir.path + "/simulator.ini";
        s.image_path = dir.path + "/" + c.name + ".bin";
        shell_write_file(s.image_path, "");  // blank: no demonstration
        s.program_dir = dir.path + "/";
        SimWindow w(c.description(), s);
        w.show();
        ASSERT_TRUE(w.action(CMD_COM5)->isChecked());
        ASSERT_TRUE(first->answers());

        first->hang_up();
        const std::string said = "COM5: the port has gone (adapter unplugged?)";
        ASSERT_TRUE(shell_pump_until([&] {
            return w.last_message().toStdString().find(said) != std::string::npos;
        })) << w.last_message().toStdString();
        EXPECT_EQ("QV " + std::string(c.name) + " simulator", w.windowTitle().toStdString());
        EXPECT_TRUE(w.action(CMD_COM_NONE)->isChecked());
        EXPECT_EQ(0, w.settings().com);

        // The same name leads to a new pseudo-terminal: choosing COM5 again opens it.
        first.reset();
        HostPty second;
        w.menu_command(CMD_COM5);
        EXPECT_TRUE(w.action(CMD_COM5)->isChecked());
        EXPECT_NE(std::string::npos, w.windowTitle().toStdString().find("COM5:115200"));
        EXPECT_TRUE(second.answers());
        w.close();
    }
}
