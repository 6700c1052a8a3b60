/*
 * Checks the settings-file code at two levels. The tests in memory parse a text, look names up or
 * set them, and compare the serialized text byte for byte; the tests on disk go through load, set
 * and save in a temporary directory and look at what is left there. One IniFile carries the state
 * through these calls, including whether the file existed and why the last step failed. A missing
 * file loads as empty settings and may be created by the save, while a file that exists but could
 * not be read makes every later save fail, so its old contents survive.
 */
#include "platform/ini.h"
#include "path_tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

IniFile parsed(std::string_view bytes)
{
    IniFile ini;
    ini_parse(ini, bytes);
    return ini;
}

// One key changed in a settings file as the programs change one: load, set, save.
bool set_in_file(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value, PlatformFailure* why = nullptr)
{
    IniFile ini;
    // The chain stops at the first step that fails: after a failed load nothing is set or saved,
    // and after a refused name nothing is saved. A missing file counts as loaded, so this call
    // also creates files.
    const bool ok =
        ini_load(ini, path) && ini_set_string(ini, section, key, value) && ini_save(ini);
    if (!ok && why)
        *why = ini.failure;
    return ok;
}

// The load's result is dropped, so callers pass a def that differs from the number they expect; a
// key that was not found then cannot pass for the right value.
int int_in_file(const std::string& path, std::string_view section, std::string_view key, int def)
{
    IniFile ini;
    ini_load(ini, path);
    return ini_get_int(ini, section, key, def);
}

// Several tests depend on the exact lines here. A line added to the first section changes the
// entry count and the positions checked in SectionsAndEntriesInFileOrder, and any change must be
// repeated in the full text expected by WritesKeepEverythingElse. The last section repeats the
// first one's name in another case, to show that look-ups stop at the first match.
const char* const SAMPLE = "; settings of the editor\r\n"
                           "[LomEditor]\r\n"
                           "HelpPath=.\\Help\\\r\n"
                           "  Font = \"Courier New\",-11,0,0  \r\n"
                           "Find1=a;b # c=d\r\n"
                           "File0=..\\Data\\demo.lmc\r\n"
                           "quoted='single'\r\n"
                           "half=\"open\r\n"
                           "novalue\r\n"
                           "empty=\r\n"
                           "\r\n"
                           "[Syntax]\r\n"
                           "Comment=170,170,170,0\r\n"
                           "#AB=draw a box; x1,y1,x2,y2\r\n"
                           ";Makro=1,2,3,4\r\n"
                           "\r\n"
                           "[lomeditor]\r\n"
                           "HelpPath=second section is never read\r\n";

TEST(Ini, ValuesAreKeptVerbatim)
{
    IniFile ini = parsed(SAMPLE);
    const struct {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"LomEditor", "HelpPath", ".\\Help\\"},
        {"LOMEDITOR", "helppath", ".\\Help\\"},            // names without regard to case
        {"LomEditor", "Font", "\"Courier New\",-11,0,0"},  // blanks around key and value go
        {"LomEditor", "Find1", "a;b # c=d"},               // ';', '#', '=' are data
        {"LomEditor", "File0", "..\\Data\\demo.lmc"},
        {"LomEditor", "quoted", "single"},  // a matching pair of quotes goes
        {"LomEditor", "half", "\"open"},
        {"LomEditor", "empty", ""},
        {"Syntax", "#AB", "draw a box; x1,y1,x2,y2"},  // a key may begin with '#'
        {"Syntax", "Comment", "170,170,170,0"},
    };
    // "DEFAULT" is none of the wanted values, so the entry "empty" proves that a key with nothing
    // after its '=' is present and gives "", not the default.
    for (const auto& c : cases)
        EXPECT_EQ(ini_get_string(ini, c.section, c.key, "DEFAULT"), c.want)
            << c.section << "/" << c.key;
}

TEST(Ini, MissingEntriesGiveTheDefault)
{
    IniFile ini = parsed(SAMPLE);
    const struct {
        const char* section;
        const char* key;
    } cases[] = {
        {"LomEditor", "ExePath"},  // key missing
        {"Nowhere", "HelpPath"},   // section missing
        {"Syntax", "HelpPath"},    // only in another section
        {"LomEditor", "novalue"},  // a line without '='
        {"Syntax", ";Makro"},      // a comment is no key
        {"Syntax", "Makro"},      {"LomEditor", ""},
    };
    // All three ways of asking must agree that the entry is absent; a reader that took "novalue"
    // for a key with an empty value would fail at the first of them.
    for (const auto& c : cases) {
        EXPECT_EQ(ini_get_string(ini, c.section, c.key, ".\\bin\\"), ".\\bin\\")
            << c.section << "/" << c.key;
        EXPECT_EQ(ini_get_int(ini, c.section, c.key, -5), -5);
        EXPECT_FALSE(ini_has_key(ini, c.section, c.key));
    }
    IniFile none;
    // Even a missing directory is no load error: the result is true, with exists false and every
    // look-up giving its default.
    EXPECT_TRUE(ini_load(none, "/nonexistent-dir/x.ini"));
    EXPECT_FALSE(none.exists);
    EXPECT_EQ(ini_get_string(none, "a", "b", "dflt"), "dflt");
}

// An optional sign and the digits right after it count, and reading stops at the first other
// character: "3.14" gives 3 and "0x10" gives 0. Without a digit in that place, as in "- 5" or a
// quoted "9", the default 42 comes back. Numbers outside the range of int are clamped, so
// 99999999999 gives INT_MAX instead of wrapping round.
TEST(Ini, IntegersTakeTheLeadingNumber)
{
    const struct {
        const char* value;
        int want;
    } cases[] = {
        {"115200", 115200},
        {"-7", -7},
        {"+3", 3},
        {"12abc", 12},
        {"3.14", 3},
        {"0x10", 0},
        {"abc", 42},
        {"", 42},
        {"- 5", 42},
        {"none", 42},
        {"\"9\"", 42},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        IniFile ini;
        // Setting a key in an empty IniFile creates its section too, so each case starts from
        // nothing and no earlier value can leak into it.
        ASSERT_TRUE(ini_set_string(ini, "S", "k", c.value));
        EXPECT_EQ(ini_get_int(ini, "S", "k", 42), c.want) << "'" << c.value << "'";
    }
}

TEST(Ini, SectionsAndEntriesInFileOrder)
{
    IniFile ini = parsed(SAMPLE);
    // The list gives each header as it is written, so "LomEditor" and "lomeditor" both appear,
    // although a look-up by either name reaches only the first.
    EXPECT_EQ(ini_section_names(ini),
              (std::vector<std::string>{"LomEditor", "Syntax", "lomeditor"}));
    EXPECT_EQ(ini_key_names(ini, "syntax"), (std::vector<std::string>{"Comment", "#AB"}));
    using E = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini_section_entries(ini, "Syntax"),
              (E{{"Comment", "170,170,170,0"}, {"#AB", "draw a box; x1,y1,x2,y2"}}));
    E editor = ini_section_entries(ini, "LomEditor");
    // Eight are the lines from HelpPath to empty. The HelpPath of the later [lomeditor] is not
    // among them, as sections of the same name are not merged.
    ASSERT_EQ(editor.size(), 8u);
    // Entries keep the quotes that ini_get_string takes off, so the two calls give different text
    // for the same line.
    EXPECT_EQ(editor[4],
              (std::pair<std::string, std::string>{"quoted", "'single'"}));  // as written
    // A line without '=' is listed with an empty value, though ini_has_key says there is no such
    // key; code that walks the entries must expect such names.
    EXPECT_EQ(editor[6], (std::pair<std::string, std::string>{"novalue", ""}));
    EXPECT_TRUE(ini_section_entries(ini, "none").empty());

    // A section without entries is still listed, while "[broken" lacks its closing bracket and
    // starts no section.
    IniFile sims = parsed("[Zolt436-D]\ncom=1\n[LOM450-E]\n[LOM436-D]\nzoom=2\n[broken\n");
    EXPECT_EQ(ini_section_names(sims),
              (std::vector<std::string>{"Zolt436-D", "LOM450-E", "LOM436-D"}));
}

TEST(Ini, WritesKeepEverythingElse)
{
    IniFile ini = parsed(SAMPLE);
    // Only the value changes: the line keeps the file's spelling "HelpPath", not the caller's
    // "HELPPATH".
    EXPECT_TRUE(ini_set_string(ini, "lomeditor", "HELPPATH", ".\\Hilfe\\"));  // existing key
    // A new key goes after the last line of its section that is not blank, here after "empty=", so
    // the blank line before [Syntax] still separates the two. In [Syntax] the last such line is
    // the comment ";Makro", and the new key follows that.
    EXPECT_TRUE(ini_set_string(ini, "LomEditor", "ExePath", ".\\bin\\"));     // new key
    EXPECT_TRUE(ini_set_int(ini, "Syntax", "Syntaxon", 0));
    // A section that does not exist yet is added at the end of the file, with a blank line before
    // it.
    EXPECT_TRUE(ini_set_string(ini, "New", "Value", "a\\b,c;d=e"));  // new section
    EXPECT_EQ(ini_serialize(ini), "; settings of the editor\r\n"
                                  "[LomEditor]\r\n"
                                  "HelpPath=.\\Hilfe\\\r\n"
                                  "  Font = \"Courier New\",-11,0,0  \r\n"
                                  "Find1=a;b # c=d\r\n"
                                  "File0=..\\Data\\demo.lmc\r\n"
                                  "quoted='single'\r\n"
                                  "half=\"open\r\n"
                                  "novalue\r\n"
                                  "empty=\r\n"
                                  "ExePath=.\\bin\\\r\n"
                                  "\r\n"
                                  "[Syntax]\r\n"
                                  "Comment=170,170,170,0\r\n"
                                  "#AB=draw a box; x1,y1,x2,y2\r\n"
                                  ";Makro=1,2,3,4\r\n"
                                  "Syntaxon=0\r\n"
                                  "\r\n"
                                  "[lomeditor]\r\n"
                                  "HelpPath=second section is never read\r\n"
                                  "\r\n"
                                  "[New]\r\n"
                                  "Value=a\\b,c;d=e\r\n");
    EXPECT_EQ(ini_get_string(ini, "NEW", "value", ""), "a\\b,c;d=e");
}

TEST(Ini, LineEndsFollowTheFile)
{
    // The fourth case shows that the neighbouring line does not decide: the new key gets LF
    // although "x=1" above it ends in CR LF. A last line without an end is completed first, or the
    // new key would be joined to it. The byte-order mark must not hide the [S] behind it, else a
    // second [S] would be added.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[S]\r\nk=v\r\n"},                           // a new file: CR LF
        {"[S]\nx=1\n", "[S]\nx=1\nk=v\n"},                // LF stays LF
        {"[S]\r\nx=1", "[S]\r\nx=1\r\nk=v\r\n"},          // no final line end
        {"[S]\nx=1\r\n[T]\n", "[S]\nx=1\r\nk=v\n[T]\n"},  // each line keeps its own
        {"[A]\na=1", "[A]\na=1\n\n[S]\nk=v\n"},
        {"\xEF\xBB\xBF[S]\r\nk=old\r\n", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},  // byte-order mark kept
    };
    for (const auto& c : cases) {
        IniFile ini = parsed(c.before);
        ASSERT_TRUE(ini_set_string(ini, "S", "k", "v"));
        EXPECT_EQ(ini_serialize(ini), c.after) << c.before;
    }
}

TEST(Ini, UnchangedFilesComeBackByteForByte)
{
    // These cover what a tidying writer would lose: keys before any section, lone CRs, bytes that
    // are not UTF-8, a missing final line end and NUL bytes. The NUL case needs its explicit
    // length, as a string built from the bare literal would stop at the first NUL; the 11 bytes
    // take in the literal's own terminator, so that text ends in a NUL after its last LF.
    const std::string cases[] = {
        SAMPLE,
        "a=1\nb=2",
        "[x]\r\n\r\n\n\r\r\n[y]\rz=\xff\xfe\x80\n",
        std::string("[n]\0\nk=\0v\n", 11),
        "\n\n\n",
        "=\n[]\n[[]]]\n ; c\n",
    };
    for (const std::string& c : cases)
        EXPECT_EQ(ini_serialize(parsed(c)), c);
}

TEST(Ini, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    // Each of these would read back as something else. "a\n[Evil]" would open a new section, and
    // the key "a=b" with value "v" would come back as key "a" with value "b=v". Blanks around a
    // key are dropped on reading, so " k" could never be found again. The value is a std::string
    // so that it can hold a NUL.
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"S", "k", "two\r\nlines"}, {"S", "k", "a\n[Evil]"}, {"S", "k", std::string("nul\0", 4)},
        {"S", "a=b", "v"},          {"S", "", "v"},          {"S", " k", "v"},
        {"S", "[k", "v"},           {"S", ";k", "v"},        {"", "k", "v"},
        {"S\n[T", "k", "v"},
    };
    for (const auto& c : cases) {
        IniFile ini = parsed("[S]\r\nk=1\r\n");
        EXPECT_FALSE(ini_set_string(ini, c.section, c.key, c.value)) << c.section << "/" << c.key;
        // A refusal must also leave the settings in memory as they were, since a later save would
        // write them out.
        EXPECT_EQ(ini_serialize(ini), "[S]\r\nk=1\r\n");
    }
}

TEST(Ini, SavesAndLoadsThroughTheFile)
{
    PathTempDir tmp;
    std::string path = tmp / "simulator.ini";
    // The file does not exist yet; this first change creates it. The third one finds the section
    // and key despite their other case and replaces the 2 instead of adding a line.
    EXPECT_TRUE(set_in_file(path, "LOM436-D", "zoom", "2"));
    EXPECT_TRUE(set_in_file(path, "Zolt436-D", "com", "none"));
    EXPECT_TRUE(set_in_file(path, "lom436-d", "ZOOM", "3"));
    EXPECT_EQ(PathTempDir::read(path), "[LOM436-D]\r\nzoom=3\r\n\r\n[Zolt436-D]\r\ncom=none\r\n");
    EXPECT_EQ(int_in_file(path, "LOM436-D", "zoom", 1), 3);
    EXPECT_EQ(ini_read_section_names(path), (std::vector<std::string>{"LOM436-D", "Zolt436-D"}));

    // The file's mode survives, a link stays a link, and no temporary file is left.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    fs::create_symlink(path, tmp / "link.ini");
    IniFile ini;
    // Loading and saving go through the link: a save that renamed its new file over the link's own
    // name would turn the link into a plain file and leave the target old.
    ASSERT_TRUE(ini_load(ini, tmp / "link.ini"));
    EXPECT_TRUE(ini.exists);
    ASSERT_TRUE(ini_set_int(ini, "LOM436-D", "baud", 9600));
    ASSERT_TRUE(ini_save(ini)) << platform_failure_text(ini.failure);
    EXPECT_TRUE(fs::is_symlink(tmp / "link.ini"));
    EXPECT_EQ(int_in_file(path, "LOM436-D", "baud", 0), 9600);
    // This is 0640 again, the mode set above, so a replacement file with default permissions would
    // be noticed.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A name with a leading dot, as the temporary files have, counts 100, so one left behind gives
    // 102 and not the 2 of the file and its link.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        entries += e.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(entries, 2);
}

// Fails every write beyond a few bytes, as a full disk would.
class FileSizeLimit {
public:
    // A write beyond the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with an error that the saving code can report. The limit holds for
    // the whole process, so an object of this class should live only around the save under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        // Only the soft limit is lowered. The hard one stays, because a process without privileges
        // could not raise it again in the destructor.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler does, so there is no moment when a long
        // write could end the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(Ini, FailedWritesLeaveTheOldFile)
{
    PathTempDir tmp;
    const std::string old = "[Hardcopy]\r\nSavePath=C:\\x\\\r\n";
    std::string path = tmp.write("Hardcopy.ini", old);

    IniFile ini;
    ASSERT_TRUE(ini_load(ini, path));
    // The 4000 bytes are far beyond the 16 allowed below, so the save is sure to fail partway
    // through its writing.
    ASSERT_TRUE(ini_set_string(ini, "Hardcopy", "SaveName", std::string(4000, 'x')));
    {
        // The block ends the limit before the checks that follow, whose messages may themselves go
        // to a file.
        FileSizeLimit limit(16);
        EXPECT_FALSE(ini_save(ini));
    }
    // The message names the settings file the caller knows, whatever file the save was writing at
    // that moment.
    EXPECT_NE(platform_failure_text(ini.failure).find("cannot write " + path), std::string::npos)
        << platform_failure_text(ini.failure);
    EXPECT_EQ(PathTempDir::read(path), old);
    // One entry is the old file alone: the failed save removed its temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);

    // The directory is gone.
    IniFile lost;
    // The load cannot tell a missing directory from a missing file and succeeds; the problem first
    // shows when the save has nowhere to write.
    ASSERT_TRUE(ini_load(lost, tmp / "gone/x.ini"));
    ini_set_string(lost, "a", "b", "c");
    EXPECT_FALSE(ini_save(lost));
    EXPECT_NE(platform_failure_text(lost.failure).find("No such file or directory"),
              std::string::npos)
        << platform_failure_text(lost.failure);

    // The path is a directory: nothing is read and nothing is written over it.
    fs::create_directories(tmp / "dir.ini/inner");
    IniFile dir;
    EXPECT_FALSE(ini_load(dir, tmp / "dir.ini"));
    EXPECT_NE(platform_failure_text(dir.failure).find("directory"), std::string::npos)
        << platform_failure_text(dir.failure);
    ini_set_string(dir, "a", "b", "c");
    EXPECT_FALSE(ini_save(dir));
    EXPECT_TRUE(fs::is_directory(tmp / "dir.ini/inner"));
    EXPECT_FALSE(set_in_file(tmp / "dir.ini", "a", "b", "c"));
    // The key with '=' is refused before the save, so the file that did not exist is not created
    // either.
    EXPECT_FALSE(set_in_file(tmp / "x.ini", "a", "b=", "c"));
    EXPECT_FALSE(fs::exists(tmp / "x.ini"));
}

TEST(Ini, PermissionFailuresLeaveTheOldFile)
{
    // Permission bits do not hold root back, so as root both saves below could succeed and the
    // test would fail.
    run_unprivileged([] {
        PathTempDir tmp;
        const std::string old = "[S]\r\nk=1\r\n";
        std::string path = tmp.write("ro/a.ini", old);
        // The directory is closed to writing, not the file: the save needs to create its new file
        // beside the old one, so it fails although a.ini itself could be written. The file has to
        // be put there before this change of mode.
        ASSERT_EQ(chmod((tmp / "ro").c_str(), 0555), 0);
        PlatformFailure failure;
        EXPECT_FALSE(set_in_file(path, "S", "k", "2", &failure));
        const std::string why = platform_failure_text(failure);
        EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
        EXPECT_EQ(PathTempDir::read(path), old);

        // A file we cannot read is never replaced by what little we know.
        std::string hidden = tmp.write("hidden.ini", old);
        // Mode 0200 allows writing but not reading, so a blind overwrite would work; what stops
        // the save is only that the load before it failed.
        ASSERT_EQ(chmod(hidden.c_str(), 0200), 0);
        IniFile ini;
        EXPECT_FALSE(ini_load(ini, hidden));
        ini_set_string(ini, "S", "other", "x");
        EXPECT_FALSE(ini_save(ini));
        // Reading is allowed again so that the test itself can compare the contents.
        ASSERT_EQ(chmod(hidden.c_str(), 0600), 0);
        EXPECT_EQ(PathTempDir::read(hidden), old);
    });
}

TEST(Ini, OddFilesAreRefusedWithoutWaiting)
{
    PathTempDir tmp;
    std::string fifo = tmp / "fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(tmp / "dir.ini");
    struct Case {
        std::string path;
        const char* words;
    };
    const Case cases[] = {
        {fifo, "not a regular file"},  // would block for ever waiting for a writer
        {tmp / "dir.ini", "it is a directory"},
        {"/dev/zero", "not a regular file"},
        {tmp.write("lines.ini", std::string(300000, '\n')), "too many lines"},
        {tmp.write("large.ini", "[a]\r\n"), "too large for a settings file"},
    };
    // Growing the file by truncate gives it a size one byte over the limit without writing that
    // much data. It has to come after the table, whose last entry creates the file.
    ASSERT_EQ(::truncate((tmp / "large.ini").c_str(), off_t(INI_MAX_BYTES) + 1), 0);
    for (const Case& c : cases) {
        IniFile ini;
        EXPECT_FALSE(ini_load(ini, c.path)) << c.path;
        EXPECT_NE(platform_failure_text(ini.failure).find(c.words), std::string::npos)
            << platform_failure_text(ini.failure);
        // A change in memory after the failed load must not make the file look ready to save.
        ini_set_string(ini, "a", "b", "c");
        EXPECT_FALSE(ini_save(ini)) << "an unread file is never replaced: " << c.path;
        // The refusal names the file and why it was not read, once however often it is tried.
        EXPECT_FALSE(ini_save(ini));
        const std::string said = platform_failure_text(ini.failure);
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // message begins.
        EXPECT_EQ(said.rfind("not saved: " + c.path + " could not be read (", 0), 0u) << said;
        EXPECT_NE(said.find(c.words), std::string::npos) << said;
        // Looks for a second occurrence behind the first. A second save that wrapped the earlier
        // message in a new one would give "could not be read" twice.
        EXPECT_EQ(said.find("could not be read", said.find("could not be read") + 1),
                  std::string::npos)
            << said;
    }
    // The type is checked last, because a save that renamed a regular file over the fifo would
    // have destroyed it.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

TEST(Ini, ADanglingLinkStaysALinkAndItsTargetIsCreated)
{
    PathTempDir tmp;
    fs::create_directories(tmp / "real");
    // The target is relative to the link's directory, not to the working directory of the test, so
    // the save must resolve it from there to create the file in "real".
    fs::create_symlink("real/settings.ini", tmp / "link.ini");  // relative, target missing
    IniFile ini;
    ASSERT_TRUE(ini_load(ini, tmp / "link.ini"));
    EXPECT_FALSE(ini.exists);
    ASSERT_TRUE(ini_set_string(ini, "S", "k", "v"));
    ASSERT_TRUE(ini_save(ini)) << platform_failure_text(ini.failure);
    EXPECT_TRUE(fs::is_symlink(tmp / "link.ini"));
    EXPECT_EQ(PathTempDir::read(tmp / "real/settings.ini"), "[S]\r\nk=v\r\n");
}

TEST(Ini, ATemporaryFileOfAKilledWriteIsCleanedUpByTheNextSave)
{
    PathTempDir tmp;
    std::string path = tmp.write("a.ini", "[S]\r\nk=1\r\n");
    // A writer that is gone (no such process) left its temporary file; one of a live
    // writer (this process) stays.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    // Until it is waited for, the ended child remains as a zombie whose process number still
    // exists, and its file would seem to belong to a live writer.
    waitpid(gone, nullptr, 0);
    // The temporary name holds the settings file's name and the writer's process number. The
    // clean-up goes by both: the second file is kept because its process lives, the third because
    // it belongs to b.ini, even though its writer is gone.
    std::string stale = tmp.write(".a.ini." + std::to_string(gone) + "-7.tmp", "half");
    std::string live = tmp.write(".a.ini." + std::to_string(getpid()) + "-7.tmp", "busy");
    std::string other = tmp.write(".b.ini." + std::to_string(gone) + "-7.tmp", "other file");
    EXPECT_TRUE(set_in_file(path, "S", "k", "2"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
}

TEST(Ini, LookUpsAfterEveryChangeMatchAFreshRead)
{
    // The look-up index follows every change: after each step, every name answers as it does
    // in the same text read afresh (first section and first key win, any case).
    IniFile ini = parsed("[A]\nk=1\n\n[b]\nK=2\n[a]\nk=dup\nx=3\n\n[C]\n");
    const std::string sections[] = {"A", "a", "B", "c", "D"};
    const std::string keys[] = {"k", "K", "x", "new", "n2"};
    // Compares 25 look-ups, five sections by five keys, with those in a newly parsed copy. The
    // names include other cases, a repeated section and ones that do not exist yet, so a stale
    // "not found" shows up as well. A failed ASSERT leaves only this lambda, and the next steps
    // still run.
    auto same_as_fresh = [&](const std::string& step) {
        const IniFile fresh = parsed(ini_serialize(ini));
        for (const std::string& sec : sections)
            for (const std::string& key : keys)
                ASSERT_EQ(ini_get_string(ini, sec, key, "-"), ini_get_string(fresh, sec, key, "-"))
                    << step << ": [" << sec << "] " << key;
    };
    same_as_fresh("read");
    // The steps build on each other and their order matters. A key added to the first or a middle
    // section moves all lines below it, which would break an index that kept old positions. In the
    // last step x exists only in the later [a], but the first [A] is the one that counts, so x=10
    // becomes a new key there and the old x=3 stays.
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"new key in a middle section", [&] { ini_set_string(ini, "B", "new", "4"); }},
        {"new key in the first section", [&] { ini_set_string(ini, "a", "n2", "5"); }},
        {"new key in the last section", [&] { ini_set_string(ini, "c", "k", "6"); }},
        {"new section", [&] { ini_set_string(ini, "D", "x", "7"); }},
        {"changed value", [&] { ini_set_string(ini, "A", "K", "8"); }},
        {"key of the first section again", [&] { ini_set_string(ini, "A", "k", "9"); }},
        {"key of a later section", [&] { ini_set_string(ini, "a", "x", "10"); }},
    };
    for (const auto& s : steps) {
        s.change();
        same_as_fresh(s.step);
    }
    // Agreement with a fresh read would also hold if a change had been lost, so the values set
    // last are checked by themselves.
    EXPECT_EQ(ini_get_string(ini, "a", "x", "-"), "10");
    EXPECT_EQ(ini_get_string(ini, "A", "k", "-"), "9");
}

}  // namespace
