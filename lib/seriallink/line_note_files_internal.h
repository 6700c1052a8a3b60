// The files of one line's note and the one place that reads and writes them.
//
// Made once for the port a program has open, it names every file the note takes: the note in
// the notes' folder (COM<n>.note, pty<device>.note), the mark beside it that records a note an
// earlier version left as taken over (COM<n>.earlier), and that note where the earlier version
// kept it (beside the port table). It knows where there is no notes' folder (no home folder)
// and why. Every read and write of those files goes through it: none follows a link, none waits
// on a pipe, and whatever else stands at one of the paths is named by the caller and replaced.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "seriallink/com_config.h"

class LineNoteFiles {
public:
    // Of the port pc has open: its notes' folder (PortSystem::notes_dir, else "lines" in the
    // user's state folder) and, where notes of an earlier version are looked for, the folder
    // beside the port table.
    explicit LineNoteFiles(const PortConfig& pc);
    // Of a line named key ("COM3") with its notes in dir ("": there is no notes' folder) and the
    // earlier version's in earlier_dir ("": none looked for).
    LineNoteFiles(const std::string& dir, const std::string& earlier_dir, const std::string& key);

    // "" where there is no notes' folder.
    const std::string& note() const { return note_; }
    const std::string& mark() const { return mark_; }
    // "" where no note of an earlier version is looked for.
    const std::string& earlier() const { return earlier_; }
    // Why no note can be written where there is no notes' folder.
    const std::string& no_folder() const { return no_folder_; }
    // The note's path as a reader names it: where nothing stands in its place, a note of an
    // earlier version that was not taken over yet.
    std::string shown() const;

    // The note file at path (note() or earlier()), read without following a link or waiting on
    // a pipe (seen: what stands there, when asked): false with why when what stands there is no
    // note file, with why "" when nothing does.
    static bool read(const std::string& path, std::vector<uint8_t>& out, std::string& why,
                     struct stat* seen = nullptr);
    // Writes text as the note, forced to disk: a new file that takes the place of whatever stood
    // there (its folder made where it is missing), else, where no new file can be made (a full
    // disk, a folder that cannot be written), the note file there overwritten in its place. A
    // note an earlier version left goes: this one takes its place (where it cannot be removed,
    // the mark records it). The file written stays open: its descriptor; -1 with why (the
    // deepest folder of the path that stands, and the system's reason) where it could be
    // written nowhere.
    int write(std::string& text, std::string& why) const;
    // The same at path alone, which no earlier version's note is settled for.
    int write_at(const std::string& path, std::string& text, std::string& why) const;
    // Writes text over the note file where it stands (its length kept where it is longer: text is
    // padded to it), forced to disk: its descriptor, -1 where there is no such file or the write
    // fails.
    int overwrite(std::string& text) const;

    // Whether the mark records the file an earlier version's note stands as (st) as taken over.
    bool taken(const struct stat& st) const;
    // Records the earlier version's note that stands as st as taken over: "" once the mark says
    // so; else what stands in the mark's place, or the system's reason. Whatever else stands
    // there (a link, an empty folder) is replaced, never written through.
    std::string mark_taken(const struct stat& st) const;
    // What the mark's file holds for the file st: its device, inode, size and the time it was
    // last written, on one line.
    static std::string mark_text(const struct stat& st);
    // The most of a mark's file that is read.
    static constexpr uint64_t MARK_READ_LIMIT = 256;

    // Removes whatever stands at the note's path (a file, a link, a pipe, an empty folder; a
    // folder that holds something stays): 0 once nothing does (or there is no notes' folder),
    // else why it stays (errno's value).
    int drop_note() const;
    // Removes the earlier version's note, its folder once it holds no other, and the mark: 0,
    // else why it stays (errno's value).
    int drop_earlier() const;
    // Once a note of now was written (written) or dropped: the earlier version's note goes; where
    // it cannot (a read-only folder), the mark records it as taken over, so that it is not taken
    // again when the note of now is missing. Only a mark file, or nothing, is replaced there:
    // anything else is left for earlier_said to name.
    void settle_earlier(bool written) const;
    // What a program says each run of an earlier version's note that stays once taken over (a
    // note of now stands, or the mark records it) and cannot be removed: that it stays and why;
    // what stood in the mark's place (named and replaced) where the mark did not record it; and
    // where the mark cannot be written, that the note will be completed again. Empty where none
    // stays.
    std::vector<std::string> earlier_said() const;

private:
    std::string note_, mark_, earlier_, no_folder_;
};
