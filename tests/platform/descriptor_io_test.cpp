#include "platform/descriptor_io.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/refused_syscall.h"

namespace teishutsu {
namespace {

// Pipes are the descriptors that answer EAGAIN for real, standing in for a
// file system that does so for a non-blocking regular file.
class NonBlockingPipe : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::pipe2(ends_, O_NONBLOCK | O_CLOEXEC), 0); }
    void TearDown() override {
        for (const int end : ends_) {
            if (end >= 0) ::close(end);
        }
    }
    static bool Blocking(int descriptor) {
        return (::fcntl(descriptor, F_GETFL) & O_NONBLOCK) == 0;
    }

    int ends_[2] = {-1, -1};
};

TEST_F(NonBlockingPipe, AReadThatWouldWaitWaitsForItsBytes) {
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(::write(ends_[1], "late", 4), 4);
    });
    char buffer[8] = {};
    const auto count = descriptor_io::Read(ends_[0], buffer, sizeof buffer);
    writer.join();
    ASSERT_TRUE(count);
    EXPECT_EQ(std::string(buffer, *count), "late");
    EXPECT_TRUE(Blocking(ends_[0]));
}

TEST_F(NonBlockingPipe, AWriteThatWouldWaitWritesEveryByte) {
    // Full pipe first, so that the write must wait for the reader.
    const std::string filler(4096, 'f');
    std::size_t filled = 0;
    ssize_t written = 0;
    while ((written = ::write(ends_[1], filler.data(), filler.size())) > 0) {
        filled += static_cast<std::size_t>(written);
    }
    ASSERT_EQ(errno, EAGAIN);
    const std::string data(std::size_t{256} * 1024, 'd');
    std::size_t received = 0;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char buffer[8192];
        ssize_t count = 0;
        ::fcntl(ends_[0], F_SETFL, 0);
        while ((count = ::read(ends_[0], buffer, sizeof buffer)) > 0) {
            received += static_cast<std::size_t>(count);
        }
    });
    EXPECT_TRUE(descriptor_io::WriteAll(ends_[1], data.data(), data.size()));
    EXPECT_TRUE(Blocking(ends_[1]));
    ::close(ends_[1]);
    ends_[1] = -1;
    reader.join();
    EXPECT_EQ(received, filled + data.size());
}

// A descriptor that waits and still answers EAGAIN (a socket's receive time
// ran out) fails with it instead of being asked forever.
TEST(DescriptorIo, EagainFromABlockingDescriptorIsAFailure) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const timeval wait{0, 20'000};
    ASSERT_EQ(::setsockopt(ends[0], SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait), 0);
    char buffer[4];
    EXPECT_FALSE(descriptor_io::Read(ends[0], buffer, sizeof buffer));
    EXPECT_EQ(errno, EAGAIN);
    ::close(ends[0]);
    ::close(ends[1]);
}

// A write that takes no byte and names no reason (the kernel made to
// answer 0, as a broken driver could) once had WriteAll ask again for ever:
// both writers fail with EIO instead.
TEST(DescriptorIo, AWriteThatTakesNothingIsAnIoError) {
    struct Case {
        const char* name;
        long call;
        bool (*write)(int descriptor, const char* data, std::size_t sizeBytes);
    };
    const Case cases[] = {
        {"at the position", SYS_write,
         [](int descriptor, const char* data, std::size_t sizeBytes) {
             return descriptor_io::WriteAll(descriptor, data, sizeBytes);
         }},
        {"at an offset", SYS_pwrite64,
         [](int descriptor, const char* data, std::size_t sizeBytes) {
             return descriptor_io::WriteAllAt(descriptor, 0, data, sizeBytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                char name[] = "/tmp/teishutsu-zero-write-XXXXXX";
                const int descriptor = ::mkstemp(name);
                if (descriptor < 0) std::_Exit(10);
                ::unlink(name);
                if (!RefuseSystemCallOn(c.call, descriptor, 0)) std::_Exit(11);
                errno = 0;
                if (c.write(descriptor, "data", 4)) std::_Exit(12);
                std::_Exit(errno == EIO ? 0 : 13);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace teishutsu
