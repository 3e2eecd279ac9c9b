// The package step's plan (submission/submission_plan.h) as the proctor's
// check reports it: one エラー for each thing the build would refuse,
// naming the file with what to do about its cause, then the archive's
// limits.
#pragma once

#include <vector>

#include "answers/preflight.h"
#include "common/submission_refusal.h"

namespace teishutsu {

std::vector<PreflightFinding> PlanFindings(const SubmissionPlanFindings& plan);

}  // namespace teishutsu
