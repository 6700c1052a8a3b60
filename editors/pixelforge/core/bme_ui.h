// What the bitmap editor's commands ask of its windows beyond repainting: messages and
// questions, the file and font dialogs, the colour window and the Multi Bitmap dialog. The
// windowed program implements it with real dialogs; tests answer from scripts.
#pragma once

#include "pixelforge/core/bme_state.h"

#include <string>
#include <vector>

struct WinFontImport;

// One entry of a file dialog's filter list: its text and its patterns (both letter cases).
struct FileFilter {
    std::string text;
    std::vector<std::string> patterns;
};

class BmeUi : public BmeView {
public:
    // A message box owned by the main window ("Error" with the error icon, "Information").
    virtual void message(const std::string& caption, const std::string& text) {}
    // Yes / No question; true for Yes.
    virtual bool ask_yes_no(const std::string& caption, const std::string& text) { return false; }
    // The Open dialog: the chosen files (empty: cancelled); entry in and out (from 1).
    virtual std::vector<std::string> open_files(const std::string& title,
                                                const std::vector<FileFilter>& filters, int& entry,
                                                const std::string& dir)
    {
        return {};
    }
    // The Save dialog: the chosen name (empty: cancelled); entry in and out (from 1).
    virtual std::string save_file(const std::string& title, const std::vector<FileFilter>& filters,
                                  int& entry, const std::string& dir,
                                  const std::string& default_suffix, const std::string& name)
    {
        return {};
    }
    // The font import dialog on the import state; false when cancelled.
    virtual bool choose_import_font(WinFontImport& import) { return false; }
    // The title, the menu states, the recent menu and the size text follow the shell.
    virtual void shell_changed() {}
    // The colour window follows the edited picture's depth (closed for 1 bit).
    virtual void colour_window_follow() {}
    virtual void multi_show() {}
    virtual void multi_close() {}
};
