#include "common/settings_check.h"

#include "common/program_settings.h"
#include "platform/kit_file.h"

namespace teishutsu {
namespace {

// Far more than a settings file holds; a larger one is not one.
constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

}  // namespace

SettingsState CheckProgramSettings(const ProgramFolder& folder) {
    // The INI reader takes an unreadable file for an empty one, which would
    // send the proctor looking for a password that is there.
    switch (ReadKitFile(folder.path, folder.Join(kProgramSettingsFile), kMaxSettingsBytes).state) {
        case KitFileState::kRead:
            return ArchivePassword(folder) ? SettingsState::kUsable : SettingsState::kNoPassword;
        case KitFileState::kMissing:
            return SettingsState::kFileMissing;
        case KitFileState::kNotRegular:
        case KitFileState::kTooLarge:
        case KitFileState::kUnreadable:
            break;
    }
    return SettingsState::kFileUnreadable;
}

}  // namespace teishutsu
