// A fake system tree for port discovery.
#include "support/fake_sysfs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// Builds a small system tree below a temporary folder, so that port discovery can be run on ports
// made to order. For uart and usb, a folder under sys/class/tty links to a device folder under
// sys/devices, and an empty file in dev stands for the port. usb_attribute follows that link
// upwards, so the tty has to be made by usb first. The std::filesystem calls used here throw, so a
// folder or link that cannot be made shows at once.
FakeSysfs::FakeSysfs()
{
    fs::create_directories(root() + "/sys/class/tty");
}

PortSystem FakeSysfs::system() const
{
    PortSystem sys;
    sys.sys_root = root();
    sys.table_file = dir_ / "ports.ini";
    sys.use_environment = false;
    return sys;
}

void FakeSysfs::uart(const std::string& name, int type)
{
    std::string dev = root() + "/sys/devices/platform/serial8250";
    fs::create_directories(dev);
    std::string cls = root() + "/sys/class/tty/" + name;
    fs::create_directories(cls);
    // Each UART made here links to the same device folder. Making the link again throws, so a name
    // can be used anew only after unplug.
    fs::create_directory_symlink(dev, cls + "/device");
    std::ofstream(cls + "/type") << type << "\n";
    touch_dev(name);
}

void FakeSysfs::usb(const std::string& name, const std::string& driver, const std::string& product,
                    const std::string& serial, const std::string& by_id)
{
    std::string usbdev = root() + "/sys/devices/usb1/1-" + std::to_string(++usb_count_);
    // The second device made gets the folder 1-2 and the interface 1-2/1-2:1.0 in it.
    std::string iface = usbdev + "/" + fs::path(usbdev).filename().string() + ":1.0";
    fs::create_directories(iface);
    std::ofstream(usbdev + "/idVendor") << "0403\n";
    std::ofstream(usbdev + "/idProduct") << "6001\n";
    std::ofstream(usbdev + "/bcdDevice") << "0600\n";
    std::ofstream(usbdev + "/speed") << "12\n";
    if (!product.empty())
        std::ofstream(usbdev + "/product") << product << "\n";
    if (!serial.empty())
        std::ofstream(usbdev + "/serial") << serial << "\n";
    std::string drivers = root() + "/sys/bus/drivers/" + driver;
    fs::create_directories(drivers);
    std::string device = iface;
    // A cdc_acm tty hangs on the interface itself, so its driver link belongs there.
    if (driver != "cdc_acm") {
        device = iface + "/" + name;  // the usb-serial port below the interface
        fs::create_directories(device);
    }
    fs::create_directory_symlink(drivers, device + "/driver");
    std::string cls = root() + "/sys/class/tty/" + name;
    fs::create_directories(cls);
    fs::create_directory_symlink(device, cls + "/device");
    if (!by_id.empty()) {
        fs::create_directories(root() + "/dev/serial/by-id");
        // The target is relative to by-id, and two folders up from there is dev.
        fs::create_symlink("../../" + name, root() + "/dev/serial/by-id/" + by_id);
    }
    touch_dev(name);
}

void FakeSysfs::usb_attribute(const std::string& name, const std::string& file,
                              const std::string& value)
{
    // The USB device is the first folder above the tty's device that has idVendor.
    fs::path p = fs::canonical(root() + "/sys/class/tty/" + name + "/device");
    // From an ACM interface this climbs one folder, from a USB-serial port two. The root test ends
    // the climb.
    while (!fs::exists(p / "idVendor") && p != p.root_path())
        p = p.parent_path();
    std::ofstream(p / file) << value << "\n";
}

void FakeSysfs::virtual_tty(const std::string& name)
{
    fs::create_directories(root() + "/sys/class/tty/" + name);
}

void FakeSysfs::unplug(const std::string& name, const std::string& by_id)
{
    // This removes the device link but not its target, so the folders under sys/devices stay.
    fs::remove_all(root() + "/sys/class/tty/" + name);
    fs::remove(root() + "/dev/" + name);
    if (!by_id.empty())
        fs::remove(root() + "/dev/serial/by-id/" + by_id);
}

void FakeSysfs::link_dev(const std::string& name, const std::string& target)
{
    // A link cannot replace an existing name, so the file from touch_dev goes first.
    fs::remove(root() + "/dev/" + name);
    fs::create_symlink(target, root() + "/dev/" + name);
}

std::string FakeSysfs::table_text() const
{
    std::ifstream in(dir_ / "ports.ini");
    // Without a table file this gives an empty text.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void FakeSysfs::write_table(const std::string& text) const
{
    std::ofstream(dir_ / "ports.ini") << text;
}

void FakeSysfs::touch_dev(const std::string& name)
{
    fs::create_directories(root() + "/dev");
    std::ofstream(root() + "/dev/" + name) << "";
}
