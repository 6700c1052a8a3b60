/*
 * Holds a settings file as its list of text lines, so comments, blank lines and spelling survive
 * an edit, beside an index from section and key names to line numbers. ini_load reads the bytes
 * and ini_parse splits them and builds the index. The getters find a line through the index and
 * classify it afresh for its value. ini_set_string changes the lines and must keep the index in
 * step with them. ini_save joins the lines and replaces the file, but refuses when the earlier
 * load found a file it could not read.
 */
#include "platform/ini.h"

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// 262144 lines. Each line becomes a string object of its own, so a file of bare line breaks would
// take many times its size in memory.
constexpr size_t INI_MAX_LINES = 256u << 10;

bool is_blank(char c)
{
    // CR counts as blank, so the CR that a stored line keeps from a CR LF file drops out when the
    // line is trimmed.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class LineKind { Blank, Comment, Section, Key, Other };

// The views point into the classified line and are valid only while that line is unchanged.
struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name
    std::string_view value;  // key value (trimmed)
    bool has_value = false;  // the key line has a '='
};

// Sorts a line by its first non-blank character. "  Speed = 9" gives a Key with name "Speed" and
// value "9"; a line starting with '#' is a key line too, as only ';' starts a comment.
LineInfo classify(std::string_view line)
{
    LineInfo info;
    std::string_view t = trim(line);
    if (t.empty()) {
        info.kind = LineKind::Blank;
    } else if (t[0] == ';') {
        info.kind = LineKind::Comment;
    } else if (t[0] == '[') {
        // The last ']' closes the name, so "[a]b]" names section "a]b", and text after it is
        // ignored. Blanks inside the brackets belong to the name. Without a ']' the line stays
        // Other.
        size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            info.kind = LineKind::Section;
            info.name = t.substr(1, close - 1);
        }
    } else {
        info.kind = LineKind::Key;
        // The first '=' splits the line, so a value may contain more of them: "a=b=c" gives "a"
        // and "b=c".
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) {
            info.name = t;
        } else {
            info.name = trim(t.substr(0, eq));
            info.value = trim(t.substr(eq + 1));
            info.has_value = true;
        }
    }
    return info;
}

// Enters line i into the index, the lines before it being entered already.
void index_line(IniIndex& index, const std::vector<std::string>& lines, size_t i)
{
    const LineInfo info = classify(lines[i]);
    if (info.kind == LineKind::Section) {
        index.headers.push_back(i);
        if (index.sections.find(info.name) == index.sections.end())  // the first header counts
            index.sections.emplace(std::string(info.name),
                                   IniSectionIndex{.header = i, .keys = {}});
        return;
    }
    // Keys above the first header belong to no section and are not indexed.
    if (info.kind != LineKind::Key || index.headers.empty())
        return;
    const size_t header = index.headers.back();
    const auto sec = index.sections.find(classify(lines[header]).name);
    // The latest header may repeat a section that began earlier. Its entry then holds the earlier
    // header's line, and the keys under the repeat are left out. Of equal keys in one section, the
    // first counts.
    if (sec->second.header == header && sec->second.keys.find(info.name) == sec->second.keys.end())
        sec->second.keys.emplace(std::string(info.name), i);
}

void index_rebuild(IniFile& ini)
{
    ini.index = IniIndex{};
    // Must go from top to bottom, since index_line assigns a key to the last header entered and
    // lets the first of equal names win.
    for (size_t i = 0; i < ini.lines.size(); ++i)
        index_line(ini.index, ini.lines, i);
}

// Line `at` has been inserted before the line that was there: later lines move down one.
void index_shift(IniIndex& index, size_t at)
{
    for (size_t& h : index.headers)
        h += h >= at;
    for (auto& [name, sec] : index.sections) {
        sec.header += sec.header >= at;
        for (auto& [key, line] : sec.keys)
            line += line >= at;
    }
}

// The lines of one section, from its header up to but not including end.
struct SectionRange {
    size_t header = SIZE_MAX;          // index of the header line; SIZE_MAX when there is none
    size_t end = 0;                    // index of the next header, or the line count
    IniSectionIndex* entry = nullptr;  // its index entry
    bool found() const { return header != SIZE_MAX; }
};

SectionRange find_section(const IniFile& ini, std::string_view section)
{
    SectionRange r;
    r.end = ini.lines.size();
    const auto it = ini.index.sections.find(section);
    if (it == ini.index.sections.end())
        return r;
    r.header = it->second.header;
    // The index is changed through this pointer only in ini_set_string, whose file is not const;
    // the getters just read.
    r.entry = const_cast<IniSectionIndex*>(&it->second);
    // The first header after this one ends the section, a repeated name included: with headers at
    // 0, 4 and 9, the section at 4 ends at 9.
    const auto next =
        std::upper_bound(ini.index.headers.begin(), ini.index.headers.end(), r.header);
    if (next != ini.index.headers.end())
        r.end = *next;
    return r;
}

// Index of the first line of the section that is key, or SIZE_MAX.
size_t find_key(const IniFile&, const SectionRange& sec, std::string_view key)
{
    if (!sec.found())
        return SIZE_MAX;
    const auto it = sec.entry->keys.find(key);
    return it == sec.entry->keys.end() ? SIZE_MAX : it->second;
}

bool has_line_break_or_nul(std::string_view s)
{
    // The length is given because the set contains a NUL, at which a plain literal would end.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A ']' in the name is allowed, since classify takes the last one on the line.
bool storable_section(std::string_view s)
{
    return !s.empty() && !has_line_break_or_nul(s);
}

// Refuses keys that classify would read back differently: an '=' would split the name, outer
// blanks would be trimmed, and a leading '[' or ';' would make another kind of line. The test for
// empty comes first because k[0] needs a character.
bool storable_key(std::string_view k)
{
    return !k.empty() && !has_line_break_or_nul(k) && k.find('=') == std::string_view::npos &&
           trim(k).size() == k.size() && k[0] != '[' && k[0] != ';';
}

// A line as stored: its text, with the CR of the file's line end when it uses CR LF.
std::string stored_line(const IniFile& ini, std::string text)
{
    if (ini.eol == "\r\n")
        text += '\r';
    return text;
}

// Adds a line at the end; a last line that had no line end gets the file's own first.
void append_line(IniFile& ini, std::string text)
{
    // ini_serialize will now write a LF after the old last line, so in a CR LF file it needs its
    // CR too.
    if (!ini.final_eol && !ini.lines.empty() && ini.eol == "\r\n" &&
        (ini.lines.back().empty() || ini.lines.back().back() != '\r'))
        ini.lines.back() += '\r';
    ini.lines.push_back(stored_line(ini, std::move(text)));
    ini.final_eol = true;
    // Works for a line at the end only; one put in between needs index_shift instead.
    index_line(ini.index, ini.lines, ini.lines.size() - 1);
}

// A settings file that cannot be read: kind, path, reason.
bool unreadable(IniFile& ini, PlatformError kind, const std::string& reason)
{
    // Besides noting the reason, this sets the flag that makes ini_save refuse.
    ini.unreadable = true;
    ini.failure = {kind, ini.path, reason};
    return false;
}

}  // namespace

// Orders names without regard to letter case: neither of "Speed" and "SPEED" is less than the
// other, so a lookup treats them as one name.
bool IniNameLess::operator()(std::string_view a, std::string_view b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = ascii_lower(a[i]), y = ascii_lower(b[i]);
        // Compared as unsigned, so bytes from 0x80 up sort the same whether char is signed or not.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

void ini_parse(IniFile& ini, std::string_view bytes)
{
    ini.lines.clear();
    ini.index = IniIndex{};
    // The defaults for an empty file: lines added to it end in CR LF.
    ini.eol = "\r\n";
    ini.final_eol = true;
    // The mark is taken off so that a '[' right after it is seen as the line's first character;
    // ini_serialize puts it back.
    ini.bom = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
    if (ini.bom)
        bytes.remove_prefix(3);
    size_t first_lf = bytes.find('\n');
    // The first line end decides for lines added later. Existing lines keep their own, since a CR
    // stays part of the stored line.
    if (first_lf != std::string_view::npos)
        ini.eol = first_lf > 0 && bytes[first_lf - 1] == '\r' ? "\r\n" : "\n";
    if (bytes.empty())
        return;
    // "a\nb" and "a\nb\n" give the same two lines; only this flag tells them apart when the file
    // is written again.
    ini.final_eol = bytes.back() == '\n';
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        size_t stop = lf == std::string_view::npos ? bytes.size() : lf;
        ini.lines.emplace_back(bytes.substr(start, stop - start));
        start = stop + 1;
    }
    index_rebuild(ini);
}

bool ini_load(IniFile& ini, const std::string& path)
{
    ini = IniFile{};
    ini.path = path;
    // Without blocking: a named pipe or a device must not stall the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is no failure: the settings are empty, exists stays false, and a save can
        // create the file.
        if (errno == ENOENT)
            return true;
        return unreadable(ini, PlatformError::OPEN, std::strerror(errno));
    }
    ini.exists = true;
    struct stat st {};
    bool stat_ok = ::fstat(fd, &st) == 0;
    if (!stat_ok || !S_ISREG(st.st_mode) || size_t(st.st_size) > INI_MAX_BYTES) {
        // Saved before close can change it. If fstat failed, st is still all zero, so neither kind
        // test below matches and the last return reports this error.
        int err = stat_ok ? 0 : errno;
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            return unreadable(ini, PlatformError::NOT_REGULAR, "it is a directory");
        if (S_ISREG(st.st_mode))
            return unreadable(ini, PlatformError::TOO_LARGE, "too large for a settings file");
        if (err == 0)
            return unreadable(ini, PlatformError::NOT_REGULAR, "not a regular file");
        return unreadable(ini, PlatformError::READ, std::strerror(err));
    }
    std::string bytes;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return unreadable(ini, PlatformError::READ, std::strerror(err));
        }
        if (n == 0)
            break;
        bytes.append(buf, size_t(n));
        // Checked again while reading, because the file may have grown since fstat.
        if (bytes.size() > INI_MAX_BYTES) {
            ::close(fd);
            return unreadable(ini, PlatformError::TOO_LARGE, "too large for a settings file");
        }
    }
    ::close(fd);
    // Counted before parsing, so that the strings for too many lines are not made at all.
    if (size_t(std::count(bytes.begin(), bytes.end(), '\n')) > INI_MAX_LINES) {
        return unreadable(ini, PlatformError::TOO_LARGE, "too many lines for a settings file");
    }
    ini_parse(ini, bytes);
    return true;
}

std::string ini_serialize(const IniFile& ini)
{
    std::string out;
    if (ini.bom)
        out = "\xEF\xBB\xBF";
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        out += ini.lines[i];
        // The last line gets a LF only if the file had one, so a file parsed and not changed comes
        // out byte for byte the same.
        if (i + 1 < ini.lines.size() || ini.final_eol)
            out += '\n';
    }
    return out;
}

bool ini_save(IniFile& ini)
{
    if (ini.unreadable) {
        // Writing now would replace settings we never saw.
        if (ini.failure.code == PlatformError::NOT_SAVED)
            return false;  // said already
        // The load's reason goes into the new message, as in "could not be read (it is a
        // directory)". The code then becomes NOT_SAVED, so another save does not wrap the message
        // a second time.
        const std::string why = ini.failure.detail.empty()
                                    ? platform_error_message(ini.failure.code)
                                    : ini.failure.detail;
        ini.failure = {PlatformError::NOT_SAVED, ini.path, "could not be read (" + why + ")"};
        return false;
    }
    if (ini.path.empty()) {
        ini.failure = {PlatformError::NOT_SAVED, "", "no file name"};
        return false;
    }
    std::string bytes = ini_serialize(ini);
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!file_write_replace(ini.path, data, &ini.failure))
        return false;
    ini.exists = true;
    ini.failure = {};
    return true;
}

std::string ini_unquote(std::string_view v)
{
    // Takes off one pair of equal quotes. The length test keeps a single quote character from
    // counting as both ends of a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

std::string ini_get_string(const IniFile& ini, std::string_view section, std::string_view key,
                           std::string_view def)
{
    SectionRange sec = find_section(ini, section);
    size_t k = find_key(ini, sec, key);
    if (k == SIZE_MAX)
        return std::string(def);
    LineInfo info = classify(ini.lines[k]);
    // A key line without '=' counts as missing and gives def, while "key=" gives an empty string.
    if (!info.has_value)
        return std::string(def);
    return ini_unquote(info.value);
}

// Reads blanks, an optional sign and digits, and ignores what follows: "12abc" gives 12, while "-"
// or "abc" fails and leaves out unchanged.
bool ini_parse_int(std::string_view text, int* out)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        neg = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The cap is one above INT_MAX, so that -2147483648 can still be reached. It also keeps
        // the multiplication by ten far from overflowing. "99999999999" ends as 2147483647.
        if (v > 1LL + INT_MAX)
            v = 1LL + INT_MAX;  // saturate; keeps going over the digits
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    *out = int(v);
    return true;
}

int ini_get_int(const IniFile& ini, std::string_view section, std::string_view key, int def)
{
    SectionRange sec = find_section(ini, section);
    size_t k = find_key(ini, sec, key);
    if (k == SIZE_MAX)
        return def;
    LineInfo info = classify(ini.lines[k]);
    int v = def;
    // The value is not unquoted here, so a number in quotes gives def.
    if (!info.has_value || !ini_parse_int(info.value, &v))
        return def;
    return v;
}

bool ini_has_key(const IniFile& ini, std::string_view section, std::string_view key)
{
    size_t k = find_key(ini, find_section(ini, section), key);
    return k != SIZE_MAX && classify(ini.lines[k]).has_value;
}

bool ini_set_string(IniFile& ini, std::string_view section, std::string_view key,
                    std::string_view value)
{
    // Checked before anything changes, so a refusal leaves the file as it was.
    if (!storable_section(section) || !storable_key(key) || has_line_break_or_nul(value))
        return false;
    std::string entry = std::string(key) + "=" + std::string(value);
    SectionRange sec = find_section(ini, section);
    if (!sec.found()) {
        // Sets a new section off from the text before it by one blank line, unless there is one
        // already.
        if (!ini.lines.empty() && classify(ini.lines.back()).kind != LineKind::Blank)
            append_line(ini, "");
        // The header goes first, because index_line puts the key under the last header entered.
        append_line(ini, "[" + std::string(section) + "]");
        append_line(ini, entry);
        return true;
    }
    size_t k = find_key(ini, sec, key);
    if (k != SIZE_MAX) {
        // The key keeps its spelling, the line its own line end.
        std::string& line = ini.lines[k];
        bool cr = !line.empty() && line.back() == '\r';
        // The name is a view into line, so it is copied before line is assigned. Neither name nor
        // line number changes, so the index stays right.
        line = std::string(classify(line).name) + "=" + std::string(value) + (cr ? "\r" : "");
        return true;
    }
    // After the section's last non-blank line, so blank lines between sections stay.
    size_t at = sec.end;
    while (at > sec.header + 1 && classify(ini.lines[at - 1]).kind == LineKind::Blank)
        --at;
    // At the end of the file, append_line also completes an unfinished last line and enters the
    // key into the index.
    if (at == ini.lines.size()) {
        append_line(ini, entry);
    } else {
        ini.lines.insert(ini.lines.begin() + long(at), stored_line(ini, entry));
        // Shift first, then enter the key: its number is already the final one and must not be
        // moved.
        index_shift(ini.index, at);
        sec.entry->keys.emplace(std::string(key), at);
    }
    return true;
}

bool ini_set_int(IniFile& ini, std::string_view section, std::string_view key, long value)
{
    return ini_set_string(ini, section, key, std::to_string(value));
}

std::vector<std::string> ini_section_names(const IniFile& ini)
{
    std::vector<std::string> names;
    // Goes over the lines, not the index, so a repeated header gives its name each time.
    for (const std::string& line : ini.lines) {
        LineInfo info = classify(line);
        if (info.kind == LineKind::Section)
            names.emplace_back(info.name);
    }
    return names;
}

std::vector<std::string> ini_key_names(const IniFile& ini, std::string_view section)
{
    std::vector<std::string> names;
    for (auto& entry : ini_section_entries(ini, section))
        names.push_back(std::move(entry.first));
    return names;
}

std::vector<std::pair<std::string, std::string>> ini_section_entries(const IniFile& ini,
                                                                     std::string_view section)
{
    std::vector<std::pair<std::string, std::string>> out;
    SectionRange sec = find_section(ini, section);
    if (!sec.found())
        return out;
    // Covers only the section's first header. Repeated keys appear each time, in file order, and
    // values keep their quotes, unlike in ini_get_string.
    for (size_t i = sec.header + 1; i < sec.end; ++i) {
        LineInfo info = classify(ini.lines[i]);
        // A line such as "=5" has an empty name and is skipped; a key without '=' is listed with
        // an empty value.
        if (info.kind == LineKind::Key && !info.name.empty())
            out.emplace_back(std::string(info.name), std::string(info.value));
    }
    return out;
}

std::vector<std::string> ini_read_section_names(const std::string& path)
{
    IniFile ini;
    // The result can be ignored: after a failed load there are no lines, so the list is empty.
    ini_load(ini, path);
    return ini_section_names(ini);
}
