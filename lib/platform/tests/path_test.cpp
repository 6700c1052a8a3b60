/*
 * Checks the path functions from plain text work up to the choice of a settings file's folder. The
 * first tests pass strings and compare strings; later ones build a small tree in a PathTempDir,
 * call a function on it and compare the returned path and failure text or note with what lies on
 * disk. Settings tests steer the lookup through environment variables, which ScopedEnv puts back
 * at the end of the scope. Bodies that rely on file permissions run without root's rights, and
 * calls that could block or that change the user run in a process of their own with a time limit.
 */
#include "platform/path.h"
#include "eventually.h"
#include "fresh_process.h"
#include "path_tempdir.h"
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// In every row dir followed by file gives path back unchanged, and ext is the tail of file, so the
// parts can be swapped without losing a character.
struct SplitCase {
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
};

TEST(Path, SplittingTakesBothSeparators)
{
    // The last separator of either kind ends the directory part, and the last dot after it starts
    // the extension: icons.big.h gives .h, and .profile is all extension.
    const SplitCase cases[] = {
        {"C:\\Tools\\prog.exe", "C:\\Tools\\", "prog.exe", ".exe"},
        {"pics/logo.bmp", "pics/", "logo.bmp", ".bmp"},
        {"a\\b/c.d\\e", "a\\b/c.d\\", "e", ""},  // the dot of a directory is no extension
        {"name", "", "name", ""},
        {"icons.big.h", "", "icons.big.h", ".h"},
        {"dir/", "dir/", "", ""},
        {"/", "/", "", ""},
        {"", "", "", ""},
        {".profile", "", ".profile", ".profile"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(path_dir_part(c.path), c.dir);
        EXPECT_EQ(path_file_part(c.path), c.file);
        EXPECT_EQ(path_extension(c.path), c.ext);
    }
}

TEST(Path, ChangeExtension)
{
    // The old extension is cut from the last dot of the file part. In dir.v2/demo the dot belongs
    // to the directory, so .EEP is appended; in "demo." the bare dot counts as an extension and is
    // replaced.
    const struct {
        const char* path;
        const char* ext;
        const char* want;
    } cases[] = {
        {"demo.lmc", ".DF", "demo.DF"},
        {"dir.v2/demo", ".EEP", "dir.v2/demo.EEP"},
        {"dir\\demo.a.b", ".log", "dir\\demo.a.log"},
        {"demo.lmc", "", "demo"},
        {"demo.", ".bin", "demo.bin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_change_extension(c.path, c.ext), c.want) << c.path;
}

TEST(Path, JoinAndFullPath)
{
    // A slash is put in where the directory lacks one. An absolute second part replaces the first,
    // and an empty first part adds no slash, which would turn x into /x.
    EXPECT_EQ(path_join("/a/b", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(path_join("/a/b/", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(path_join("/a", "/etc/x"), "/etc/x");
    EXPECT_EQ(path_join("", "x"), "x");

    // Backslashes count as separators and the result has no trailing slash. A leading backslash
    // means the root, not the base: \pic\a.bmp against /A/B is /pic/a.bmp, while ..\pic\a.bmp
    // drops B and gives /A/pic/a.bmp.
    const struct {
        const char* name;
        const char* base;
        const char* want;
    } cases[] = {
        {"..\\pic\\a.bmp", "/A/B", "/A/pic/a.bmp"},
        {".\\x.lmi", "/src/", "/src/x.lmi"},
        {"sub\\x.lmi", "/lib", "/lib/sub/x.lmi"},
        {"\\pic\\a.bmp", "/A/B", "/pic/a.bmp"},
        {"../../../../x", "/a", "/x"},  // never above the root
        {"a//b/./c/", "/base", "/base/a/b/c"},
        {"/abs/./p", "/ignored", "/abs/p"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_full(c.name, c.base), c.want) << c.name << " against " << c.base;

    // An empty base stands for the current directory. The expected value goes through path_full as
    // well, so both sides are normalised alike.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(path_full("x", ""), path_full(std::string(cwd) + "/x", "/"));
}

TEST(Path, WindowsNamesAndDriveLetters)
{
    // The separators change but the case stays: this function does not look for the spelling on
    // disk, which is the work of path_resolve.
    PathResult r = path_from_windows("pics\\sub\\LOGO.BMP");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.path, "pics/sub/LOGO.BMP");

    // A letter and a colon are enough to be refused, in upper or lower case, and with a backslash,
    // a slash or nothing after the colon.
    for (const char* drive : {"C:\\Tools\\a.bmp", "c:a.bmp", "Z:/x"}) {
        PathResult d = path_from_windows(drive);
        EXPECT_FALSE(d.ok()) << drive;
        EXPECT_NE(platform_failure_text(d.failure).find("drive letter"), std::string::npos)
            << platform_failure_text(d.failure);
        // The message quotes the name as it was given, backslashes included, so that the user can
        // find it in the source.
        EXPECT_NE(platform_failure_text(d.failure).find(drive), std::string::npos)
            << platform_failure_text(d.failure);
    }
    // The refusal also comes through path_resolve; the base directory does not rescue such a name.
    EXPECT_FALSE(path_resolve("D:\\x.lmi", "/tmp").ok());
    EXPECT_TRUE(path_from_windows("1:x").ok());  // only letters make a drive
}

TEST(Path, FindsNamesWithoutRegardToCase)
{
    PathTempDir tmp;
    tmp.write("Pics/Sub/logo.bmp", "x");
    tmp.write("Pics/exact.BMP", "y");

    // Each wanted path has the spelling on disk, not the one asked for. Dots are resolved along
    // the way: pics/./SUB/../EXACT.bmp becomes pics/EXACT.bmp, which is found as Pics/exact.BMP.
    // The last row shows that a directory may be the final part.
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"pics\\sub\\LOGO.BMP", "Pics/Sub/logo.bmp"},
        {"PICS/SUB/Logo.Bmp", "Pics/Sub/logo.bmp"},
        {"Pics/exact.BMP", "Pics/exact.BMP"},
        {"pics/./SUB/../EXACT.bmp", "Pics/exact.BMP"},
        {"pics", "Pics"},
    };
    for (const auto& c : cases) {
        PathResult r = path_resolve(c.name, tmp.path());
        EXPECT_TRUE(r.ok()) << c.name << ": " << platform_failure_text(r.failure);
        EXPECT_EQ(r.path, tmp / c.want) << c.name;
    }
}

TEST(Path, ExactCaseWinsOverOtherSpellings)
{
    PathTempDir tmp;
    // These are three files only on a case-sensitive file system. Upper-case letters sort before
    // lower-case ones, so the order is A.TXT, A.txt, a.txt, and a.TXT, which matches none exactly,
    // gets A.TXT.
    tmp.write("a.txt", "lower");
    tmp.write("A.TXT", "upper");
    tmp.write("A.txt", "mixed");
    EXPECT_EQ(path_find_case(tmp / "A.TXT").path, tmp / "A.TXT");
    // No exact match: the first in name order.
    EXPECT_EQ(path_find_case(tmp / "a.TXT").path, tmp / "A.TXT");
}

TEST(Path, MissingDirectoryAndFileAreNamed)
{
    PathTempDir tmp;
    tmp.write("src/main.lmc", "x");

    // With both the directory and the file missing, the failure names the directory, the first
    // part that cannot be found; path still holds the whole name with its separators converted.
    PathResult dir = path_resolve("nodir\\x.bmp", tmp / "src");
    EXPECT_FALSE(dir.ok());
    // The / binds tighter than the +, so PathTempDir's operator builds the path before the text is
    // put in front of it.
    EXPECT_EQ(platform_failure_text(dir.failure), "no such directory: " + tmp / "src/nodir");
    EXPECT_EQ(dir.path, tmp / "src/nodir/x.bmp");

    // The part that was found is reported in its spelling on disk (SRC becomes src), the missing
    // part as it was asked for.
    PathResult file = path_resolve("SRC\\none.bmp", tmp.path());
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(platform_failure_text(file.failure), "no such file: " + tmp / "src/none.bmp");

    // A file where a directory is needed.
    PathResult notdir = path_find_case(tmp / "src/MAIN.LMC/x");
    EXPECT_FALSE(notdir.ok());
    EXPECT_NE(platform_failure_text(notdir.failure).find("not a directory"), std::string::npos);

    // An empty name is a failure and does not stand for the current directory.
    EXPECT_FALSE(path_find_case("").ok());
}

TEST(Path, OutputNamesNeedTheirDirectoryOnly)
{
    PathTempDir tmp;
    tmp.write("Out/Existing.DF", "old");

    // The directory takes its spelling from disk, while the new file keeps the case the caller
    // gave it.
    PathResult fresh = path_find_output(tmp / "OUT/new.DF");
    EXPECT_TRUE(fresh.ok()) << platform_failure_text(fresh.failure);
    EXPECT_EQ(fresh.path, tmp / "Out/new.DF");

    // An existing file is matched without regard to case, so writing replaces it instead of adding
    // a second file that differs only in case.
    PathResult again = path_find_output(tmp / "out/EXISTING.df");
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.path, tmp / "Out/Existing.DF");

    PathResult nodir = path_find_output(tmp / "missing/new.DF");
    EXPECT_FALSE(nodir.ok());
    EXPECT_EQ(platform_failure_text(nodir.failure), "no such directory: " + tmp / "missing");
}

TEST(Path, ProgramDirectoryIsTheExecutables)
{
    // The program directory comes without a trailing slash, so a slash and the file part must
    // rebuild the executable's path exactly.
    std::string dir = path_program_dir();
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(dir + "/" + path_file_part(exe), exe);
}

TEST(Path, SettingsLieBesideAWritableProgram)
{
    PathTempDir tmp;
    std::filesystem::create_directories(tmp / "bin");
    // setenv copies the value, so the temporary string may end with this statement. ScopedEnv
    // keeps the name as a bare pointer, which therefore has to outlive it, as a literal does.
    ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
    // Neither file exists yet: the answer is where the settings would be written. A trailing slash
    // on the directory must not be doubled.
    EXPECT_EQ(path_settings_file("Hardcopy.ini", tmp / "bin").path, tmp / "bin/Hardcopy.ini");
    EXPECT_EQ(path_settings_file("Hardcopy.ini", tmp / "bin/").path, tmp / "bin/Hardcopy.ini");
    // Without a program directory: the executable's (the test's build folder is writable).
    EXPECT_EQ(path_settings_file("PathTest.ini").path, path_program_dir() + "/PathTest.ini");
    // The user's folder must not be created as long as the program's own folder can be used.
    EXPECT_FALSE(std::filesystem::exists(tmp / "cfg"));
    // No probe file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "bin"));
}

TEST(Path, SettingsFallBackToTheUserConfigDirectory)
{
    PathTempDir tmp;
    ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
    EXPECT_EQ(path_settings_file("simulator.ini", tmp / "no-such-bin").path,
              tmp / "cfg/dmsuite/simulator.ini");
    // The call made this folder and its parent, as nothing had created cfg before; a caller can
    // write the file at once.
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "cfg/dmsuite"));
    {
        // This inner guard hides the outer value and restores it at the end of the block. With the
        // variable unset, the folder is derived from HOME.
        ScopedEnv noxdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", (tmp / "home").c_str());
        EXPECT_EQ(path_config_dir(), tmp / "home/.config/dmsuite");
    }
}

// Without HOME (a service, a cron job), the home folder is the user's in the user database: the
// settings and state folders lie there, never beside the program.
TEST(Path, WithoutHomeTheUserDatabaseGivesTheHomeFolder)
{
    // XDG_CONFIG_HOME is asked before HOME, so a value inherited from the tester's session would
    // hide the fallback under test.
    ScopedEnv noconfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv nostate("XDG_STATE_HOME", nullptr);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr) << "the test's user has no entry in the user database";
    // A copy, because getpwuid returns static storage that a later lookup, perhaps inside the
    // functions called below, may overwrite.
    const std::string home = user->pw_dir;
    // An empty or relative HOME is treated like a missing one. The cast gives the list one element
    // type, which a bare nullptr beside string literals would not.
    for (const char* unset : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(unset ? std::string("HOME=") + unset : std::string("HOME unset"));
        ScopedEnv nohome("HOME", unset);
        EXPECT_EQ(path_home_dir(), home);
        EXPECT_EQ(path_config_dir(), home + "/.config/dmsuite");
        EXPECT_EQ(path_state_dir(), home + "/.local/state/dmsuite");
    }
}

// A user without HOME and without an entry in the user database has no home folder: no settings
// or state folder, and the settings beside the program are read where they lie, the note saying
// that changes are not kept; a file there that is no settings file is not taken.
TEST(Path, WithoutAnyHomeFolderNothingGoesBesideTheProgram)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a user without an entry takes root to become";
    PathTempDir tmp;
    tmp.write("ro/Hardcopy.ini", "[Hardcopy]\r\n");
    ASSERT_EQ(::mkfifo((tmp / "ro/Pipe.ini").c_str(), 0600), 0);
    // The files are created before write permission goes. The bits bind the user the body changes
    // to, who does not own the folder.
    ASSERT_EQ(chmod((tmp / "ro").c_str(), 0555), 0);
    // Opening a named pipe can wait for its other end without limit, so the process gets a
    // deadline.
    FreshProcess how;
    how.limit = EVENTUALLY_DEADLINE;
    EXPECT_TRUE(in_fresh_process(
        [&] {
            // The folders down to the program's files are open to that user.
            ASSERT_EQ(chmod(std::getenv("TMPDIR"), 0711), 0);
            // mkdtemp makes the directory with mode 0700. It has to be opened before the change of
            // user, since afterwards the process no longer owns it.
            ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
            ASSERT_TRUE(fresh_process_become_unlisted());
            ScopedEnv noconfig("XDG_CONFIG_HOME", nullptr);
            ScopedEnv nostate("XDG_STATE_HOME", nullptr);
            ScopedEnv nohome("HOME", nullptr);
            // An empty string is how these functions say that there is no such folder; callers
            // have to test for it before appending a name.
            EXPECT_EQ(path_home_dir(), "");
            EXPECT_EQ(path_config_dir(), "");
            EXPECT_EQ(path_state_dir(), "");
            const SettingsPlace beside = path_settings_file("Hardcopy.ini", tmp / "ro");
            EXPECT_EQ(beside.path, tmp / "ro/Hardcopy.ini");
            EXPECT_EQ(beside.note, tmp / "ro/Hardcopy.ini" +
                                       " cannot be written and no home folder is known to keep "
                                       "the settings in: changes to them are not kept");
            // A pipe in the same folder cannot even be read as settings, so the path is empty and
            // the note alone tells why.
            const SettingsPlace pipe = path_settings_file("Pipe.ini", tmp / "ro");
            EXPECT_EQ(pipe.path, "");
            EXPECT_NE(pipe.note.find("a named pipe, not a settings file"), std::string::npos)
                << pipe.note;
        },
        how));
}

TEST(Path, ReadOnlyProgramDirectorySeedsTheUserCopy)
{
    // The directory is made inside the body so that it belongs to the user the body runs as, who
    // may then change its permissions.
    run_unprivileged([] {
        PathTempDir tmp;
        ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
        tmp.write("ro/LomEditor.ini", "[LomEditor]\r\nExePath=.\\bin\\\r\n");
        ASSERT_EQ(chmod((tmp / "ro").c_str(), 0555), 0);
        // The program's folder cannot be written, so its file is copied to the user's folder byte
        // for byte, CRLF line ends included, and the empty note means there is nothing to report.
        const SettingsPlace place = path_settings_file("LomEditor.ini", tmp / "ro");
        const std::string& p = place.path;
        EXPECT_EQ(p, tmp / "cfg/dmsuite/LomEditor.ini");
        EXPECT_EQ(place.note, "");
        EXPECT_EQ(PathTempDir::read(p), "[LomEditor]\r\nExePath=.\\bin\\\r\n");
        // Once the user has a copy, a second call must return it as it stands; seeding again would
        // throw away saved changes.
        tmp.write("cfg/dmsuite/LomEditor.ini", "changed");
        EXPECT_EQ(PathTempDir::read(path_settings_file("LomEditor.ini", tmp / "ro").path),
                  "changed");
    });
}

// Runs body in a fresh process (fresh_process.h) that must end within the deadline: a call that
// waits for ever fails the test instead of hanging it. Failures inside the body fail the test.
void run_bounded(const std::function<void()>& body)
{
    // The body has its own process and memory, so variables it sets do not reach the test. Checks
    // belong inside the body; files it makes can be examined afterwards.
    FreshProcess how;
    how.limit = EVENTUALLY_DEADLINE;
    EXPECT_TRUE(in_fresh_process(body, how)) << "the call waited, or failed";
}

TEST(Path, ASettingsPathThatIsNoRegularFileIsNeverOpenedAndIsNamed)
{
    // A named pipe would block an open for writing until a reader came; a folder, a device
    // or a socket hold no settings either. Each is left alone, named in the note, and the
    // settings go to the user's folder, which gets no copy of it.
    PathTempDir tmp;
    ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
    // This folder stays writable, so it is the kind of the path, not a missing permission, that
    // sends the settings elsewhere.
    fs::create_directories(tmp / "bin");
    ASSERT_EQ(::mkfifo((tmp / "bin/PixelForge.ini").c_str(), 0600), 0);
    fs::create_directories(tmp / "bin/LomEditor.ini");
    fs::create_symlink("/dev/null", tmp / "bin/GaugeMaker.ini");
    // The target is relative to the link's own folder. Links are followed when the kind is judged:
    // the note gives the link's path but calls it a named pipe.
    fs::create_symlink("PixelForge.ini", tmp / "bin/Hardcopy.ini");  // a link to the pipe
    struct Case {
        const char* name;
        const char* kind;
    };
    const Case cases[] = {{"PixelForge.ini", "a named pipe"},
                          {"LomEditor.ini", "a folder"},
                          {"GaugeMaker.ini", "a device"},
                          {"Hardcopy.ini", "a named pipe"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_bounded([&] {
            const SettingsPlace place = path_settings_file(c.name, tmp / "bin");
            EXPECT_EQ(place.path, tmp / ("cfg/dmsuite/" + std::string(c.name)));
            EXPECT_EQ(place.note, tmp / ("bin/" + std::string(c.name)) + " is " + c.kind +
                                      ", not a settings file: the settings are kept in " +
                                      place.path);
            EXPECT_FALSE(fs::exists(place.path));
        });
    }
    // symlink_status does not open the pipe, so the check cannot block; it shows that the pipe was
    // not replaced by a file.
    EXPECT_EQ(fs::symlink_status(tmp / "bin/PixelForge.ini").type(), fs::file_type::fifo);
}

TEST(Path, APlacesNoteIsSaidOnceAfterTheProgramsName)
{
    ::testing::internal::CaptureStderr();
    // A place with an empty note prints nothing, so the captured text below is exactly the one
    // line from the second call.
    path_settings_say({"/home/u/.config/dmsuite/Hardcopy.ini", ""}, "Hardcopy");
    path_settings_say({"/c/Hardcopy.ini", "/p/Hardcopy.ini is a folder, not a settings file"},
                      "Hardcopy");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Hardcopy: /p/Hardcopy.ini is a folder, not a settings file\n");
}

TEST(Path, AFileTooLargeForSettingsIsNotCopied)
{
    run_unprivileged([] {
        PathTempDir tmp;
        ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
        // Sparse: as large as the reader refuses, without the disk it would take.
        const std::string big = tmp.write("ro/PixelForge.ini", "[PixelForge]\r\n");
        // One byte over the limit is the smallest size refused, and LomEditor.ini below has
        // exactly the limit; together they pin the bound as inclusive.
        ASSERT_EQ(::truncate(big.c_str(), off_t(INI_MAX_BYTES) + 1), 0);
        tmp.write("ro/LomEditor.ini", std::string(INI_MAX_BYTES, ';'));  // the largest copied
        ASSERT_EQ(chmod((tmp / "ro").c_str(), 0555), 0);

        const SettingsPlace place = path_settings_file("PixelForge.ini", tmp / "ro");
        EXPECT_EQ(place.path, tmp / "cfg/dmsuite/PixelForge.ini");
        EXPECT_FALSE(fs::exists(place.path));
        EXPECT_EQ(place.note, big +
                                  " is not copied: larger than a settings file can be (16 MB); "
                                  "the settings start afresh in " +
                                  place.path);
        // This has to come before the next call, which puts LomEditor.ini into the same folder.
        EXPECT_TRUE(fs::is_empty(tmp / "cfg/dmsuite"));  // no temporary file left either

        const SettingsPlace full = path_settings_file("LomEditor.ini", tmp / "ro");
        EXPECT_EQ(full.note, "");
        EXPECT_EQ(fs::file_size(full.path), INI_MAX_BYTES);
    });
}

}  // namespace

// A test that took the write permission from a folder of its temporary directory still
// leaves nothing behind.
TEST(PathTempDirTest, GoesWithAFolderATestMadeReadOnly)
{
    run_unprivileged([] {
        // The name is kept outside the block because the check comes after the directory object
        // has been destroyed.
        std::string top;
        {
            PathTempDir tmp;
            top = tmp.path();
            tmp.write("ro/deeper/a.ini", "x");
            // Removing an entry takes write permission on the folder that holds it: a.ini depends
            // on deeper, and deeper on ro, so the destructor must restore both levels.
            ASSERT_EQ(chmod((tmp / "ro/deeper").c_str(), 0555), 0);
            ASSERT_EQ(chmod((tmp / "ro").c_str(), 0555), 0);
        }
        EXPECT_FALSE(std::filesystem::exists(top)) << top;
    });
}
