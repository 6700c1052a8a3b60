// The write-protect test's byte in the line's note.
#include "seriallink/line_note.h"

bool line_note_protect(const PortConfig& pc, int address, int value, std::string* why)
{
    return line_note_change(
        pc,
        [&](LineNote& note, bool found) {
            // Nothing noted, nothing to clear; a byte to note gets a note of its own for this
            // line where there is none.
            if (address < 0 && (!found || note.protect_address < 0))
                return false;
            note.protect_address = address < 0 ? -1 : address;
            note.protect_value = address < 0 ? 0 : (value & 0xFF);
            return true;
        },
        why);
}
