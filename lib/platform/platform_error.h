// Why a call of the platform layer failed, and the words for it.
//
// A call that can fail reports a PlatformError (file_read_all, SerialDevice::last) or, where
// the file, program or the system's reason matters, a PlatformFailure: the kind, the path or
// name it concerns and a detail (the system's words, a limit). The caller turns it into the
// sentence it shows with platform_failure_text ("no such file: a/b.lmi", "cannot write
// x.EEP: No space left on device") or into words of its own from the kind.
//
// Typical use:
//   PlatformFailure why;
//   if (!file_write_replace(path, bytes, &why))
//       report(platform_failure_text(why));
#pragma once

#include <string>
#include <utility>

enum class PlatformError {
    NONE,
    // Reading and writing files.
    OPEN,         // a file cannot be opened
    NOT_REGULAR,  // a directory, a pipe, a device: nothing a document is read from
    TOO_LARGE,    // more bytes (or lines) than the reader takes
    READ,         // the system failed while reading
    WRITE,        // a file cannot be written (replaced)
    NOT_SAVED,    // settings not saved: no file name, or the file could not be read
    // Names of files and directories.
    EMPTY_NAME,     // no name given
    DRIVE_LETTER,   // a Windows drive letter, which has no meaning on Linux
    NO_DIRECTORY,   // a directory of the path does not exist
    NO_FILE,        // the file does not exist
    NOT_DIRECTORY,  // a part of the path that must be a directory is not
    // Starting programs.
    NO_PROGRAM,         // no program given
    PROGRAM_NOT_FOUND,  // the program does not exist
    NOT_EXECUTABLE,     // the file is no executable program
    NO_WORKDIR,         // the working directory does not exist
    START,              // the system refused to start it
    NO_TERMINAL,        // no terminal emulator to show a console program in
    // Serial devices.
    MISSING,     // no such device (adapter not plugged in)
    PERMISSION,  // the user may not open it
    BUSY,        // another program (or another link of this one) holds it
    NOT_A_TTY,   // the path is not a serial device
    SETUP,       // the device refused the settings (e.g. an unsupported baud rate)
    IO,          // a read, write or query failed
    REMOVED,     // the device has gone (adapter unplugged, hang-up)
};

// The plain words of a kind ("not a regular file", "no such file").
const char* platform_error_message(PlatformError e);

// A failure and what it concerns.
struct PlatformFailure {
    PlatformFailure() = default;
    PlatformFailure(PlatformError c, std::string p = {}, std::string d = {})
        : code(c), path(std::move(p)), detail(std::move(d))
    {
    }

    PlatformError code = PlatformError::NONE;
    std::string path;    // the file, directory or program ("" when none)
    std::string detail;  // the system's words or more of the reason ("" when none)
};

// The sentence for a failure: "cannot read <path>: <detail>" for the reading kinds (the
// kind's words without a detail), "cannot write <path>: <detail>", "not saved: <path>
// <detail>", "cannot store key <detail>", "program not found: <path> <detail>", "cannot
// start <path>: <detail>", the terminal hint naming the program, and "<words>: <path>" for
// the other kinds (just the words without a path). "" for NONE.
std::string platform_failure_text(const PlatformFailure& f);
