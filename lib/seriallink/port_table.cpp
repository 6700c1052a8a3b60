// The port table in its INI file.
#include "seriallink/port_table.h"

#include "seriallink/port_discovery.h"

namespace {

// Keeps each COM number twice: as text in the INI data and in a number-ordered map that lookups
// and assignment read. Loading fills the map from the text; port_table_set updates both and raises
// the changed flag, without which saving writes nothing.
constexpr const char* SECTION = "ports";
constexpr const char* NEW_FILE =
    "; COM numbers of the serial ports, the USB CDC adapters and the USB programmer (COM5512).\n"
    "; Numbers of new devices are added here by themselves; edit them as you like.\n"
    "[ports]\n";

// "COM12" -> 12, anything else -> 0.
int number_of(std::string_view key)
{
    if (key.size() < 4 || !(key[0] == 'C' || key[0] == 'c') || !(key[1] == 'O' || key[1] == 'o') ||
        !(key[2] == 'M' || key[2] == 'm'))
        return 0;
    int n = 0;
    for (char c : key.substr(3)) {
        // The limit is tested before multiplying, so n cannot overflow. COM05 reads as 5; COM0
        // gives 0, which loading skips.
        if (c < '0' || c > '9' || n > 100000)
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string key_of(int number)
{
    return "COM" + std::to_string(number);
}

bool taken(const PortTable& table, int number)
{
    return table.devices.count(number) != 0;
}

}  // namespace

bool port_table_load(PortTable& table, const std::string& path)
{
    table.changed = false;
    table.devices.clear();
    if (!ini_load(table.ini, path))
        return false;
    // A missing file starts from the template in memory; changed stays false, so nothing is
    // written until a number is recorded.
    if (!table.ini.exists) {
        ini_parse(table.ini, NEW_FILE);
        table.ini.eol.assign(1, '\n');
    }
    for (auto& [key, value] : ini_section_entries(table.ini, SECTION)) {
        int n = number_of(key);
        std::string device = ini_unquote(value);
        if (n > 0 && !device.empty())
            table.devices.emplace(n, device);  // the first one counts
    }
    return true;
}

bool port_table_save(PortTable& table)
{
    if (!table.changed)
        return true;
    if (!ini_save(table.ini))
        return false;
    // Cleared only after a successful write, so a failed save is tried again by the next call.
    table.changed = false;
    return true;
}

std::vector<std::pair<int, std::string>> port_table_rows(const PortTable& table)
{
    return {table.devices.begin(), table.devices.end()};
}

int port_table_number(const PortTable& table, std::string_view key)
{
    // Ascending order: a device listed under two numbers yields the lower one.
    for (auto& [n, device] : table.devices)
        if (device == key)
            return n;
    return 0;
}

std::string port_table_device(const PortTable& table, int number)
{
    auto it = table.devices.find(number);
    return it != table.devices.end() ? it->second : std::string();
}

void port_table_set(PortTable& table, int number, std::string_view key)
{
    if (port_table_device(table, number) == key)
        return;
    // The INI text goes first: if it refuses the entry, map and flag stay as they were.
    if (!ini_set_string(table.ini, SECTION, key_of(number), key))
        return;
    table.devices[number] = std::string(key);
    table.changed = true;
}

// Does not check whether key already has a number, so look it up with port_table_number first.
// With preferred 1 taken and 3 in use, the search gives 4.
int port_table_assign(PortTable& table, std::string_view key, int preferred)
{
    int number = 0;
    if (preferred >= 1 && preferred <= PORT_NUMBER_MAX && !taken(table, preferred))
        number = preferred;
    for (int n = 3; number == 0 && n <= PORT_NUMBER_MAX; ++n)
        if (!taken(table, n))
            number = n;
    if (number)
        port_table_set(table, number, key);
    return number;
}
