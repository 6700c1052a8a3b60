// Settings files in the INI form that Windows' profile functions read and write.
//
// Reading follows GetPrivateProfileString and GetPrivateProfileInt: section and key names are
// compared without regard to (ASCII) case; "key=value" lines give the value verbatim except
// for the blanks around key and value (so '\', ',', ';', '#' and '=' inside a value are
// data); a value enclosed in a pair of matching double or single quotes is returned without
// them; the first matching section and, within it, the first matching key count; lines that
// begin with ';' are comments. Every read takes a literal default.
//
// Files are bytes (8-bit text, CR LF or LF line ends). An `IniFile` is loaded once, edited in
// memory and saved: unknown sections, keys, comments and blank lines keep their places and
// spelling, every line keeps its own line end (added lines take the file's first kind, CR LF
// in a new file), and a file that is only loaded and saved comes out byte for byte the same.
// Saving writes a temporary file beside the target and renames it into place, so a crash or
// a failed write never leaves half a file and a failure leaves the old file as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform_error.h"

// Settings files are small: a file larger than this is no settings file. Every reader of one
// and the copy made of one (path_settings_file) keep to it.
constexpr size_t INI_MAX_BYTES = 16u << 20;

// Orders names without regard to ASCII case; compares std::string and std::string_view alike.
struct IniNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Where the sections and keys of an IniFile's lines are, so that a look-up does not read every
// line. Kept by the functions below with every change they make.
struct IniSectionIndex {
    size_t header = 0;                                // the section's first header line
    std::map<std::string, size_t, IniNameLess> keys;  // key -> its first line after that header
};
struct IniIndex {
    std::vector<size_t> headers;  // every section header line, ascending
    std::map<std::string, IniSectionIndex, IniNameLess> sections;  // by name, first header
};

struct IniFile {
    std::string path;
    std::vector<std::string> lines;  // the file's lines, split at LF (a CR before it stays)
    std::string eol = "\r\n";        // line end of the lines we add: the file's first one
    bool final_eol = true;           // the last line is followed by a line end
    bool bom = false;                // the file began with a UTF-8 byte-order mark
    bool exists = false;             // the file was there when loaded (or has been saved)
    bool unreadable = false;         // the file was there but could not be read: saving refuses
    PlatformFailure failure;         // why the last load or save failed
    IniIndex index;                  // of `lines`: change them only through these functions
};

// Loads path into ini (replacing what it held). A missing file gives an empty record and
// true; a file that exists but cannot be read, is no regular file (a directory, a named
// pipe, a device) or is too large for a settings file gives false and `failure`; nothing
// ever waits for a writer.
bool ini_load(IniFile& ini, const std::string& path);

// Replaces ini's contents by the given bytes (path and failure are kept).
void ini_parse(IniFile& ini, std::string_view bytes);

// The bytes that ini_save writes.
std::string ini_serialize(const IniFile& ini);

// Writes ini to ini.path through a temporary file and a rename. False, with `failure`, when
// the file could not be written; the old file then stays untouched. A file that could not be
// read is not replaced: NOT_SAVED, its detail saying why it could not be read.
bool ini_save(IniFile& ini);

// GetPrivateProfileString: the value of key in section, or def when there is none.
std::string ini_get_string(const IniFile& ini, std::string_view section, std::string_view key,
                           std::string_view def);

// GetPrivateProfileInt as the settings use it: the value's leading decimal number (optional
// sign; saturated to the int range), or def when the key is missing or holds no digits.
int ini_get_int(const IniFile& ini, std::string_view section, std::string_view key, int def);

// True when section holds key with a value.
bool ini_has_key(const IniFile& ini, std::string_view section, std::string_view key);

// WritePrivateProfileString: sets key in section (both created at need; an existing key
// keeps its spelling and place). False, changing nothing, when the section or key name
// cannot be stored (empty, a line break or NUL, a key with '=', or with blanks at its ends,
// or starting with '[' or ';') or the value holds a line break or NUL.
bool ini_set_string(IniFile& ini, std::string_view section, std::string_view key,
                    std::string_view value);
bool ini_set_int(IniFile& ini, std::string_view section, std::string_view key, long value);

// Names of all sections in file order, as written.
std::vector<std::string> ini_section_names(const IniFile& ini);

// Names of the keys of a section in file order, as written.
std::vector<std::string> ini_key_names(const IniFile& ini, std::string_view section);

// A value as written in the file, as ini_get_string returns it (one pair of matching
// quotes around it removed).
std::string ini_unquote(std::string_view value);

// GetPrivateProfileSection: the section's entries in file order as key and value (values as
// written, quotes kept; a line without '=' gives its text as key and an empty value).
std::vector<std::pair<std::string, std::string>> ini_section_entries(const IniFile& ini,
                                                                     std::string_view section);

// The leading decimal number of text (after blanks; optional sign), saturated to the int
// range. False, leaving *out alone, when no digit follows.
bool ini_parse_int(std::string_view text, int* out);

// Names of the sections of the file at path, as ini_section_names (none when it cannot be read).
std::vector<std::string> ini_read_section_names(const std::string& path);
