/*
 * Keeps a fixed-size list of paths, most recent first, and the menu texts made from it. Adding a
 * path makes it relative, shifts the entries in place and rebuilds the labels. Getting a file back
 * resolves the stored path again, so both directions need the same program_dir.
 */
#include "recent_files.h"

#include "applink/app_path.h"

#include <algorithm>

std::string app_shorten_path(std::string_view path, size_t limit)
{
    if (path.size() <= limit)
        return std::string(path);
    // Below 6 the unsigned limit - 6 would wrap round, so the path is simply cut.
    if (limit < 6)
        return std::string(path.substr(0, limit));
    return std::string(path.substr(0, 3)) + "..." +
           std::string(path.substr(path.size() - (limit - 6)));
}

RecentFiles recent_make(size_t n, int first_id)
{
    RecentFiles list{std::vector<std::string>(n), {}, first_id};
    recent_labels_update(list);
    return list;
}

bool app_recent_add(RecentFiles& list, std::string_view path, std::string_view program_dir)
{
    if (list.paths.empty())
        return false;
    std::string rel = app_relative_path(path, program_dir);
    auto found = std::find(list.paths.begin(), list.paths.end(), rel);
    if (found == list.paths.begin())
        return false;
    // A new path takes the last slot, whose entry is lost; a known one at 4 moves only entries 0
    // to 3 down.
    size_t k =
        found == list.paths.end() ? list.paths.size() - 1 : size_t(found - list.paths.begin());
    for (size_t i = k; i > 0; --i)
        list.paths[i] = std::move(list.paths[i - 1]);
    list.paths[0] = rel;
    recent_labels_update(list);
    return true;
}

void recent_labels_update(RecentFiles& list)
{
    list.labels.resize(list.paths.size());
    for (size_t k = 0; k < list.paths.size(); ++k) {
        std::string label = "&" + std::to_string((k + 1) % 10) + " ";
        if (list.paths[k].empty())
            label += RECENT_EMPTY_LABEL;
        else
            label += app_shorten_path(list.paths[k], RECENT_LABEL_PATH);
        list.labels[k] = std::move(label);
    }
}

std::string recent_absolute(const RecentFiles& list, size_t k, std::string_view program_dir)
{
    if (k >= list.paths.size() || list.paths[k].empty())
        return {};
    return app_absolute_path(list.paths[k], program_dir);
}
