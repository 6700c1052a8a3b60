/*
 * Runs the real editor frame inside a test, with queued replies standing in for the person at the
 * dialogs. The fixture makes a temporary folder, and start() builds a frame whose settings, link
 * and prompts all come from the fixture. When the editor asks something, ScriptedPrompts takes the
 * next reply from the matching queue, or declines when there is none, so no test waits for input.
 * Replies therefore have to be queued before the command that needs them.
 */
#include "lom_fixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTextBlock>
#include <QTextCursor>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Created on the first call and shared by all fixtures of the process, as Qt allows one
// application object. It keeps referring to argc and argv, so these are static too; it is not
// deleted.
QApplication& lom_test_app()
{
    static int argc = 1;
    static char name[] = "lomeditor_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool lom_pump_until(const std::function<bool()>& pred, int ms)
{
    return eventually_qt(pred, std::chrono::milliseconds(ms));
}

void ScriptedPrompts::message(QWidget*, const QString& caption, const QString& text, IdeIcon)
{
    messages.push_back({caption, text});
}

IdeAnswer ScriptedPrompts::ask(QWidget*, const QString& caption, const QString& text, bool)
{
    // Logged before the answer is chosen, so a question counts even when it gets the default No.
    questions.push_back({caption, text});
    if (answers.empty())
        return IdeAnswer::NO;
    IdeAnswer a = answers.front();
    answers.pop_front();
    return a;
}

int ScriptedPrompts::changed_documents(QWidget*)
{
    ++changed_asked;
    if (changed_choices.empty())
        return CLOSE_CANCEL;
    int c = changed_choices.front();
    changed_choices.pop_front();
    return c;
}

QStringList ScriptedPrompts::open_files(QWidget*, const QString&, const QString&, const QString&,
                                        bool)
{
    QStringList out;
    // Takes the whole queue at once, as one dialog with several files chosen; a second call gets
    // an empty list, which means cancelled.
    while (!open_names.empty()) {
        out << open_names.front();
        open_names.pop_front();
    }
    return out;
}

QString ScriptedPrompts::save_file(QWidget*, const QString&, const QString&, const QString&,
                                   const QString&)
{
    if (save_names.empty())
        return {};
    QString s = save_names.front();
    save_names.pop_front();
    return s;
}

bool ScriptedPrompts::print_setup(QWidget*, QPrinter& printer)
{
    // Without a callback the result is false, as if the person had cancelled.
    return printer_setup && printer_setup(printer);
}

bool ScriptedPrompts::choose_font(QWidget*, QFont& font)
{
    return font_choice && font_choice(font);
}

int ScriptedPrompts::run_dialog(QDialog& dialog)
{
    if (dialog_scripts.empty())
        return QDialog::Rejected;
    // Taken off the queue before it runs, so a dialog opened from inside the script gets the next
    // one and not the same again.
    auto script = std::move(dialog_scripts.front());
    dialog_scripts.pop_front();
    // A script that accepts nothing thus counts as cancelled. The dialog isn't shown here; a
    // script that needs it visible shows it itself.
    dialog.setResult(QDialog::Rejected);
    script(dialog);
    return dialog.result();
}

LomTempDir::LomTempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "dms-lomeditor-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so the string must be writable.
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    path_ = tmpl;
}

LomTempDir::~LomTempDir()
{
    std::error_code ec;
    // The error code form doesn't throw when a file can't be removed, which matters in a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string LomTempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string p = *this / name;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // Binary keeps \r\n and single bytes as given. The temporary stream closes at the end of the
    // statement, so the file is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string LomTempDir::read(const std::string& name) const
{
    // An absolute path is read as it is. A file that can't be opened gives an empty string.
    std::ifstream in(name[0] == '/' ? name : *this / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

LomFixture::LomFixture(bool with_commands)
{
    lom_test_app();
    std::filesystem::create_directories(bin());
    if (with_commands) {
        std::ifstream in(std::string(DMS_TEST_DATA_DIR) + "/commands.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        dir.write("bin/commands.ini", s.str());
    }
    link = link_open(dir / "link");
}

LomOptions LomFixture::options(std::vector<std::string> args)
{
    LomOptions o;
    o.args = std::move(args);
    o.program_dir = bin();
    o.settings_path = bin() + "LomEditor.ini";
    // The frame borrows the link and the prompts from the fixture and so must not outlive them.
    o.link = link.get();
    o.prompts = &prompts;
    return o;
}

// Sets the caret and calls the editor's action directly, without a mouse event. Both numbers count
// from 0.
bool LomFixture::double_click(int line, int column)
{
    LomDocument* d = frame->active_document();
    QTextCursor c(d->edit()->document()->findBlockByNumber(line));
    c.setPosition(c.position() + column);
    d->edit()->setTextCursor(c);
    return frame->ide_open_under_caret(d);
}

bool LomFixture::start(std::vector<std::string> args)
{
    // The old frame goes first, so two frames don't share the settings file and the link during a
    // restart.
    frame.reset();
    frame = LomFrame::start(options(std::move(args)));
    if (frame)
        frame->show();
    return frame != nullptr;
}
