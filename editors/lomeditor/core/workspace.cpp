/*
 * Turns window entries into the lines of a workspace file and back. Writing shortens a path to its
 * file name when its folder equals the workspace's; reading puts the folder back in front of a
 * path without a separator. Both first strip trailing separators from the given folder, so /p/ws/
 * and /p/ws act alike.
 */
#include "workspace.h"

#include "platform/ini.h"
#include "platform/path.h"

std::string ws_folder_of(std::string_view path)
{
    std::string dir = path_dir_part(path);
    // The size check keeps a root folder as / instead of emptying it.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

static std::string strip_slash(std::string_view dir)
{
    std::string d(dir);
    while (d.size() > 1 && (d.back() == '/' || d.back() == '\\'))
        d.pop_back();
    return d;
}

std::string ws_format(const std::vector<WorkspaceEntry>& entries, std::string_view ws_folder)
{
    std::string folder = strip_slash(ws_folder), out;
    for (const WorkspaceEntry& e : entries) {
        std::string name = ws_folder_of(e.path) == folder ? path_file_part(e.path) : e.path;
        out += std::to_string(e.show) + "," + std::to_string(e.left) + "," + std::to_string(e.top) +
               "," + std::to_string(e.right) + "," + std::to_string(e.bottom) + ",\"" + name +
               "\"\r\n";
    }
    return out;
}

// Five numbers separated by commas at the start of the line.
static bool five_numbers(std::string_view line, int v[5])
{
    size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        // Each number must end in a comma, the fifth too.
        size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos)
            return false;
        if (!ini_parse_int(line.substr(pos, comma - pos), &v[i]))
            return false;
        pos = comma + 1;
    }
    return true;
}

std::vector<WorkspaceEntry> ws_parse(std::string_view bytes, std::string_view ws_folder)
{
    std::string folder = strip_slash(ws_folder);
    std::vector<WorkspaceEntry> out;
    size_t end = bytes.size();
    while (end > 0) {
        // Drop control characters and quotes at the line's end, then find its start.
        while (end > 0 &&
               (static_cast<unsigned char>(bytes[end - 1]) < 0x20 || bytes[end - 1] == '"'))
            --end;
        if (end == 0)
            break;
        size_t start = end;
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, within the line; as signed chars
        // they would be negative and count as control characters.
        while (start > 0 && static_cast<unsigned char>(bytes[start - 1]) >= 0x20)
            --start;
        std::string_view line = bytes.substr(start, end - start);
        // Moved before the checks below, so that a line passed over still brings the loop nearer
        // to its end.
        end = start;
        size_t quote = line.find('"');
        int v[5];
        if (quote == std::string_view::npos || !five_numbers(line, v))
            continue;
        // The closing quote is already dropped, so everything after the first quote is the path.
        WorkspaceEntry e{v[0], v[1], v[2], v[3], v[4], std::string(line.substr(quote + 1))};
        if (e.path.find('/') == std::string::npos && e.path.find('\\') == std::string::npos)
            e.path = folder + "/" + e.path;
        out.push_back(std::move(e));
    }
    return out;
}
