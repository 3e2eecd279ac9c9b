// The kit folder a headless tool is given on its command line.
#pragma once

#include <optional>
#include <string>

#include "common/kit_ini.h"

namespace teishutsu {

// A tool's kit folder, or what is wrong with the name it was given.
struct KitFolderArgument {
    std::optional<ProgramFolder> folder;
    // UTF-8, for the terminal, with the folder in its native form; empty
    // when `folder` is set.
    std::string problem;
};

// The folder named by `nativePath` (as the caller's shell sees it: absolute,
// or relative to the working directory) as a program folder, when it is a
// kit's folder: an existing folder that holds a "system" folder (its letter
// case aside, as kits are made where case does not matter). Otherwise the
// problem, naming the folder as it was given:
// "キットのフォルダーではありません: PATH". The folder is used by its native
// name, whatever its kit form reads back as (common/kit_path.h).
// `requireSystemFolder` false accepts any existing folder, for the check
// that reports a missing "system" folder as one finding among others.
KitFolderArgument KitFolderFromArgument(const std::string& nativePath,
                                        bool requireSystemFolder = true);

// True when `folder` holds a "system" folder, its letter case aside.
bool HoldsSystemFolder(const ProgramFolder& folder);

}  // namespace teishutsu
