// What a send of display commands may have left on a line: the command the module may still be
// inside (the fill that completes it) and until when the line may still carry what was handed
// to it. A small file per port holds it, so that whoever programs the module on that port next
// completes the command before its first question, also when the sender never could: killed,
// its line lost, the computer switched off in the middle.
//
// A sender notes the line before its first byte (forced to disk, with the fill of any place of
// the send) and keeps the note current as it goes (the fill of the places the module may be at
// now); it clears the fill once the module is outside every command (the send done, or its cut
// completed). The next programming of the port reads the note before its first probe: a fill
// goes to the module at the rate and in the protocol the note names, and only then; a line
// still busy with an earlier program's bytes makes it ask a late answer again.
//
// The updates during a send are not forced to disk: after a restart of the computer the fill of
// any place counts (the note names the boot it was written in). A note of a pseudo-terminal
// that has gone since is another line's and is not taken, also when the port's name is a link to
// it.
//
// The notes are state, not settings: they live in "dmsuite/lines" in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state), one file per line, written by a new file that takes
// the old one's place, else (no new file can be made: a full disk) over the old one in its place.
// A note that earlier versions left in "lines" beside the port table is moved there when it is
// read, and removed once a note is written or dropped. One that cannot be removed (a read-only
// folder) is taken over once: "<port>.earlier" in the notes' folder records which file it was,
// so that it is not taken again when the note of now is missing. Where there is no home folder
// (HOME unset or not an absolute path, and none in the user database) there is no notes' folder:
// no note is kept. One owner (line_note_files_internal.h) makes these paths and does every read
// and write of the files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "seriallink/com_config.h"
#include "seriallink/module_table.h"
#include "seriallink/upload_fill.h"

class LineNoteFiles;

struct LineNote {
    int rate = 0;                 // the rate the module takes its input at
    int protocol = PROTOCOL_RAW;  // raw bytes, or the data of the small or short protocol
    int chunk = 0;                // the largest frame's data the send went in (0: raw)
    UploadFill fill{};            // completes the command the module may be inside now
    UploadFill most{};            // completes it wherever in the send the module is
    int64_t busy_until_ms = 0;    // the line may carry the send's bytes until then (boot clock)
    std::string boot;             // the boot it was written in
    uint64_t device = 0;          // a pseudo-terminal's device number and the time it was made
    int64_t made_ns = 0;          // (0 for other ports)
    // A byte of the module's memory a write-protect test may have left changed, and its value
    // before (address -1: none). Older notes have no such line.
    int protect_address = -1;
    int protect_value = 0;
    bool operator==(const LineNote&) const = default;
};

// The note's text and back. A text that is not a note gives false.
std::string line_note_text(const LineNote& note);
bool line_note_parse(std::span<const uint8_t> text, LineNote& out);

// The clock the notes count in (ms since the computer started) and the boot it belongs to.
int64_t line_note_now_ms();
std::string line_note_boot();

// A note of the line pc has open that leaves nothing to do: the module outside every command,
// the line free, at the port's rate and protocol (a pseudo-terminal noted by its device).
LineNote line_note_cleared(const PortConfig& pc);

// The file of the note of the port pc has open, in PortSystem::notes_dir (else "lines" in the
// user's state folder): COM<n>.note by the port's number, a pseudo-terminal's pty<device>.note by
// its device, also when the port's name is a link to it. Where nothing stands there but a note
// of an earlier version does (that could not be moved), that one's file.
std::string line_note_path(const PortConfig& pc);

// What a reader lets a note ask of its line: the rates, protocols and frames of the modules it
// talks to and the longest record their uploads hold. A note is written by one program and
// read by another (or edited, or damaged): nothing in it is taken beyond these.
struct LineNoteBounds {
    std::span<const int> rates{};  // the rates it may name (empty: the suite's rate table)
    bool small = true;             // the packet protocols it may name besides raw bytes
    bool short_frames = true;
    int chunk_max = 0;  // the largest frame data (0: what a frame of its protocol holds)
    size_t fill_max = MODULE_LONGEST_RECORD;  // no fill longer
};

// Why note does not hold within bounds at now_ms (the notes' clock); "" when it does. A line
// is busy no longer than it takes to carry what a port can hold and a fill at the note's rate.
std::string line_note_check(const LineNote& note, const LineNoteBounds& bounds, int64_t now_ms);

enum class LineNoteRead {
    NONE,     // no note, or one of another line (a pseudo-terminal that has gone)
    TAKEN,    // out holds the note, as it holds now
    IGNORED,  // what stands there is no note within bounds: why says what is wrong with it
};

// Reads the note of the port pc has open, as it holds now: after a restart the fill of any
// place and a line no longer busy. The note is a regular file, opened without following a
// link or waiting for a writer. Where none stands in its place, a note of an earlier version is
// moved there and read.
LineNoteRead line_note_read(const PortConfig& pc, const LineNoteBounds& bounds, LineNote& out,
                            std::string* why = nullptr);
// line_note_read with the widest bounds: true when a note was taken.
bool line_note_load(const PortConfig& pc, LineNote& out);

// What a program says each run of the note an earlier version left beside the port table for the
// port pc has open, where it still stands once taken over (a note of now stands, or it was taken
// once) and cannot be removed (a read-only folder): that it stays and why ("line note <path>
// cannot be removed: <why>"); and where the mark of its taking over did not record it, what stood
// in the mark's place (named, and replaced) or that the mark cannot be written, so that the note
// is completed again. Empty where none stays (one that can be removed is).
std::vector<std::string> line_note_earlier_said(const PortConfig& pc);

// Removes the note of the port pc has open (whatever stands at its path, and a note of an
// earlier version). A note file that cannot be removed is overwritten in its place by one that
// leaves nothing to do (the module outside every command, the line free). False with why when
// something stays there that is read.
bool line_note_drop(const PortConfig& pc, std::string* why = nullptr);

// Writes the note of the port pc has open, forced to disk, in the place of whatever stood at
// its path (a link is replaced, never written through), its folder made where it is missing.
// Where no new file can take the place (a full disk, a folder that cannot be written), the note
// file there is overwritten in its place. So a note once written, a fill once cleared, holds for
// the next reader. False when it could be written nowhere: why names the deepest folder of the
// note's path that stands and the system's reason.
bool line_note_store(const PortConfig& pc, const LineNote& note, std::string* why = nullptr);

// Changes the note of the port pc has open, read and written back through one making of its
// files: change is given the note as line_note_load takes it (found), else one that leaves nothing
// to do (line_note_cleared), and says whether to write it. False when it was to be written and
// could not be (why says it, as line_note_store).
bool line_note_change(const PortConfig& pc,
                      const std::function<bool(LineNote& note, bool found)>& change,
                      std::string* why = nullptr);

// What a program says where a note could not be written (why: line_note_store's or a
// keeper's), with what follows from it.
std::string line_note_unwritten(const std::string& why);

// Notes the value a byte of the module's memory at address had before a write-protect test
// changes it (address < 0: clears what is noted), in the note of the port pc has open (a new
// one when there is none), forced to disk; the rest of the note stays as it was. False when
// it could not be written (why says it).
bool line_note_protect(const PortConfig& pc, int address, int value, std::string* why = nullptr);

// The line's note as one send keeps it: made with the send's stream and the options it goes
// with, it writes the note before the first byte and as the send goes, and says at the end
// what the module was left in. A write-protect test's byte the note holds stays in it. A port it
// cannot note (a simulator's window, no port open) is passed over, and so is a stream that no cut
// can leave the module inside a command of (the note stays as it was).
class LineNoteKeeper {
public:
    // limit: no fill longer (the longest record the module's uploads hold; 0: the stream's).
    LineNoteKeeper(PortConfig* pc, std::span<const uint8_t> stream, size_t limit = 0);
    // Before bytes lo..hi may reach the module (in one frame: a chunk of its data): the
    // module is somewhere from lo to hi, and the line may carry for line_ms more from now_ms
    // (the notes' clock, read lately by the sender; -1: read now). Nothing is written while
    // the note says so already.
    void going(size_t lo, size_t hi, int line_ms = 0, size_t chunk = 0, int64_t now_ms = -1);
    // The module is at a place of the stream from lo to hi, and the line may carry for ms more.
    void left(size_t lo, size_t hi, int line_ms);
    // The module was left with fill (empty: outside every command); the line may carry for ms.
    void ended(const UploadFill& fill, int line_ms);
    // What completes the command a module that took the first n bytes is in (no limit), from
    // what the send read already. A keeper that keeps no note answers nothing.
    UploadFill fill_at(size_t n);
    bool active() const { return pc_ != nullptr; }
    // Where the fill noted last holds as the places move on: for places from lo to hi, neither
    // below the last asked, with lo below held_lo() and hi below held_hi() (looked up when first
    // asked).
    size_t held_lo();
    size_t held_hi();
    // Until when the note says the line is busy (the notes' clock).
    int64_t busy_until_ms() const { return note_.busy_until_ms; }
    // Why the note could not be written or kept current ("" while it could), as
    // line_note_store says it; once it could not, the keeper tries no more. A note file removed
    // during the send (or its folder) is written anew where it belongs.
    const std::string& failure() const { return failure_; }
    // The send waits (the line holds its bytes back, an answer is awaited): a note file removed
    // meanwhile is written anew. It looks at the file every LOOK_MS at most (at now_ms on the
    // notes' clock; -1: read now); a send whose waits call it at least every COM_WAIT_LOOK_MS
    // has its note back within a second. going() looks too.
    void waiting(int64_t now_ms = -1)
    {
        if (pc_ && fd_ >= 0 && !(now_ms >= looked_ms_ && now_ms - looked_ms_ < LOOK_MS))
            look();
    }
    static constexpr int64_t LOOK_MS = 500;

    ~LineNoteKeeper();
    LineNoteKeeper(const LineNoteKeeper&) = delete;
    LineNoteKeeper& operator=(const LineNoteKeeper&) = delete;

private:
    void update(bool durable);
    // waiting()'s look at the note file.
    [[gnu::noinline]] void look();
    bool patch();
    // The note's text formatted anew and written whole.
    [[gnu::noinline]] void rewrite(bool durable);
    // Notes the system's last error as why the note could not be kept current.
    void failed();
    // The fill of the places lo to hi.
    UploadFill fill_over(size_t lo, size_t hi);
    void know_held();
    PortConfig* pc_;
    // The note's files, made once for the send.
    std::unique_ptr<const LineNoteFiles> files_;
    size_t limit_;
    // The stretches of places a send asks for (a frame after the frame before, or raw bytes the
    // line may not have carried yet behind the last handed over): the window reads the stream
    // once for the send.
    UploadWindow window_;
    size_t lo_ = 0, hi_ = SIZE_MAX;  // the places the fill was read for last
    // Its answer holds for later places with lo below held_lo_ and hi below held_hi_, once they
    // are known.
    bool held_known_ = false;
    size_t held_lo_ = 0, held_hi_ = 0;
    UploadFill fill_{};  // and what they need
    LineNote note_{};
    // The fields a send changes as the note's file holds them,
    UploadFill written_fill_{};
    int64_t written_busy_ = 0;
    int written_chunk_ = 0;
    std::string text_;  // and its text, with where the numbers of the fill, the busy time
    size_t fill_at_ = 0, busy_at_ = 0, chunk_at_ = 0;  // and the chunk stand (0: nowhere)
    int fd_ = -1;            // the note file written, kept open for the updates
    size_t length_ = 0;      // and its length
    int64_t looked_ms_ = 0;  // when waiting() last looked at the file
    std::string failure_;
};
