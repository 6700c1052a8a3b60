// What a module still waits for when a run of display commands it was sent (an upload file,
// typically) stopped short, and the fill that completes it.
//
// A module inside a memory-programming record (ESC '&' letter address length 'W') takes the
// record's length in data bytes, whatever they are: a record cut short eats whatever comes
// next, the next program's identification request included. So does a display command that
// waits for its parameters: binary ones after ESC, numbers after '#' (a module skips every
// other byte until it has them). Whoever cuts a send, or finds a note that one was cut
// (line_note.h), sends the fill, which takes the module to the end of that command and no
// further:
//   - the rest of a record's data, of a record's head and of binary parameters: 0xFF (the
//     erased value; as a record's mode letter it makes the record do nothing);
//   - a cut between an introducer and its letters: one 0xFF, a letter no command has, which
//     ends the command there;
//   - a parameter the module takes as a wait ('X') gets 0 and one it takes as its rate ('+')
//     the index of the rate the line is at: the fill never makes the module wait or change
//     its rate;
//   - a '#' command's numbers: a byte that ends the number in its digits (when no byte comes
//     before), then "0\r" for each number not begun.
// What comes after the command is done is taken as ordinary characters.
//
//     UploadFill f = upload_fill_for(stream, taken_at_least, handed);
//     module_link_send(ml, upload_fill_bytes(f, com_get_baud(pc)));
//
// The stream is read as the suite's upload files are written: memory records (their 16-bit
// areas 'E' and 'O', their 24-bit areas 'D' and 'X', also after '#'), the touch-firmware
// block "#&CF" with its 239 bytes, the head's ESC commands with binary parameters, and '#'
// commands with their numbers up to ';'; and as the console terminal uploads a macro file to
// the newest series: "#FWD" with the file's length and ',' takes that many bytes as the file. An
// ESC command it does not know is taken to wait for up to UPLOAD_UNKNOWN_PARAMS bytes. A record
// whose length passes the stream's end is read to the stream's end.
//
// Every call reads the stream once, in time linear in its length; a sender that asks again as
// it goes keeps an UploadReader (places in order) or an UploadWindow (stretches in any order),
// which reads each byte once for the whole send, whatever its commands' lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The fill of bytes, and the number that completes a '#' command's number.
constexpr uint8_t UPLOAD_FILL_BYTE = 0xFF;
constexpr uint8_t UPLOAD_FILL_NUMBER[] = {'0', '\r'};
// What ends a number in its digits when nothing else comes first.
constexpr uint8_t UPLOAD_FILL_NUMBER_END = '\r';

// The most parameter bytes an ESC command that the reader does not know is taken to wait for.
constexpr size_t UPLOAD_UNKNOWN_PARAMS = 8;

// The bytes of the touch-firmware block after "#&CF".
constexpr size_t UPLOAD_TOUCH_FIRMWARE_BYTES = 239;

// What the fill's first byte (and first number) is, where the module takes it as a parameter
// whose 0xFF or 0 would do harm. A later one wins over an earlier one when the places a cut may
// be at ask for both.
enum class UploadLead : uint8_t {
    NONE,  // 0xFF, "0"
    WAIT,  // a wait: 0
    RATE,  // the module's rate: the index of the line's rate
};

struct UploadFill {
    size_t bytes = 0;          // fill bytes: the rest of a record (head or data) or parameters
    size_t numbers = 0;        // then "0\r" for each number a '#' command may still wait for
    bool ends_number = false;  // a number may be in its digits: something must end it
    UploadLead lead = UploadLead::NONE;
    size_t size() const { return bytes + (ends_number && bytes == 0) + numbers * 2; }
    bool empty() const { return size() == 0; }
    bool operator==(const UploadFill&) const = default;
};

// What completes the command a module is in after it took the first n bytes of stream, for
// every n from lo to hi (both cut to the stream's size): the most any of them needs. Nothing
// when every such n falls between two commands or in plain text.
UploadFill upload_fill_for(std::span<const uint8_t> stream, size_t lo, size_t hi);

// The most any cut of stream needs, its bytes no more than limit (the longest record the
// module's uploads can hold; 0: no limit but the stream's): for a module that an earlier send
// of such a stream may have left anywhere.
UploadFill upload_fill_most(std::span<const uint8_t> stream, size_t limit = 0);

// The larger of each part (the lead that wins).
inline UploadFill upload_fill_max(const UploadFill& a, const UploadFill& b)
{
    return {.bytes = a.bytes > b.bytes ? a.bytes : b.bytes,
            .numbers = a.numbers > b.numbers ? a.numbers : b.numbers,
            .ends_number = a.ends_number || b.ends_number,
            .lead = a.lead > b.lead ? a.lead : b.lead};
}

// The fill's bytes for a line at rate (the rate a RATE lead keeps; a rate the modules have no
// index for gives 0xFF): bytes x 0xFF, what ends a number, then numbers x "0\r".
std::vector<uint8_t> upload_fill_bytes(const UploadFill& fill, int rate = 0);

// ---- Reading as a send goes

// Reads a stream once, front to back, for places asked in order: what completes the command
// a module that took the first n bytes is in, and where it ends. Asking for a place before
// one asked already starts the reading anew.
class UploadReader {
public:
    explicit UploadReader(std::span<const uint8_t> stream);
    ~UploadReader();
    UploadReader(const UploadReader&) = delete;
    UploadReader& operator=(const UploadReader&) = delete;
    UploadFill fill_at(size_t n);
    // The most over the places lo to hi.
    UploadFill fill_over(size_t lo, size_t hi);
    // Where the command that a module which took the first n bytes is in ends: the first place
    // from n on (cut to the stream's size) where it waits for nothing, n itself when it falls
    // between two commands or in plain text. A sender that is to pause there sends that far.
    size_t command_end(size_t n);

private:
    struct Reading;
    Reading& from(size_t n);
    std::span<const uint8_t> s_;
    std::unique_ptr<Reading> r_;
    size_t asked_ = 0;
    size_t ended_from_ = 0, ended_at_ = 0;  // the last command_end asked, and its answer
};

// The fill for the places from lo to hi of a send, asked as it goes: the stream is read once, at
// the first question, into a table of blocks of places (the most any place of a block needs, which
// of its places need it, the places that count down at its end, and where a reading of the
// commands its places lie in starts). A stretch's answer is the most of the blocks it holds whole,
// its ends from their blocks where these tell, else read exactly from their blocks' starts; a
// long '#' command's numbers are read on from the block an end lies in. The table takes no more
// than a byte for every 2 bytes of the stream, whatever its commands. A stream of 4 GiB or more
// has no table: each stretch is read on its own.
class UploadWindow {
public:
    explicit UploadWindow(std::span<const uint8_t> stream);
    ~UploadWindow();
    UploadWindow(const UploadWindow&) = delete;
    UploadWindow& operator=(const UploadWindow&) = delete;
    // What upload_fill_most gives (without a limit).
    UploadFill most();
    // What upload_fill_for gives, for any stretch (both ends cut to the stream's size).
    UploadFill fill(size_t lo, size_t hi)
    {
        // A stretch within the places the last one found counting down (a record's data: a
        // send's frames go on there), at once.
        if (lo >= down_.from && hi < down_.end && lo <= hi) {
            down_.lo = lo;
            down_.held = true;
            return down_.flat ? down_.same : UploadFill{.bytes = down_.top - lo};
        }
        return look_up(lo, hi);
    }
    // The fill of place n alone (fill(n, n), without changing what held_lo and held_hi tell).
    UploadFill fill_at(size_t n);
    // The last answer of fill holds for every later stretch (neither end below the last one's)
    // whose lo is below held_lo() and whose hi is below held_hi().
    size_t held_lo();
    size_t held_hi();
    // The stream's bytes the reading went over, and those and the table's blocks looked at, so
    // far: a send's reading goes over each byte once, and its questions look at a few blocks
    // (or groups of them) and the bytes from where their ends' blocks are read.
    size_t bytes_read() const;
    size_t work() const;
    // The bytes the table takes.
    size_t table_bytes() const;

private:
    struct Table;
    Table& table();
    UploadFill look_up(size_t lo, size_t hi);
    std::span<const uint8_t> s_;
    std::unique_ptr<Table> t_;
    // Places from `from` to `end` (excluded) where place n needs top - n bytes and nothing else
    // (flat: where each needs `same`), and whether the last answer was one of them (for lo): what
    // fill answers at once.
    struct Down {
        size_t from = 1, end = 0, top = 0;
        bool flat = false;
        UploadFill same{};
        size_t lo = 0;
        bool held = false;
    } down_;
};
