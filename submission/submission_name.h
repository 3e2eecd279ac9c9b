// The submission file's name: the exam and examinee data joined by "_", the
// installation's key in full-width brackets, a counter and ".jkp":
//
//   12345_HK_02_2019_W10_A_20240601_101［K7Q2M9］(1).jkp
//
// Every value goes in as it stands, empty ones too ("__" for an empty OS).
// The receiving side reads the exam and the examinee from this name, so its
// shape is fixed; only values that would turn the name into another path are
// refused.
#pragma once

#include <cstdint>

#include "common/kit_ini.h"
#include "common/kit_ini_reader.h"
#include "platform/text.h"

namespace teishutsu {

// The key with the mark of added exam time: "T" in place of the first
// character, then at most four bytes of the rest, cut at a whole character.
// For the ASCII keys kits carry that is "T" and bytes 2 to 5; an empty or
// one-character key gives "T".
Text MarkAddedTime(const Text& key);

// The key of the name: 固有キー of system\system.ini, marked when the `add`
// of section 試験時間 of any part 1 to `partCount` (system\<n>\setup.ini,
// IntOrDefault with 0) is 1 or more.
Text SubmissionKey(const ProgramFolder& folder, std::int32_t partCount);
Text SubmissionKey(KitIniReader& ini, std::int32_t partCount);

// The name without folder for `counter`, the configuration read afresh (or
// from the build's reader).
// Raises an Error naming the value at fault when a value holds a separator
// ("\" that is not the second byte of a double-byte character, or "/"),
// "..", ":" or a control byte, or when the name has no form on the disk or
// is longer than a file name may be there.
Text SubmissionFileName(const ProgramFolder& folder, const Text& venueCode,
                        const Text& examineeNumber, const Text& key, std::int32_t counter);
Text SubmissionFileName(KitIniReader& ini, const Text& venueCode, const Text& examineeNumber,
                        const Text& key, std::int32_t counter);

// The highest counter a name gets. An exam PC holds a handful of earlier
// files; a search without an end would try two billion names.
inline constexpr std::int32_t kMaxSubmissionCounter = 9999;

struct ChosenName {
    Text fileName;  // without folder
    std::int32_t counter = 0;
};

// The name of the first counter from `firstCounter` on under which nothing
// exists in the program folder. Raises as SubmissionFileName does, and
// an Error when every counter up to kMaxSubmissionCounter is taken.
ChosenName ChooseSubmissionFileName(const ProgramFolder& folder, const Text& venueCode,
                                    const Text& examineeNumber, const Text& key,
                                    std::int32_t firstCounter = 1);
ChosenName ChooseSubmissionFileName(KitIniReader& ini, const Text& venueCode,
                                    const Text& examineeNumber, const Text& key,
                                    std::int32_t firstCounter = 1);

}  // namespace teishutsu
