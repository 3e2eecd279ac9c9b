// A small exFAT or NTFS image mounted through its FUSE driver (exfat-fuse,
// ntfs-3g), as exam PCs' USB sticks are on Linux, for a test that needs the
// real driver's answers. Where it cannot be made (no /dev/fuse, not root, a
// driver or a loop device missing) `skipReason` says why and nothing is
// mounted.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "zip/zip_test_support.h"

namespace teishutsu::testing {

class FuseImage {
  public:
    enum class Kind { kExfat, kNtfs };

    // Makes the image and its mount point in `scratch`.
    FuseImage(Kind kind, const std::filesystem::path& scratch) {
        namespace fs = std::filesystem;
        const char* const driver = kind == Kind::kExfat ? "mount.exfat-fuse" : "ntfs-3g";
        const char* const maker = kind == Kind::kExfat ? "mkfs.exfat" : "mkntfs";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            skipReason_ = "/dev/fuse is missing or not usable here";
            return;
        }
        for (const char* tool : {driver, maker}) {
            if (Sh(std::string("command -v ") + tool).exitCode != 0) {
                skipReason_ = std::string(tool) + " is not installed";
                return;
            }
        }
        const fs::path image = scratch / "medium.img";
        mountPoint_ = scratch / "medium";
        fs::create_directories(mountPoint_);
        if (Sh("truncate -s 64M " + Quote(image.string())).exitCode != 0) {
            skipReason_ = "cannot make the image file";
            return;
        }
        const auto made = Sh(std::string(maker) + (kind == Kind::kNtfs ? " -F -Q " : " ") +
                             Quote(image.string()));
        if (made.exitCode != 0) {
            skipReason_ = std::string(maker) + " failed: " + made.output;
            return;
        }
        std::string device = image.string();
        if (kind == Kind::kExfat) {
            // exfat-fuse run by root asks the kernel for a block device.
            const auto loop = Sh("losetup -f --show " + Quote(image.string()));
            if (loop.exitCode != 0) {
                skipReason_ = "no loop device for the exFAT image: " + loop.output;
                return;
            }
            loopDevice_ = loop.output.substr(0, loop.output.find('\n'));
            device = loopDevice_;
        }
        const auto mounted =
            Sh(std::string(driver) + " " + Quote(device) + " " + Quote(mountPoint_.string()));
        if (mounted.exitCode != 0) {
            skipReason_ = std::string(driver) + " could not mount the image: " + mounted.output;
            Detach();
            return;
        }
        mounted_ = true;
    }

    ~FuseImage() {
        if (mounted_ && Sh("umount " + Quote(mountPoint_.string())).exitCode != 0) {
            Sh("umount -l " + Quote(mountPoint_.string()));
        }
        Detach();
    }

    FuseImage(const FuseImage&) = delete;
    FuseImage& operator=(const FuseImage&) = delete;

    // Empty when the image is mounted.
    const std::string& skipReason() const { return skipReason_; }
    const std::filesystem::path& mountPoint() const { return mountPoint_; }

  private:
    // The tools live in the system folders, which a test's PATH may lack.
    static CommandResult Sh(const std::string& command) {
        return Run("export PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
    }

    void Detach() {
        // A device still held by the exiting driver is freed once it lets go.
        if (!loopDevice_.empty()) Sh("losetup -d " + Quote(loopDevice_));
        loopDevice_.clear();
    }

    std::filesystem::path mountPoint_;
    std::string loopDevice_;
    std::string skipReason_;
    bool mounted_ = false;
};

}  // namespace teishutsu::testing
