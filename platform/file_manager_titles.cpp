/*
 * Pairs the folder's text with each suffix in table order; empty text returns early, before a bare
 * " - Thunar" could arise.
 */
#include "platform/file_manager_titles.h"

namespace teishutsu {

std::vector<std::string> FolderWindowTitles(std::string_view folderTitle) {
    std::vector<std::string> titles;
    if (folderTitle.empty()) return titles;
    titles.emplace_back(folderTitle);
    for (const FileManagerTitle& manager : kFileManagerTitles) {
        titles.push_back(std::string(folderTitle) + std::string(manager.suffix));
    }
    return titles;
}

}  // namespace teishutsu
