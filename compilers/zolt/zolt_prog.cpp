// The Zolt compiler's programmer as data.
#include "zolt/zolt_prog.h"

#include <array>

#include "frontend/prog_upload.h"
#include "frontend/report.h"
#include "seriallink/baud_rates.h"
#include "seriallink/com_config.h"
#include "seriallink/port_discovery.h"
#include "zolt/zolt_rows.h"

namespace {

// The EEPROM is complete: the module restarts with it.
constexpr std::array<uint8_t, 8> CLOSE = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
// A data frame with ESC 'Z' 'T': ignored by a module taking raw bytes, acknowledged by one in
// the small protocol.
constexpr std::array<uint8_t, 6> FIRST_FRAME = {0x11, 0x03, 0x1B, 0x5A, 0x54, 0xDD};
constexpr std::array<const char*, 2> FALLBACK = {"Zolt Programmer", "Zolt450-E Programmer"};

const ProgrammerProfile ZOLT_PROGRAMMER{
    .link = ZOLT_SERIES_LINK,
    .rates = std::span<const int32_t>(BAUD_RATES).first(8),  // up to 115200
    .raw_rate_limit = 19200,
    .small_chunk = 64,
    .verify_piece = 64,
    .longest_record = 512,  // an image of at most 64 kB in at most 240 blocks
    .area = 'E',
    .address_bytes = 2,
    .close_command = CLOSE,
    .first_frame = FIRST_FRAME,
    .protect_address = 0x022F,
    .quiet_row = ZOLT_ROW_GRYFON,
    .last_named_row = 18,
    .letter_test = true,
    .memory_word = "EEPROM",
    .product = "Zolt",
    .fallback_names = FALLBACK,
    .timing = {},
};

// The USB programmer asked for (-c5512, or a USB name that marks it) and not attached: the
// USB-serial devices that are, so that the user sees what the machine offers instead.
void report_missing_programmer(CompileContext& ctx)
{
    const CompileOptions& o = ctx.options;
    const bool by_name = o.device_name.find(PROGRAMMER_MARK) != std::string::npos;
    if (!by_name && o.port != PORT_PROGRAMMER)
        return;
    const PortSystem sys =
        ctx.io.prog_port ? ctx.io.prog_port->ports : port_config_make(ZOLT_PROGRAMMER.link).ports;
    const bool attached = by_name ? ftdi_find_device(sys, PROGRAMMER_SERIAL)
                                  : !port_device_for(sys, PORT_PROGRAMMER).empty();
    if (attached)
        return;
    std::string text = std::string("\r\nThe USB programmer (serial number ") + PROGRAMMER_SERIAL +
                       ") is not attached.\r\n";
    for (const std::string& line : usb_serial_listing(usb_serial_nodes(sys)))
        text += line + "\r\n";
    report_output(ctx, text, REPORT_ALL);
}

}  // namespace

const ProgrammerProfile& zolt_programmer()
{
    return ZOLT_PROGRAMMER;
}

bool zolt_program_after_compile(CompileContext& ctx)
{
    report_missing_programmer(ctx);
    return prog_after_compile(ctx, zolt_programmer());
}

bool zolt_program_file(CompileContext& ctx)
{
    report_missing_programmer(ctx);
    return prog_program_file(ctx, zolt_programmer());
}
