// Test helpers for the bitmap editor's core: pictures drawn from text, a state showing one,
// and a view that counts what the state asked of the windows.
#pragma once

#include "pixelforge/core/bme_state.h"

#include <string>
#include <vector>

struct CountingView : BmeView {
    int repaints = 0, titles = 0, sizes = 0, selections = 0, palettes = 0, tool_texts = 0;
    std::vector<int> sims;
    std::vector<ColorRef> picked;
    std::vector<std::pair<int, int>> fields;
    void repaint_canvas() override { ++repaints; }
    void title_changed() override { ++titles; }
    void size_changed() override { ++sizes; }
    void sim_send(int flags) override { sims.push_back(flags); }
    void selection_changed() override { ++selections; }
    void palette_changed() override { ++palettes; }
    void picker_colour(ColorRef c) override { picked.push_back(c); }
    void status_tool() override { ++tool_texts; }
    void multi_fields(int slot, int delay) override { fields.emplace_back(slot, delay); }
};

// A 1-bit picture from rows of '#' (black) and '.' (white).
DibImage mono_dib(const std::vector<std::string>& rows);
// A white picture of the depth.
DibImage blank_dib(int32_t w, int32_t h, int bpp);
// The rows of a raster as '#' for black and '.' for anything else.
std::vector<std::string> raster_rows(const Raster& r);
// Puts the picture into slot 1 of the state's document (keeping the list's transparency) and
// shows it, with a canvas of canvas_w x canvas_h.
void show_single(PixelForgeState& st, const DibImage& dib, int32_t canvas_w = 400,
                 int32_t canvas_h = 400);

// ---- Shell-level helpers ----
#include "pixelforge/core/bme_ui.h"

#include <deque>

// Answers the editor's questions and dialogs from queues; logs what was shown.
struct ScriptedUi : BmeUi {
    int repaints = 0, titles = 0, sizes = 0;
    std::vector<int> sims;
    struct Shown {
        std::string caption, text;
    };
    std::vector<Shown> messages;
    std::deque<bool> answers;  // Yes / No (default No)
    std::deque<std::vector<std::string>> open_answers;
    std::deque<std::string> save_answers;  // default: cancel
    std::deque<int> entries;               // the filter entry chosen (default: as preselected)
    std::vector<int> offered;              // the entries the dialogs preselected
    std::vector<std::vector<FileFilter>> filter_lists;
    std::vector<std::string> proposed;  // names the save dialogs proposed
    int asked = 0, multi_shows = 0, multi_closes = 0, follows = 0, shells = 0;
    std::vector<std::pair<int, int>> fields;  // the Multi Bitmap dialog's slot and delay

    void repaint_canvas() override { ++repaints; }
    void title_changed() override { ++titles; }
    void size_changed() override { ++sizes; }
    void sim_send(int flags) override { sims.push_back(flags); }
    void message(const std::string& c, const std::string& t) override
    {
        messages.push_back({c, t});
    }
    bool ask_yes_no(const std::string&, const std::string&) override;
    std::vector<std::string> open_files(const std::string&, const std::vector<FileFilter>& f,
                                        int& entry, const std::string&) override;
    std::string save_file(const std::string&, const std::vector<FileFilter>& f, int& entry,
                          const std::string&, const std::string&, const std::string& name) override;
    void shell_changed() override { ++shells; }
    void colour_window_follow() override { ++follows; }
    void multi_show() override { ++multi_shows; }
    void multi_close() override { ++multi_closes; }
    void multi_fields(int slot, int delay) override { fields.emplace_back(slot, delay); }
};

// A scratch folder removed at the end.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;  // with a trailing '/'
    std::string file(const std::string& name) const { return path + name; }
};

// Writes a picture file (by the extension) of a 1-bit picture from rows; mirror 1 writes BLH
// files least significant bit first.
void write_mono(const std::string& path, const std::vector<std::string>& rows, int mirror = 0);
