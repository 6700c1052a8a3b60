// File commands of the bitmap editor.
#include "pixelforge/core/bme_files.h"

#include "pixelforge/core/bme_colours.h"
#include "pixelforge/core/bme_picture_options.h"
#include "imaging/formats/imgfile.h"
#include "imaging/picture/imglist_ops.h"
#include "imaging/fonts/winfont.h"
#include "platform/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Moves pictures between files and the editor state. Open, append and font import fill a separate
// ImageList that replaces or joins st.pictures only after reading succeeded, so a failed read
// leaves the document's pictures alone. Save and Export first put the edited picture back with
// bme_store_current, because the writer takes the list and not the working bitmap. The shell's
// current_path, untitled and mirror_flag and the state's changes counter link the commands: they
// decide whether to ask, whether a dialog is needed and which bit order applies. Filter entries
// count from 1 and double as document types, so the tables must stay in step.
FileFilter filter(const char* text, std::initializer_list<const char*> extensions)
{
    FileFilter f{text, {}};
    for (const char* e : extensions) {
        // BMP gives *.BMP and *.bmp, so a case-sensitive match finds either spelling; h is lower
        // case already and gives one pattern only.
        std::string upper = std::string("*.") + e, lower = upper;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        f.patterns.push_back(upper);
        if (lower != upper)
            f.patterns.push_back(lower);
    }
    return f;
}

// The separator stays on the result: a/b.bmp gives a/. A bare name gives an empty string, and once
// that is stored as last_data_path, start_dir falls back to the program folder.
std::string dir_part(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Splits at the same place as dir_part, so the two results joined give the path back.
std::string file_part(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start folder of the file dialogs.
std::string start_dir(const PixelForgeShell& sh)
{
    return sh.settings.last_data_path.empty() ? sh.program_dir : sh.settings.last_data_path;
}

void error(BmeUi& ui, const std::string& text)
{
    ui.message("Error", text);
}

// Whether the file can be opened for reading, without waiting on a pipe or a device; why
// says what stands in the way.
bool readable(const std::string& path, std::string& why)
{
    std::FILE* f = file_open_regular(path, "rb");
    if (!f) {
        // errno is read straight after the failed open, before another call can change it.
        why = errno == ENXIO || errno == EISDIR ? "not a regular file" : std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

// The index is clamped rather than refused: a sum of first and current past the end yields the
// last slot, so the reference is valid but says nothing about whether a picture is there.
DibImage& slot(PixelForgeState& st, int s)
{
    return st.pictures.images[size_t(std::clamp(s, 0, IMGLIST_SLOTS - 1))];
}

// Opens or reads a file into the load list as Open and Append do; false after the message.
bool load(PixelForgeShell& sh, BmeUi& ui, const std::string& path, ImageList& list)
{
    if (std::string why; !readable(path, why)) {
        error(ui, "Cannot Open Bitmapfile <" + path + "> !\n(" + why + ")");
        return false;
    }
    // The reader gets a copy of the untitled flag. A refused file therefore leaves the flag of the
    // present document alone; it is written back only after success.
    int converted = sh.untitled;
    if (const ImgStatus s =
            imgfile_load_for_edit(list, path, sh.mirror_flag, bme_load_options(sh, &ui), converted);
        !s) {
        imglist_free(list);
        // The reader's reason: a picture too large to take whole, for one, is refused rather
        // than cut short, and says so.
        error(ui, "'" + path + "'\n is not a valid Bitmap !\n(" + s.message() + ")");
        return false;
    }
    sh.untitled = converted;
    return true;
}

// The document after a change of list: the current picture shown, the windows following.
void show_document(PixelForgeState& st, BmeUi& ui)
{
    bme_show_picture(st, slot(st, st.pictures.first + st.pictures.current));
    ui.shell_changed();
    ui.colour_window_follow();
}

// The delay of the current picture, shown in the Multi Bitmap dialog's field as it is stored.
void set_current_delay(PixelForgeState& st, uint8_t delay)
{
    // Held to 255 so that the sum cannot run past the last slot.
    const int slot = std::min(st.pictures.first + st.pictures.current, 255);
    st.pictures.delay[size_t(slot)] = delay;
    if (st.view)
        st.view->multi_fields(slot, delay);
}

// Opens the first file and appends the rest, each name cut to max_len characters. Files
// opened together play from the first one; a file opened alone keeps the delays it holds.
void open_together(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui,
                   const std::vector<std::string>& paths, size_t max_len)
{
    // The first picture's delay of 1 (100 ms) is set after its open. The next successful append
    // loads the countdown from it, and that is what starts the playing.
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string path = paths[i].substr(0, max_len);
        if (i > 0)
            bme_append_file(sh, st, ui, path);
        else if (bme_open_file(sh, st, ui, path) && paths.size() > 1)
            set_current_delay(st, 1);
    }
}

}  // namespace

// The notice keeps the ui pointer, so the options must not be used after that BmeUi is gone. With
// a null ui the notice stays empty.
ImgfileEditOptions bme_load_options(const PixelForgeShell& sh, BmeUi* ui)
{
    PixelForgeNotice notice;
    if (ui)
        notice = [ui](const std::string& caption, const std::string& text) {
            ui->message(caption, text);
        };
    return pixelforge_load_options(sh.settings, notice);
}

const std::vector<FileFilter>& bme_open_filters()
{
    // The order is a numbering: the position from 1 is stored in filter_nr[0], tested as 9 and 10
    // in bme_open_dialog for the two BLH bit orders, and matched by the types of
    // bme_document_type. Moving an entry means changing those places too.
    static const std::vector<FileFilter> f = {
        filter("Windows Bitmaps (*.BMP,*.RLE)", {"BMP", "RLE"}),
        filter("Portable Network Graphics (*.PNG)", {"PNG"}),
        filter("Import Jpeg Picture (*.JPG)", {"JPG"}),
        filter("Import Targa Picture (*.TGA)", {"TGA"}),
        filter("Import GIF/Animation (*.GIF)", {"GIF"}),
        filter("ZoltTFT Bitmap/Animation/Font (*.G16)", {"G16"}),
        filter("ePaper Bitmap (*.BLG)", {"BLG"}),
        filter("KYV-Graphic,LOM416,LOM412 Bitmaps (*.BLV)", {"BLV"}),
        filter("Zolt418/422/436,LOM436/422-D Bitmaps (*.BLH)", {"BLH"}),
        filter("LOM422-C mirror BLH Bitmaps (*.BLH)", {"BLH"}),
        filter("Zolt450, LOM450 Bitmaps (*.BH7)", {"BH7"}),
        filter("Textfonts (*.FXT)", {"FXT"}),
        filter("All (BMP,PNG,JPG,TGA,GIF,G16,BLG,BLV,BLH,BH7,FXT)",
               {"BMP", "JPG", "PNG", "TGA", "GIF", "G16", "BLG", "BLV", "BLH", "BH7", "FXT"}),
    };
    return f;
}

const std::vector<FileFilter>& bme_export_filters()
{
    // The position from 1 is handed to pixelforge_save_options as the export choice, so the order
    // matters here as well.
    static const std::vector<FileFilter> f = {
        filter("C Header File vertical BLV (*.h)", {"h"}),
        filter("C Header File horizontal BLH (*.h)", {"h"}),
        filter("Basic Header File vertical BLV (*.bas)", {"bas"}),
        filter("Basic Header File horizontal BLH (*.bas)", {"bas"}),
    };
    return f;
}

int bme_document_type(const PixelForgeShell& sh)
{
    static const char* const TYPES[] = {".BMP", ".PNG", ".JPG", ".TGA", ".GIF", ".G16",
                                        ".BLG", ".BLV", ".BLH", ".BH7", ".FXT"};
    const std::string ext = sh.current_path.empty() ? "" : imgfile_extension(sh.current_path);
    for (int i = 0; i < 11; ++i)
        if (ext == TYPES[i]) {
            // The extension cannot tell the two BLH kinds apart, so mirror_flag does. As BLH takes
            // both 9 and 10, the entries after it shift by one more: .BLV at index 7 gives 8, .BH7
            // at index 9 gives 11 and .FXT at index 10 gives 12.
            if (i == 8)
                return sh.mirror_flag == 1 ? 10 : 9;
            return i < 9 ? i + 1 : i + 2;
        }
    // Reached with an empty path or an extension outside the table. For an imported font,
    // bme_import_font has set this number to 12, the text font type.
    return sh.settings.filter_nr[0];
}

SaveList bme_save_list(const PixelForgeState& st)
{
    const int32_t c = st.colours;
    if (st.pictures.count > 1)
        return c > 2 ? SaveList::A : SaveList::B;
    // List C is list D plus the BLG entry, offered for three or four colours, or for five when the
    // list is transparent. So 16 colours give D, and two or fewer pass on to E.
    if (c == 3 || c == 4 || (c == 5 && bme_transparent(st)))
        return SaveList::C;
    return c > 2 ? SaveList::D : SaveList::E;
}

std::vector<FileFilter> bme_save_filters(SaveList list)
{
    const FileFilter bmp = filter("Windows Bitmaps (*.BMP)", {"BMP"});
    const FileFilter png = filter("Portable Network Graphics (*.PNG)", {"PNG"});
    const FileFilter g16 = filter("ZoltTFT Bitmap/Animation/Font (*.G16)", {"G16"});
    const FileFilter blg = filter("ePaper Bitmap (*.BLG)", {"BLG"});
    // bme_save_preselect and bme_save refer to these entries by position. An entry added or moved
    // here needs the tables B, CD and E, and the tests for entries 6 and 7 in bme_save, changed
    // with it.
    switch (list) {
    case SaveList::A: return {g16};
    case SaveList::B: return {g16, filter("Textfont (*.FXT)", {"FXT"})};
    case SaveList::C: return {bmp, png, g16, blg};
    case SaveList::D: return {bmp, png, g16};
    case SaveList::E:
        return {bmp,
                png,
                g16,
                blg,
                filter("KYV-Graphic,LOM416,LOM412 Bitmaps (*.BLV)", {"BLV"}),
                filter("Zolt418/422/436,LOM436/422-D Bitmaps (*.BLH)", {"BLH"}),
                filter("LOM422-C mirror BLH Bitmaps (*.BLH)", {"BLH"}),
                filter("Zolt450, LOM450 Bitmaps (*.BH7)", {"BH7"}),
                filter("Textbitmap (*.FXT)", {"FXT"})};
    }
    return {};
}

int bme_save_preselect(SaveList list, int type, int32_t width)
{
    // The entry by document type 1..12; any other type takes the list's first entry.
    static const int B[12] = {2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2};
    // Types 3 to 5 (JPG, TGA, GIF) have no entry for saving and go to PNG at 2; types 8 to 12 go
    // to BMP at 1.
    static const int CD[12] = {1, 2, 2, 2, 2, 3, 4, 1, 1, 1, 1, 1};
    static const int E[12] = {1, 2, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9};
    const bool known = type >= 1 && type <= 12;
    int entry = 1;
    switch (list) {
    case SaveList::A: entry = 1; break;
    case SaveList::B: entry = known ? B[type - 1] : 2; break;
    case SaveList::C:
    case SaveList::D: entry = known ? CD[type - 1] : 1; break;
    case SaveList::E:
        entry = known ? E[type - 1] : 1;
        // A picture 320 pixels wide of type 9 has entry 6 from the table and is moved to 8. The
        // test asks for type and not for known, so the open filter number 13 ends at 8 too when
        // the picture is that wide.
        if (width > 240 && type >= 8)
            entry = 8;
        break;
    }
    // List D has no fourth entry: its first one then.
    return entry <= int(bme_save_filters(list).size()) ? entry : 1;
}

std::string bme_export_name(const std::string& path)
{
    const size_t name =
        path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
    std::string out = path;
    // Only a dot inside the file name counts: a.b/pic.bmp becomes a.b/pic_bmp, while a.b/pic stays
    // unchanged because its dot belongs to the folder.
    const size_t dot = out.rfind('.');
    if (dot != std::string::npos && dot >= name)
        out[dot] = '_';
    return out;
}

std::vector<std::string> bme_typed_names(const std::string& text)
{
    std::vector<std::string> names;
    // Without quotes, spaces are part of the name: my pic.bmp is one file.
    if (text.find('"') == std::string::npos) {
        if (!text.empty())
            names.push_back(text);
        return names;
    }
    // Every second piece between quotes is a name; the pieces around them are separators.
    size_t at = 0;
    // The text "a.bmp" "b.png" splits into an empty piece, a.bmp, a space, b.png and an empty
    // piece; the second and fourth are inside. A last quote left open still gives its name, since
    // the piece is taken before the loop ends.
    for (bool inside = false;; inside = !inside) {
        const size_t quote = text.find('"', at);
        const std::string piece =
            text.substr(at, quote == std::string::npos ? std::string::npos : quote - at);
        if (inside && !piece.empty())
            names.push_back(piece);
        if (quote == std::string::npos)
            break;
        at = quote + 1;
    }
    return names;
}

std::string bme_import_name(const WinFontImport& import, int first, int last)
{
    // Room for the letter, the separators and three ints of up to eleven characters each; bold, 32
    // to 126, size 16 gives _B_32-126_16.
    char tail[64];
    std::snprintf(tail, sizeof tail, "_%c_%d-%d_%d", import.bold ? 'B' : 'N', first, last,
                  import.size);
    return import.face + "_" + charset_name(import.charset) + tail;
}

std::string bme_instance_title(const std::vector<std::string>& args)
{
    if (args.empty())
        return {};
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + a;
    // The separator is looked for in the joined line, so the last path counts: a/x.bmp and b/y.png
    // give y.png.
    std::string name = file_part(line);
    if (!name.empty() && name.back() == '"')
        name.pop_back();
    return std::string(PF_NAME) + " - " + name;
}

// True lets the caller replace the picture: nothing was changed, No was answered, or the save
// worked. An untitled document passes an empty path, which makes bme_save open its dialog.
bool bme_ask_save(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui)
{
    if (st.changes == 0)
        return true;
    if (!ui.ask_yes_no(PF_NAME, "The Bitmap has changed.\nWould you like to save it?"))
        return true;
    // A Yes whose save did not happen stops the action: the picture is not lost.
    return bme_save(sh, st, ui, sh.untitled ? std::string() : sh.current_path) == 1;
}

bool bme_keep_unasked(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui)
{
    if (st.changes == 0)
        return true;
    // An empty path would make bme_save open a dialog that nobody can answer here, so both cases
    // end before the call.
    if (sh.untitled || sh.current_path.empty()) {
        ui.message("Warning", "The changed Bitmap has no file of its own: its changes are lost.");
        return false;
    }
    return bme_save(sh, st, ui, sh.current_path) == 1;
}

// Neither this nor bme_open_file asks about unsaved changes, although a successful open discards
// them; bme_ask_save belongs before the call, as in bme_drop_files.
void bme_open_dialog(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui)
{
    int entry = sh.settings.filter_nr[0];
    const std::vector<std::string> files =
        ui.open_files("open Bitmap...", bme_open_filters(), entry, start_dir(sh));
    if (files.empty())
        return;
    sh.settings.filter_nr[0] = entry;
    // The bit order must be set before the files are read, since load hands mirror_flag to the
    // reader. The other filters leave the flag as it was.
    if (entry == 9)
        sh.mirror_flag = 0;
    else if (entry == 10)
        sh.mirror_flag = 1;
    sh.settings.last_data_path = dir_part(files[0]);
    open_together(sh, st, ui, files, std::string::npos);
}

bool bme_open_file(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, const std::string& name)
{
    // The document's path, the recent list and the start folder hold the full path: a name
    // given from the command line is relative to the folder the program was started in.
    std::error_code ec;
    std::string path = std::filesystem::absolute(name, ec).lexically_normal().string();
    // An empty name, or one that cannot be made absolute, goes on as given and is left for load to
    // judge.
    if (ec || name.empty())
        path = name;
    ImageList list;
    // Path, recent list and pictures change only past this point, so an unreadable file leaves the
    // old document open under its own name.
    if (!load(sh, ui, path, list))
        return false;
    app_recent_add(sh.recent, path, sh.program_dir);
    sh.settings.last_data_path = dir_part(path);
    sh.current_path = path;
    // The old pictures are released before the swap; afterwards st.pictures owns the loaded ones
    // and list holds what is left of the freed list.
    imglist_free(st.pictures);
    std::swap(st.pictures, list);
    // A picture just opened is unchanged, whatever was drawn on the one before.
    st.changes = 0;
    show_document(st, ui);
    // For a list, the countdown set here starts the playing unless the current picture's delay is
    // 0, which bme_play_tick takes as stopped.
    if (st.pictures.count > 1) {
        ui.multi_show();
        st.pictures.current_delay = uint16_t(bme_current_delay(st));
    } else {
        ui.multi_close();
    }
    return true;
}

// The document keeps its path, and neither the recent list nor the start folder takes up the
// appended file.
bool bme_append_file(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, const std::string& text)
{
    std::string path = text;
    // A leading quote means a quoted name, and the first and last characters go: "a.bmp" becomes
    // a.bmp, and a lone quote becomes an empty name.
    if (!path.empty() && path[0] == '"')
        path = path.size() >= 2 ? path.substr(1, path.size() - 2) : std::string();
    if (path.size() > 511)
        path.resize(511);
    ImageList list;
    if (!load(sh, ui, path, list))
        return false;
    // The edited picture goes back into its slot before the lists are joined.
    (void)bme_store_current(st);
    (void)imglist_min_palette_pair(st.pictures, list);
    // The message does not end the command: the list is shown as imglist_append left it.
    if (imglist_append(st.pictures, list) > IMGLIST_SLOTS)
        error(ui, "No much Bitmaps, allowed are max. 255!\n");
    imglist_free(list);
    bme_show_picture(st, slot(st, st.pictures.first + st.pictures.current));
    // Appended frames with a delay start playing.
    st.pictures.current_delay = uint16_t(bme_current_delay(st));
    ui.shell_changed();
    ui.colour_window_follow();
    ui.multi_show();
    return true;
}

void bme_import_font(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, WinFontImport& import)
{
    // The imported font replaces the document.
    if (!bme_ask_save(sh, st, ui) || !ui.choose_import_font(import))
        return;
    ImageList list;
    // Rendering goes into a list of its own, so a font that fails leaves the present document in
    // place.
    if (const ImgStatus status = winfont_render(import, list); !status) {
        imglist_free(list);
        error(ui, "Cannot import the font " + import.face + ":\n" + status.message());
        return;
    }
    imglist_free(st.pictures);
    std::swap(st.pictures, list);
    st.pictures.current = 0;
    bme_show_picture(st, slot(st, st.pictures.first));
    // The slot range goes into the name: first 32 with 95 pictures gives last 126.
    const int first = st.pictures.first, last = first + st.pictures.count - 1;
    sh.current_path = bme_import_name(import, first, last);
    // The made-up name has no file behind it. Type 12 steers the Save As preselection to the text
    // font entry, untitled sends the save to the dialog, and the change count of 1 makes
    // bme_ask_save ask.
    sh.settings.filter_nr[0] = 12;
    st.changes = 1;
    sh.untitled = 1;
    ui.shell_changed();
    ui.colour_window_follow();
    if (st.pictures.count > 1) {
        ui.multi_show();
        st.pictures.current_delay = st.pictures.delay[size_t(first)];
    } else {
        ui.multi_close();
    }
}

namespace {

// Writes the document by the name's extension: the whole list as .G16 or .FXT, the edited
// picture otherwise. False with the reason.
bool write_document(const PixelForgeShell& sh, PixelForgeState& st, const std::string& name,
                    std::string& why)
{
    const ImgStatus status =
        imgfile_save(st.pictures, name, sh.mirror_flag,
                     pixelforge_save_options(sh.settings, sh.settings.filter_nr[1]));
    if (!status)
        why = status.message();
    return bool(status);
}

}  // namespace

int bme_save(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui, const std::string& path)
{
    std::string name = path;
    if (name.empty()) {
        const SaveList list = bme_save_list(st);
        int entry = bme_save_preselect(list, bme_document_type(sh), st.width);
        name =
            ui.save_file("Bitmap sichern...", bme_save_filters(list), entry, start_dir(sh), "", "");
        if (name.empty())
            return 0;
        sh.settings.filter_nr[0] = entry;
        // Both BLH entries of list E have the same extension, so the chosen entry alone tells the
        // bit order. The flag must be set before write_document passes it to the writer.
        if (list == SaveList::E && entry == 7)
            sh.mirror_flag = 1;
        else if (list == SaveList::E && entry == 6)
            sh.mirror_flag = 0;
    }
    // When the working bitmap cannot be put back, nothing is written; the file would otherwise get
    // the slot's older picture.
    if (!bme_store_current(st))
        return 0;
    std::string why;
    if (!write_document(sh, st, name, why)) {
        error(ui, "Cannot save <" + name + "> !\n" + why);
        return 0;
    }
    // Reached only after a successful write, so after a failure the document still counts as
    // changed and keeps its old path.
    app_recent_add(sh.recent, name, sh.program_dir);
    sh.settings.last_data_path = dir_part(name);
    sh.current_path = name;
    st.changes = 0;
    sh.untitled = 0;
    ui.shell_changed();
    return 1;
}

// An export does not count as a save: current_path, untitled, the recent list and the change
// counter stay, so a changed document is still asked about. The writer gets 0 as bit order
// whatever mirror_flag holds.
int bme_export(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui)
{
    int entry = sh.settings.filter_nr[1];
    const std::string name = ui.save_file("Export Bitmap...", bme_export_filters(), entry,
                                          start_dir(sh), "h", bme_export_name(sh.current_path));
    if (name.empty())
        return 0;
    sh.settings.filter_nr[1] = entry;
    if (!bme_store_current(st))
        return 0;
    const ImgStatus status =
        imgfile_save(st.pictures, name, 0, pixelforge_save_options(sh.settings, entry));
    if (!status) {
        error(ui, "Cannot save <" + name + "> !\n" + status.message());
        return 0;
    }
    sh.settings.last_data_path = dir_part(name);
    return 1;
}

void bme_new_picture(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui)
{
    // The caller has set width, height, bpp and colours and dealt with unsaved changes; nothing is
    // asked here. The old bitmaps go before undo[0] is filled again, and both undo indexes return
    // to it.
    bme_bitmaps_free(st);
    st.undo_index = st.undo_newest = 0;
    const bool mono = st.colours <= 2;
    // Only 4 and 8 bit pictures take over the new palette, and at most 256 entries of it.
    if (!mono && (st.bpp == 4 || st.bpp == 8))
        for (int32_t i = 0; i < std::min(st.colours, 256); ++i)
            st.palette[size_t(i)] = st.new_palette[size_t(i)];
    st.colour_mask = 0xFFFFFF;
    st.undo[0] = {raster_make(st.width, st.height, mono), st.width, st.height};
    sh.current_path.clear();
    st.work_bitmap = st.undo[0].bitmap;
    bme_view_update(st);
    bme_zoom_fit(st);
    st.changes = 0;
    imglist_free(st.pictures);
    // The picture goes into slot 1, so first must be 1 for the lookups by first plus current to
    // find it.
    st.pictures.count = 1;
    st.pictures.first = 1;
    bme_bitmap_to_dib(st, st.pictures.images[1]);
    // Read from the converted picture, so bme_bitmap_to_dib has to run before.
    st.palette_format = dib_palette_format(st.pictures.images[1]);
    st.transparent_index = -1;
    ui.shell_changed();
    ui.repaint_canvas();
    ui.colour_window_follow();
    ui.size_changed();
}

void bme_drop_files(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui,
                    const std::vector<std::string>& paths, bool append)
{
    // Asked once for the whole drop, before any file is read, and for appending too.
    if (!bme_ask_save(sh, st, ui))
        return;
    if (!append) {
        open_together(sh, st, ui, paths, 254);
        return;
    }
    for (const std::string& path : paths)
        bme_append_file(sh, st, ui, path.substr(0, 254));
}

void bme_open_args(PixelForgeShell& sh, PixelForgeState& st, BmeUi& ui,
                   const std::vector<std::string>& args)
{
    // No question is asked first. Without arguments nothing is opened and the state stays as it
    // is.
    open_together(sh, st, ui, args, 511);
}
