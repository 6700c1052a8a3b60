// The instrument designer's state and rules without windows: the command line, the folder
// settings, the current file and its change mark, the preview's frame and animation, the
// rules by which the dialog's controls change the record (angles in steps of 5, circles that
// follow the indicator, the colour swatches' flag bits), loading and the choice of what a
// save does. The windows call these and show their results.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "ins_load.h"
#include "ins_model.h"

struct IniFile;

constexpr const char* INS_TITLE = "Instrument Editor";
constexpr const char* INS_SETTINGS_FILE = "GaugeMaker.ini";
constexpr const char* INS_SETTINGS_SECTION = "Instrument Editor";
constexpr int INS_DEFAULT_X = 100;
constexpr int INS_DEFAULT_Y = 50;

// The command line: a file, then optionally the screen position x y of the caller's client
// area; the dialog then opens at x + 5, y + 10.
struct InsCommandLine {
    std::string file;
    int x = INS_DEFAULT_X;
    int y = INS_DEFAULT_Y;
};

// args are the program's arguments. A first argument in double quotes (a whole command line
// handed over as one text) runs to the next double quote; two more arguments that are whole
// decimal numbers place the dialog.
InsCommandLine ins_parse_command_line(const std::vector<std::string>& args);

// Starting folders of the two picture imports and of loading and saving (absolute paths).
struct InsFolders {
    std::string background;
    std::string border;
    std::string last_data;
};

// The folders from the settings file, each resolved against the program folder (given with
// its trailing '/'); missing keys are ".\".
InsFolders ins_folders_read(const IniFile& ini, const std::string& program_dir);
// Writes them back relative to the program folder.
void ins_folders_write(IniFile& ini, const InsFolders& folders, const std::string& program_dir);

enum class InsAnimMode { IDLE = 0, ANIMATING = 1, DRAGGING = 2 };

struct InsDesigner {
    InstrumentModel model;
    std::string current_file;  // empty = untitled
    bool modified = false;
    std::array<uint8_t, INS_SETTINGS_SIZE> snapshot{};  // the record at the last change seen
    std::array<ColorRef, 16> custom_colours{};          // the colour chooser's, for the run
    InsFolders folders;
    std::string program_dir;   // with its trailing '/'
    DibImage preview_picture;  // the frame shown in the preview
    int shown_frame = 0;       // 0 = a quick rendering of frame 1
    InsAnimMode anim_mode = InsAnimMode::IDLE;
    int anim_step = 1;
    std::atomic<bool> saving{false};  // the save thread runs: nothing else renders
};

// The main dialog's title: "Instrument Editor - <file name or Untitled>" and " *" while
// modified.
std::string ins_title(const InsDesigner& d);

// Renders frame a into the preview picture (emptying the frames first when asked). False when
// nothing could be rendered (the picture keeps its last frame), and always while a save runs.
bool ins_preview_render(InsDesigner& d, int a, bool quick, bool empty_caches);

// When the record differs from the snapshot: renders frame a afresh, takes the snapshot and
// marks the instrument modified. True when it changed.
bool ins_apply_changes(InsDesigner& d, int a, bool quick);

// What opening a file came to.
struct InsOpenResult {
    bool loaded = false;   // the file was read as an instrument file
    bool created = false;  // no file of that name: the default instrument under its name
    std::string message;   // for the user when it was not loaded (empty when created)
    InsLoadResult load;    // what the load found (older layout: pictures imported from where)
};

// Loads an instrument file: the record, its pictures, the linked flags, LastDataPath, the
// preview's frame 1, the snapshot; the file becomes the current file and is not modified.
// A file that cannot be read changes nothing (its message says why).
InsOpenResult ins_designer_load(InsDesigner& d, const std::string& path);

// Opens a file named at the start or handed over by a second start: a file that does not
// exist yet gives the default instrument under its name, counted as modified until it is
// saved (the snapshot stays zero); any other is loaded.
InsOpenResult ins_designer_open(InsDesigner& d, const std::string& path);

// The start: the file of the command line is opened; without one, or when it cannot be read,
// the default instrument, untitled (an existing file that is not an instrument file is then not
// overwritten unasked). Counts as modified until a load succeeded: the snapshot stays zero.
InsOpenResult ins_designer_start(InsDesigner& d, const std::string& file);

// What the user is told after an open: why a file was not loaded, or for the older layout
// where its pictures were imported from and why one could not be. Empty: nothing to tell.
std::string ins_open_notice(const InsOpenResult& r);

// A picture chosen in the import dialog or dropped: the slot's folder remembers where it came
// from, then it is imported, frame 1 rendered afresh and the instrument marked. A picture that
// is refused changes nothing else (false, why names the reason).
bool ins_designer_import(InsDesigner& d, int slot, const std::string& path, std::string* why);
void ins_designer_clear_picture(InsDesigner& d, int slot);

// Trackbars. Angles move in steps of 5 degrees: the position of a field value and the field
// value of a position.
int ins_angle_position(int32_t angle);
int32_t ins_angle_of_position(int position);

// length_begin moved to a new value: with connect set, every circle whose radius is above 0
// or that is linked moves by the change against the snapshot.
void ins_length_begin_moved(InsDesigner& d, int32_t value);

// A circle's own trackbar: its radius, and it is linked while that is not 0.
void ins_circle_moved(InsDesigner& d, int circle, int32_t value);

// The colour swatches.
enum class InsSwatch {
    PLAIN,        // the colour as chosen
    TRANSPARENT,  // afterwards in use (bit 25), even when the chooser was cancelled
    RING,         // flag bits cleared first; off (bit 24) again when the ring's box is clear
    CIRCLE,       // flag bits cleared first; a pie (bit 26) when its box is ticked
};
// The colour the chooser starts from.
ColorRef ins_swatch_start(uint32_t field);
// The field after the chooser (chosen empty: cancelled); box is the ring's or pie's box.
uint32_t ins_swatch_result(InsSwatch kind, uint32_t field, std::optional<ColorRef> chosen,
                           bool box);

// The preview's animation.
int ins_anim_period_ms(int32_t resolution);  // 320, 160, 80, 40 ms by resolution
// A click into the preview: starts when a full frame is shown and no save runs.
bool ins_anim_start(InsDesigner& d);
// One timer step: the next frame, turning at N and at 1. True when the preview picture
// changed (with a single frame it never does).
bool ins_anim_tick(InsDesigner& d);
// The main dialog became active again: the animation ends with frame 1 rendered afresh.
void ins_anim_stop(InsDesigner& d);
// The key colour that cuts the preview's outline, when the frames are transparent.
std::optional<ColorRef> ins_preview_key(const InsDesigner& d);

// What "Save As" with a chosen name does.
enum class InsSaveAction {
    SAVE,  // render and write the file (the instrument is modified or has no file yet)
    COPY,  // the current file is unchanged: copy it byte for byte to the new name
};
InsSaveAction ins_save_as_action(const InsDesigner& d);
