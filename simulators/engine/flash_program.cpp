// The memory-programming command ESC '&' and the Zolt436-D's info reply.
#include <algorithm>

#include "engine/cmd_table.h"
#include "engine/fw_commands.h"
#include "engine/sim_device.h"
#include "engine/sim_module.h"
#include "engine/sim_reader.h"

namespace {

constexpr const char* OVERFLOW_TITLE = "Error: QV Zolt436-D simulator";
constexpr const char* OVERFLOW_TEXT =
    "not enough EEPROM memory (32kB)\nto increase EEPROM-Memory edit File 'SIMULATOR.INI'\n"
    "change memKB=64 in Section [Zolt436-D]";

uint32_t read_raw_number(SimModule& m, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(sim_wait_byte(m)) << (8 * i);
    return v;
}

bool stopping(const SimModule& m)
{
    return m.reset || m.quit;
}

// The answer to a read of length 0 on the data-flash models: the image size as a code.
uint8_t size_code(uint32_t size)
{
    constexpr uint32_t MB = 1024u * 1024u;
    if (size >= 16 * MB)
        return 128;
    if (size >= 8 * MB)
        return 184;
    if (size >= 4 * MB)
        return 176;
    if (size >= 2 * MB)
        return 168;
    if (size >= MB)
        return 160;
    return uint8_t(size / 8192u);
}

// Writes length bytes from the input (or `fill` bytes) at the pointer. The first byte that
// does not fit is answered with one raw 'E'; every data byte of the record is still read
// and dropped, so the rest of a record never runs as commands.
void write_record(SimModule& m, uint32_t length, bool from_input, uint8_t fill)
{
    bool refused = false;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t b = from_input ? sim_wait_byte(m) : fill;
        if (stopping(m))
            return;  // a reset reads zeros: they are no data of the record
        if (refused)
            continue;
        if (!flash_write_byte(m.flash, b)) {
            refused = true;
            sim_reply_byte(m, 'E');
            if (m.model.overflow_erases)
                m.flash.overflow = true;
            if (!from_input)
                return;
        }
    }
}

// The end of an upload: the module restarts with its power-on macro.
void restart_after_upload(SimModule& m)
{
    if (m.flash.overflow) {
        m.flash.overflow = false;
        m.flash.changed = false;
        m.observer->on_message(OVERFLOW_TITLE, OVERFLOW_TEXT);
        std::fill(m.flash.bytes.begin(), m.flash.bytes.end(), uint8_t(0xFF));
        m.input.clear();
    } else {
        m.flash.changed = true;
    }
    m.running = false;
    m.reset_cause = RESET_POWER_ON;
    m.reset = true;
}

}  // namespace

void cmd_program(SimModule& m, const CmdArgs&)
{
    // Nothing may start macros from the image while it changes.
    if (m.device.program_prepare)
        m.device.program_prepare(m);
    if (sim_fetch_letter(m) == uint8_t(m.model.program_letter))
        flash_program(m);
}

void flash_program(SimModule& m)
{
    const int width = m.model.addr_bytes;
    const uint32_t address = read_raw_number(m, width);
    const uint32_t length = read_raw_number(m, width);
    const uint8_t mode = sim_wait_byte(m);
    if (stopping(m))
        return;
    switch (mode) {
    case 'W':
        if (length == 0)
            return;
        if (address == 0) {
            const uint32_t area = m.model.system_area
                                      ? std::min(m.model.system_area, flash_size(m.flash))
                                      : flash_size(m.flash);
            std::fill_n(m.flash.bytes.begin(), area, uint8_t(0xFF));
        }
        flash_seek(m.flash, address);
        write_record(m, length, true, 0);
        return;
    case 'R':
        if (length == 0) {
            if (sim_is_data_flash(m))
                sim_reply_byte(m, size_code(flash_size(m.flash)));
            return;
        }
        // On the EEPROM models a read from beyond the image is not answered, as from a
        // chip that is not there: the host's size probe then finds the size the module holds
        // (and reports), instead of a larger one whose upload would overflow.
        if (!sim_is_data_flash(m) && address >= flash_size(m.flash))
            return;
        flash_seek(m.flash, address);
        // A read longer than the host takes stops when the output ring is full.
        for (uint32_t i = 0; i < length; ++i) {
            if (!sim_reply_byte(m, flash_read_byte(m.flash)))
                return;
        }
        return;
    case 'J': restart_after_upload(m); return;
    case 'C':
        if (!m.model.image_check_value)
            return;
        // With length 0 only the restart is done: no check value is stored.
        if (length != 0) {
            flash_seek(m.flash, address);
            write_record(m, length, false, 0xFF);
            const FlashCrc crc = flash_crc16(m.flash);
            // A length word below 2 would put the check value over the word itself.
            if (crc.length != 0xFFFF && crc.length >= 2) {
                flash_seek(m.flash, crc.length);
                flash_write_byte(m.flash, uint8_t(crc.computed));
                flash_write_byte(m.flash, uint8_t(crc.computed >> 8));
            }
        }
        restart_after_upload(m);
        return;
    default: return;
    }
}

void cmd_info(SimModule& m, const CmdArgs&)
{
    sim_info_reply(m);
}

void sim_info_reply(SimModule& m)
{
    const FlashCrc crc = flash_crc16(m.flash);
    const uint32_t kb = flash_size(m.flash) / 1024u;
    const uint8_t data[21] = {
        0xF0,
        0x00,
        0x80,
        0x00,
        0x18,
        'B',
        '+',
        '+',
        0x13,
        0x80,
        0x13,
        0x80,
        uint8_t(kb),
        0,
        uint8_t(crc.computed),
        uint8_t(crc.computed >> 8),
        uint8_t(crc.stored),
        uint8_t(crc.stored >> 8),
        uint8_t(crc.length),
        uint8_t(crc.length >> 8),
        0,
    };
    sim_reply(m, 'I', data);
}
