/*
 * Picks windows by title and tests window classes, both resting on EqualsIgnoringAsciiCase. A
 * folder title is first expanded into a list of titles, which then goes through the same search as
 * a plain title list. No state is kept between calls.
 */
#include "platform/window_matching.h"

#include <algorithm>

#include "platform/file_manager_titles.h"

namespace teishutsu {
namespace {

// Bytes outside A to Z pass unchanged, so multi-byte text has to match byte for byte, whatever the
// locale.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal is given no end for `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

std::vector<WindowHandle> FirstWindowOfEachTitle(const std::vector<TitledWindow>& windows,
                                                 const std::vector<std::string>& titles) {
    std::vector<WindowHandle> found;
    for (const std::string& title : titles) {
        const auto match = std::find_if(windows.begin(), windows.end(), [&](const TitledWindow& w) {
            return EqualsIgnoringAsciiCase(w.title, title);
        });
        // A title without a window adds nothing, so positions in the result need not line up with
        // `titles`.
        if (match != windows.end()) found.push_back(match->handle);
    }
    return found;
}

std::vector<WindowHandle> FirstWindowOfEachFolderTitle(const std::vector<TitledWindow>& windows,
                                                       const std::string& folderTitle) {
    return FirstWindowOfEachTitle(windows, FolderWindowTitles(folderTitle));
}

bool ClassIsOneOf(const WindowClassParts& parts, const std::vector<std::string>& classNames) {
    return std::any_of(classNames.begin(), classNames.end(), [&](const std::string& name) {
        return !name.empty() && (EqualsIgnoringAsciiCase(parts.className, name) ||
                                 EqualsIgnoringAsciiCase(parts.instance, name));
    });
}

}  // namespace teishutsu
