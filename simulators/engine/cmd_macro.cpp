// The macro commands of group 'M'.
#include "engine/cmd_table.h"
#include "engine/fw_commands.h"
#include "engine/macro_engine.h"
#include "engine/sim_module.h"

void cmd_macro_normal(SimModule& m, const CmdArgs& a)
{
    // The number goes on as it came, 0 to 255; the bit, matrix and analog handlers below check
    // theirs first.
    macro_start_kind(m, MACRO_NORMAL, a.byte(0));
}

void cmd_macro_touch(SimModule& m, const CmdArgs& a)
{
    macro_start_kind(m, MACRO_TOUCH, a.byte(0));
}

void cmd_macro_port(SimModule& m, const CmdArgs& a)
{
    macro_start_kind(m, MACRO_PORT, a.byte(0));
}

void cmd_macro_menu(SimModule& m, const CmdArgs& a)
{
    macro_start_kind(m, MACRO_MENU, a.byte(0));
}

void cmd_macro_bit(SimModule& m, const CmdArgs& a)
{
    const uint8_t n = a.byte(0);
    // Numbers outside 1..16 are dropped without a reply; the parameter has been read by then, so
    // the input stays in step.
    if (n >= 1 && n <= 16)
        macro_start_kind(m, MACRO_BIT, n);
}

void cmd_macro_matrix(SimModule& m, const CmdArgs& a)
{
    const uint8_t n = a.byte(0);
    // 0 is accepted here, unlike for the bit macros: 0..64 start, 65 and above do nothing.
    if (n < 65)
        macro_start_kind(m, MACRO_MATRIX, n);
}

void cmd_macro_analog(SimModule& m, const CmdArgs& a)
{
    const uint8_t n = a.byte(0);
    if (n <= 19)
        macro_start_kind(m, MACRO_ANALOG, n);
}

void cmd_macro_process(SimModule& m, const CmdArgs& a)
{
    macro_start_kind(m, MACRO_PROCESS, a.byte(0));
}

void cmd_macro_auto(SimModule& m, const CmdArgs& a)
{
    macro_auto_set(m, a.sub, a.byte(0), a.byte(1), a.byte(2));  // mode 'A', 'J' or 'E'
}

void cmd_macro_single(SimModule& m, const CmdArgs& a)
{
    // The single number fills both places where cmd_macro_auto passes its first two parameters:
    // bytes 5 and 20 become 'G', 5, 5, 20.
    macro_auto_set(m, 'G', a.byte(0), a.byte(0), a.byte(1));
}

void cmd_macro_define(SimModule& m, const CmdArgs& a)
{
    macro_process_define(m, a.byte(0), a.byte(1), a.byte(2), a.byte(3), a.byte(4));
}

void cmd_macro_delay(SimModule& m, const CmdArgs& a)
{
    macro_process_delay(m, a.byte(0), a.byte(1));
}

void cmd_macro_switch(SimModule& m, const CmdArgs& a)
{
    // Only bit 0 counts, so 2 switches off just as 0 does.
    m.processes_enabled = (a.byte(0) & 1) != 0;
}

void cmd_macro_lock(SimModule& m, const CmdArgs& a)
{
    // Shares macro_lock with cmd_macro_unlock; the last argument alone tells the two apart.
    macro_lock(m, a.byte(0), a.byte(1), a.byte(2), false);
}

void cmd_macro_unlock(SimModule& m, const CmdArgs& a)
{
    macro_lock(m, a.byte(0), a.byte(1), a.byte(2), true);
}
