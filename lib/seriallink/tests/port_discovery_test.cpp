/*
 * Checks how serial devices are found, numbered, named and opened, on a made-up device tree
 * instead of the machine's own. FakeSysfs holds the devices and the port table file, and the
 * PortSystem it hands out points the code under test at them. Building a port list scans the
 * devices, gives new ones a COM number and records it in the table, so later scans in the same
 * test see the numbers of earlier ones. Look-ups by number or by name then rest on that table, and
 * the last tests exercise the table and the USB listing directly.
 */
#include "seriallink/port_discovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "seriallink/com_link.h"
#include "platform/clock.h"
#include "seriallink/port_table.h"
#include "support/fake_sysfs.h"
#include "support/pty_module.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// The fields of a PortEntry that do not depend on where the fake tree lies; device paths begin
// with its root and are compared apart from these.
struct Row {
    int kind;
    int number;
    int handshake;
    std::string name;
};

std::vector<Row> rows_of(const PortList& list)
{
    std::vector<Row> out;
    for (const PortEntry& r : list.rows)
        out.push_back({r.kind, r.number, r.handshake_allowed, r.friendly_name});
    return out;
}

MATCHER_P4(IsRow, kind, number, handshake, name, "")
{
    return arg.kind == kind && arg.number == number && arg.handshake == handshake &&
           arg.name == name;
}

// Rows are ordered by kind, the programmer (3) before serial (1) before CDC (2), and by number
// within a kind. Numbering follows another order: ttyACM0 comes before the ttyUSB devices and so
// takes COM3, although its row is the last.
TEST(PortDiscovery, ListsTheProgrammerThenSerialThenCdcPorts)
{
    FakeSysfs sys;
    sys.uart("ttyS0");
    sys.uart("ttyS1", 0);  // placeholder, no UART behind it
    sys.virtual_tty("tty0");
    sys.virtual_tty("console");
    sys.usb("ttyACM0", "cdc_acm", "", "X1", "usb-Acme_Board_X1-if00");
    sys.usb("ttyUSB0", "ftdi_sio", "FT232R USB UART", "A1B2C3",
            "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    sys.usb("ttyUSB1", "ftdi_sio", "Zolt USB", PROGRAMMER_SERIAL, "usb-Zolt_QV5512-1-if00-port0");
    sys.usb("ttyUSB2", "cp210x", "", "", "");

    PortList list;
    ASSERT_EQ(com_build_port_list(list, sys.system()), 5);
    EXPECT_THAT(rows_of(list),
                ::testing::ElementsAre(IsRow(3, 5512, 0, std::string("QV 5512-xUSB")),
                                       IsRow(1, 1, 1, std::string("Communications Port (COM1)")),
                                       IsRow(1, 4, 1, std::string("FT232R USB UART (COM4)")),
                                       IsRow(1, 5, 1, std::string("USB Serial Port (COM5)")),
                                       IsRow(2, 3, 0, std::string("USB Serial Device (COM3)"))));
    // The device is the path to open and carries the fake root; the key is what the table stores
    // and does not.
    EXPECT_EQ(list.rows[0].device, sys.root() + "/dev/ttyUSB1");
    EXPECT_EQ(list.rows[2].key, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    EXPECT_EQ(list.rows[3].key, "/dev/ttyUSB2");  // no by-id link: keyed by its /dev name
    // The result is a row index, not a port number: COM4 is in row 2, behind the programmer and
    // COM1.
    EXPECT_EQ(com_list_find(list, 4), 2);
    EXPECT_EQ(com_list_find(list, 2), -1);
    EXPECT_NE(std::string(PROGRAMMER_NAME).find(PROGRAMMER_MARK), std::string::npos);

    std::string table = sys.table_text();
    // Building the list has already written the table. Its entries hold the by-id link where there
    // is one, which stays with the device when its ttyUSB name changes.
    EXPECT_THAT(table, HasSubstr("COM1=/dev/ttyS0"));
    EXPECT_THAT(table,
                HasSubstr("COM4=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"));
    EXPECT_THAT(table, HasSubstr("COM5512=/dev/serial/by-id/usb-Zolt_QV5512-1-if00-port0"));
}

TEST(PortDiscovery, NumbersSurviveReplugging)
{
    FakeSysfs sys;
    const std::string ftdi = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    sys.usb("ttyUSB0", "ftdi_sio", "FT232R USB UART", "A1B2C3", ftdi);
    sys.usb("ttyACM0", "cdc_acm", "Board", "B7", "usb-Acme_Board_B7-if00");
    PortList list;
    com_build_port_list(list, sys.system());
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].number, 4);  // ttyACM0 was numbered first
    EXPECT_EQ(list.rows[1].number, 3);

    // Unplugged: gone from the list, but its number is kept for it.
    sys.unplug("ttyUSB0", ftdi);
    // COM4 is free in the list but still reserved in the table, so the new board gets COM5.
    sys.usb("ttyACM1", "cdc_acm", "Other board", "C9", "usb-Acme_Other_C9-if00");
    com_build_port_list(list, sys.system());
    EXPECT_THAT(rows_of(list),
                ::testing::ElementsAre(IsRow(2, 3, 0, std::string("Board (COM3)")),
                                       IsRow(2, 5, 0, std::string("Other board (COM5)"))));

    // Plugged in again (now it is ttyUSB3): the same number.
    sys.usb("ttyUSB3", "ftdi_sio", "FT232R USB UART", "A1B2C3", ftdi);
    com_build_port_list(list, sys.system());
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0].number, 4);
    EXPECT_EQ(list.rows[0].device, sys.root() + "/dev/ttyUSB3");
}

TEST(PortDiscovery, TheUserCanRenumberInTheTable)
{
    FakeSysfs sys;
    // The table is written before the first scan, so these numbers are found by key and the
    // devices do not get the 3 and 4 that new ones would.
    sys.write_table("[ports]\nCOM12=/dev/serial/by-id/usb-Acme_USB_Serial_Port_D4-if00\nCOM7=/dev/"
                    "serial/by-id/usb-Zolt_Prog-if00\n");
    sys.usb("ttyACM0", "cdc_acm", "USB Serial Port", "D4", "usb-Acme_USB_Serial_Port_D4-if00");
    sys.usb("ttyUSB0", "ftdi_sio", "Zolt Programmer", "E5", "usb-Zolt_Prog-if00");
    PortList list;
    com_build_port_list(list, sys.system());
    EXPECT_THAT(rows_of(list),
                ::testing::ElementsAre(IsRow(1, 7, 1, std::string("Zolt Programmer (COM7)")),
                                       IsRow(2, 12, 0, std::string("USB Serial Port (COM12)"))));
}

TEST(PortDiscovery, FindsPortsByPartOfTheirName)
{
    FakeSysfs sys;
    sys.write_table("[ports]\nCOM7=/dev/serial/by-id/usb-Zolt_Prog-if00\nCOM9=/dev/serial/by-id/"
                    "usb-Acme_cdc-if00\n");
    sys.usb("ttyUSB0", "ftdi_sio", "Zolt Programmer", "E5", "usb-Zolt_Prog-if00");
    sys.usb("ttyACM0", "cdc_acm", "Acme Modem", "F6", "usb-Acme_cdc-if00");
    PortSystem ps = sys.system();
    struct Case {
        std::string text;
        PortNameCase match;
        int number;
        std::string text_after;
    };
    // A hit replaces the search text with the port's full friendly name; a miss returns 0 and
    // leaves the text alone. The number is part of the name searched, so "(COM9)" finds the modem.
    const Case cases[] = {
        {"Zolt Programmer", PortNameCase::IGNORE, 7, "Zolt Programmer (COM7)"},
        {"zolt prog", PortNameCase::IGNORE, 7, "Zolt Programmer (COM7)"},
        {"zolt prog", PortNameCase::EXACT, 0, "zolt prog"},
        {"Modem", PortNameCase::EXACT, 9, "Acme Modem (COM9)"},
        {"(COM9)", PortNameCase::IGNORE, 9, "Acme Modem (COM9)"},
        {"Nothing", PortNameCase::IGNORE, 0, "Nothing"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(com_find_port_by_name(ps, text, c.match), c.number) << c.text;
        EXPECT_EQ(text, c.text_after);
    }
    // The compilers' form looks at serial ports only.
    std::string text = "acme";
    EXPECT_EQ(find_com_port_by_name(ps, text), 0);
    text = "ZOLT";
    EXPECT_EQ(find_com_port_by_name(ps, text), 7);
    EXPECT_EQ(text, "Zolt Programmer (COM7)");
    // With a system root that does not exist, find_com_port_by_name answers -1, apart from the 0
    // for no match, while com_find_port_by_name answers 0 for both.
    PortSystem none = ps;
    none.sys_root = sys.root() + "/absent";
    text = "Zolt";
    EXPECT_EQ(find_com_port_by_name(none, text), -1);
    EXPECT_EQ(com_find_port_by_name(none, text), 0);
}

TEST(PortDiscovery, CaseBlindSearch)
{
    struct Case {
        const char* text;
        const char* part;
        size_t at;
    };
    // The result is an offset into the text, or npos. An empty part is found at 0, even in an
    // empty text, and a part longer than the text is not found. Characters without case, such as
    // '[', must match as they are.
    const Case cases[] = {
        {"USB Serial Port (COM12)", "serial", 4},
        {"USB Serial Port (COM12)", "", 0},
        {"", "", 0},
        {"abc", "ABCD", std::string_view::npos},
        {"QV 5512-xUSB", "5512-", 3},
        {"Zolt", "zolt", 0},
        {"a[b", "A[B", 0},
        {"xyz", "q", std::string_view::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stristr(c.text, c.part), c.at) << c.text << " / " << c.part;
}

TEST(PortDiscovery, FindsTheProgrammerBySerialNumber)
{
    FakeSysfs sys;
    sys.usb("ttyUSB0", "ftdi_sio", "FT232R", "A1B2C3", "usb-a");
    EXPECT_FALSE(ftdi_find_device(sys.system(), PROGRAMMER_SERIAL));
    std::string why;
    // Failure is an empty path, with the reason put in why.
    EXPECT_EQ(port_device_for(sys.system(), PORT_PROGRAMMER, &why), "");
    EXPECT_THAT(why, HasSubstr("not attached"));

    sys.usb("ttyUSB1", "ftdi_sio", "", PROGRAMMER_SERIAL, "usb-b");
    EXPECT_TRUE(ftdi_find_device(sys.system(), PROGRAMMER_SERIAL));
    EXPECT_FALSE(ftdi_find_device(sys.system(), "QV5512"));  // the whole number, exactly
    EXPECT_EQ(port_device_for(sys.system(), PORT_PROGRAMMER), sys.root() + "/dev/ttyUSB1");
}

TEST(PortDiscovery, DeviceForANumber)
{
    FakeSysfs sys;
    sys.usb("ttyUSB0", "ftdi_sio", "FT232R", "A1", "usb-a");
    // COM3 leads through its by-id link to the ttyUSB device, COM8 names a device directly, and
    // COM9 has an entry whose link does not exist.
    sys.write_table("[ports]\nCOM3=/dev/serial/by-id/usb-a\nCOM8=/dev/ttyS7\nCOM9=/dev/serial/"
                    "by-id/usb-gone\n");
    PortSystem ps = sys.system();
    // An override is returned as written, without the fake root that the table's devices get.
    ps.overrides[20] = "/dev/pts/77";
    std::filesystem::create_directories(sys.root() + "/dev");
    // An ordinary empty file is enough here, as the look-up opens nothing.
    std::ofstream(sys.root() + "/dev/ttyS7") << "";
    struct Case {
        int number;
        std::string device;
        const char* why;
    };
    // The two failures differ in their reason: COM9 is known but its device is gone, COM10 has no
    // entry at all. For the found ports why is not checked, since an empty substring fits any
    // text.
    const Case cases[] = {
        {3, sys.root() + "/dev/ttyUSB0", ""},
        {8, sys.root() + "/dev/ttyS7", ""},  // mapped by hand to a device the scan misses
        {20, "/dev/pts/77", ""},
        {9, "", "is not there"},
        {10, "", "no device is known"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(port_device_for(ps, c.number, &why), c.device) << c.number;
        EXPECT_THAT(why, HasSubstr(c.why));
    }
    PortList list;
    com_build_port_list(list, ps);
    // Ports known just from the table or an override are listed too, in number order: COM3, COM8,
    // COM20. COM9 is left out because its device is gone, or COM20 would not be in row 2.
    EXPECT_EQ(com_list_find(list, 8), 1);
    EXPECT_EQ(com_list_find(list, 20), 2);
    EXPECT_EQ(list.rows[2].friendly_name, "Communications Port (COM20)");
}

TEST(PortDiscovery, EnvironmentMapsANumber)
{
    FakeSysfs sys;
    PortSystem ps = sys.system();
    ps.use_environment = true;
    // The environment belongs to the whole process, so both variables are removed at the end.
    // DMS_COMX has no number after the prefix and must not disturb the look-up of 42.
    setenv("DMS_COM42", "/dev/pts/99", 1);
    setenv("DMS_COMX", "/dev/pts/98", 1);
    EXPECT_EQ(port_device_for(ps, 42), "/dev/pts/99");
    // With the same variable still set, the switch alone decides whether it counts.
    ps.use_environment = false;
    EXPECT_EQ(port_device_for(ps, 42), "");
    unsetenv("DMS_COM42");
    unsetenv("DMS_COMX");
}

TEST(PortDiscovery, TheListHoldsAHundredRows)
{
    FakeSysfs sys;
    for (int i = 0; i < 104; ++i)
        sys.usb("ttyUSB" + std::to_string(i), "ftdi_sio", "", "", "");
    PortList list;
    // Of the 104 devices, those beyond PORT_LIST_MAX are dropped, and the returned count is that
    // of the rows kept.
    EXPECT_EQ(com_build_port_list(list, sys.system()), PORT_LIST_MAX);
}

TEST(PortDiscovery, LongProductNamesAreCutBeforeTheNumber)
{
    FakeSysfs sys;
    sys.usb("ttyUSB0", "ftdi_sio", std::string(300, 'P'), "", "");
    PortList list;
    com_build_port_list(list, sys.system());
    ASSERT_EQ(list.rows.size(), 1u);
    // The product name gives way, not the number: " (COM3)" takes 7 characters, so PORT_NAME_MAX -
    // 7 of the 300 letters remain.
    EXPECT_EQ(list.rows[0].friendly_name.size(), PORT_NAME_MAX);
    EXPECT_THAT(list.rows[0].friendly_name, ::testing::EndsWith(" (COM3)"));
}

TEST(PortDiscovery, ComOpenReachesADiscoveredPort)
{
    FakeSysfs sys;
    PtyPair pty;
    sys.usb("ttyUSB0", "ftdi_sio", "FT232R", "A1", "usb-a");
    // The fake device leads to a real pseudo-terminal, so com_open goes all the way from the
    // number to a line whose baud rate can be read back.
    sys.link_dev("ttyUSB0", pty.slave_path());
    PortConfig pc = port_config_make(LinkSetup{});
    pc.ports = sys.system();
    // COM3 is the first number given to a USB device when the table is empty.
    ASSERT_TRUE(com_open(pc, 3, 57600)) << com_last_error(pc);
    EXPECT_EQ(pty.baud(), 57600);
    // Made after the port is open, so that just the closing runs on the fake clock.
    FakeClock quick;
    com_close(pc);
}

TEST(PortTable, AssignsPreferredThenFirstFreeNumbers)
{
    PtyTempDir dir;
    PortTable t;
    // The file does not exist yet; loading still succeeds and gives an empty table that keeps the
    // path for port_table_save.
    ASSERT_TRUE(port_table_load(t, dir / "ports.ini"));
    EXPECT_EQ(port_table_assign(t, "/dev/ttyS0", 1), 1);
    // A preference of 0 means none. The free numbers are then tried from 3 up, although 2 is free
    // as well; 2 goes to a device that asks for it.
    EXPECT_EQ(port_table_assign(t, "/dev/a", 0), 3);
    EXPECT_EQ(port_table_assign(t, "/dev/b", 1), 4);  // preferred one taken
    EXPECT_EQ(port_table_assign(t, "/dev/c", 2), 2);
    EXPECT_EQ(port_table_number(t, "/dev/b"), 4);
    EXPECT_EQ(port_table_device(t, 3), "/dev/a");
    ASSERT_TRUE(port_table_save(t));
    PortTable again;
    ASSERT_TRUE(port_table_load(again, dir / "ports.ini"));
    EXPECT_EQ(port_table_rows(again).size(), 4u);
    // Together with the 4 rows loaded, 300 more devices are more than there are numbers, so the
    // table is full after the loop and the next new device gets 0.
    for (int i = 0; i < 300; ++i)
        port_table_assign(again, "/dev/x" + std::to_string(i), 0);
    EXPECT_EQ(port_table_assign(again, "/dev/full", 0), 0);  // every number taken
}

}  // namespace

TEST(UsbSerialListing, ShowsEveryUsbTtyWithItsDeviceFields)
{
    FakeSysfs sys;
    sys.uart("ttyS0");  // no USB device behind it: not listed
    sys.usb("ttyUSB0", "ftdi_sio", "FT232R USB UART", "A1B2C3", "usb-FTDI_A1B2C3-if00-port0");
    sys.usb("ttyUSB1", "ftdi_sio", "Dual RS232-HS", "", "");
    // These attributes set ttyUSB1 apart from the default FTDI device, and the listing shows it
    // with Flags=0x2 and Type=6 instead of 0x0 and 5.
    sys.usb_attribute("ttyUSB1", "idProduct", "6010");
    sys.usb_attribute("ttyUSB1", "bcdDevice", "0700");
    sys.usb_attribute("ttyUSB1", "speed", "480");
    sys.usb("ttyACM0", "cdc_acm", "Board", "B7");
    sys.usb_attribute("ttyACM0", "idVendor", "2341");
    sys.usb_attribute("ttyACM0", "idProduct", "0043");

    const std::vector<UsbSerialNode> nodes = usb_serial_nodes(sys.system());
    ASSERT_EQ(nodes.size(), 3u);
    // Ports are handed out in the order the devices were added, while the nodes are sorted by
    // name: ttyACM0 was added third, so it is node 0 with LocId 0x13.
    EXPECT_EQ(nodes[2].loc_id, 0x12u);  // 1-2: bus 1, port 2
    // The ID is the vendor in the upper 16 bits and the product in the lower: 2341 and 0043 give
    // 0x23410043.
    EXPECT_EQ(usb_serial_listing(nodes),
              (std::vector<std::string>{
                  "USB-serial devices: 3",
                  "  0: Flags=0x0 Type=3 ID=0x23410043 LocId=0x13 SerialNumber=B7 "
                  "Description=\"Board\" handle=0x0 (/dev/ttyACM0)",
                  "  1: Flags=0x0 Type=5 ID=0x04036001 LocId=0x11 SerialNumber=A1B2C3 "
                  "Description=\"FT232R USB UART\" handle=0x0 (/dev/ttyUSB0)",
                  "  2: Flags=0x2 Type=6 ID=0x04036010 LocId=0x12 SerialNumber= "
                  "Description=\"Dual RS232-HS\" handle=0x0 (/dev/ttyUSB1)",
              }));
    EXPECT_EQ(usb_serial_listing(usb_serial_nodes(FakeSysfs().system())),
              std::vector<std::string>{"USB-serial devices: 0"});
}
