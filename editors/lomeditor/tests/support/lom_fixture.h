// Test support for the macro editor's windows: the application, a scratch program folder
// with commands.ini, a private link, and prompts that answer from a script.
#pragma once

#include "eventually_qt.h"
#include "lom_frame.h"
#include "lom_prompts.h"
#include "proglink/link_core.h"

#include <QApplication>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

QApplication& lom_test_app();
bool lom_pump_until(const std::function<bool()>& pred, int ms = int(EVENTUALLY_DEADLINE.count()));

// Answers questions from queues; what was shown is logged.
class ScriptedPrompts : public EditorPrompts {
public:
    struct Shown {
        QString caption, text;
    };
    std::vector<Shown> messages, questions;
    std::deque<IdeAnswer> answers;    // default when empty: NO
    std::deque<int> changed_choices;  // default when empty: CLOSE_CANCEL
    int changed_asked = 0;
    std::deque<QString> save_names, open_names;  // default when empty: cancel
    std::function<bool(QPrinter&)> printer_setup;
    std::function<bool(QFont&)> font_choice;

    void message(QWidget*, const QString& caption, const QString& text, IdeIcon) override;
    IdeAnswer ask(QWidget*, const QString& caption, const QString& text, bool with_cancel) override;
    int changed_documents(QWidget*) override;
    QStringList open_files(QWidget*, const QString&, const QString&, const QString&, bool) override;
    QString save_file(QWidget*, const QString&, const QString&, const QString&,
                      const QString&) override;
    bool print_setup(QWidget*, QPrinter& printer) override;
    bool choose_font(QWidget*, QFont& font) override;
    void about(QWidget*) override { ++about_shown; }
    int about_shown = 0;
    // Modal dialogs: each is handed to the next script, which fills it in and presses its
    // buttons; without a script the dialog is cancelled.
    std::deque<std::function<void(QDialog&)>> dialog_scripts;
    int run_dialog(QDialog& dialog) override;
    // Help files shown, with the keyword looked up.
    std::vector<std::pair<QString, QString>> help_shown;
    bool help_takes_keyword = false;  // whether the viewer looks the keyword up
    bool open_help(QWidget*, const QString& file, const QString& keyword) override
    {
        help_shown.emplace_back(file, keyword);
        return help_takes_keyword;
    }
};

// A scratch folder removed at the end.
class LomTempDir {
public:
    LomTempDir();
    ~LomTempDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

// A program folder (bin/) with the suite's commands.ini, settings in bin/LomEditor.ini, a
// link of its own, and a frame started on them.
struct LomFixture {
    LomTempDir dir;
    ScriptedPrompts prompts;
    LinkPtr link;
    std::unique_ptr<LomFrame> frame;

    explicit LomFixture(bool with_commands = true);
    std::string bin() const { return dir / "bin/"; }
    LomOptions options(std::vector<std::string> args = {});
    // Starts the frame (again); false when the start stopped.
    bool start(std::vector<std::string> args = {});
    // Double-clicks the active document at a line and column (as the first click leaves the
    // caret there); true when the editor handled it.
    bool double_click(int line, int column);
};
