// Which window titles show a folder: the folder's own text, or that text
// followed by a known file manager's name, compared whole; through the fake
// finder, which shares the matching with the X11 one.
#include "platform/file_manager_titles.h"

#include <gtest/gtest.h>

#include "platform/window_finder.h"

namespace teishutsu {
namespace {

TEST(FolderWindowTitles, TheTextThenEachFileManagersForm) {
    EXPECT_EQ(FolderWindowTitles("site"),
              (std::vector<std::string>{"site", "site - Thunar", "site \u2014 Dolphin"}));
    EXPECT_EQ(FolderWindowTitles("/home/u/実技用")[1], "/home/u/実技用 - Thunar");
    EXPECT_TRUE(FolderWindowTitles("").empty());
}

struct TitleCase {
    const char* title;
    bool shows;
};

TEST(FindFolderWindows, AcceptsOnlyTheFolderAloneOrWithAFileManagersName) {
    const TitleCase cases[] = {
        {"site", true},
        {"SITE", true},
        {"site - Thunar", true},
        {"Site - thunar", true},
        {"site \u2014 Dolphin", true},
        {"site2 - Thunar", false},   // another folder
        {"site - Mousepad", false},  // an editor's file named site
        {"site - Dolphin", false},   // Dolphin's dash is an em dash
        {"site -Thunar", false},     // the separator is whole
        {"site - Thunar - Thunar", false},
        {"Thunar", false},
        {" - Thunar", false},
        {"my site", false},  // a browser tab
        {"site ", false},
    };
    for (const TitleCase& c : cases) {
        FakeWindowFinder finder;
        const WindowHandle window = finder.Add("any", c.title);
        const std::vector<WindowHandle> found = finder.FindFolderWindows("site");
        EXPECT_EQ(found, c.shows ? std::vector<WindowHandle>{window} : std::vector<WindowHandle>{})
            << c.title;
    }
}

TEST(FindFolderWindows, FirstWindowOfEachFormInTheFormsOrder) {
    FakeWindowFinder finder;
    const WindowHandle dolphin = finder.Add("dolphin", "/k/実技用 \u2014 Dolphin");
    const WindowHandle thunar = finder.Add("Thunar", "/k/実技用 - Thunar");
    finder.Add("Thunar", "/k/実技用 - Thunar");  // a second window of one title stays
    const WindowHandle bare = finder.Add("Pcmanfm", "/k/実技用");
    finder.Add("Pcmanfm", "/k/実技用/site");
    EXPECT_EQ(finder.FindFolderWindows("/k/実技用"),
              (std::vector<WindowHandle>{bare, thunar, dolphin}));
    EXPECT_TRUE(finder.FindFolderWindows("").empty());
}

}  // namespace
}  // namespace teishutsu
