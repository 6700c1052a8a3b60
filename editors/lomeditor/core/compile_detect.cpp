/*
 * Scans the lines of a macro source for the module family and the download port. Both scans cut a
 * line to a fixed length, skip its leading blanks and pass over it unless a letter follows. The
 * family scan stops at its first hit, whereas the port scan reads on so that later lines replace
 * earlier ones, and settles between COM and USB at the end.
 */
#include "compile_detect.h"

#include "platform/path.h"

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The line's text after its leading blanks and control characters, at most limit characters
// of the line counted from its start.
std::string_view content(const std::string& line, size_t limit)
{
    std::string_view v(line);
    // The cut comes before the blanks are skipped, so indentation uses up the limit: with 19
    // characters and 10 blanks, 9 remain for the name.
    v = v.substr(0, limit);
    size_t i = 0;
    while (i < v.size() && static_cast<unsigned char>(v[i]) <= 32)
        ++i;
    return v.substr(i);
}

bool starts_with_iequal(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && path_iequal(text.substr(0, prefix.size()), prefix);
}

}  // namespace

int ide_detect_family(const std::vector<std::string>& lines,
                      const std::vector<CompilerFamily>& families, size_t* line)
{
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view t = content(lines[n], IDE_FAMILY_CHARS);
        if (t.empty() || !is_letter(t[0]))
            continue;
        // Entry 0 is skipped because 0 is the result for no family. The first matching name in
        // list order wins, so a name that begins another one must stand after it.
        for (size_t f = 1; f < families.size(); ++f)
            if (!families[f].name.empty() && starts_with_iequal(t, families[f].name)) {
                if (line)
                    *line = n;
                return int(f);
            }
    }
    return 0;
}

int ide_detect_download_port(const std::vector<std::string>& lines, const IdePortLookup& lookup)
{
    int com = 0, usb = 0;
    for (size_t n = 0; n < lines.size() && n < IDE_PORT_LINES; ++n) {
        std::string_view t = content(lines[n], IDE_PORT_CHARS);
        if (t.empty() || !is_letter(t[0]))
            continue;
        if (starts_with_iequal(t, "COM")) {
            std::string_view rest = t.substr(3);
            size_t i = 0;
            while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
                ++i;
            if (i < rest.size() &&
                (rest[i] == '-' || rest[i] == '+' || (rest[i] >= '0' && rest[i] <= '9'))) {
                bool neg = rest[i] == '-';
                if (rest[i] == '-' || rest[i] == '+')
                    ++i;
                // A sign without a digit behind it leaves the earlier COM candidate as it was.
                if (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
                    long v = 0;
                    // Stopping once the value reaches 100000 keeps it at 999999 or less, which
                    // fits an int however many digits follow.
                    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && v < 100000)
                        v = v * 10 + (rest[i++] - '0');
                    com = int(neg ? -v : v);
                }
            }
        } else if (starts_with_iequal(t, "USB")) {
            size_t q1 = t.find('"');
            // A missing first quote is carried over as npos, so the one test below covers both
            // quotes.
            size_t q2 = q1 == std::string_view::npos ? q1 : t.find('"', q1 + 1);
            if (q2 == std::string_view::npos)
                continue;
            std::string name(t.substr(q1 + 1, q2 - q1 - 1));
            if (name.find("5512-") != std::string::npos) {
                usb = IDE_PROGRAMMER_PORT;
            } else if (lookup) {
                int p = lookup(name);
                if (p <= 0)
                    p = lookup("Zolt Programmer");
                if (p <= 0)
                    p = lookup("Zolt450-E Programmer");
                // A device that isn't found overwrites an earlier USB candidate too, and the COM
                // candidate then decides.
                usb = p;
            }
        }
    }
    return usb > 0 ? usb : com;
}
