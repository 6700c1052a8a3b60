// Test support of the simulator shell: the one QApplication of a window test, waiting with
// the event loop running, and a temporary directory removed at the end.
#pragma once

#include "eventually.h"

#include <functional>
#include <string>

class QApplication;

QApplication& shell_test_app();
// True when the windows are shown by a real X server (not the offscreen platform).
bool shell_under_x();

// Runs the event loop until pred holds (true) or ms pass (false).
bool shell_pump_until(const std::function<bool()>& pred, int ms = int(EVENTUALLY_DEADLINE.count()));
void shell_pump(int ms);

struct ShellTempDir {
    ShellTempDir();
    ~ShellTempDir();
    ShellTempDir(const ShellTempDir&) = delete;
    ShellTempDir& operator=(const ShellTempDir&) = delete;
    std::string path;  // without a trailing '/'
};

std::string shell_read_file(const std::string& path);
void shell_write_file(const std::string& path, const std::string& bytes);
