#include "common/settings_check.h"

#include "common/program_settings.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace teishutsu {

SettingsState CheckProgramSettings(const ProgramFolder& folder) {
    const Text path = folder.Join(kProgramSettingsFile);
    // The INI reader takes an unreadable file for an empty one, which would
    // send the proctor looking for a password that is there.
    if (!FileExists(path)) {
        return DirectoryExists(path) ? SettingsState::kFileUnreadable : SettingsState::kFileMissing;
    }
    if (!FileHandle::Open(path, FileHandle::Mode::kRead).IsOpen()) {
        return SettingsState::kFileUnreadable;
    }
    return ArchivePassword(folder) ? SettingsState::kUsable : SettingsState::kNoPassword;
}

}  // namespace teishutsu
