// A compiler's command line and the port names of USB/COM lines: the input's lines are the
// arguments for options_parse; the last line is also looked up as a port name (friendly
// name, programmer serial number, port number) in a small fake system whose port table is
// the input's part behind a byte 0x01.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "frontend/compile_context.h"
#include "seriallink/port_discovery.h"
#include "fuzz_folder.h"
#include "fuzz/fuzz_profile.h"

namespace fs = std::filesystem;

namespace {

// A system tree with one UART and one USB-serial adapter, made once.
const std::string& system_root()
{
    static const FuzzFolder folder("dms-fuzz-ports");
    static const bool made = [] {
        const fs::path r = folder.path;
        fs::create_directories(r / "dev");
        fs::create_directories(r / "sys/devices/platform/serial8250");
        fs::create_directories(r / "sys/class/tty/ttyS0");
        fs::create_directory_symlink(r / "sys/devices/platform/serial8250",
                                     r / "sys/class/tty/ttyS0/device");
        std::ofstream(r / "sys/class/tty/ttyS0/type") << "4\n";
        std::ofstream(r / "dev/ttyS0") << "";
        const fs::path usb = r / "sys/devices/usb1/1-1";
        const fs::path port = usb / "1-1:1.0/ttyUSB0";
        fs::create_directories(port);
        std::ofstream(usb / "idVendor") << "0403\n";
        std::ofstream(usb / "product") << "Zolt Programmer\n";
        std::ofstream(usb / "serial") << "QV5512-1\n";
        fs::create_directories(r / "sys/bus/drivers/ftdi_sio");
        fs::create_directory_symlink(r / "sys/bus/drivers/ftdi_sio", port / "driver");
        fs::create_directories(r / "sys/class/tty/ttyUSB0");
        fs::create_directory_symlink(port, r / "sys/class/tty/ttyUSB0/device");
        std::ofstream(r / "dev/ttyUSB0") << "";
        return true;
    }();
    (void)made;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t mark = text.find('\x01');
    const std::string table = mark == std::string::npos ? std::string() : text.substr(mark + 1);
    text.resize(std::min(text.size(), mark));

    std::vector<std::string> args;
    size_t at = 0;
    while (at <= text.size() && args.size() < 32) {
        const size_t eol = std::min(text.find('\n', at), text.size());
        args.push_back(text.substr(at, eol - at));
        at = eol + 1;
    }
    HostIO io;
    io.console_write = [](std::string_view, bool) {};
    CompileContext ctx(fuzz_profile(), std::move(io));
    options_parse(ctx, args);

    const std::string root = system_root();
    PortSystem sys;
    sys.sys_root = root;
    sys.table_file = root + "/ports.ini";
    sys.use_environment = false;
    std::ofstream(sys.table_file, std::ios::binary | std::ios::trunc) << table;
    std::string name = args.empty() ? std::string() : args.back();
    find_com_port_by_name(sys, name);
    name = args.empty() ? std::string() : args.back();
    com_find_port_by_name(sys, name, PortNameCase::EXACT);
    ftdi_find_device(sys, args.empty() ? std::string() : args.back());
    stristr(text, name);
    port_device_for(sys, ctx.options.port);
    return 0;
}
