// The files of a line's note as their one owner reads and writes them: the mark that records an
// earlier version's note as taken over, whatever its numbers and whatever stands in its place.
#include "line_note_files_internal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/pty_module.h"

namespace {

std::span<const uint8_t> bytes_of(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string text_of(const std::string& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(file_read_all(path, bytes, 1 << 16)) << path;
    return std::string(bytes.begin(), bytes.end());
}

struct stat file_as(uint64_t dev, uint64_t ino, int64_t size, int64_t sec, long nsec)
{
    struct stat st {};
    st.st_dev = dev_t(dev);
    st.st_ino = ino_t(ino);
    st.st_size = off_t(size);
    st.st_mtim.tv_sec = time_t(sec);
    st.st_mtim.tv_nsec = nsec;
    return st;
}

// A mark records the file it was written for, whatever its numbers: those of a small filesystem
// take some 30 bytes, a disk's 40 and more, the widest 94; and it records no file that differs in
// one of them.
TEST(LineNoteMark, ItRecordsTheFileItWasWrittenForAndNoOther)
{
    PtyTempDir dir;
    const LineNoteFiles files(dir / "lines", "", "COM3");
    std::filesystem::create_directories(dir / "lines");
    const struct {
        const char* what;
        struct stat st;
    } cases[] = {
        {"a small filesystem's", file_as(45, 2, 384, 1766052000, 5)},
        {"a disk's", file_as(2049, 1311234, 384, 1766052000, 123456789)},
        {"before 1970", file_as(2049, 7, 0, -1, 999999999)},
        {"the widest", file_as(UINT64_MAX, UINT64_MAX, INT64_MIN, INT64_MIN, 999999999)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(files.mark_taken(c.st), "");
        EXPECT_EQ(text_of(files.mark()), LineNoteFiles::mark_text(c.st));
        EXPECT_TRUE(files.taken(c.st));
        for (const auto& other : {file_as(c.st.st_dev + 1, c.st.st_ino, c.st.st_size,
                                          c.st.st_mtim.tv_sec, c.st.st_mtim.tv_nsec),
                                  file_as(c.st.st_dev, c.st.st_ino + 1, c.st.st_size,
                                          c.st.st_mtim.tv_sec, c.st.st_mtim.tv_nsec),
                                  file_as(c.st.st_dev, c.st.st_ino, c.st.st_size + 1,
                                          c.st.st_mtim.tv_sec, c.st.st_mtim.tv_nsec),
                                  file_as(c.st.st_dev, c.st.st_ino, c.st.st_size,
                                          c.st.st_mtim.tv_sec, (c.st.st_mtim.tv_nsec + 1) % 1000)})
            EXPECT_FALSE(files.taken(other)) << LineNoteFiles::mark_text(other);
    }
    // A mark file longer than any mark (the right line and more) records nothing.
    const struct stat disk = cases[1].st;
    std::string longer = LineNoteFiles::mark_text(disk);
    longer.resize(LineNoteFiles::MARK_READ_LIMIT + 1, '\n');
    ASSERT_TRUE(file_write_replace_here(files.mark(), bytes_of(longer)));
    EXPECT_FALSE(files.taken(disk));
}

// Whatever stands in the mark's place is never read or written through: a link (to a file that
// holds the very mark, or to a folder) records nothing and is replaced by the mark, the file it
// leads to as it was; an empty folder is replaced too; a folder that holds something stays, and
// writing the mark says why.
TEST(LineNoteMark, WhatStandsInItsPlaceIsReplacedNeverFollowed)
{
    const struct stat earlier = file_as(2049, 1311234, 384, 1766052000, 123456789);
    const std::string mark = LineNoteFiles::mark_text(earlier);
    const struct {
        const char* what;
        std::function<void(const std::string& mark, const std::string& dir)> make;
        bool replaced;
    } cases[] = {
        {"a link to a file that holds the mark",
         [&](const std::string& at, const std::string& d) {
             ASSERT_TRUE(file_write_replace(d + "/target", bytes_of(mark)));
             ASSERT_EQ(::symlink((d + "/target").c_str(), at.c_str()), 0);
         },
         true},
        {"a link to a folder",
         [](const std::string& at, const std::string& d) {
             std::filesystem::create_directories(d + "/folder");
             ASSERT_EQ(::symlink((d + "/folder").c_str(), at.c_str()), 0);
         },
         true},
        {"a dangling link",
         [](const std::string& at, const std::string& d) {
             ASSERT_EQ(::symlink((d + "/nothing").c_str(), at.c_str()), 0);
         },
         true},
        {"an empty folder",
         [](const std::string& at, const std::string&) { std::filesystem::create_directory(at); },
         true},
        {"a pipe",
         [](const std::string& at, const std::string&) {
             ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
         },
         true},
        {"a folder that holds a file",
         [](const std::string& at, const std::string&) {
             std::filesystem::create_directory(at);
             ASSERT_TRUE(file_write_replace(at + "/kept", bytes_of("kept")));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyTempDir dir;
        const LineNoteFiles files(dir / "lines", "", "COM3");
        std::filesystem::create_directories(dir / "lines");
        c.make(files.mark(), dir.path());
        EXPECT_FALSE(files.taken(earlier));
        const std::string why = files.mark_taken(earlier);
        struct stat st {};
        ASSERT_EQ(::lstat(files.mark().c_str(), &st), 0);
        if (c.replaced) {
            EXPECT_EQ(why, "");
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_TRUE(files.taken(earlier));
        } else {
            EXPECT_EQ(why, files.mark() + ": Directory not empty");
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(text_of(files.mark() + "/kept"), "kept");
        }
        if (std::filesystem::exists(dir / "target")) {
            EXPECT_EQ(text_of(dir / "target"), mark) << "written through the link";
        }
        if (std::filesystem::exists(dir / "folder")) {
            EXPECT_TRUE(std::filesystem::is_empty(dir / "folder")) << "written through the link";
        }
    }
}

}  // namespace
