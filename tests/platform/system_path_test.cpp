// The form paths are printed in: what the system's own programs show, so a
// proctor can type it back.
#include "platform/file_system.h"

#include <gtest/gtest.h>

namespace teishutsu {
namespace {

TEST(SystemPathFromNativeTest, PathsReadAsTheSystemWritesThem) {
    const struct {
        const char* native;
        const char* windows;  // what the Windows build shows
    } cases[] = {
        {"C:/exam/kit", "C:\\exam\\kit"},
        {"C:/exam/kit/", "C:\\exam\\kit\\"},
        {"Z:/tmp/試験 キット/実技用/売上集計表.xlsx",
         "Z:\\tmp\\試験 キット\\実技用\\売上集計表.xlsx"},
        // The second byte of ソ and 表 in Shift_JIS is 0x5C; in the native
        // UTF-8 form no byte of them is a separator either way.
        {"D:/ソフト/表", "D:\\ソフト\\表"},
        {"//server/share/kit", "\\\\server\\share\\kit"},
        {"//?/C:/exam/kit", "\\\\?\\C:\\exam\\kit"},
        {"kit", "kit"},
        {"", ""},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(SystemPathFromNative(c.native), c.windows) << c.native;
#else
        // "\" is a character of names on POSIX: a path is shown as it is.
        EXPECT_EQ(SystemPathFromNative(c.native), c.native);
        EXPECT_EQ(SystemPathFromNative(c.windows), c.windows);
#endif
    }
}

}  // namespace
}  // namespace teishutsu
