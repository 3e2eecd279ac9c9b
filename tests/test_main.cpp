// The main() of every test program. It pins what the results depend on and a
// developer's shell may set otherwise: the time zone (MS-DOS times and
// update times are local) and the locale (the order of file lists), so a
// test program gives the same answers run by ctest or by hand.
#include <clocale>
#include <cstdlib>
#include <ctime>

#include <gmock/gmock.h>

#ifdef _WIN32
#include "platform/process_setup.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Before any thread: the package step's workers end cleanly only so.
    teishutsu::PrepareProcessForBuilds();
    // The Windows C run-time knows no zone names, only the POSIX form; the
    // locale is Wine's, from the environment it was started in.
    ::_putenv_s("TZ", "JST-9");
    ::_tzset();
#else
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    std::setlocale(LC_ALL, "");
#endif
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
