// Test support of the simulator shell: the one QApplication of a window test, waiting with
// the event loop running, and a temporary directory removed at the end.
#pragma once

#include "eventually.h"

#include <functional>
#include <string>

class QApplication;
class QWidget;

QApplication& shell_test_app();
// True when the windows are shown by a real X server (not the offscreen platform).
bool shell_under_x();
// The window that has the keyboard (QApplication::activeWindow, for tests that cannot include
// QApplication beside the engine's records).
QWidget* shell_active_window();

// Runs the event loop until pred holds (true) or ms pass (false).
bool shell_pump_until(const std::function<bool()>& pred, int ms = int(EVENTUALLY_DEADLINE.count()));

struct ShellTempDir {
    ShellTempDir();
    ~ShellTempDir();
    ShellTempDir(const ShellTempDir&) = delete;
    ShellTempDir& operator=(const ShellTempDir&) = delete;
    std::string path;  // without a trailing '/'
};

// Command ids of the Zolt436-D's menus, as its description gives them.
enum ZoltCommand : int {
    CMD_RESET_POWER_ON = 110,
    CMD_DEMO = 130,
    CMD_TERMINAL = 160,
    CMD_ZOOM1 = 210,
    CMD_ZOOM2 = 211,
    CMD_ZOOM3 = 212,
    CMD_VIEW90 = 220,
    CMD_SHOW_WINDOW = 230,
    CMD_ON_TOP = 240,
    CMD_OUT_PORTS = 250,
    CMD_VARIANT0 = 270,
    CMD_VARIANT_CUSTOM = 273,
    CMD_COM_NONE = 310,
    CMD_COM8 = 318,
    CMD_BAUD_FIRST = 320,
    CMD_PROTOCOL = 330,
    CMD_BEEP = 340,
    CMD_HELP = 510,
};

std::string shell_read_file(const std::string& path);
void shell_write_file(const std::string& path, const std::string& bytes);
