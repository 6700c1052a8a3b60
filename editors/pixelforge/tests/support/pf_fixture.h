// Test support for PixelForge's windows: the application, a scratch program folder with its
// settings, a private link, and dialogs answered from scripts.
#pragma once

#include "bme_fixture.h"
#include "eventually_qt.h"
#include "pf_dialogs.h"
#include "pf_window.h"
#include "proglink/link_core.h"

#include <QApplication>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

QApplication& pf_test_app();

class ScriptedDialogs : public PfDialogs {
public:
    struct Shown {
        std::string caption, text;
    };
    std::vector<Shown> messages;
    std::deque<bool> answers;  // Yes / No (default No)
    int asked = 0;
    std::deque<std::vector<std::string>> open_answers;
    std::deque<std::string> save_answers;  // default: cancel
    std::vector<int> offered;              // preselected filter entries
    struct NewAnswer {
        int32_t width, height, bpp;
    };
    std::deque<NewAnswer> new_answers;  // default: cancel
    int place_text_shown = 0;
    bool place_text_ok = false;

    void message(QWidget*, const std::string& c, const std::string& t) override
    {
        messages.push_back({c, t});
    }
    bool ask_yes_no(QWidget*, const std::string&, const std::string&) override;
    std::vector<std::string> open_files(QWidget*, const std::string&,
                                        const std::vector<FileFilter>&, int& entry,
                                        const std::string&) override;
    std::string save_file(QWidget*, const std::string&, const std::vector<FileFilter>&, int& entry,
                          const std::string&, const std::string&, const std::string&) override;
    bool new_bitmap(QWidget*, const PixelForgeSettings&, int32_t& w, int32_t& h,
                    int32_t& bpp) override;
    bool resize_bitmap(QWidget*, const PixelForgeSettings&, ResizeValues&, int32_t,
                       int32_t) override
    {
        return false;
    }
    bool place_text(QWidget*, PlaceTextFont&) override
    {
        ++place_text_shown;
        return place_text_ok;
    }
    // The real font import dialog, driven by import_script once it is up; without a script
    // the import is cancelled.
    std::function<void(QDialog&)> import_script;
    bool import_font(QWidget* owner, WinFontImport& import) override;
    void about(QWidget*) override {}
};

// A scratch folder (0700, removed at the end) with files written into it.
struct PfTempDir : TempDir {
    std::string operator/(const std::string& name) const { return path + name; }
    std::string write(const std::string& name, const std::string& bytes) const;
};

// A program folder (bin/) with settings in bin/PixelForge.ini, a private link and a window
// started on them.
struct PfFixture {
    PfTempDir dir;
    ScriptedDialogs dialogs;
    LinkPtr link;
    std::unique_ptr<PfMainWindow> window;

    PfFixture();
    std::string bin() const { return dir / "bin/"; }
    // Starts the window (again) with these files.
    PfMainWindow& start(std::vector<std::string> args = {});
    // A 1-bit picture file from rows of '#' and '.'.
    std::string mono_file(const std::string& name, const std::vector<std::string>& rows) const;
};
