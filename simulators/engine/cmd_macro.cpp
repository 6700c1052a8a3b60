// The macro commands of group 'M'.
#include "simengine/fw_commands.h"
#include "simengine/macro_engine.h"
#include "simengine/sim_module.h"
#include "simengine/sim_reader.h"

void cmd_macro_normal(SimModule& m)
{
    macro_start_kind(m, MACRO_NORMAL, sim_param_byte(m));
}

void cmd_macro_touch(SimModule& m)
{
    macro_start_kind(m, MACRO_TOUCH, sim_param_byte(m));
}

void cmd_macro_port(SimModule& m)
{
    macro_start_kind(m, MACRO_PORT, sim_param_byte(m));
}

void cmd_macro_menu(SimModule& m)
{
    macro_start_kind(m, MACRO_MENU, sim_param_byte(m));
}

void cmd_macro_bit(SimModule& m)
{
    const uint8_t n = sim_param_byte(m);
    if (n >= 1 && n <= 16)
        macro_start_kind(m, MACRO_BIT, n);
}

void cmd_macro_matrix(SimModule& m)
{
    const uint8_t n = sim_param_byte(m);
    if (n < 65)
        macro_start_kind(m, MACRO_MATRIX, n);
}

void cmd_macro_analog(SimModule& m)
{
    const uint8_t n = sim_param_byte(m);
    if (n <= 19)
        macro_start_kind(m, MACRO_ANALOG, n);
}

void cmd_macro_process(SimModule& m)
{
    macro_start_kind(m, MACRO_PROCESS, sim_param_byte(m));
}

void cmd_macro_auto(SimModule& m)
{
    const uint8_t mode = m.current;  // 'A', 'J' or 'E'
    const uint8_t first = sim_param_byte(m);
    const uint8_t last = sim_param_byte(m);
    const uint8_t delay = sim_param_byte(m);
    macro_auto_set(m, mode, first, last, delay);
}

void cmd_macro_single(SimModule& m)
{
    const uint8_t n = sim_param_byte(m);
    const uint8_t delay = sim_param_byte(m);
    macro_auto_set(m, 'G', n, n, delay);
}

void cmd_macro_define(SimModule& m)
{
    uint8_t v[5];
    for (uint8_t& b : v)
        b = sim_param_byte(m);
    macro_process_define(m, v[0], v[1], v[2], v[3], v[4]);
}

void cmd_macro_delay(SimModule& m)
{
    const uint8_t p = sim_param_byte(m);
    macro_process_delay(m, p, sim_param_byte(m));
}

void cmd_macro_switch(SimModule& m)
{
    m.processes_enabled = (sim_param_byte(m) & 1) != 0;
}

namespace {

void lock_command(SimModule& m, bool unlock)
{
    const uint8_t letter = sim_fetch_letter(m);
    const uint8_t first = sim_param_byte(m);
    macro_lock(m, letter, first, sim_param_byte(m), unlock);
}

}  // namespace

void cmd_macro_lock(SimModule& m)
{
    lock_command(m, false);
}

void cmd_macro_unlock(SimModule& m)
{
    lock_command(m, true);
}
