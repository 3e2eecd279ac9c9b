// Native paths as a person is shown them: Windows' separator on Windows
// (the native form keeps "/"), the path itself elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"

namespace teishutsu {
namespace {

struct SystemPathCase {
    const char* native;
    const char* onWindows;
};

TEST(SystemPathFromNativeTest, EachSystemShowsItsOwnSeparator) {
    const SystemPathCase cases[] = {
        {"C:/exam/site", R"(C:\exam\site)"},
        {"C:/", R"(C:\)"},
        {"//server/share/kit/", R"(\\server\share\kit\)"},
        // 表 ends in the byte 0x5C in CP932; in UTF-8 no byte of it is a separator.
        {"Z:/tmp/受験者/表示キット", R"(Z:\tmp\受験者\表示キット)"},
        {"/home/exam/表示キット", R"(\home\exam\表示キット)"},
        {"", ""},
    };
    for (const SystemPathCase& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(SystemPathFromNative(c.native), c.onWindows) << c.native;
#else
        EXPECT_EQ(SystemPathFromNative(c.native), c.native) << c.native;
#endif
    }
}

}  // namespace
}  // namespace teishutsu
