// A fake system tree for port discovery: the sysfs entries and /dev names it reads, in a
// temporary folder that PortSystem::sys_root points at.
#pragma once

#include <string>

#include "seriallink/port_discovery.h"
#include "support/pty_module.h"

class FakeSysfs {
public:
    FakeSysfs();

    const std::string& root() const { return dir_.path(); }
    // A port system on this tree with a port table of its own and no environment.
    PortSystem system() const;

    // A UART; type 0 is a placeholder the kernel lists for an absent port.
    void uart(const std::string& name, int type = 4);

    // A USB tty: `driver` ftdi_sio etc. (a USB-serial port) or cdc_acm (an ACM interface).
    // Its USB device is 1-<n> (the n-th device made) with vendor 0403, product 6001, chip
    // release 0600 and full speed (12 Mbit/s) unless usb_attribute says otherwise.
    void usb(const std::string& name, const std::string& driver, const std::string& product,
             const std::string& serial, const std::string& by_id = "");
    // Rewrites one attribute file of the USB device behind tty `name` (idProduct, speed...).
    void usb_attribute(const std::string& name, const std::string& file, const std::string& value);

    // A tty without a device (virtual terminals, the console).
    void virtual_tty(const std::string& name);

    void unplug(const std::string& name, const std::string& by_id = "");

    // Makes /dev/<name> the given device (a pty, to open it for real).
    void link_dev(const std::string& name, const std::string& target);

    std::string table_text() const;
    void write_table(const std::string& text) const;

private:
    void touch_dev(const std::string& name);

    PtyTempDir dir_;
    int usb_count_ = 0;
};
