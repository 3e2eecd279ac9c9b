// How the file managers of Linux desktops title a folder's window. Windows
// Explorer titles it with the folder's name or path alone, and so do
// PCManFM, GNOME Files, Nemo and Caja; Thunar and Dolphin append their own
// name. The close requests of the completion screens look for both forms,
// so that a folder window stays open on no desktop, while any other
// program's window ("site - Mousepad") is left alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace teishutsu {

// The text a file manager puts after the folder in its window titles (UTF-8).
struct FileManagerTitle {
    std::string_view fileManager;
    std::string_view suffix;
};

// Each file manager that decorates its titles, as its Debian 12 version
// does; the README lists them. Dolphin's dash is U+2014 EM DASH.
inline constexpr FileManagerTitle kFileManagerTitles[] = {
    {"Thunar", " - Thunar"},
    {"Dolphin", " \u2014 Dolphin"},
};

// The whole titles that a window showing a folder may carry when the folder
// is titled `folderTitle` (its name or its path, UTF-8): the text itself
// first, then the text followed by each suffix above, in that order.
// Nothing for an empty text.
std::vector<std::string> FolderWindowTitles(std::string_view folderTitle);

}  // namespace teishutsu
