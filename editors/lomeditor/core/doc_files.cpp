/*
 * Splits and joins file lists, sorts names by extension and brings paths into one comparable form.
 * Joining quotes names with blanks so that splitting gives them back whole. Only the canonical
 * path consults the file system; the rest works on the text alone.
 */
#include "doc_files.h"

#include "platform/path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

std::vector<std::string> ide_split_listed(std::string_view text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        size_t end;
        std::string name;
        if (text[i] == '"') {
            end = text.find('"', i + 1);
            // An unclosed quote takes the rest of the text as the name.
            if (end == std::string_view::npos)
                end = text.size();
            name = std::string(text.substr(i + 1, end - i - 1));
            // This steps over the closing quote. After an unclosed one it lies one past the end,
            // which the loop conditions catch.
            i = end + 1;
        } else {
            end = text.find(' ', i);
            if (end == std::string_view::npos)
                end = text.size();
            name = std::string(text.substr(i, end - i));
            i = end;
        }
        if (!name.empty())
            out.push_back(std::move(name));
    }
    return out;
}

std::string ide_join_listed(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty())
            out += ' ';
        out += n.find(' ') != std::string::npos ? "\"" + n + "\"" : n;
    }
    return out;
}

static std::string extension(std::string_view name)
{
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool ide_is_workspace(std::string_view name)
{
    return path_iequal(extension(name), "lws");
}

bool ide_is_picture(std::string_view name)
{
    std::string ext = extension(name);
    for (const char* p : {"BMP", "GIF", "JPG", "BLG", "BLV", "BLH", "BH7", "TGA", "G16", "G24"})
        if (path_iequal(ext, p))
            return true;
    return false;
}

std::string ide_doc_display_name(std::string_view path, std::string_view title)
{
    if (!path.empty())
        return path_file_part(path);
    // A title "Doc 1 *" is shown as "Doc 1".
    size_t blank = title.rfind(' ');
    return std::string(blank == std::string_view::npos ? title : title.substr(0, blank));
}

std::string ide_canonical_path(std::string_view path, std::string_view base_dir)
{
    // Relative names are joined to base_dir first, because realpath would resolve them against the
    // process's current directory.
    std::string full = path_full(path, base_dir);
    char buf[PATH_MAX];
    if (::realpath(full.c_str(), buf))
        return buf;
    // realpath fails for a file that doesn't exist yet, so such a path comes back with its
    // symbolic links unresolved.
    return full;
}
