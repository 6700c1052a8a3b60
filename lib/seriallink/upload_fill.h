// What a module still waits for when a run of display commands it was sent (an upload file,
// typically) stopped short, and the fill that completes it.
//
// A module inside a memory-programming record (ESC '&' letter address length 'W') takes the
// record's length in data bytes, whatever they are: a record cut short eats whatever comes
// next, the next program's identification request included. So does a display command that
// waits for its parameters: binary ones after ESC, numbers after '#' (a module skips every
// other byte until it has them). Whoever cuts a send, or finds a module that does not answer
// after such a cut, sends the fill: 0xFF for the bytes (the erased value; as a record's mode
// letter it makes the record do nothing), then "0\r" for each number a '#' command may still
// wait for (a digit, and a byte that ends the number and any text). What comes after the
// command is done is taken as ordinary characters.
//
//     UploadFill f = upload_fill_for(stream, taken_at_least, handed);
//     module_link_send(ml, upload_fill_bytes(f));
//
// The stream is read as the suite's upload files are written: memory records (their 16-bit
// areas 'E' and 'O', their 24-bit areas 'D' and 'X', also after '#'), the touch-firmware
// block "#&CF" with its 239 bytes, the head's ESC commands with binary parameters, and '#'
// commands with their numbers up to ';'; and as the console terminal uploads a macro file to
// the newest series: "#FWD" with the file's length and ',' takes that many bytes as the file. An
// ESC command it does not know is taken to wait for up to UPLOAD_UNKNOWN_PARAMS bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The fill of bytes, and the number that completes a '#' command's number.
constexpr uint8_t UPLOAD_FILL_BYTE = 0xFF;
constexpr uint8_t UPLOAD_FILL_NUMBER[] = {'0', '\r'};

// The most parameter bytes an ESC command that the reader does not know is taken to wait for.
constexpr size_t UPLOAD_UNKNOWN_PARAMS = 8;

// The bytes of the touch-firmware block after "#&CF".
constexpr size_t UPLOAD_TOUCH_FIRMWARE_BYTES = 239;

struct UploadFill {
    size_t bytes = 0;    // 0xFF fill: the rest of a record (head or data) or of binary parameters
    size_t numbers = 0;  // then "0\r" for each number a '#' command may still wait for
    size_t size() const { return bytes + numbers * sizeof UPLOAD_FILL_NUMBER; }
    bool empty() const { return size() == 0; }
    bool operator==(const UploadFill&) const = default;
};

// What completes the command a module is in after it took the first n bytes of stream, for
// every n from lo to hi (both cut to the stream's size): the most any of them needs. Nothing
// when every such n falls between two commands or in plain text.
UploadFill upload_fill_for(std::span<const uint8_t> stream, size_t lo, size_t hi);

// Where the command that a module which took the first n bytes of stream is in ends: the first
// place from n on (cut to the stream's size) where it waits for nothing, n itself when it
// falls between two commands or in plain text. A sender that is to pause there sends that far.
size_t upload_command_end(std::span<const uint8_t> stream, size_t n);

// The most any cut of stream needs: for a module that an earlier send of such a stream may
// have left anywhere (the longest record, the most numbers of a '#' command).
UploadFill upload_fill_most(std::span<const uint8_t> stream);

// The larger of each part.
UploadFill upload_fill_max(const UploadFill& a, const UploadFill& b);

// The fill's bytes: bytes x 0xFF, then numbers x "0\r".
std::vector<uint8_t> upload_fill_bytes(const UploadFill& fill);
