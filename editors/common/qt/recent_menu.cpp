/*
 * Copies a recent-files list into menu items by index; surplus items keep their state.
 */
#include "recent_menu.h"

void app_recent_menu_update(const RecentFiles& list, const std::vector<QAction*>& items)
{
    for (size_t k = 0; k < items.size() && k < list.labels.size(); ++k) {
        items[k]->setText(QString::fromLatin1(list.labels[k]));
        items[k]->setEnabled(!list.paths[k].empty());
    }
}
