/*
 * Tests queue their answers before they trigger a command, and each scripted dialog takes the
 * front one instead of waiting for a user. An empty queue means No or cancel. The fixture's
 * constructor creates the application, the program folder and the link, and start() then builds a
 * window on them. That window gets plain pointers to the link and the dialogs, so both must
 * outlive it; the member order in PfFixture, with the window last, sees to that.
 */
#include "pf_fixture.h"

#include <QTimer>

#include "platform/file_io.h"

#include <filesystem>

QApplication& pf_test_app()
{
    // QApplication keeps references to argc and argv, so they are static and live as long as the
    // application, which is created on the first call and never deleted.
    static int argc = 1;
    static char name[] = "pixelforge_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool ScriptedDialogs::ask_yes_no(QWidget*, const std::string&, const std::string&)
{
    ++asked;
    if (answers.empty())
        return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<std::string> ScriptedDialogs::open_files(QWidget*, const std::string&,
                                                     const std::vector<FileFilter>&, int& entry,
                                                     const std::string&)
{
    // Noted before the queue is looked at, so a cancelled dialog counts as shown too.
    offered.push_back(entry);
    if (open_answers.empty())
        return {};
    auto a = open_answers.front();
    open_answers.pop_front();
    return a;
}

std::string ScriptedDialogs::save_file(QWidget*, const std::string&, const std::vector<FileFilter>&,
                                       int& entry, const std::string&, const std::string&,
                                       const std::string&)
{
    offered.push_back(entry);
    if (save_answers.empty())
        return {};
    auto a = save_answers.front();
    save_answers.pop_front();
    return a;
}

bool ScriptedDialogs::new_bitmap(QWidget*, const PixelForgeSettings&, int32_t& w, int32_t& h,
                                 int32_t& bpp)
{
    // On cancel the three output values stay as the caller set them.
    if (new_answers.empty())
        return false;
    const NewAnswer a = new_answers.front();
    new_answers.pop_front();
    w = a.width;
    h = a.height;
    bpp = a.bpp;
    return true;
}

bool ScriptedDialogs::import_font(QWidget* owner, WinFontImport& import)
{
    if (!import_script)
        return false;
    // Once the modal dialog runs, the script drives it (and ends it).
    QTimer::singleShot(0, [this] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            import_script(*d);
    });
    return pf_real_dialogs().import_font(owner, import);
}

std::string PfTempDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string p = path + name;
    // Lets a name carry folders, as "bin/PixelForge.ini" does, without the test creating them
    // first.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    file_write_replace(
        p, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return p;
}

PfFixture::PfFixture()
{
    pf_test_app();
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(dir / "link");
    // The mode of a new directory depends on the umask, so 0700 is set explicitly before the link
    // is opened there.
    std::filesystem::permissions(dir / "link", std::filesystem::perms::owner_all);
    link = link_open(dir / "link");
}

PfMainWindow& PfFixture::start(std::vector<std::string> args)
{
    // The old window goes before its successor starts, so two never share the link and the
    // settings file. References returned by an earlier start() are invalid from here on.
    window.reset();
    PfOptions o;
    o.args = std::move(args);
    o.program_dir = bin();
    o.link = link.get();
    o.dialogs = &dialogs;
    window = PfMainWindow::start(std::move(o));
    window->resize(600, 400);
    window->show();
    eventually_qt([&] { return window->isVisible(); });
    return *window;
}

std::string PfFixture::mono_file(const std::string& name,
                                 const std::vector<std::string>& rows) const
{
    const std::string path = dir / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_mono(path, rows);
    return path;
}
