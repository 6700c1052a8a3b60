/*
 * Holds the instrument designer's state and rules apart from its widgets: start and open, change
 * tracking, preview, animation, colour fields and titles. Edits go straight into the model's
 * settings; ins_apply_changes then finds them by comparing the encoded settings with the snapshot,
 * redraws the preview and sets the modified mark. Loading and picture changes renew the snapshot
 * themselves. Previews and animation steps are refused while the saving flag is set, because the
 * renderer is shared with the save thread.
 */
#include "ins_designer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "applink/app_path.h"
#include "ins_geometry.h"
#include "ins_module.h"
#include "ins_render.h"
#include "platform/ini.h"
#include "platform/path.h"

namespace {

constexpr const char* DEFAULT_FOLDER = ".\\";

// Accepts one optional sign and then digits only, at most ten characters in all: "-12" passes,
// while "+", "12a" and an empty text do not. out is written only on success.
bool whole_number(const std::string& s, int& out)
{
    size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (i >= s.size() || s.size() > 10)
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return false;
    out = std::stoi(s);
    return true;
}

std::string folder_of(const std::string& path)
{
    return path_dir_part(path);
}

}  // namespace

InsCommandLine ins_parse_command_line(const std::vector<std::string>& args)
{
    InsCommandLine c;
    if (args.empty())
        return c;
    std::vector<std::string> words = args;
    if (args.size() == 1 && !args[0].empty() && args[0][0] == '"') {
        // One text in the form of a whole command line: "file" x y.
        const std::string& line = args[0];
        const size_t close = line.find('"', 1);
        // For "a b" 10 20 the closing quote is at 4, so the file is the 3 characters from 1 on,
        // and 10 and 20 follow as words. Without a closing quote all the rest is the file.
        words = {line.substr(1, close == std::string::npos ? std::string::npos : close - 1)};
        if (close != std::string::npos) {
            std::string rest = line.substr(close + 1);
            size_t at = 0;
            while (at < rest.size()) {
                const size_t start = rest.find_first_not_of(' ', at);
                if (start == std::string::npos)
                    break;
                const size_t end = rest.find(' ', start);
                words.push_back(rest.substr(start, end == std::string::npos ? end : end - start));
                at = end == std::string::npos ? rest.size() : end;
            }
        }
    }
    c.file = words[0];
    int x = 0, y = 0;
    // The position counts only when both numbers are good; otherwise the file alone is taken.
    // Words after the third are ignored.
    if (words.size() >= 3 && !words[1].empty() && !words[2].empty() && whole_number(words[1], x) &&
        whole_number(words[2], y)) {
        c.x = x + 5;
        c.y = y + 10;
    }
    return c;
}

InsFolders ins_folders_read(const IniFile& ini, const std::string& program_dir)
{
    auto read = [&](const char* key) {
        std::string v = ini_get_string(ini, INS_SETTINGS_SECTION, key, DEFAULT_FOLDER);
        if (v.size() > 511)
            v.resize(511);
        return app_absolute_path(v, program_dir);
    };
    return {read("BackgroundPath"), read("BorderPath"), read("LastDataPath")};
}

// Paths are stored relative to program_dir, so ins_folders_read must be given the same folder to
// find them again.
void ins_folders_write(IniFile& ini, const InsFolders& folders, const std::string& program_dir)
{
    auto write = [&](const char* key, const std::string& v) {
        ini_set_string(ini, INS_SETTINGS_SECTION, key, app_relative_path(v, program_dir));
    };
    write("LastDataPath", folders.last_data);
    write("BorderPath", folders.border);
    write("BackgroundPath", folders.background);
}

std::string ins_title(const InsDesigner& d)
{
    std::string t = std::string(INS_TITLE) + " - " +
                    (d.current_file.empty() ? "Untitled" : path_file_part(d.current_file));
    if (d.modified)
        t += " *";
    return t;
}

bool ins_preview_render(InsDesigner& d, int a, bool quick, bool empty_caches)
{
    if (d.saving.load())
        return false;  // the save thread owns the renderer
    if (empty_caches)
        ins_frames_clear(d.model);
    // Shown as the file stores it: in the module's colours.
    DibImage frame;
    if (ins_render_frame(d.model, &frame, a, quick) == 0 || !ins_module_view(frame))
        return false;
    // Replaced only after both steps succeeded, so a refused or failed render leaves the last
    // picture in place.
    d.preview_picture = std::move(frame);
    return true;
}

// True means that the settings changed, not that the preview was redrawn: the render's result is
// not looked at.
bool ins_apply_changes(InsDesigner& d, int a, bool quick)
{
    const auto now = ins_settings_encode(d.model.settings);
    if (now == d.snapshot)
        return false;
    ins_preview_render(d, a, quick, true);
    d.snapshot = now;
    d.modified = true;
    return true;
}

InsOpenResult ins_designer_load(InsDesigner& d, const std::string& path)
{
    InsOpenResult r;
    r.load = ins_model_load(d.model, path);
    // On failure the file name, folders, snapshot and modified mark stay as they were; only the
    // message is filled in.
    if (r.load.error != InsError::NONE) {
        r.message =
            "Cannot load the instrument file\n" + path + "\n" + ins_error_message(r.load.error);
        return r;
    }
    r.loaded = true;
    d.current_file = path;
    const std::string dir = folder_of(path);
    d.folders.last_data = dir.empty() ? d.program_dir : dir;
    ins_preview_render(d, 1, false, true);
    // With 0 here ins_anim_start refuses, although frame 1 has been rendered. Importing or
    // clearing a picture, or ins_anim_stop, sets it to 1.
    d.shown_frame = 0;
    d.anim_step = 1;
    d.snapshot = ins_settings_encode(d.model.settings);
    d.modified = false;
    return r;
}

namespace {

// A file of that name does not exist (yet): not a file that is there but cannot be read.
bool absent(const std::string& path)
{
    std::error_code ec;
    // A folder that may not be searched gives false too, but sets ec. Such a path does not count
    // as absent and goes on to the load, which reports the error.
    return !std::filesystem::exists(path, ec) && !ec;
}

// The default instrument, counted as modified until a load succeeds: the snapshot stays zero.
void take_defaults(InsDesigner& d, const std::string& name)
{
    ins_model_free(d.model);
    d.model.settings = ins_settings_defaults();
    d.model.circle_linked = {};
    // The next ins_apply_changes finds a difference from this, so it draws the preview freed below
    // and sets the modified mark.
    d.snapshot = {};
    d.current_file = name;
    dib_free(d.preview_picture);
    d.shown_frame = 0;
    d.anim_step = 1;
}

}  // namespace

InsOpenResult ins_designer_open(InsDesigner& d, const std::string& path)
{
    if (!path.empty() && absent(path)) {
        take_defaults(d, path);
        InsOpenResult r;
        r.created = true;
        return r;
    }
    return ins_designer_load(d, path);
}

InsOpenResult ins_designer_start(InsDesigner& d, const std::string& file)
{
    InsOpenResult r;
    if (!file.empty()) {
        // When the load fails, r keeps its message, so ins_open_notice can still tell why an
        // untitled instrument came up.
        r = ins_designer_open(d, file);
        if (r.loaded || r.created)
            return r;
    }
    // No file, or one that is there but cannot be read (untitled, so that it is not
    // overwritten unasked).
    take_defaults(d, {});
    return r;
}

std::string ins_open_notice(const InsOpenResult& r)
{
    if (!r.loaded)
        return r.message;
    if (r.load.kind != InsBlockKind::OLD)
        return {};
    std::string text = "The pictures of this instrument were imported from:";
    for (int slot : {INS_PICTURE_BACKGROUND, INS_PICTURE_FRAME}) {
        const std::string& from = r.load.imported[size_t(slot)];
        const std::string& why = r.load.import_errors[size_t(slot)];
        // A slot with only a reason gets a dash for its name, as in "- (reason)"; a slot with
        // neither adds no line.
        if (!from.empty() || !why.empty())
            text += "\n" + (from.empty() ? std::string("-") : from) +
                    (why.empty() ? std::string() : " (" + why + ")");
    }
    return text;
}

bool ins_designer_import(InsDesigner& d, int slot, const std::string& path, std::string* why)
{
    std::string& folder = slot == INS_PICTURE_BACKGROUND ? d.folders.background : d.folders.border;
    // Remembered before the import is tried, so the folder is kept even when the picture is
    // refused.
    folder = folder_of(path);
    // A picture that is refused changes nothing: no new frame, no mark.
    if (!ins_picture_import(d.model, slot, path, why))
        return false;
    d.shown_frame = 1;
    ins_preview_render(d, 1, false, true);
    // The mark is set here directly; the new snapshot keeps ins_apply_changes from reporting the
    // same change again.
    d.snapshot = ins_settings_encode(d.model.settings);
    d.modified = true;
    return true;
}

void ins_designer_clear_picture(InsDesigner& d, int slot)
{
    ins_picture_clear(d.model, slot);
    d.shown_frame = 1;
    ins_preview_render(d, 1, false, true);
    d.snapshot = ins_settings_encode(d.model.settings);
    d.modified = true;
}

// The division drops the remainder: 47 gives position 9, which ins_angle_of_position turns back
// into 45.
int ins_angle_position(int32_t angle)
{
    return angle / 5;
}

int32_t ins_angle_of_position(int position)
{
    return position * 5;
}

void ins_length_begin_moved(InsDesigner& d, int32_t value)
{
    InstrumentSettings& s = d.model.settings;
    // The old value comes from the snapshot, so ins_apply_changes must run between two moves. From
    // 100 to 110 adds 10 to the circles, then 115 adds 5; with the old snapshot it would add 15 on
    // top of the 10.
    const int32_t before = ins_settings_decode(d.snapshot).length_begin;
    s.length_begin = value;
    if (!s.connect)
        return;
    const int32_t delta = value - before;
    // A linked circle keeps following even when a move has brought it to 0 or below; an unlinked
    // one of size 0 stays put.
    for (size_t c = 0; c < INS_CIRCLES; ++c)
        if (s.circle_size[c] > 0 || d.model.circle_linked[c])
            s.circle_size[c] += delta;
}

void ins_circle_moved(InsDesigner& d, int circle, int32_t value)
{
    d.model.settings.circle_size[size_t(circle)] = value;
    d.model.circle_linked[size_t(circle)] = value != 0;
}

ColorRef ins_swatch_start(uint32_t field)
{
    return field & INS_COLOUR_BITS;
}

// Without a chosen colour the field's own is kept. The box counts only for RING and CIRCLE, and in
// opposite senses: ticked, it clears INS_RING_OFF but sets INS_PIE.
uint32_t ins_swatch_result(InsSwatch kind, uint32_t field, std::optional<ColorRef> chosen, bool box)
{
    switch (kind) {
    case InsSwatch::PLAIN: return chosen ? *chosen & INS_COLOUR_BITS : field;
    case InsSwatch::TRANSPARENT:
        return ((chosen ? *chosen : field) & INS_COLOUR_BITS) | INS_TRANSPARENT_USED;
    case InsSwatch::RING:
        return ((chosen ? *chosen : field) & INS_COLOUR_BITS) | (box ? 0 : INS_RING_OFF);
    case InsSwatch::CIRCLE:
        return ((chosen ? *chosen : field) & INS_COLOUR_BITS) | (box ? INS_PIE : 0);
    }
    return field;
}

int ins_anim_period_ms(int32_t resolution)
{
    static constexpr int PERIODS[] = {320, 160, 80, 40};
    // Resolutions outside the table take the nearest end: -1 gives 320 and 7 gives 40.
    return PERIODS[std::clamp(resolution, 0, 3)];
}

bool ins_anim_start(InsDesigner& d)
{
    if (d.shown_frame <= 0 || d.saving.load())
        return false;
    d.anim_step = 1;
    d.anim_mode = InsAnimMode::ANIMATING;
    return true;
}

bool ins_anim_tick(InsDesigner& d)
{
    if (d.anim_mode != InsAnimMode::ANIMATING || d.saving.load())
        return false;
    const int frames = d.model.geo.frames;
    if (frames <= 1) {
        d.shown_frame = 1;
        return false;
    }
    // The step turns round at either end, so 3 frames run 1, 2, 3, 2, 1. The clamp also brings
    // back a shown frame that lies beyond a frame count that has shrunk.
    d.shown_frame = std::clamp(d.shown_frame + d.anim_step, 1, frames);
    const bool changed = ins_preview_render(d, d.shown_frame, false, false);
    if (d.shown_frame >= frames)
        d.anim_step = -1;
    else if (d.shown_frame <= 1)
        d.anim_step = 1;
    return changed;
}

void ins_anim_stop(InsDesigner& d)
{
    d.anim_mode = InsAnimMode::IDLE;
    d.shown_frame = 1;
    ins_preview_render(d, 1, false, true);
}

std::optional<ColorRef> ins_preview_key(const InsDesigner& d)
{
    if (!d.model.frame_list.transparent)
        return std::nullopt;
    // The preview went through ins_module_view, so the key needs the matching colour conversion to
    // be found in it.
    return ins_module_colour(colorref_of(d.model.frame_list.key));
}

InsSaveAction ins_save_as_action(const InsDesigner& d)
{
    return d.modified || d.current_file.empty() ? InsSaveAction::SAVE : InsSaveAction::COPY;
}
