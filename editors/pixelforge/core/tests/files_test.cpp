// File commands without windows: open, save, append, drops, export and the Save As lists.
#include "bme_fixture.h"
#include "hostile_lists.h"
#include "pixelforge/core/bme_files.h"
#include "pixelforge/core/bme_tools.h"
#include "imaging/formats/imgfile.h"
#include "imaging/codecs/jpeg.h"
#include "imaging/fonts/winfont.h"
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

// Runs the editor's file commands against a folder made for the test and a scripted user
// interface. Most tests build an Editor, which joins folder, shell, state and interface; one
// interface object serves both as the state's view and as the dialogs the commands call. Replies
// are queued in it before a command runs, and afterwards it holds what was asked, offered and
// reported. The checks compare those records with the shell's path and untitled flag, the change
// count and the pictures. The dot helper makes the unsaved edit that the save questions depend on.
struct Editor {
    TempDir dir;
    PixelForgeShell sh;
    PixelForgeState st;
    ScriptedUi ui;
    Editor()
    {
        sh.program_dir = dir.path;
        st.view = &ui;
        st.canvas_width = st.canvas_height = 200;
    }
    // A black dot at (x, y), stored as a state.
    void dot(int x, int y)
    {
        st.colour_mode = COLOUR_BLACK;
        st.draw_colour = 0;
        st.drag_tool = st.last_drawn_tool = TOOL_DOTS;
        st.start_x = st.prev_x = st.cur_x = x;
        st.start_y = st.prev_y = st.cur_y = y;
        // The press alters the working bitmap, and storing the undo state afterwards is what
        // counts as a change: two dots leave st.changes at 2. The tests that need a save question
        // rely on this count being above zero.
        bme_draw_tool(st, DRAW_PRESS);
        bme_undo_push(st, UNDO_STORE);
        st.drag_tool = 0;
    }
};

}  // namespace

TEST(BmeFiles, SaveAfterABmpWritesItBackAfterAJpegAsksForAName)
{
    Editor e;
    const std::string bmp = e.dir.file("logo.bmp");
    write_mono(bmp, {"....", "...."});
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, bmp));
    EXPECT_EQ(e.sh.untitled, 0);
    EXPECT_EQ(e.sh.current_path, bmp);
    EXPECT_EQ(e.sh.recent.paths[0], "./logo.bmp");  // relative to the program folder
    EXPECT_EQ(e.sh.settings.last_data_path, e.dir.path);
    e.dot(1, 0);
    EXPECT_EQ(bme_title(e.sh, e.st), "PixelForge - logo.bmp *");
    // The untitled flag decides what the save gets. After the BMP it is 0, so the path goes in and
    // the file is written at once. After the JPEG below it is 1, so the same expression withholds
    // the path although current_path may be set, and a name has to be asked for.
    ASSERT_EQ(bme_save(e.sh, e.st, e.ui, e.sh.untitled ? "" : e.sh.current_path), 1);
    EXPECT_TRUE(e.ui.offered.empty());  // no dialog
    EXPECT_EQ(e.st.changes, 0);
    ImageList back;
    int converted = 0;
    ASSERT_TRUE(imgfile_load_for_edit(back, bmp, 0, ImgfileEditOptions{}, converted));
    // The file was written all white, so black at (1, 0) can only come from the dot. A loaded
    // single picture sits in slot 1, not 0.
    EXPECT_EQ(dib_pixel(back.images[1], 1, 0), 0u);
    imglist_free(back);

    const std::string jpg = e.dir.file("photo.jpg");
    DibImage colour = blank_dib(8, 8, 24);
    ASSERT_TRUE(jpeg_write(colour, jpg, 90));
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, jpg));
    EXPECT_EQ(e.sh.untitled, 1);
    // No save answer is queued, which the scripted dialog treats as a cancel; the save then
    // returns 0, where a completed one returns 1.
    EXPECT_EQ(bme_save(e.sh, e.st, e.ui, e.sh.untitled ? "" : e.sh.current_path), 0);
    ASSERT_EQ(e.ui.offered.size(), 1u);  // the Save As dialog, cancelled
    EXPECT_EQ(e.ui.offered[0], 2);       // list D, a JPEG document: PNG preselected
}

// One unsaved dot is carried through three drops of b.bmp. The first two must leave both the path
// and the edit as they were, or the third would have no changed picture to ask about.
TEST(BmeFiles, YesWithACancelledOrFailedSaveStopsTheAction)
{
    Editor e;
    const std::string a = e.dir.file("a.bmp"), b = e.dir.file("b.bmp");
    write_mono(a, {".."});
    write_mono(b, {"##"});
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, a));
    e.dot(0, 0);
    // Yes, then the Save As dialog is cancelled (an untitled picture): the drop stops.
    e.sh.untitled = 1;
    e.ui.answers = {true};
    bme_drop_files(e.sh, e.st, e.ui, {b}, false);
    EXPECT_EQ(e.sh.current_path, a);
    // The path alone would not show that the edit survived: a change count still at 1 means the
    // picture was neither saved nor reset.
    EXPECT_EQ(e.st.changes, 1);
    // Yes, and the save fails (a name without a picture extension): reported, stopped.
    e.ui.answers = {true};
    e.ui.save_answers = {e.dir.file("noext")};
    bme_drop_files(e.sh, e.st, e.ui, {b}, false);
    EXPECT_EQ(e.sh.current_path, a);
    ASSERT_EQ(e.ui.messages.size(), 1u);
    EXPECT_EQ(e.ui.messages[0].caption, "Error");
    EXPECT_NE(e.ui.messages[0].text.find("noext"), std::string::npos);
    // No: the action goes on.
    e.ui.answers = {false};
    // Declining the save drops the dot on purpose, so the path moves from a.bmp to b.bmp without a
    // Save As dialog.
    bme_drop_files(e.sh, e.st, e.ui, {b}, false);
    EXPECT_EQ(e.sh.current_path, b);
}

TEST(BmeFiles, ImportFontAsksBeforeItReplacesAChangedPicture)
{
    Editor e;
    const std::string a = e.dir.file("a.bmp");
    write_mono(a, {".."});
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, a));
    e.dot(0, 0);
    // Counts how often the font dialog is reached. The comma expression raises the counter first
    // and then returns false, a cancelled dialog, so no font is imported and the changed picture
    // is still there for the second round.
    struct Chooser : ScriptedUi {
        int chosen = 0;
        bool choose_import_font(WinFontImport&) override { return ++chosen, false; }
    };
    Chooser ui;
    // The state's view has to move to the new object too; otherwise the state would go on
    // reporting to e.ui while the command talks to this one.
    e.st.view = &ui;
    WinFontImport imp;
    // Yes with a cancelled Save As: no dialog, the picture stays.
    e.sh.untitled = 1;
    ui.answers = {true};
    bme_import_font(e.sh, e.st, ui, imp);
    // One question and no font dialog proves the order: the save question comes first, and a
    // cancelled Save As ends the command before a font can be chosen.
    EXPECT_EQ(ui.asked, 1);
    EXPECT_EQ(ui.chosen, 0);
    EXPECT_EQ(e.st.changes, 1);
    // No: the font dialog comes.
    ui.answers = {false};
    bme_import_font(e.sh, e.st, ui, imp);
    EXPECT_EQ(ui.asked, 2);
    EXPECT_EQ(ui.chosen, 1);
}

TEST(BmeFiles, ANameRelativeToTheStartFolderIsKeptAsAFullPath)
{
    Editor e;
    std::filesystem::create_directories(e.dir.file("img"));
    write_mono(e.dir.file("img/mono1.bmp"), {"#."});
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder belongs to the whole process. It is put back before the first assertion,
    // because ASSERT_TRUE returns from the test on failure and would leave later tests running
    // inside this folder.
    std::filesystem::current_path(e.dir.file("img"));
    const bool opened = bme_open_file(e.sh, e.st, e.ui, "./mono1.bmp");
    std::filesystem::current_path(before);
    ASSERT_TRUE(opened);
    const std::string full = e.dir.file("img/mono1.bmp");
    EXPECT_EQ(e.sh.current_path, full);
    // From any folder the recent entry opens the same file.
    EXPECT_EQ(recent_absolute(e.sh.recent, 0, e.sh.program_dir), full);
    EXPECT_EQ(e.sh.settings.last_data_path, e.dir.file("img/"));
}

TEST(BmeFiles, APictureOpenedAfterChangesWereDiscardedIsUnchanged)
{
    Editor e;
    const std::string a = e.dir.file("a.bmp"), logo = e.dir.file("logo.bmp");
    write_mono(a, {".."});
    write_mono(logo, {"#."});
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, a));
    e.dot(0, 0);
    e.dot(1, 0);
    ASSERT_EQ(e.st.changes, 2);
    // Open, No to the save question: the new picture is not marked, and the next Open does
    // not ask again.
    e.ui.answers = {false};
    // True means the caller may go on, not that something was saved. The discarded edits stay
    // counted until the open that follows sets the count to 0.
    ASSERT_TRUE(bme_ask_save(e.sh, e.st, e.ui));
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, logo));
    EXPECT_EQ(e.st.changes, 0);
    EXPECT_EQ(bme_title(e.sh, e.st), "PixelForge - logo.bmp");
    e.ui.answers.clear();
    EXPECT_TRUE(bme_ask_save(e.sh, e.st, e.ui));
    // The counter covers the whole test: the first call asked once, and a second question here
    // would make it 2. The unchanged picture is let through without asking.
    EXPECT_EQ(e.ui.asked, 1);
}

TEST(BmeFiles, NamesTypedIntoTheOpenDialog)
{
    // Text without quotes is one name, spaces included, as "my pic.bmp" shows. With quotes, each
    // pair encloses a name, with or without a space between pairs; an empty pair adds nothing, and
    // a missing closing quote lets the name run to the end of the text.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"logo.bmp", {"logo.bmp"}},
        {"my pic.bmp", {"my pic.bmp"}},
        {"\"a.bmp\" \"b.png\"", {"a.bmp", "b.png"}},
        {"\"a b.bmp\"\"c.gif\" \"\"", {"a b.bmp", "c.gif"}},
        {"\"unclosed.bmp", {"unclosed.bmp"}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(bme_typed_names(text), names) << text;
}

TEST(BmeFiles, UnreadableAndInvalidFilesKeepTheDocument)
{
    Editor e;
    const std::string good = e.dir.file("good.bmp"), junk = e.dir.file("junk.bmp");
    write_mono(good, {"#."});
    // The two letters are the start of a real BMP header, so the refusal is about missing data
    // rather than a wrong file type.
    file_write_replace(junk, std::vector<uint8_t>{'B', 'M', 1, 2, 3});
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, good));
    EXPECT_FALSE(bme_open_file(e.sh, e.st, e.ui, e.dir.file("missing.bmp")));
    EXPECT_FALSE(bme_open_file(e.sh, e.st, e.ui, junk));
    ASSERT_EQ(e.ui.messages.size(), 2u);
    EXPECT_EQ(e.ui.messages[0].text, "Cannot Open Bitmapfile <" + e.dir.file("missing.bmp") +
                                         "> !\n(No such file or directory)");
    EXPECT_EQ(e.ui.messages[1].text,
              "'" + junk +
                  "'\n is not a valid Bitmap !\n(the file ends before the picture is complete)");
    EXPECT_EQ(e.sh.current_path, good);
    // good.bmp has black at (0, 0), so the canvas still shows the old document and not just its
    // name.
    EXPECT_EQ(e.st.work_bitmap.at(0, 0), RASTER_BLACK);
}

TEST(BmeFiles, AGifTooLargeToOpenWholeSaysWhy)
{
    // 256 images, one more than a list has slots for: refused, with the reason, rather than
    // opened as 255 frames; the document stays.
    Editor e;
    const std::string good = e.dir.file("good.bmp"), gif = e.dir.file("long.gif");
    write_mono(good, {"#."});
    ASSERT_TRUE(file_write_replace(gif, hostile_lists::gif_frames(4, 4, 256)));
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, good));
    EXPECT_FALSE(bme_open_file(e.sh, e.st, e.ui, gif));
    ASSERT_EQ(e.ui.messages.size(), 1u);
    EXPECT_EQ(e.ui.messages[0].text, "'" + gif +
                                         "'\n is not a valid Bitmap !\n(the picture is larger "
                                         "than allowed: 256 images, a picture list has slots for "
                                         "255)");
    EXPECT_EQ(e.sh.current_path, good);
}

TEST(BmeFiles, EveryRefusalNamesItsReasonAndKeepsTheDocument)
{
    Editor e;
    const std::string good = e.dir.file("good.bmp");
    write_mono(good, {"#."});
    ASSERT_TRUE(file_write_replace(e.dir.file("empty.gif"), hostile_lists::gif_frames(4, 4, 3, 1)));
    ASSERT_TRUE(
        file_write_replace(e.dir.file("cut.gif"), hostile_lists::gif_frames_cut(64, 64, 16, 3)));
    ASSERT_TRUE(file_write_replace(e.dir.file("short.png"), std::vector<uint8_t>{0x89, 'P', 'N'}));
    std::filesystem::create_directory(e.dir.file("folder.bmp"));
    // Opening a pipe for reading would wait for a writer: refused at once.
    ASSERT_EQ(::mkfifo(e.dir.file("pipe.bmp").c_str(), 0600), 0);
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, good));
    const struct {
        const char* file;
        // The two openings of the message differ: "Cannot Open Bitmapfile <" for a file that can't
        // be opened, a single quote for one that can't be decoded. Comparing from the path onwards
        // covers both, and the "> !" or "'" at the start of each text tells which kind it was.
        const char* text;  // the message after the path
    } refused[] = {
        {"empty.gif", "'\n is not a valid Bitmap !\n(the header holds values the format does not "
                      "allow: image 2 is 0 x 0 dots)"},
        {"cut.gif", "'\n is not a valid Bitmap !\n(the file ends before the picture is complete)"},
        {"short.png", "'\n is not a valid Bitmap !\n(not a file of this picture type)"},
        {"folder.bmp", "> !\n(not a regular file)"},
        {"pipe.bmp", "> !\n(not a regular file)"},
    };
    for (const auto& c : refused) {
        // Cleared for each file so that the count of 2 below means one message from the open and
        // one from the append.
        e.ui.messages.clear();
        const std::string path = e.dir.file(c.file);
        EXPECT_FALSE(bme_open_file(e.sh, e.st, e.ui, path)) << c.file;
        EXPECT_FALSE(bme_append_file(e.sh, e.st, e.ui, path)) << c.file;
        ASSERT_EQ(e.ui.messages.size(), 2u) << c.file;
        for (const auto& m : e.ui.messages) {
            EXPECT_EQ(m.caption, "Error");
            EXPECT_TRUE(m.text.ends_with(path + c.text)) << m.text;
        }
        EXPECT_EQ(e.sh.current_path, good);
        // A refused append must not leave a half-added slot behind, so the list still counts one
        // picture.
        EXPECT_EQ(e.st.pictures.count, 1);
        EXPECT_EQ(e.st.work_bitmap.at(0, 0), RASTER_BLACK);
    }
}

TEST(BmeFiles, FilesNamedAtStartKeepTheirDelaysAloneAndPlayTogether)
{
    // A font text (no delays) with codes 65, 66 and 124, then a picture.
    Editor e;
    const std::string font = e.dir.file("f.fxt");
    // A number line gives the character code and the lines after it the rows of that glyph. The
    // code is also the slot, so the list starts at 65 and has a gap between 66 and 124.
    const std::string text = "65\n#.\n.#\n66\n##\n..\n124\n.#\n.#\n";
    ASSERT_TRUE(file_write_replace(font, std::vector<uint8_t>(text.begin(), text.end())));
    const std::string dot = e.dir.file("dot.bmp");
    write_mono(dot, {"#."});
    struct Case {
        std::vector<std::string> args;
        int delay;  // of the first picture, slot 65
    };
    // The font alone keeps its delay of 0. With a second file the opened picture in slot 65 gets a
    // delay of 1 so the list can play, while slot 66 stays at 0. Both cases run in one editor,
    // hence the cleared field records.
    for (const Case& c : {Case{{font}, 0}, Case{{font, dot}, 1}}) {
        e.ui.fields.clear();
        bme_open_args(e.sh, e.st, e.ui, c.args);
        ASSERT_EQ(e.st.pictures.first, 65) << c.args.size();
        EXPECT_EQ(e.st.pictures.delay[65], c.delay) << c.args.size();
        EXPECT_EQ(e.st.pictures.delay[66], 0);
        // The dialog's field shows the delay given.
        if (c.delay != 0) {
            EXPECT_NE(std::find(e.ui.fields.begin(), e.ui.fields.end(), std::pair(65, c.delay)),
                      e.ui.fields.end());
        }
    }
}

TEST(BmeFiles, DropsOpenTheFirstAndAppendTheRestOrAppendAllWithCtrl)
{
    Editor e;
    std::vector<std::string> files;
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) {
        files.push_back(e.dir.file(n));
        write_mono(files.back(), {"#."});
    }
    bme_drop_files(e.sh, e.st, e.ui, files, false);
    EXPECT_EQ(e.sh.current_path, files[0]);
    // The first file replaces the document and two are appended, which makes 3. With Ctrl below,
    // nothing is opened: the base picture plus three files makes 4, and the path stays that of the
    // base.
    EXPECT_EQ(e.st.pictures.count, 3);
    EXPECT_EQ(e.st.pictures.delay[1], 1);
    EXPECT_GE(e.ui.multi_shows, 1);

    const std::string base = e.dir.file("base.bmp");
    write_mono(base, {"..", ".."});
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, base));
    bme_drop_files(e.sh, e.st, e.ui, files, true);
    EXPECT_EQ(e.sh.current_path, base);
    EXPECT_EQ(e.st.pictures.count, 4);
}

TEST(BmeFiles, AppendStopsAtSlot255AndKeepsTheEditedPicture)
{
    Editor e;
    const std::string one = e.dir.file("one.bmp");
    write_mono(one, {"#"});
    ImageList& l = e.st.pictures;
    // Slots run from first to first + count - 1, here 1 to 255, so the list is full. The shown
    // slot is first + current: 1 + 254 = 255, the same picture that is put on the canvas below.
    l.first = 1;
    l.count = 255;
    for (int s = 1; s <= 255; ++s)
        l.images[size_t(s)] = mono_dib({"."});
    l.current = 254;
    bme_show_picture(e.st, l.images[255]);
    // Only the working bitmap holds this black dot; images[255] is still white until the append
    // writes the shown picture back.
    e.st.work_bitmap.at(0, 0) = RASTER_BLACK;  // an edit not yet written back
    // The append takes the text as typed into a dialog, quotes included. It returns true even
    // though the list is full; the refusal shows in the message and the unchanged count.
    ASSERT_TRUE(bme_append_file(e.sh, e.st, e.ui, "\"" + one + "\""));
    ASSERT_EQ(e.ui.messages.size(), 1u);
    EXPECT_EQ(e.ui.messages[0].text, "No much Bitmaps, allowed are max. 255!\n");
    EXPECT_EQ(l.count, 255);
    EXPECT_TRUE(l.images[256 - 1].width() == 1);
    EXPECT_EQ(dib_pixel(l.images[255], 0, 0), 0u);  // the edit survived the append
}

TEST(BmeFiles, ExportProposesTheNameWithItsDotMadeUnderscore)
{
    // Only a dot after the last slash is replaced: "logo.bmp" becomes "logo_bmp", while "v1.2" is
    // a folder and keeps its dot.
    EXPECT_EQ(bme_export_name("/data/logo.bmp"), "/data/logo_bmp");
    EXPECT_EQ(bme_export_name("/data/v1.2/logo"), "/data/v1.2/logo");  // a folder's dot stays
    EXPECT_EQ(bme_export_name(""), "");

    Editor e;
    const std::string logo = e.dir.file("logo.bmp");
    write_mono(logo, {"#.......#"});
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, logo));
    // Export remembers its file type in filter_nr[1], and this is the entry it offers below. Save
    // As uses filter_nr[0], so the two dialogs don't disturb each other.
    e.sh.settings.filter_nr[1] = 2;
    e.ui.save_answers = {e.dir.file("logo_bmp.h")};  // the dialog added its default ".h"
    ASSERT_EQ(bme_export(e.sh, e.st, e.ui), 1);
    EXPECT_EQ(e.ui.proposed[0], e.dir.file("logo_bmp"));
    EXPECT_EQ(e.ui.offered[0], 2);
    EXPECT_TRUE(std::filesystem::exists(e.dir.file("logo_bmp.h")));
    EXPECT_EQ(e.sh.current_path, logo);  // Export leaves the document's name alone
}

TEST(BmeFiles, SaveAsListsAndTheirPreselection)
{
    struct Case {
        SaveList list;
        int type;
        int32_t width;
        int entry;
    };
    // An entry number means something only within its list: type 12 is entry 9 in list E, 2 in B
    // and 1 in A. Width can matter as well: type 8 in list E gives entry 8 at 320 dots but 5 at
    // 240.
    const Case cases[] = {
        {SaveList::E, 10, 100, 7}, {SaveList::E, 8, 320, 8}, {SaveList::E, 8, 240, 5},
        {SaveList::E, 3, 10, 2},   {SaveList::E, 12, 10, 9}, {SaveList::E, 13, 10, 1},
        {SaveList::B, 6, 10, 1},   {SaveList::B, 12, 10, 2}, {SaveList::B, 1, 10, 2},
        {SaveList::A, 12, 10, 1},  {SaveList::C, 7, 10, 4},  {SaveList::D, 7, 10, 1},
        {SaveList::D, 6, 10, 3},   {SaveList::C, 9, 10, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bme_save_preselect(c.list, c.type, c.width), c.entry)
            << int(c.list) << " type " << c.type << " width " << c.width;

    PixelForgeState st;
    st.pictures.count = 1;
    // For a single picture 2 colours give list E, up to 4 give C, and from 5 on D, unless the
    // picture is transparent, which gives C. Only the first element names its type; the loop
    // deduces the others from it.
    for (auto [colours, transparent, list] : {std::tuple{2, false, SaveList::E},
                                              {4, false, SaveList::C},
                                              {5, true, SaveList::C},
                                              {5, false, SaveList::D},
                                              {256, false, SaveList::D}}) {
        st.colours = colours;
        st.pictures.transparent = transparent;
        EXPECT_EQ(bme_save_list(st), list) << colours;
    }
    // More than one picture changes the choice: the same 2 colours that gave list E now give B.
    // The last case above left transparent at false.
    st.pictures.count = 3;
    st.colours = 2;
    EXPECT_EQ(bme_save_list(st), SaveList::B);
    EXPECT_EQ(bme_save_filters(SaveList::B)[1].patterns,
              (std::vector<std::string>{"*.FXT", "*.fxt"}));
}

TEST(BmeFiles, MirroredBlhChoosesItsEntryAndThePlainOneWritesHighBitFirst)
{
    Editor e;
    const std::string blh = e.dir.file("pic.blh");
    write_mono(blh, {"#.......", "........"}, 1);  // least significant bit first
    // The flag has to be set before the open, since it tells the reader which end of each byte is
    // the leftmost dot. The document then counts as type 10, which preselects entry 7 in the save
    // dialog.
    e.sh.mirror_flag = 1;
    ASSERT_TRUE(bme_open_file(e.sh, e.st, e.ui, blh));
    EXPECT_EQ(e.st.work_bitmap.at(0, 0), RASTER_BLACK);
    EXPECT_EQ(bme_document_type(e.sh), 10);
    const std::string out = e.dir.file("out.blh");
    e.ui.entries = {6};
    e.ui.save_answers = {out};
    ASSERT_EQ(bme_save(e.sh, e.st, e.ui, ""), 1);
    EXPECT_EQ(e.ui.offered[0], 7);  // "LOM422-C mirror BLH Bitmaps (*.BLH)"
    // The entry picked in the dialog decides the bit order, not the way the document was read:
    // entry 6 clears the flag and entry 7 sets it again below.
    EXPECT_EQ(e.sh.mirror_flag, 0);
    EXPECT_EQ(e.sh.settings.filter_nr[0], 6);
    ImageList back;
    int converted = 0;
    ASSERT_TRUE(imgfile_load_for_edit(back, out, 0, ImgfileEditOptions{},
                                      converted));  // read most significant bit first
    EXPECT_EQ(dib_pixel(back.images[1], 0, 0), 0u);
    // Checking both ends of the row catches a reversed byte, which would put the black dot at 7
    // and white at 0.
    EXPECT_EQ(dib_pixel(back.images[1], 7, 0), 0xFFFFFFu);
    imglist_free(back);
    // The mirrored entry writes the same picture least significant bit first.
    const std::string mirrored = e.dir.file("mirrored.blh");
    e.ui.entries = {7};
    e.ui.save_answers = {mirrored};
    ASSERT_EQ(bme_save(e.sh, e.st, e.ui, ""), 1);
    EXPECT_EQ(e.sh.mirror_flag, 1);
    std::vector<uint8_t> plain, low_first;
    ASSERT_TRUE(file_read_all(out, plain, 1 << 16));
    ASSERT_TRUE(file_read_all(mirrored, low_first, 1 << 16));
    ASSERT_EQ(plain.size(), low_first.size());
    // Byte 2 holds the first eight dots, "#.......": read from the high bit that is 1000 0000, or
    // 0x80, and from the low bit 0000 0001, or 0x01.
    EXPECT_EQ(plain[2], 0x80);
    EXPECT_EQ(low_first[2], 0x01);
}

TEST(BmeFiles, NamesOfImportsAndOfTheRunningEditorASecondStartLooksFor)
{
    WinFontImport imp;
    imp.face = "ARIAL";
    imp.charset = 0;
    imp.bold = 0;
    imp.size = 24;
    // The name joins face, character set, N or B for normal or bold, first and last code, and
    // size. A single character still gets both ends, as in 65-65.
    EXPECT_EQ(bme_import_name(imp, 32, 127), "ARIAL_ANSI_N_32-127_24");
    imp.bold = 1;
    EXPECT_EQ(bme_import_name(imp, 65, 65), "ARIAL_ANSI_B_65-65_24");

    EXPECT_EQ(bme_instance_title({}), "");
    EXPECT_EQ(bme_instance_title({"/data/pics/logo.bmp"}), "PixelForge - logo.bmp");
    // Either kind of slash ends the folder part, and a quote left at the end of the argument is
    // dropped. Of several arguments the last one gives the title, as the next line shows.
    EXPECT_EQ(bme_instance_title({"C:\\pics\\logo.bmp\""}), "PixelForge - logo.bmp");
    EXPECT_EQ(bme_instance_title({"a.bmp", "/x/b.bmp"}), "PixelForge - b.bmp");
}

TEST(BmeFiles, ImportedFontIsAChangedUntitledList)
{
    Editor e;
    WinFontImport imp;
    imp.face = "DejaVu Sans";
    imp.charset = 0;
    imp.size = 12;
    imp.range_count = 1;
    imp.ranges[0] = {65, 67, 65, 67};
    struct Chooser : ScriptedUi {
        // Accepts the dialog without touching the import, so the face, size and range set above
        // are what gets built.
        bool choose_import_font(WinFontImport&) override { return true; }
    };
    Chooser ui;
    e.st.view = &ui;
    bme_import_font(e.sh, e.st, ui, imp);
    EXPECT_EQ(e.sh.current_path, "DejaVu Sans_ANSI_N_65-67_12");
    EXPECT_EQ(e.st.pictures.first, 65);
    EXPECT_EQ(e.st.pictures.count, 3);
    // There is no file behind an imported list, so it starts as changed and untitled: leaving it
    // brings the save question, and saving asks for a name.
    EXPECT_EQ(e.st.changes, 1);
    EXPECT_EQ(e.sh.untitled, 1);
    EXPECT_EQ(e.sh.settings.filter_nr[0], 12);
    EXPECT_EQ(ui.multi_shows, 1);
    EXPECT_EQ(e.st.bpp, 1);
}

TEST(BmeFiles, NewPictureAtEveryDepth)
{
    // Colours is 2 to the power of the depth, from 2 at 1 bit to 16777216 at 24 bits. Each depth
    // gets a new Editor, so the single follow call counted at the end belongs to that depth alone.
    for (auto [bpp, colours] : {std::pair{1, 2}, {4, 16}, {8, 256}, {16, 65536}, {24, 16777216}}) {
        Editor e;
        e.st.width = 7;
        e.st.height = 5;
        e.st.bpp = bpp;
        e.st.colours = colours;
        bme_new_picture(e.sh, e.st, e.ui);
        const DibImage& d = e.st.pictures.images[1];
        EXPECT_EQ(d.bpp(), bpp);
        EXPECT_EQ(d.width(), 7);
        // (6, 4) is the last dot of a 7 x 5 picture. At 1 bit, 7 dots don't fill a byte, so this
        // also shows that the white reaches the end of an uneven row.
        EXPECT_EQ(dib_pixel(d, 6, 4), 0xFFFFFFu) << bpp;
        EXPECT_EQ(e.st.work_bitmap.mono, bpp == 1);
        EXPECT_EQ(e.sh.current_path, "");
        EXPECT_EQ(e.st.changes, 0);
        EXPECT_EQ(e.ui.follows, 1);
    }
}
