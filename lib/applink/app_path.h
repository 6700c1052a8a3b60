// Paths relative to a base directory, as the editors keep them in their settings and
// recent lists. Both '/' and '\' separate; results are written with '/'. The base
// directory is given with its trailing separator.
#pragma once

#include <string>
#include <string_view>

// A path that starts with '.' resolved against base ("./" skipped, each "../" one level
// up, never above the root); any other path unchanged (an absolute one, or a plain name).
std::string app_absolute_path(std::string_view path, std::string_view base);

// path written relative to base when both are absolute: one "../" per directory of base
// below their last common directory, or "./" when base is that directory, then the rest of
// path. Otherwise the path unchanged. Names compare exactly, as the file system does.
std::string app_relative_path(std::string_view path, std::string_view base);
