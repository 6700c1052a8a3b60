// Serial ports from sysfs, numbered through the port table.
#include "seriallink/port_discovery.h"

#include "platform/ascii.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/path.h"
#include "seriallink/port_table.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// One tty found in sysfs.
struct FoundTty {
    std::string name;  // "ttyUSB0"
    int kind = 0;
    std::string product;     // USB product string, "" when none
    std::string usb_serial;  // USB serial number, "" when none
    std::string usb_dir;     // the USB device's sysfs folder, "" when none
    std::string device;      // path to open
    std::string key;         // by-id path, else /dev path
    int preferred = 0;       // ttyS<k> -> k + 1
};

std::string read_line(const fs::path& file)
{
    std::ifstream in(file);
    std::string s;
    std::getline(in, s);
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\n'))
        s.pop_back();
    return s;
}

bool starts(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// Number at the end of a name ("ttyS12" -> 12), -1 when none.
int trailing_number(std::string_view name)
{
    size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9')
        --i;
    if (i == name.size() || name.size() - i > 6)
        return -1;
    return std::atoi(std::string(name.substr(i)).c_str());
}

// The USB device above a tty's device directory (the first parent with idVendor).
fs::path usb_device_of(const fs::path& device_dir)
{
    std::error_code ec;
    fs::path p = fs::canonical(device_dir, ec);
    for (int up = 0; !ec && up < 5 && !p.empty() && p != p.root_path(); ++up, p = p.parent_path())
        if (fs::exists(p / "idVendor", ec))
            return p;
    return {};
}

// /dev/serial/by-id entries by the tty they point at.
std::map<std::string, std::string> by_id_links(const PortSystem& sys)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    fs::path dir = sys.sys_root + "/dev/serial/by-id";
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        std::error_code lec;
        fs::path target = fs::read_symlink(e.path(), lec);
        if (lec)
            continue;
        std::string tty = target.filename().string();
        std::string link = "/dev/serial/by-id/" + e.path().filename().string();
        // Several links may name one tty; the smallest name wins so the choice is stable.
        auto it = out.find(tty);
        if (it == out.end() || link < it->second)
            out[tty] = link;
    }
    return out;
}

std::vector<FoundTty> scan_ttys(const PortSystem& sys)
{
    std::vector<FoundTty> found;
    std::map<std::string, std::string> by_id = by_id_links(sys);
    std::error_code ec;
    fs::path class_dir = sys.sys_root + "/sys/class/tty";
    for (const fs::directory_entry& e : fs::directory_iterator(class_dir, ec)) {
        std::string name = e.path().filename().string();
        std::error_code dec;
        fs::path device = e.path() / "device";
        if (!fs::exists(device, dec))
            continue;  // virtual terminals, ptys, the console
        FoundTty t;
        t.name = name;
        std::string driver = fs::read_symlink(device / "driver", dec).filename().string();
        if (dec)
            driver.clear();
        if (starts(name, "ttyS")) {
            // The kernel makes ttyS entries for absent UARTs too; their type is 0.
            std::string type = read_line(e.path() / "type");
            if (type.empty() || type == "0")
                continue;
            t.kind = PORT_KIND_SERIAL;
            int k = trailing_number(name);
            t.preferred = k >= 0 ? k + 1 : 0;
        } else if (driver == "cdc_acm" || starts(name, "ttyACM")) {
            t.kind = PORT_KIND_CDC;
        } else {
            t.kind = PORT_KIND_SERIAL;
        }
        if (fs::path usb = usb_device_of(device); !usb.empty()) {
            t.product = read_line(usb / "product");
            t.usb_serial = read_line(usb / "serial");
            t.usb_dir = usb.string();
        }
        t.device = sys.sys_root + "/dev/" + name;
        auto link = by_id.find(name);
        t.key = link != by_id.end() ? link->second : "/dev/" + name;
        found.push_back(std::move(t));
    }
    // UARTs first in index order, then the others by name: numbers are handed out in a
    // stable order.
    std::sort(found.begin(), found.end(), [](const FoundTty& a, const FoundTty& b) {
        bool ua = starts(a.name, "ttyS"), ub = starts(b.name, "ttyS");
        if (ua != ub)
            return ua;
        if (ua)
            return trailing_number(a.name) < trailing_number(b.name);
        return a.name < b.name;
    });
    return found;
}

std::string generic_name(int kind, std::string_view tty)
{
    if (kind == PORT_KIND_CDC)
        return "USB Serial Device";
    if (starts(tty, "ttyUSB"))
        return "USB Serial Port";
    return "Communications Port";
}

std::string friendly(std::string base, int number)
{
    std::string suffix = " (COM" + std::to_string(number) + ")";
    if (base.size() + suffix.size() > PORT_NAME_MAX)
        base.resize(PORT_NAME_MAX - suffix.size());
    return base + suffix;
}

// The record's overrides, then DMS_COM<n>=<device> from the environment, by number.
std::map<int, std::string> environment_ports(const PortSystem& sys)
{
    std::map<int, std::string> out = sys.overrides;
    if (!sys.use_environment)
        return out;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        if (!starts(entry, "DMS_COM"))
            continue;
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos || eq + 1 == entry.size())
            continue;
        std::string_view digits = entry.substr(7, eq - 7);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        out.emplace(std::atoi(std::string(digits).c_str()), std::string(entry.substr(eq + 1)));
    }
    return out;
}

void add_row(PortList& list, PortEntry row)
{
    if (int(list.rows.size()) < PORT_LIST_MAX)
        list.rows.push_back(std::move(row));
}

}  // namespace

PortSystem port_system_default()
{
    PortSystem sys;
    if (const char* root = std::getenv("DMS_SYS_ROOT"))
        sys.sys_root = root;
    if (const char* table = std::getenv("DMS_PORT_TABLE"))
        sys.table_file = table;
    return sys;
}

std::string port_table_path(const PortSystem& sys)
{
    if (!sys.table_file.empty())
        return sys.table_file;
    const std::string dir = path_config_dir();
    return dir.empty() ? std::string() : path_join(dir, "ports.ini");
}

int com_build_port_list(PortList& list, const PortSystem& sys)
{
    list.rows.clear();
    PortTable table;
    bool table_ok = port_table_load(table, port_table_path(sys));
    std::vector<FoundTty> ttys = scan_ttys(sys);

    std::vector<PortEntry> programmer, serial, cdc;
    std::map<int, bool> used;
    for (const FoundTty& t : ttys) {
        PortEntry row;
        row.device = t.device;
        row.key = t.key;
        if (t.usb_serial == PROGRAMMER_SERIAL) {
            row.kind = PORT_KIND_PROGRAMMER;
            row.number = PORT_PROGRAMMER;
            row.friendly_name = PROGRAMMER_NAME;
            port_table_set(table, PORT_PROGRAMMER, t.key);
            if (programmer.empty())
                programmer.push_back(row);
            continue;
        }
        int number = port_table_number(table, t.key);
        if (number == 0 || number == PORT_PROGRAMMER)
            number = port_table_assign(table, t.key, t.preferred);
        if (number == 0 || number > PORT_NUMBER_MAX || used[number])
            continue;
        used[number] = true;
        row.kind = t.kind;
        row.number = number;
        row.handshake_allowed = t.kind == PORT_KIND_CDC ? 0 : 1;
        row.friendly_name =
            friendly(t.product.empty() ? generic_name(t.kind, t.name) : t.product, number);
        (t.kind == PORT_KIND_CDC ? cdc : serial).push_back(row);
    }
    // Numbers the user mapped by hand to a device the scan does not know, and the
    // environment's overrides, count as serial ports.
    std::map<int, std::string> extra;
    for (auto& [n, device] : port_table_rows(table))
        if (n <= PORT_NUMBER_MAX && !used[n] && !starts(device, "/dev/serial/by-id/") &&
            fs::exists(sys.sys_root + device))
            extra[n] = sys.sys_root + device;
    for (auto& [n, device] : environment_ports(sys)) {
        if (n >= 1 && n <= PORT_NUMBER_MAX)
            extra[n] = device;
        if (n == PORT_PROGRAMMER) {
            programmer.clear();
            programmer.push_back(
                {PORT_KIND_PROGRAMMER, PORT_PROGRAMMER, 0, PROGRAMMER_NAME, device, device});
        }
    }
    for (auto& [n, device] : extra) {
        if (used[n]) {
            for (auto* group : {&serial, &cdc})
                for (PortEntry& r : *group)
                    if (r.number == n)
                        r.device = device;
            continue;
        }
        PortEntry row{PORT_KIND_SERIAL, n, 1, friendly("Communications Port", n), device, device};
        serial.push_back(row);
    }
    if (table_ok)
        port_table_save(table);  // a failed save only costs the numbers' memory

    auto by_number = [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; };
    std::sort(serial.begin(), serial.end(), by_number);
    std::sort(cdc.begin(), cdc.end(), by_number);
    for (auto* group : {&programmer, &serial, &cdc})
        for (PortEntry& r : *group)
            add_row(list, std::move(r));
    return int(list.rows.size());
}

int com_list_find(const PortList& list, int number)
{
    for (size_t i = 0; i < list.rows.size(); ++i)
        if (list.rows[i].number == number)
            return int(i);
    return -1;
}

size_t stristr(std::string_view text, std::string_view part)
{
    if (part.empty())
        return 0;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < part.size() && ascii_upper(text[i + k]) == ascii_upper(part[k]))
            ++k;
        if (k == part.size())
            return i;
    }
    return std::string_view::npos;
}

namespace {

int find_by_name(const PortSystem& sys, std::string& text, PortNameCase match, bool serial_only)
{
    PortList list;
    com_build_port_list(list, sys);
    for (int kind : {int(PORT_KIND_SERIAL), int(PORT_KIND_CDC)}) {
        if (serial_only && kind != PORT_KIND_SERIAL)
            break;
        for (const PortEntry& r : list.rows) {
            if (r.kind != kind)
                continue;
            bool hit = match == PortNameCase::EXACT
                           ? r.friendly_name.find(text) != std::string::npos
                           : stristr(r.friendly_name, text) != std::string_view::npos;
            if (!hit)
                continue;
            if (r.number >= 1 && r.number <= PORT_NUMBER_MAX)
                text = r.friendly_name;
            return r.number;
        }
    }
    return 0;
}

}  // namespace

int com_find_port_by_name(const PortSystem& sys, std::string& text, PortNameCase match)
{
    return find_by_name(sys, text, match, false);
}

int find_com_port_by_name(const PortSystem& sys, std::string& text)
{
    std::error_code ec;
    if (!fs::is_directory(sys.sys_root + "/sys/class/tty", ec))
        return -1;
    return find_by_name(sys, text, PortNameCase::IGNORE, true);
}

bool ftdi_find_device(const PortSystem& sys, std::string_view serial)
{
    for (const FoundTty& t : scan_ttys(sys))
        if (t.usb_serial == serial)
            return true;
    return false;
}

std::string port_device_for(const PortSystem& sys, int number, std::string* why)
{
    std::string reason;
    if (auto env = environment_ports(sys); env.count(number))
        return env[number];
    PortList list;
    com_build_port_list(list, sys);
    if (int i = com_list_find(list, number); i >= 0)
        return list.rows[size_t(i)].device;

    PortTable table;
    port_table_load(table, port_table_path(sys));
    std::string mapped = port_table_device(table, number);
    std::error_code ec;
    if (!mapped.empty() && fs::exists(sys.sys_root + mapped, ec))
        return sys.sys_root + mapped;
    if (number == PORT_PROGRAMMER)
        // The caller names the port ("the USB programmer: ..."); the reason does not again.
        reason = std::string("not attached (no adapter has the serial number ") +
                 PROGRAMMER_SERIAL + ")";
    else if (!mapped.empty())
        reason = mapped + " is not there (is the adapter plugged in?)";
    else
        reason = "no device is known under this number (" +
                 (port_table_path(sys).empty()
                      ? std::string("there is no port table: no home folder is known")
                      : "the port table is " + port_table_path(sys)) +
                 ")";
    if (why)
        *why = reason;
    return {};
}

namespace {

uint32_t hex_value(const std::string& text)
{
    return uint32_t(std::strtoul(text.c_str(), nullptr, 16)) & 0xFFFF;
}

// The chip type the maker's driver reports, told by the chip's release number (FTDI vendor
// 0403 only; 3 is "unknown").
uint32_t chip_type(uint32_t vendor, uint32_t release)
{
    static constexpr std::pair<uint32_t, uint32_t> TYPES[] = {
        {0x0200, 1}, {0x0400, 0}, {0x0500, 4}, {0x0600, 5}, {0x0700, 6},
        {0x0800, 7}, {0x0900, 8}, {0x1000, 9}, {0x1700, 9}, {0x1800, 9}};
    if (vendor == 0x0403)
        for (auto [bcd, type] : TYPES)
            if ((release & 0xFF00) == bcd)
                return type;
    return 3;
}

// The device's place on the bus from its folder name ("1-1.4"): the bus number, then each
// port of the path as one hexadecimal digit (0x114). 0 when the name is no such path.
uint32_t location_of(const std::string& folder)
{
    const size_t dash = folder.find('-');
    if (dash == 0 || dash == std::string::npos)
        return 0;
    uint32_t loc = 0;
    int digits = 0;
    size_t at = 0;
    while (at < folder.size() && digits < 8) {
        const size_t end = folder.find_first_of("-.", at);
        const std::string part = folder.substr(at, end == std::string::npos ? end : end - at);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        loc = (loc << 4) | (uint32_t(std::atoi(part.c_str())) & 0xF);
        ++digits;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return loc;
}

}  // namespace

std::vector<UsbSerialNode> usb_serial_nodes(const PortSystem& sys)
{
    std::vector<UsbSerialNode> nodes;
    for (const FoundTty& t : scan_ttys(sys)) {
        if (t.usb_dir.empty())
            continue;
        const fs::path usb(t.usb_dir);
        UsbSerialNode n;
        const uint32_t vendor = hex_value(read_line(usb / "idVendor"));
        n.id = vendor << 16 | hex_value(read_line(usb / "idProduct"));
        n.type = chip_type(vendor, hex_value(read_line(usb / "bcdDevice")));
        n.flags = std::atoi(read_line(usb / "speed").c_str()) >= 480 ? USB_NODE_HIGH_SPEED : 0;
        n.loc_id = location_of(usb.filename().string());
        n.serial = t.usb_serial;
        n.description = t.product;
        n.device = "/dev/" + t.name;
        nodes.push_back(std::move(n));
    }
    return nodes;
}

std::vector<std::string> usb_serial_listing(const std::vector<UsbSerialNode>& nodes)
{
    std::vector<std::string> lines = {"USB-serial devices: " + std::to_string(nodes.size())};
    for (size_t i = 0; i < nodes.size(); ++i) {
        const UsbSerialNode& n = nodes[i];
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "  %zu: Flags=0x%X Type=%u ID=0x%08X LocId=0x%X", i,
                      n.flags, n.type, n.id, n.loc_id);
        lines.push_back(std::string(numbers) + " SerialNumber=" + n.serial + " Description=\"" +
                        n.description + "\" handle=0x" + std::to_string(n.handle) + " (" +
                        n.device + ")");
    }
    return lines;
}
