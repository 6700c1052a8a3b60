// Finding the serial ports of this machine and giving them COM numbers.
//
// The suite names ports by number ("COM3", "-c3", 5512 for the maker's USB programmer). The
// ports come from sysfs (/sys/class/tty, /dev/serial/by-id):
//   kind 1  a serial port (a real UART ttyS*, or a USB-serial adapter ttyUSB*)
//   kind 2  a USB CDC port (cdc_acm, ttyACM*)
//   kind 3  the USB programmer: the tty whose USB serial number is PROGRAMMER_SERIAL
// Each port is shown with a friendly name "<product or generic name> (COMn)". Numbers come
// from the port table (port_table.h), which keeps them stable across re-plugging.
//
// Tests point PortSystem at a fake tree (sys_root) and a table file of their own, and may map
// a number straight to a device with the environment (DMS_COM3=/dev/pts/5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The pseudo port number of the USB programmer.
constexpr int PORT_PROGRAMMER = 5512;
// The programmer's USB serial number, and the name it is listed under.
constexpr const char* PROGRAMMER_SERIAL = "QV5512-1";
constexpr const char* PROGRAMMER_NAME = "QV 5512-xUSB";
// The text that marks the programmer inside a device name.
constexpr const char* PROGRAMMER_MARK = "5512-";

constexpr int PORT_NUMBER_MAX = 256;
constexpr int PORT_LIST_MAX = 100;
constexpr size_t PORT_NAME_MAX = 127;

enum PortKind : int {
    PORT_KIND_SERIAL = 1,
    PORT_KIND_CDC = 2,
    PORT_KIND_PROGRAMMER = 3,
    PORT_KIND_SIMULATOR = 4,  // a running simulator (added by the hardcopy viewer)
};

// Where ports are looked for; one per program (inside its PortConfig).
struct PortSystem {
    std::string sys_root;         // prefix of /sys and /dev ("" on a real system)
    std::string table_file;       // the port table; "" = ports.ini in the settings directory
    bool use_environment = true;  // honour DMS_COM<n> overrides
    std::map<int, std::string> overrides;  // number -> device, before everything else (tests)
    // The lines' notes (line_note.h); "" = "lines" in the user's state folder
    // ($XDG_STATE_HOME/dmsuite, else ~/.local/state/dmsuite).
    std::string notes_dir;
};

// The defaults: sys_root from $DMS_SYS_ROOT, table file from $DMS_PORT_TABLE.
PortSystem port_system_default();

// The table file actually used (PortSystem::table_file or the settings directory's); "" where
// there is no settings directory (no home folder): the numbers are then given anew each run.
std::string port_table_path(const PortSystem& sys);

// One port of the list.
struct PortEntry {
    int kind = 0;               // PortKind
    int number = 0;             // COM number; PORT_PROGRAMMER for the programmer
    int handshake_allowed = 0;  // 1 for kind 1 only (CDC ports and the programmer have no
                                // usable RTS/CTS)
    std::string friendly_name;  // at most PORT_NAME_MAX characters, e.g. "FT232R USB UART (COM3)"
    std::string device;         // what to open, e.g. "/dev/ttyUSB0"
    std::string key;            // stable name: the /dev/serial/by-id path, else the /dev path
};

// The port list: at most PORT_LIST_MAX rows.
struct PortList {
    std::vector<PortEntry> rows;
};

// Builds the list: the programmer first (when attached), then the serial ports, then the CDC
// ports, each group by number. New devices get numbers, which are saved to the port table.
// Returns the number of rows.
int com_build_port_list(PortList& list, const PortSystem& sys);

// Index of the first row with that number, -1 when none.
int com_list_find(const PortList& list, int number);

enum class PortNameCase { IGNORE, EXACT };

// The number of the first port (serial ports first, then CDC ports) whose friendly name
// contains text; when the number lies in 1..256, text receives the whole friendly name.
// 0 when no port matches. The macro editor compares with exact case.
int com_find_port_by_name(const PortSystem& sys, std::string& text,
                          PortNameCase match = PortNameCase::IGNORE);

// The compilers' form: serial ports (kind 1) only, ignoring case; -1 when the system has no
// tty class at all, 0 when none matches.
int find_com_port_by_name(const PortSystem& sys, std::string& text);

// True when an attached USB device has exactly this serial number and a tty.
bool ftdi_find_device(const PortSystem& sys, std::string_view serial);

// One USB-serial device (a tty with a USB device behind it) as the programmer's diagnostic
// listing shows it: the fields of the maker's driver's device node, filled from sysfs.
constexpr uint32_t USB_NODE_HIGH_SPEED = 2;  // Flags: 480 Mbit/s or faster
struct UsbSerialNode {
    uint32_t flags = 0;       // USB_NODE_HIGH_SPEED; whether another program has it open is
                              // not told
    uint32_t type = 3;        // the chip type by its release number (FTDI chips), 3 unknown
    uint32_t id = 0;          // vendor << 16 | product
    uint32_t loc_id = 0;      // the bus number, then each port of its path as a hex digit
    std::string serial;       // SerialNumber
    std::string description;  // the product string
    uint32_t handle = 0;      // never opened by the listing: 0
    std::string device;       // the tty it is reached through, "/dev/ttyUSB0"
};

// The USB-serial devices attached, in the port list's order of ttys.
std::vector<UsbSerialNode> usb_serial_nodes(const PortSystem& sys);

// The listing as lines without line ends: the count, then one line a device.
std::vector<std::string> usb_serial_listing(const std::vector<UsbSerialNode>& nodes);

// Position of part in text ignoring the case of ASCII letters; 0 for an empty part;
// std::string_view::npos when it does not occur.
size_t stristr(std::string_view text, std::string_view part);

// What to open for a port number: the environment override, the programmer, a port of the
// list, or the port table's device. Empty with *why set when the number maps to nothing.
std::string port_device_for(const PortSystem& sys, int number, std::string* why = nullptr);
