// The bitmap editor's file commands: Open (one file or several into one list), appending,
// the system-font import, Save and Save As with filter lists that fit the document, Export
// as source code, New, dropped files and the files named at start.
#pragma once

#include "pixelforge/core/bme_shell.h"
#include "pixelforge/core/bme_state.h"
#include "pixelforge/core/bme_ui.h"

#include <string>
#include <vector>

struct WinFontImport;

// ---- Tables ----
const std::vector<FileFilter>& bme_open_filters();
const std::vector<FileFilter>& bme_export_filters();

// The document's type number from the extension of current_path (BMP 1 .. FXT 12, a BLH file
// read least significant bit first 10); otherwise the first FilterNr number.
int bme_document_type(const PixelForgeShell& sh);

enum class SaveList { A, B, C, D, E };
// The Save As list that fits the document: by its picture count, the edited picture's colour
// count and the list's transparency.
SaveList bme_save_list(const PixelForgeState& st);
std::vector<FileFilter> bme_save_filters(SaveList list);
// The entry (from 1) the Save As dialog preselects for a document type; list E sends
// pictures wider than 240 pixels of type 8 or more to the BH7 entry. An entry a list does
// not have gives its first one.
int bme_save_preselect(SaveList list, int type, int32_t width);

// The name Export proposes: the document's path with the last '.' of its file name made '_'.
std::string bme_export_name(const std::string& path);
// The file names typed into an Open dialog's name box: each name in double quotes when there
// are quotes ("a.bmp" "b.png"), else the whole text; empty names are left out.
std::vector<std::string> bme_typed_names(const std::string& text);

// The name of an imported font: face_charset_B|N_first-last_size.
std::string bme_import_name(const WinFontImport& import, int first, int last);

// The running editor a second start looks for: "PixelForge - " and the file name of the
// command line (the part after its last separator, one trailing double quote dropped).
// Empty without arguments.
std::string bme_instance_title(const std::vector<std::string>& args);

// ---- Commands ----
// Asks whether to save a changed picture. False when the action must stop: Yes was answered
// and the save was cancelled or failed.
bool bme_ask_save(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui);
// The close nobody can be asked about (the program ends by a signal): a changed picture goes
// where Save puts it without asking for a name, its own file; an untitled one (or one converted
// on opening) cannot go anywhere and is left, told as the ui tells messages. False when
// changes were left behind.
bool bme_keep_unasked(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui);
void bme_open_dialog(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui);
bool bme_open_file(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, const std::string& path);
bool bme_append_file(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, const std::string& text);
void bme_import_font(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, WinFontImport& import);
// Save to path, or Save As (a dialog) when path is empty. 1 saved, 0 not.
int bme_save(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, const std::string& path);
int bme_export(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui);
// A white picture of st's width, height, bpp and colours as the only picture.
void bme_new_picture(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui);
// Files dropped on the window; with append every one is appended to the document.
void bme_drop_files(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui,
                    const std::vector<std::string>& paths, bool append);
// The files named at start: the first is the document, the others are appended (the first
// picture then gets a delay of 100 ms, as for files dropped or opened together).
void bme_open_args(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui,
                   const std::vector<std::string>& args);

// The reader's options from the settings.
struct ImgfileEditOptions;
ImgfileEditOptions bme_load_options(const PixelForgeShell& sh, BmeUi* ui);
