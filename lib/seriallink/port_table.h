// The port table: which device each COM number stands for, kept in "ports.ini" in the
// settings directory so that the user can see and edit it:
//
//   [ports]
//   COM1=/dev/ttyS0
//   COM3=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0
//   COM5512=/dev/serial/by-id/usb-Zolt_QV5512-1-if00-port0
//
// A device is recorded under its /dev/serial/by-id path when it has one, so an adapter keeps
// its number when it is plugged in again (into any socket). New devices get numbers
// automatically: ttyS<k> prefers COM<k+1>, everything else the first free number from 3.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.h"

struct PortTable {
    IniFile ini;
    std::map<int, std::string> devices;  // number -> device, as in the file
    bool changed = false;
};

// Loads the table (a missing file gives an empty table). False when the file exists but
// cannot be read; the table is then empty and will not be saved over the file.
bool port_table_load(PortTable& table, const std::string& path);

// Saves the table when it changed. False (with table.ini.error) when writing failed.
bool port_table_save(PortTable& table);

// The number recorded for a device key, 0 when none.
int port_table_number(const PortTable& table, std::string_view key);

// The device recorded for a number, "" when none.
std::string port_table_device(const PortTable& table, int number);

// All recorded numbers with their devices, by number.
std::vector<std::pair<int, std::string>> port_table_rows(const PortTable& table);

// Gives key a number: `preferred` when it lies in 1..256 and is free, else the first free
// number from 3. Records it and returns it; 0 when every number is taken.
int port_table_assign(PortTable& table, std::string_view key, int preferred);

// Records number -> key (replacing what the number held).
void port_table_set(PortTable& table, int number, std::string_view key);
