// A hold on the build for the tests that drive the whole program as an
// examinee does. They need the progress window on view long enough to find
// it, and a build of a few megabytes is over before a look takes: with
// TEISHUTSU_TEST_HOLD_BUILD naming a file, the build waits at its first
// progress report (the plan made, nothing written yet, the window up) until
// that file exists. The test creates it once it has looked. Unset, as in the
// field, nothing changes.
#pragma once

#include "submission/submission_package.h"

namespace teishutsu {

// `progress`, held as above when TEISHUTSU_TEST_HOLD_BUILD is set.
SubmissionProgress HeldForTests(const SubmissionProgress& progress);

}  // namespace teishutsu
