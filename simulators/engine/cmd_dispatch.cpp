// Dispatch of one command through the model's table, and the reading of its parameters.
#include <cstring>

#include "engine/display/font_text.h"
#include "engine/cmd_table.h"
#include "engine/fw_commands.h"
#include "engine/sim_device.h"
#include "engine/sim_module.h"
#include "engine/sim_reader.h"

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
    // strchr also matches the 0 that ends the list, so letter 0 is ruled out first; otherwise it
    // would count as absent on every model that has a list.
    return letter != 0 && absent && std::strchr(absent, letter) != nullptr;
}

// A LOM436-family member without this sub-command ends the command at its letter.
bool sub_absent(const SimModule& m, uint8_t group, uint8_t sub)
{
    // The list is a string of letter pairs, group then sub-letter: "GDZW" would hide 'GD' and
    // 'ZW'. Testing both letters of a pair keeps the step of 2 from running past the end.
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
    // An absent group takes the path of an unlisted one: none of its parameters are read, so the
    // bytes after the letter count as new input.
    const CmdGroup* group =
        group_absent(m, letter) ? nullptr : cmd_find_group(device.groups, letter);
    if (!group) {
        if (device.unknown_letter_shown)
            sim_plain_char(m, letter);
        return;
    }
    if (group->direct) {
        CmdArgs a;
        cmd_read_args(m, group->params, a);
        group->direct(m, a);
        return;
    }
    // The sub-letter is consumed before the absence check, so an absent or unlisted one is not
    // read again as input.
    const uint8_t sub_letter = sim_fetch_letter(m);
    const CmdSub* sub =
        sub_absent(m, letter, sub_letter) ? nullptr : cmd_find_sub(*group, sub_letter);
    if (!sub || !sub->run)
        return;  // unknown sub-letter: the command ends, what follows is new input
    CmdArgs a;
    a.sub = sub_letter;
    cmd_read_args(m, sub->params, a);
    sub->run(m, a);
}

static_assert(CMD_TEXT_MAX == FONT_STRING_MAX, "both kinds of text keep as many bytes");

namespace {

// A text up to its 0 byte; at most CMD_TEXT_MAX bytes are kept.
void read_zero_text(SimModule& m, std::vector<uint8_t>& out)
{
    // Reading goes on past CMD_TEXT_MAX until the 0 byte, or the tail of a long text would be
    // taken for commands.
    for (;;) {
        const uint8_t b = sim_wait_byte(m);
        if (b == 0)
            return;
        if (out.size() < CMD_TEXT_MAX)
            out.push_back(b);
    }
}

}  // namespace

void cmd_read_args(SimModule& m, const char* params, CmdArgs& a)
{
    for (const char* p = params; p && *p && a.count < CMD_PARAMS_MAX; ++p) {
        // The slot is the position in the signature, whatever the type: "rb" fills area[0] and
        // value[1], and value[0] stays 0. Handlers must index accordingly.
        const int i = a.count++;
        switch (*p) {
        case 'b': a.value[i] = sim_param_byte(m); break;
        case 'w': a.value[i] = sim_param_word(m); break;
        case 'l': a.value[i] = sim_fetch_letter(m); break;
        case 'p': {
            const SimPoint q = sim_read_point(m);
            // Both corners get the same point, so rect(i) of a 'p' slot is a single pixel.
            a.area[i] = SimRect{q.x, q.y, q.x, q.y};
            break;
        }
        case 'r': a.area[i] = sim_read_rect(m); break;
        case 's': a.data = font_read_string([&]() -> int { return sim_wait_byte(m); }); break;
        case 'z': read_zero_text(m, a.data); break;
        case 'n': {
            const int n = sim_param_byte(m);
            a.value[i] = n;
            a.data.resize(size_t(n));
            for (uint8_t& b : a.data)
                b = sim_param_byte(m);
            break;
        }
        default: break;
        }
    }
}
