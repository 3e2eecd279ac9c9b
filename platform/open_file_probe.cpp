// What every system's probe shares: the one-file question and the fake.
#include "platform/open_file_probe.h"

#include "platform/file_system.h"

namespace teishutsu {

FileHold OpenFileProbe::ProbeOne(const Text& kitPath) const {
    const auto native = NativePath(kitPath);
    if (!native) return FileHold::kCannotOpen;
    // Examine gives one answer per path, so a batch of one has a front.
    return Examine({*native}).front().hold;
}

void FakeOpenFileProbe::Set(const Text& kitPath, FileHold hold) {
    // Examine looks paths up by their native spelling, so the key must be native too. A path with
    // no native form is kept under its kit spelling.
    holds_[NativePath(kitPath).value_or(kitPath)] = hold;
}

void FakeOpenFileProbe::Clear(const Text& kitPath) {
    const std::string native = NativePath(kitPath).value_or(kitPath);
    holds_.erase(native);
    lockFiles_.erase(native);
}

void FakeOpenFileProbe::SetOfficeLockFile(const Text& kitPath) {
    lockFiles_.insert(NativePath(kitPath).value_or(kitPath));
}

std::vector<ProbedFile> FakeOpenFileProbe::Examine(
    const std::vector<std::string>& nativePaths) const {
    std::vector<ProbedFile> files;
    files.reserve(nativePaths.size());
    for (const std::string& path : nativePaths) {
        // Counts repeats too: the same path asked twice adds two.
        ++probedPathCount_;
        const auto found = holds_.find(path);
        ProbedFile file;
        file.officeLockFile = lockFiles_.contains(path);
        if (found != holds_.end()) {
            file.hold = found->second;
        } else {
            // With no hold set, the time read doubles as the test of whether the file is there.
            file.lastWrite = NativeLastWriteLocalTime(path);
            file.hold = file.lastWrite ? FileHold::kFree : FileHold::kCannotOpen;
        }
        // Only a hold set to kFree gets here without a time; the branch above has already read its
        // own.
        if (file.hold == FileHold::kFree && !file.lastWrite)
            file.lastWrite = NativeLastWriteLocalTime(path);
        files.push_back(file);
    }
    return files;
}

}  // namespace teishutsu
