// The character-display panel of the LOM450 programs: opened from the Dotmatrix item, it shows
// the four lines of the HD44780 display after the terminal and the controller's own commands
// wrote them (a screenshot kept and, under a real X server, compared with its golden), and the
// window keeps whether it is open and where it stands.
#include <gtest/gtest.h>

#include "dotmatrix_panel.h"
#include "eventually_qt.h"
#include "shell_fixture.h"
#include "shell_screens.h"
#include "sim_window.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "shell/core/sim_models.h"

namespace {

constexpr int CMD_DOTMATRIX = 260;

struct Program {
    SimModelId id;
    const SimDescription& (*desc)();
};

TEST(Lom450eProgram, DotmatrixPanelShowsTheCharacterDisplayOfBothProgramsAndIsRemembered)
{
    for (const Program p :
         {Program{SIM_LOM450_E, sim_desc_lom450e}, Program{SIM_LOM450K_E, sim_desc_lom450ke}}) {
        SCOPED_TRACE(model_row(p.id).name);
        shell_test_app();
        ShellTempDir dir;
        const ModelRow& row = model_row(p.id);
        SimStartup s;
        s.settings_path = dir.path + "/simulator.ini";
        s.image_path = dir.path + "/" + row.name + ".bin";
        s.program_dir = dir.path + "/";
        shell_write_file(s.image_path, std::string(size_t(row.mem_kb_default) * 1024, '\xFF'));
        auto w = std::make_unique<SimWindow>(p.desc(), s);
        w->show();
        ASSERT_TRUE(sim_wait_idle(w->module(), 10000));
        w->menu_command(CMD_DOTMATRIX);
        auto* panel = dynamic_cast<DotmatrixPanel*>(w->panel(ShellPanelKind::Dotmatrix));
        ASSERT_NE(nullptr, panel);
        ASSERT_TRUE(shell_pump_until([&] { return panel->isVisible(); }));
        EXPECT_EQ(QString("Dotmatrix HD44780"), panel->windowTitle());
        EXPECT_EQ(QString("12345678901234567890"), panel->line(0)) << "nothing written yet";

        // A 20 x 4 display with the terminal on it, five lines (one scroll), then the
        // controller's own address 0x85 and two characters.
        sim_input_write(w->module(), std::string("\x1bTD\x14\x04\x1bTX") +
                                         "one\r\ntwo\r\nthree\r\nfour\r\nfive" +
                                         "\x1b"
                                         "LB\x01\x85\x1b"
                                         "LD\x02OK");
        ASSERT_TRUE(sim_wait_idle(w->module(), 10000));
        ASSERT_TRUE(shell_pump_until([&] { return panel->line(0) == "two  OK             "; }))
            << panel->line(0).toStdString();
        EXPECT_EQ(QString("three               "), panel->line(1));
        EXPECT_EQ(QString("four                "), panel->line(2));
        EXPECT_EQ(QString("five                "), panel->line(3));
        if (p.id == SIM_LOM450_E)
            shell_keep_and_compare(*panel, "lom450e-dotmatrix");
        EXPECT_EQ(1, w->settings().lcdvisible);
        panel->move(222, 111);
        ASSERT_TRUE(shell_pump_until([&] { return w->settings().lcdx == 222; }));
        w->menu_command(CMD_DOTMATRIX);
        ASSERT_TRUE(shell_pump_until([&] { return !panel->isVisible(); }));
        EXPECT_EQ(0, w->settings().lcdvisible);
    }
}

}  // namespace
