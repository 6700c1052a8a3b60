// Message numbers of the program link, with their payloads.
//
// All numbers are offsets from PIPE_WM_USER (1024, the window system's first number for a
// program's own messages). Receivers take a byte or character count from the message
// number itself, so the numbers must stay exactly as they are.
#pragma once

#include <cstdint>

constexpr uint32_t PIPE_WM_USER = 1024;

// posted: up to six bytes of module input, packed; WM_USER + n for n bytes (1..6)
constexpr uint32_t PIPE_MSG_BYTES = PIPE_WM_USER + 1;
constexpr uint32_t PIPE_MSG_BYTES_LAST = PIPE_WM_USER + 6;
// posted: wparam is a text code (below); BEGIN starts a text, the others close it
constexpr uint32_t PIPE_MSG_TEXT = PIPE_WM_USER + 10;
// posted: n characters of a text (1..6), packed as bytes; PIPE_MSG_TEXT + n
constexpr uint32_t PIPE_MSG_TEXT_CHARS = PIPE_WM_USER + 11;
constexpr uint32_t PIPE_MSG_TEXT_CHARS_LAST = PIPE_WM_USER + 16;
// sent to a simulator, lparam the asking window: bytes waiting in its output, with the
// count of its key buffer in bits 24..31
constexpr uint32_t PIPE_MSG_POLL = PIPE_WM_USER + 20;
// sent to a simulator: PIPE_MSG_POLL + n (1..4) output bytes, little-endian in the answer
constexpr uint32_t PIPE_MSG_READ = PIPE_WM_USER + 21;
constexpr uint32_t PIPE_MSG_READ_LAST = PIPE_WM_USER + 24;
// sent to a simulator: the next key byte, -1 when there is none
constexpr uint32_t PIPE_MSG_READ_KEY = PIPE_WM_USER + 30;
// posted to a simulator: lparam is the terminal's window
constexpr uint32_t PIPE_MSG_REGISTER = PIPE_WM_USER + 40;
// to the macro-file editor: wparam first key number, lparam last key number
constexpr uint32_t PIPE_MSG_INSERT_LINES = PIPE_WM_USER + 45;
// sent: wparam a COM port number; 1 or more when the receiver needs that port now
constexpr uint32_t PORT_MSG_CLAIM = PIPE_WM_USER + 50;
// sent: wparam a simulator index (as the console terminal numbers them); as PORT_MSG_CLAIM
constexpr uint32_t PORT_MSG_CLAIM_SIM = PIPE_WM_USER + 51;
// within the hardcopy viewer: the read-out has finished
constexpr uint32_t HC_MSG_DONE = PIPE_WM_USER + 55;
// to the hardcopy viewer's preview window: wparam COM port, lparam baud rate
constexpr uint32_t HC_MSG_START = PIPE_WM_USER + 56;
// from the hardcopy viewer to a simulator of the newest series: wparam video-frame flag,
// lparam the viewer's dialog
constexpr uint32_t HC_MSG_SIM_REQUEST = PIPE_WM_USER + 57;
// from that simulator: the screen picture is on the clipboard
constexpr uint32_t HC_MSG_SIM_DELIVERED = PIPE_WM_USER + 58;

// sent from the bitmap editor to a simulator: the answer is the display's width << 16, its
// height (a multiple of 4) in bits 2..15 and its colour mode in bits 0..1 (0 monochrome,
// else grey levels)
constexpr uint32_t SIM_MSG_SIZE = PIPE_WM_USER + 60;
// sent by a simulator to the bitmap editor: send the picture again, clearing the display first
constexpr uint32_t SIM_MSG_RESEND = PIPE_WM_USER + 61;
// sent after posts to learn that the receiver has handled them: every window answers it
// (with 0 where it has no use for it) once the messages before it are handled
constexpr uint32_t PIPE_MSG_SYNC = PIPE_WM_USER + 62;
// The bitmap editor's eight-byte form of PIPE_MSG_BYTES reaches WM_USER + 8.
constexpr uint32_t PIPE_MSG_BYTES8_LAST = PIPE_WM_USER + 8;

// Text codes: the wparam of PIPE_MSG_TEXT.
enum PipeTextCode : uint32_t {
    PIPE_TEXT_BEGIN = 0,  // clear the receiver's text buffer
    PIPE_TEXT_OPEN = 1,   // open (or feed) the named file
    PIPE_TEXT_DROP = 2,   // treat the named file(s) as dropped on the window
    PIPE_TEXT_LINE = 3,   // one line of compiler output
    PIPE_TEXT_NAME = 4,   // store the text as the base name
};

// Bytes per message: the suite's form and the bitmap editor's form for simulators of
// another module series.
constexpr int PIPE_CHUNK = 6;
constexpr int PIPE_CHUNK8 = 8;
