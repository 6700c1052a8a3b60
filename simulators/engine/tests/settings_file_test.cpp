// Settings sections and the memory image file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/ini.h"
#include "platform/path.h"
#include "fresh_process.h"
#include "scoped_environment.h"
#include "sim_harness.h"
#include "engine/settings_file.h"

namespace fs = std::filesystem;

namespace {

using TempDir = SimTempDir;

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const ModelRow& row(SimModelId id)
{
    return model_row(id);
}

TEST(Settings, DefaultsPerModelWhenTheFileOrSectionIsMissing)
{
    TempDir dir;
    const SimSettings z = sim_settings_read(row(SIM_ZOLT436_D), dir.at("simulator.ini"));
    EXPECT_EQ(z.baud, 115200);
    EXPECT_EQ(z.mem_kb, 32);
    EXPECT_EQ(z.protocol, 1);
    EXPECT_EQ(z.adr, 7);
    EXPECT_EQ(z.com, 0);
    EXPECT_EQ(z.xpos, 100);
    EXPECT_EQ(z.ypos, 60);
    EXPECT_EQ(z.show_window, 1);
    EXPECT_EQ(sim_settings_read(row(SIM_LOM450_E), dir.at("simulator.ini")).mem_kb, 512);
    EXPECT_EQ(sim_settings_read(row(SIM_LOM450K_E), dir.at("simulator.ini")).baud, 9600);
    EXPECT_EQ(sim_settings_read(row(SIM_LOM412_B), dir.at("simulator.ini")).mem_kb, 32);
    EXPECT_EQ(sim_settings_read(row(SIM_LOM422_C), dir.at("simulator.ini")).vlcbl, 2);
    EXPECT_EQ(sim_settings_read(row(SIM_LOM436_D), dir.at("simulator.ini")).vlcbl, 0);
}

TEST(Settings, RangesAreAppliedAfterReading)
{
    TempDir dir;
    const std::string ini = dir.at("simulator.ini");
    write_file(ini, "[Zolt436-D]\r\ncom=none\r\nzoom=3\r\nmemKB=48\r\nbaud=fast\r\n"
                    "[LOM450-E]\r\ncom=9\r\nzoom=3\r\nmemKB=99999999\r\n"
                    "[LOM436-D]\r\ncom=8\r\nzoom=3\r\nmemKB=0\r\n"
                    "[LOM450K-E]\r\nzoom=2\r\nmemKB=1024\r\ncom=-1\r\n");
    const SimSettings z = sim_settings_read(row(SIM_ZOLT436_D), ini);
    EXPECT_EQ(z.com, 0);
    EXPECT_EQ(z.zoom, 3);
    EXPECT_EQ(z.mem_kb, 32);
    EXPECT_EQ(z.baud, 9600);  // not a number: the start value
    EXPECT_EQ(sim_image_base_size(row(SIM_ZOLT436_D), z), 32768u);
    const SimSettings e = sim_settings_read(row(SIM_LOM450_E), ini);
    EXPECT_EQ(e.com, 0);
    EXPECT_EQ(e.zoom, 1);
    EXPECT_EQ(e.mem_kb, 16384);  // capped: no allocation beyond 16 MB
    const SimSettings d = sim_settings_read(row(SIM_LOM436_D), ini);
    EXPECT_EQ(d.com, 8);
    EXPECT_EQ(d.zoom, 3);
    EXPECT_EQ(d.mem_kb, 64);
    const SimSettings k = sim_settings_read(row(SIM_LOM450K_E), ini);
    EXPECT_EQ(k.zoom, 2);
    EXPECT_EQ(k.mem_kb, 1024);
    EXPECT_EQ(k.com, 0);
    write_file(ini, "[Zolt436-D]\r\nmemKB=64\r\n");
    EXPECT_EQ(sim_image_base_size(row(SIM_ZOLT436_D), sim_settings_read(row(SIM_ZOLT436_D), ini)),
              65536u);
}

// Stored places of the windows at the extremes come within what a window system takes.
TEST(Settings, PlacesAtTheExtremesAreClamped)
{
    TempDir dir;
    const std::string ini = dir.at("simulator.ini");
    struct Case {
        const char* stored;
        long place;
    };
    const Case cases[] = {
        {"2147483647", 32767}, {"9223372036854775808", 32767}, {"-2147483648", -32768}, {"0", 0}};
    const std::vector<long SimSettings::*> places = {
        &SimSettings::xpos,  &SimSettings::ypos, &SimSettings::iopx, &SimSettings::iopy,
        &SimSettings::kbx,   &SimSettings::kby,  &SimSettings::lcdx, &SimSettings::lcdy,
        &SimSettings::custx, &SimSettings::custy};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string text = "[LOM450-E]\r\n";
        for (const char* key :
             {"xpos", "ypos", "iopx", "iopy", "kbx", "kby", "lcdx", "lcdy", "custx", "custy"})
            text += std::string(key) + "=" + c.stored + "\r\n";
        write_file(ini, text);
        const SimSettings s = sim_settings_read(row(SIM_LOM450_E), ini);
        for (long SimSettings::*place : places)
            EXPECT_EQ(s.*place, c.place);
    }
}

// Every simulator writes back a value it did not change as the file held it: the place of a
// panel or of the custom LCD dialog that never opened stays as it was stored, whether the
// model has that dialog (eight of the nine) or not (the LOM450K-E); a moved one is written.
TEST(Settings, ValuesNothingChangedKeepTheirTextInEveryModel)
{
    const char* const stored =
        "com=9\r\nbaud=fast\r\nprotocol=01\r\nadr=3\r\nbeep=0 \r\n"
        "xpos=0100\r\nypos=+60\r\nzoom=07\r\nontop=0\r\n"
        "iopvisible=0\r\niopx=2147483647\r\niopy=9223372036854775808\r\n"
        "kbvisible=0\r\nkbx=-9223372036854775809\r\nkby=2147483648\r\n"
        "ainvisible=0\r\nainx=2147483647\r\nainy=9223372036854775808\r\n"
        "lcdvisible=0\r\nlcdx=40000\r\nlcdy=-40000\r\nView90=0\r\nShowWindow=1\r\n"
        "viewlom=0\r\nvlctyp=1\r\nvlcpol=1\r\nvlcbl=0\r\n"
        "custx=9223372036854775808\r\ncusty=2147483647\r\nmemKB=abc\r\n";
    const struct {
        SimModelId model;
        bool custom_dialog;  // custx and custy are the model's keys
    } models[] = {{SIM_ZOLT436_D, true}, {SIM_LOM450_E, true}, {SIM_LOM450K_E, false},
                  {SIM_LOM436_D, true},  {SIM_LOM436_C, true}, {SIM_LOM422_C, true},
                  {SIM_LOM422_D, true},  {SIM_LOM416_C, true}, {SIM_LOM412_B, true}};
    static_assert(std::size(models) == SIM_MODEL_COUNT);
    for (const auto& c : models) {
        const ModelRow& r = row(c.model);
        SCOPED_TRACE(r.name);
        TempDir dir;
        const std::string ini = dir.at("simulator.ini");
        const std::string text = std::string("[") + r.name + "]\r\n" + stored;
        write_file(ini, text);
        SimSettings s = sim_settings_read(r, ini);
        if (c.custom_dialog) {
            EXPECT_EQ(s.custx, 32767);
            EXPECT_EQ(s.custy, 32767);
        }
        ASSERT_TRUE(sim_settings_write(r, s, ini));
        EXPECT_EQ(read_file(ini), text);

        // The panel and the dialog opened and were moved; the window was moved off the screen.
        s.iopx = 300;
        s.custx = 40;
        s.custy = 50;
        s.xpos = -20;
        ASSERT_TRUE(sim_settings_write(r, s, ini));
        IniFile file;
        ASSERT_TRUE(ini_load(file, ini));
        EXPECT_EQ(ini_get_string(file, r.name, "iopx", ""), "300");
        EXPECT_EQ(ini_get_string(file, r.name, "iopy", ""), "9223372036854775808");
        EXPECT_EQ(ini_get_string(file, r.name, "xpos", ""), "0");
        EXPECT_EQ(ini_get_string(file, r.name, "custx", ""),
                  c.custom_dialog ? "40" : "9223372036854775808");
        EXPECT_EQ(ini_get_string(file, r.name, "custy", ""), c.custom_dialog ? "50" : "2147483647");
    }
}

TEST(Settings, RoundTripWritesOnlyTheModelsKeysAndKeepsOtherSections)
{
    TempDir dir;
    const std::string ini = dir.at("simulator.ini");
    write_file(
        ini, "; shared "
             "file\r\n[LOM436-D]\r\nzoom=2\r\n[Zolt436-D]\r\nadr=3\r\nmemKB=64\r\nextra=keep\r\n");
    SimSettings s = sim_settings_read(row(SIM_ZOLT436_D), ini);
    EXPECT_EQ(s.adr, 3);
    s.com = 0;
    s.baud = 57600;
    s.zoom = 2;
    s.view90 = 1;
    s.xpos = -40;
    s.ypos = 300;
    ASSERT_TRUE(sim_settings_write(row(SIM_ZOLT436_D), s, ini));
    const SimSettings back = sim_settings_read(row(SIM_ZOLT436_D), ini);
    EXPECT_EQ(back.baud, 57600);
    EXPECT_EQ(back.zoom, 2);
    EXPECT_EQ(back.view90, 1);
    EXPECT_EQ(back.xpos, 0);
    EXPECT_EQ(back.ypos, 300);
    IniFile file;
    ASSERT_TRUE(ini_load(file, ini));
    EXPECT_EQ(ini_get_string(file, "Zolt436-D", "com", ""), "none");
    EXPECT_EQ(ini_get_string(file, "Zolt436-D", "extra", ""), "keep");
    EXPECT_EQ(ini_get_string(file, "Zolt436-D", "memKB", ""), "64");
    EXPECT_EQ(ini_get_string(file, "LOM436-D", "zoom", ""), "2");
    EXPECT_FALSE(ini_has_key(file, "Zolt436-D", "kbvisible"));  // not a key of this model
    EXPECT_TRUE(ini_has_key(file, "Zolt436-D", "ShowWindow"));
    EXPECT_EQ(read_file(ini).rfind("; shared file", 0), 0u);
}

TEST(Settings, SimulatorsEndingTogetherKeepEachOthersSections)
{
    TempDir dir;
    const std::string ini = dir.at("simulator.ini");
    std::vector<std::thread> writers;
    for (const ModelRow& r : model_rows()) {
        writers.emplace_back([&r, &ini] {
            for (int i = 0; i < 5; ++i) {
                SimSettings s = sim_settings_defaults(r);
                s.xpos = 10 + i;
                EXPECT_TRUE(sim_settings_write(r, s, ini));
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(ini_read_section_names(ini).size(), size_t(SIM_MODEL_COUNT));
    for (const ModelRow& r : model_rows())
        EXPECT_EQ(sim_settings_read(r, ini).xpos, 14) << r.name;
}

TEST(ImageFile, SizesFollowTheModelTheSettingsAndTheFile)
{
    TempDir dir;
    FlashImage img;
    // No file: all 0xFF in the settings' size.
    SimSettings d = sim_settings_defaults(row(SIM_LOM436_D));
    EXPECT_EQ(sim_image_load(row(SIM_LOM436_D), d, dir.at("LOM436-D.bin"), img),
              ImageLoad::MISSING);
    EXPECT_EQ(flash_size(img), 65536u);
    // A longer file on the LOM436-D: the image takes its length and is written back whole.
    write_file(dir.at("LOM436-D.bin"), std::string(70000, 'a'));
    EXPECT_EQ(sim_image_load(row(SIM_LOM436_D), d, dir.at("LOM436-D.bin"), img), ImageLoad::LOADED);
    EXPECT_EQ(flash_size(img), 70000u);
    img.changed = true;
    ASSERT_TRUE(sim_image_save(dir.at("LOM436-D.bin"), img));
    EXPECT_EQ(fs::file_size(dir.at("LOM436-D.bin")), 70000u);
    // A shorter file leaves the rest 0xFF.
    write_file(dir.at("short.bin"), "xy");
    EXPECT_EQ(sim_image_load(row(SIM_LOM450_E), sim_settings_defaults(row(SIM_LOM450_E)),
                             dir.at("short.bin"), img),
              ImageLoad::LOADED);
    EXPECT_EQ(flash_size(img), 512u * 1024u);
    EXPECT_EQ(img.bytes[1], 'y');
    EXPECT_EQ(img.bytes[2], 0xFF);
    // The Zolt436-D ignores a longer file's tail and writes back its own size.
    write_file(dir.at("Zolt436-D.bin"), std::string(40000, 'z'));
    const SimSettings z = sim_settings_defaults(row(SIM_ZOLT436_D));
    EXPECT_EQ(sim_image_load(row(SIM_ZOLT436_D), z, dir.at("Zolt436-D.bin"), img),
              ImageLoad::LOADED);
    EXPECT_EQ(flash_size(img), 32768u);
    img.changed = true;
    ASSERT_TRUE(sim_image_save(dir.at("Zolt436-D.bin"), img));
    EXPECT_EQ(fs::file_size(dir.at("Zolt436-D.bin")), 32768u);
    // A directory in the file's place cannot be read.
    fs::create_directories(dir.at("LOM412-B.bin"));
    std::string error;
    EXPECT_EQ(sim_image_load(row(SIM_LOM412_B), sim_settings_defaults(row(SIM_LOM412_B)),
                             dir.at("LOM412-B.bin"), img, &error),
              ImageLoad::FAILED);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(flash_size(img), 32768u);
}

TEST(ImageFile, AnUnprogrammedImageLeavesTheFileAndItsTimeAlone)
{
    TempDir dir;
    const std::string path = dir.at("LOM436-C.bin");
    write_file(path, std::string(100, 'q'));
    const auto old_time = fs::last_write_time(path) - std::chrono::hours(1);
    fs::last_write_time(path, old_time);
    FlashImage img;
    ASSERT_EQ(
        sim_image_load(row(SIM_LOM436_C), sim_settings_defaults(row(SIM_LOM436_C)), path, img),
        ImageLoad::LOADED);
    EXPECT_TRUE(sim_image_save(path, img));
    EXPECT_EQ(fs::last_write_time(path), old_time);
    EXPECT_EQ(read_file(path), std::string(100, 'q'));
}

TEST(ImageFile, AFailedWriteKeepsTheOldFileAndIsReported)
{
    TempDir dir;
    const std::string path = dir.at("LOM436-D.bin");
    write_file(path, "old image");
    // The write runs in a process whose files may not grow beyond 4 KB: the 64 KB image
    // cannot be written, the old file must stay.
    EXPECT_TRUE(in_fresh_process([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{4096, 4096};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
        FlashImage img;
        flash_reset(img, 65536);
        img.changed = true;
        std::string error;
        EXPECT_FALSE(sim_image_save(path, img, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(read_file(path), "old image");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
    }));
}

}  // namespace

namespace {

TEST(ImageFile, ARunWithoutProgrammingLeavesTheFileAndAnUploadWritesItBack)
{
    TempDir dir;
    const ModelRow& r = model_row(SIM_LOM436_D);
    const std::string path = dir.at(sim_image_file_name(r));
    write_file(path, std::string(65536, '\xFF'));
    const auto old_time = fs::last_write_time(path) - std::chrono::hours(1);
    fs::last_write_time(path, old_time);
    SimSettings s = sim_settings_defaults(r);
    s.baud = 19200;
    {
        SimHarness h(r.id, 0, false);
        ASSERT_EQ(sim_image_load(r, s, path, h.m().flash), ImageLoad::LOADED);
        sim_settings_apply(h.m(), s);
        h.start();
        EXPECT_EQ(h.m().baud.load(), 19200);
        h.run(cat({esc("?"), esc("MN", {0}), esc("X", {0})}));
        sim_stop(h.m());
        EXPECT_TRUE(sim_image_save(path, h.m().flash));
    }
    EXPECT_EQ(fs::last_write_time(path), old_time);
    {
        SimHarness h(r.id, 0, false);
        ASSERT_EQ(sim_image_load(r, s, path, h.m().flash), ImageLoad::LOADED);
        h.start();
        h.run(program_record(r, 100, 2, 'W', {7, 8}));
        h.run(program_record(r, 0, 0, 'J'));
        sim_stop(h.m());
        EXPECT_TRUE(sim_image_save(path, h.m().flash));
    }
    const std::string back = read_file(path);
    ASSERT_EQ(back.size(), 65536u);
    EXPECT_EQ(back[100], 7);
    EXPECT_EQ(back[101], 8);
}

// The image beside the programs is the module's whatever became of the settings file beside it:
// with a pipe or a folder in the settings file's place the settings go to the user's folder,
// the image is still read there and written back there only after an upload. An image place
// that cannot be used is passed over for the user's folder, where an image found is read.
TEST(ImageFile, TheImageStaysWhereItIsFoundWhateverBecomesOfTheSettings)
{
    TempDir dir;
    ScopedEnvironment env;
    env.set("XDG_CONFIG_HOME", dir.at("config"));
    const ModelRow& r = model_row(SIM_LOM436_D);
    const std::string mine = dir.at("config/dmsuite/LOM436-D.bin");
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Case settings_places[] = {
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"folder", [](const std::string& p) { fs::create_directories(p); }},
    };
    for (const Case& c : settings_places) {
        SCOPED_TRACE(c.name);
        const std::string prog = dir.at(std::string("prog-") + c.name);
        fs::create_directories(prog);
        c.make(prog + "/simulator.ini");
        const std::string beside = prog + "/LOM436-D.bin";
        write_file(beside, std::string(65536, 'b'));
        const auto old_time = fs::last_write_time(beside) - std::chrono::hours(1);
        fs::last_write_time(beside, old_time);
        ASSERT_NE(path_settings_file(SIM_SETTINGS_FILE, prog).path, prog + "/simulator.ini");

        const SimImagePlace place = sim_image_place(r, prog);
        EXPECT_EQ(place.read, beside);
        EXPECT_EQ(place.write, beside);
        FlashImage img;
        ASSERT_EQ(sim_image_load(r, sim_settings_defaults(r), place.read, img), ImageLoad::LOADED);
        EXPECT_EQ(img.bytes[0], 'b');
        EXPECT_TRUE(sim_image_save(place.write, img));
        EXPECT_EQ(fs::last_write_time(beside), old_time);
        EXPECT_FALSE(fs::exists(mine));
        img.changed = true;
        EXPECT_TRUE(sim_image_save(place.write, img));
        EXPECT_NE(fs::last_write_time(beside), old_time);
        EXPECT_FALSE(fs::exists(mine));
    }

    // A folder in the image's place: the user's folder, empty at first, then what it holds.
    const std::string prog = dir.at("prog-image-folder");
    fs::create_directories(prog + "/LOM436-D.bin");
    SimImagePlace place = sim_image_place(r, prog);
    EXPECT_EQ(place.write, mine);
    EXPECT_EQ(place.read, mine);
    FlashImage img;
    EXPECT_EQ(sim_image_load(r, sim_settings_defaults(r), place.read, img), ImageLoad::MISSING);
    img.changed = true;
    EXPECT_TRUE(sim_image_save(place.write, img));
    place = sim_image_place(r, prog);
    EXPECT_EQ(sim_image_load(r, sim_settings_defaults(r), place.read, img), ImageLoad::LOADED);
    // Without the folder the image goes beside the programs again, and is read from the user's
    // folder until then.
    fs::remove(prog + "/LOM436-D.bin");
    place = sim_image_place(r, prog);
    EXPECT_EQ(place.write, prog + "/LOM436-D.bin");
    EXPECT_EQ(place.read, mine);
}

// Without a home folder (no HOME, and no entry for the user in the user database) the image is
// kept beside the program where that can be written, else nowhere, and the simulator says so:
// never in the folder it was started in. An image beside the program is read all the same.
TEST(ImageFile, WithoutAHomeFolderTheImageIsKeptBesideTheProgramOrNowhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a user without an entry takes root to become";
    TempDir dir;
    const ModelRow& r = model_row(SIM_LOM436_D);
    fs::create_directories(dir.at("open"));
    fs::create_directories(dir.at("closed"));
    fs::create_directories(dir.at("work"));
    write_file(dir.at("closed/LOM436-D.bin"), std::string(65536, 'c'));
    FreshProcess how;
    how.limit = std::chrono::seconds(60);
    EXPECT_TRUE(in_fresh_process(
        [&] {
            // The folders down to the test's are open to that user; two are its own.
            ASSERT_EQ(::chmod(std::getenv("TMPDIR"), 0711), 0);
            ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
            for (const char* own : {"open", "work"})
                ASSERT_EQ(::chown(dir.at(own).c_str(), FRESH_UNLISTED_UID, FRESH_UNLISTED_UID), 0);
            ASSERT_EQ(::chmod(dir.at("closed").c_str(), 0555), 0);
            ASSERT_TRUE(fresh_process_become_unlisted());
            for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
                ::unsetenv(name);
            ASSERT_EQ(::chdir(dir.at("work").c_str()), 0);

            const SimImagePlace open = sim_image_place(r, dir.at("open"));
            EXPECT_EQ(open.write, dir.at("open/LOM436-D.bin"));
            EXPECT_EQ(open.read, open.write);
            EXPECT_EQ(open.note, "");

            const SimImagePlace closed = sim_image_place(r, dir.at("closed"));
            EXPECT_EQ(closed.write, "");
            EXPECT_EQ(closed.read, dir.at("closed/LOM436-D.bin"));
            EXPECT_EQ(closed.note, dir.at("closed/LOM436-D.bin") +
                                       " cannot be written and no home folder is known to keep "
                                       "the image in: an upload is not kept");
            FlashImage img;
            ASSERT_EQ(sim_image_load(r, sim_settings_defaults(r), closed.read, img),
                      ImageLoad::LOADED);
            EXPECT_EQ(img.bytes[0], 'c');
            img.changed = true;
            std::string error;
            EXPECT_FALSE(sim_image_save(closed.write, img, &error));
            EXPECT_EQ(error, "the upload is not kept: there is no place for the image");
            EXPECT_TRUE(fs::is_empty(dir.at("work")));
        },
        how));
}

}  // namespace
