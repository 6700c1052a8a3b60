/*
 * Converts between full paths and paths relative to a base directory by working on the text alone;
 * the file system is not consulted. Both directions turn backslashes into slashes first, so the
 * comparisons and cuts deal with one separator.
 */
#include "applink/app_path.h"

#include <algorithm>

static std::string slashes(std::string_view s)
{
    std::string out(s);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string app_absolute_path(std::string_view path_in, std::string_view base_in)
{
    std::string path = slashes(path_in);
    if (path.empty() || path[0] != '.')
        return path;
    std::string dir = slashes(base_in);
    // Without its trailing slash, each cut below removes one whole directory: "../x.bmp" on
    // "/a/b/" cuts "/a/b" to "/a" and gives "/a/x.bmp".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    std::string_view rest = path;
    if (rest.substr(0, 2) == "./")
        rest.remove_prefix(2);
    while (rest.substr(0, 3) == "../") {
        rest.remove_prefix(3);
        size_t cut = dir.find_last_of('/');
        if (cut == std::string::npos)
            dir.clear();
        else
            dir.resize(cut == 0 ? 1 : cut);  // the root stays
    }
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + std::string(rest);
}

std::string app_relative_path(std::string_view path_in, std::string_view base_in)
{
    std::string path = slashes(path_in), base = slashes(base_in);
    if (path.empty() || base.empty() || path[0] != '/' || base[0] != '/')
        return path;
    // Walk both while equal; remember the position after their last common separator.
    size_t common = 0;
    // Only a separator moves the mark, so "/ab/" and "/ac/" share just "/".
    for (size_t i = 0; i < path.size() && i < base.size() && path[i] == base[i]; ++i)
        if (path[i] == '/')
            common = i + 1;
    // For "/a/b/c.bmp" on "/a/d/e/" common is 3, "d/e/" holds two slashes, and the result is
    // "../../b/c.bmp". The base's trailing slash is needed for this count.
    size_t ups = size_t(std::count(base.begin() + long(common), base.end(), '/'));
    std::string out;
    for (size_t i = 0; i < ups; ++i)
        out += "../";
    if (ups == 0)
        out = "./";
    return out + path.substr(common);
}
