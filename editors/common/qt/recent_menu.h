// The menu items of a recent-files list.
#pragma once

#include "common/recent_files.h"

#include <QAction>
#include <vector>

// app_recent_menu_update: gives each item its label; empty entries are greyed.
void app_recent_menu_update(const RecentFiles& list, const std::vector<QAction*>& items);
