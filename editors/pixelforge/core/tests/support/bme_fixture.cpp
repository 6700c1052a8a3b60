/*
 * Builds small pictures from text, loads them into an editor state and reads rasters back as text,
 * so a test can compare drawings as strings. A picture from mono_dib or blank_dib goes through
 * show_single into slot 1 of the document, and raster_rows turns a raster into rows again.
 * ScriptedUi stands in for the user: its dialogs take replies from queues that the test fills
 * beforehand, and log what they were given. TempDir and write_mono supply picture files on disk.
 */
#include "bme_fixture.h"

#include <gtest/gtest.h>

DibImage mono_dib(const std::vector<std::string>& rows)
{
    DibImage d;
    // The width comes from the first row, so rows must hold at least one string, and the other
    // rows should have the same length.
    EXPECT_TRUE(dib_create(d, int32_t(rows[0].size()), int32_t(rows.size()), 1, nullptr));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            dib_put_index(d, int32_t(x), int32_t(y), rows[y][x] == '#' ? 1 : 0);
    return d;
}

DibImage blank_dib(int32_t w, int32_t h, int bpp)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, 0xFFFFFF);
    return d;
}

std::vector<std::string> raster_rows(const Raster& r)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < r.height; ++y) {
        std::string s;
        for (int32_t x = 0; x < r.width; ++x)
            s += r.at(x, y) == 0 ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

void show_single(PixelForgeState& st, const DibImage& dib, int32_t canvas_w, int32_t canvas_h)
{
    // The transparency settings are carried across imglist_free, so a test may set them before it
    // calls this.
    const int16_t transparent = st.pictures.transparent;
    const BgrTriple key = st.pictures.key;
    imglist_free(st.pictures);
    st.pictures.transparent = transparent;
    st.pictures.key = key;
    st.pictures.first = 1;
    st.pictures.count = 1;
    EXPECT_TRUE(dib_duplicate(dib, st.pictures.images[1]));
    st.canvas_width = canvas_w;
    st.canvas_height = canvas_h;
    bme_show_picture(st, st.pictures.images[1]);
}

#include "imaging/formats/imgfile.h"

#include <filesystem>
#include <random>

bool ScriptedUi::ask_yes_no(const std::string&, const std::string&)
{
    ++asked;
    // An unscripted question is answered No, but it still counts in asked.
    if (answers.empty())
        return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<std::string> ScriptedUi::open_files(const std::string&,
                                                const std::vector<FileFilter>& f, int& entry,
                                                const std::string&)
{
    // entry comes in as the preselected filter and goes out as the chosen one, so it is logged
    // before a queued value replaces it.
    offered.push_back(entry);
    filter_lists.push_back(f);
    if (!entries.empty()) {
        entry = entries.front();
        entries.pop_front();
    }
    // The entry above is used up even when this call then ends as a cancel, so the two queues have
    // to be filled in step.
    if (open_answers.empty())
        return {};
    auto a = open_answers.front();
    open_answers.pop_front();
    return a;
}

std::string ScriptedUi::save_file(const std::string&, const std::vector<FileFilter>& f, int& entry,
                                  const std::string&, const std::string&, const std::string& name)
{
    offered.push_back(entry);
    filter_lists.push_back(f);
    proposed.push_back(name);
    if (!entries.empty()) {
        entry = entries.front();
        entries.pop_front();
    }
    if (save_answers.empty())
        return {};
    auto a = save_answers.front();
    save_answers.pop_front();
    return a;
}

TempDir::TempDir()
{
    std::random_device rd;
    path =
        (std::filesystem::temp_directory_path() / ("bme-" + std::to_string(rd()))).string() + "/";
    std::filesystem::create_directories(path);
    // Private to this user, as a link directory must be.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
}

void write_mono(const std::string& path, const std::vector<std::string>& rows, int mirror)
{
    ImageList list;
    list.first = 1;
    list.count = 1;
    list.images[1] = mono_dib(rows);
    (void)imgfile_save(list, path, mirror);
}
