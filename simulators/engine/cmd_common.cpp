// Commands every model shares: identification, rate, waits, echo and version replies,
// the bus and EEPROM commands of modules the simulator does not have, the address.
#include <cstring>
#include <vector>

#include "simengine/fw_commands.h"
#include "simengine/sim_module.h"
#include "simengine/sim_reader.h"
#include "seriallink/baud_rates.h"

void cmd_bang(SimModule& m)
{
    m.bang_value = sim_param_byte(m);
}

void cmd_nothing(SimModule&) {}

void cmd_ident(SimModule& m)
{
    sim_reply_bytes(m, {m.model.id_reply, m.model.id_len});
}

void cmd_baud(SimModule& m)
{
    // The command's index covers the first eight rates.
    const int rate = baud_rate_of_index(sim_param_byte(m) & 7);
    m.baud = rate;
    m.observer->on_baud(rate);
}

void cmd_wait(SimModule& m)
{
    sim_sleep_ms(m, uint32_t(sim_param_byte(m)) * 100u);
}

void cmd_version(SimModule& m)
{
    const char* text = m.model.version_text;
    const size_t n = std::strlen(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (sim_is_zolt(m)) {
        sim_reply(m, 'V', {bytes, n});
    } else {
        sim_reply_bytes(m, {bytes, n + 1});  // the text and its 0 byte
    }
}

void cmd_send_back(SimModule& m)
{
    const int n = sim_param_byte(m);
    for (int i = 0; i < n; ++i)
        sim_reply_byte(m, sim_param_byte(m));  // every byte is read, also when not queued
}

void cmd_send_back256(SimModule& m)
{
    int n = sim_param_byte(m);
    if (n == 0)
        n = 256;
    for (int i = 0; i < n; ++i)
        sim_reply_byte(m, sim_param_byte(m));
}

void cmd_sd(SimModule& m)
{
    const uint8_t data[2] = {0, 0};
    sim_reply(m, 'D', data);
}

void cmd_eeprom_read(SimModule& m)
{
    sim_param_byte(m);
    const int n = sim_param_byte(m);
    const std::vector<uint8_t> zeros(size_t(n), 0);
    sim_reply_bytes(m, zeros);
}

void cmd_bus_write(SimModule& m)
{
    sim_param_byte(m);
    const int n = sim_param_byte(m);
    for (int i = 0; i < n; ++i)
        sim_param_byte(m);
}

void cmd_bus_read(SimModule& m)
{
    sim_param_byte(m);
    sim_param_byte(m);
}

void cmd_address(SimModule& m)
{
    const uint8_t a = sim_param_byte(m);
    if (!sim_is_zolt(m) || m.address == 0)
        m.address = a;
}

namespace {

bool addressed(const SimModule& m, uint8_t a)
{
    return a == m.address || a == 255;
}

}  // namespace

void cmd_deselect(SimModule& m)
{
    if (addressed(m, sim_param_byte(m)))
        m.deselected = true;
}

void cmd_select(SimModule& m)
{
    sim_param_byte(m);
}

void sim_deselected_byte(SimModule& m, uint8_t byte)
{
    if (byte != SIM_ESC || sim_fetch_letter(m) != 'K' || sim_fetch_letter(m) != 'S')
        return;
    if (addressed(m, sim_param_byte(m)))
        m.deselected = false;
}
