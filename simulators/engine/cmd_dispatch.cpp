// Dispatch of one command through the model's table, and the parameter-skipping handler.
#include <cstring>

#include "simengine/cmd_table.h"
#include "simengine/fw_commands.h"
#include "simengine/sim_device.h"
#include "simengine/sim_module.h"
#include "simengine/sim_reader.h"

const CmdGroup* cmd_find_group(std::span<const CmdGroup> groups, uint8_t letter)
{
    for (const CmdGroup& g : groups)
        if (g.letter == letter)
            return &g;
    return nullptr;
}

const CmdSub* cmd_find_sub(const CmdGroup& group, uint8_t letter)
{
    for (const CmdSub& s : group.subs)
        if (s.letter == letter)
            return &s;
    return nullptr;
}

namespace {

// A LOM436-family member without this group treats it as unknown.
bool group_absent(const SimModule& m, uint8_t letter)
{
    const char* absent = m.model.absent_groups;
    return letter != 0 && absent && std::strchr(absent, letter) != nullptr;
}

// A LOM436-family member without this sub-command ends the command at its letter.
bool sub_absent(const SimModule& m, uint8_t group, uint8_t sub)
{
    for (const char* p = m.model.absent_subs; p && p[0] && p[1]; p += 2)
        if (uint8_t(p[0]) == group && uint8_t(p[1]) == sub)
            return true;
    return false;
}

}  // namespace

void cmd_dispatch(SimModule& m)
{
    const SimDevice& device = m.device;
    const uint8_t letter = m.current;
    const CmdGroup* group =
        group_absent(m, letter) ? nullptr : cmd_find_group(device.groups, letter);
    if (!group) {
        if (device.unknown_letter_shown)
            sim_plain_char(m, letter);
        return;
    }
    if (group->direct) {
        m.skip_params = group->params;
        group->direct(m);
        return;
    }
    const uint8_t sub_letter = sim_fetch_letter(m);
    const CmdSub* sub =
        sub_absent(m, letter, sub_letter) ? nullptr : cmd_find_sub(*group, sub_letter);
    if (!sub || !sub->run)
        return;  // unknown sub-letter: the command ends, what follows is new input
    m.skip_params = sub->params ? sub->params : "";
    sub->run(m);
}

void cmd_skip_params(SimModule& m, const char* params)
{
    for (const char* p = params; p && *p; ++p) {
        switch (*p) {
        case 'b': sim_param_byte(m); break;
        case 'w': sim_param_word(m); break;
        case 'p': sim_read_point(m); break;
        case 'r': sim_read_rect(m); break;
        case 'l': sim_fetch_letter(m); break;
        case 's': sim_skip_string(m, false); break;
        case 'z': sim_skip_string(m, true); break;
        case 'n':
        case 'N': {
            int n = sim_param_byte(m);
            if (n == 0 && *p == 'N')
                n = 256;
            for (int i = 0; i < n; ++i)
                sim_param_byte(m);
            break;
        }
        default: break;
        }
    }
}

void cmd_skip(SimModule& m)
{
    cmd_skip_params(m, m.skip_params);
}
