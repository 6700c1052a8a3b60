/*
 * Gives window tests a single QApplication and a way to wait with events running, and gives file
 * tests a temporary directory with whole-file reads and writes.
 */
#include "shell_fixture.h"

#include <QApplication>

#include "eventually_qt.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

QApplication& shell_test_app()
{
    // QApplication keeps references to argc and argv, so they are static like the instance, which
    // is never deleted.
    static int argc = 1;
    static char name[] = "simshell_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

bool shell_under_x()
{
    return QGuiApplication::platformName() == "xcb";
}

QWidget* shell_active_window()
{
    return QApplication::activeWindow();
}

bool shell_pump_until(const std::function<bool()>& pred, int ms)
{
    return eventually_qt(pred, std::chrono::milliseconds(ms));
}

ShellTempDir::ShellTempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "dms-simshell-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in tmpl, so path is taken only afterwards.
    if (!mkdtemp(tmpl.data()))
        std::abort();
    path = tmpl;
}

ShellTempDir::~ShellTempDir()
{
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string shell_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void shell_write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
