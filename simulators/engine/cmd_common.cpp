// Commands every model shares: identification, rate, waits, echo and version replies,
// the bus and EEPROM commands of modules the simulator does not have, the address.
#include <cstring>
#include <vector>

#include "engine/cmd_table.h"
#include "engine/fw_commands.h"
#include "engine/sim_module.h"
#include "engine/sim_reader.h"
#include "seriallink/baud_rates.h"

void cmd_bang(SimModule& m, const CmdArgs& a)
{
    m.bang_value = a.byte(0);
}

void cmd_nothing(SimModule&, const CmdArgs&) {}

void cmd_ident(SimModule& m, const CmdArgs&)
{
    sim_reply_bytes(m, {m.model.id_reply, m.model.id_len});
}

void cmd_baud(SimModule& m, const CmdArgs& a)
{
    // The command's index covers the first eight rates.
    const int rate = baud_rate_of_index(a.byte(0) & 7);
    m.baud = rate;
    m.observer->on_baud(rate);
}

void cmd_wait(SimModule& m, const CmdArgs& a)
{
    sim_sleep_ms(m, uint32_t(a.byte(0)) * 100u);
}

void cmd_version(SimModule& m, const CmdArgs&)
{
    const char* text = m.model.version_text;
    const size_t n = std::strlen(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (m.model.version_packet) {
        sim_reply(m, 'V', {bytes, n});
    } else {
        sim_reply_bytes(m, {bytes, n + 1});  // the text and its 0 byte
    }
}

namespace {

// The n bytes that follow, each sent back as it is read (also when it is not queued).
void send_back(SimModule& m, int n)
{
    for (int i = 0; i < n; ++i)
        sim_reply_byte(m, sim_param_byte(m));
}

}  // namespace

void cmd_send_back(SimModule& m, const CmdArgs& a)
{
    send_back(m, a.byte(0));
}

void cmd_send_back256(SimModule& m, const CmdArgs& a)
{
    send_back(m, a.byte(0) == 0 ? 256 : a.byte(0));
}

void cmd_sd(SimModule& m, const CmdArgs&)
{
    const uint8_t data[2] = {0, 0};
    sim_reply(m, 'D', data);
}

void cmd_eeprom_read(SimModule& m, const CmdArgs& a)
{
    const std::vector<uint8_t> zeros(size_t(a.byte(1)), 0);
    sim_reply_bytes(m, zeros);
}

void cmd_address(SimModule& m, const CmdArgs& a)
{
    if (!m.model.settings_address || m.address == 0)
        m.address = a.byte(0);
}

namespace {

bool addressed(const SimModule& m, uint8_t a)
{
    return a == m.address || a == 255;
}

}  // namespace

void cmd_deselect(SimModule& m, const CmdArgs& a)
{
    if (addressed(m, a.byte(0)))
        m.deselected = true;
}

void sim_deselected_byte(SimModule& m, uint8_t byte)
{
    if (byte != SIM_ESC || sim_fetch_letter(m) != 'K' || sim_fetch_letter(m) != 'S')
        return;
    if (addressed(m, sim_param_byte(m)))
        m.deselected = false;
}
