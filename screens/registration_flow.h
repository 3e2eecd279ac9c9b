// The steps the registration screen hands the examinee on to once the entry
// is valid and saved: the confirmation screen, the package step and the
// completion screens. main() wires the real ones; tests wire fakes that
// record what they were given.
#pragma once

#include <functional>

#include "platform/text.h"

class QWidget;

namespace teishutsu {

// What the confirmation screen is given before it is shown (CP932 texts).
struct ConfirmationRequest {
    Text KaiCd;            // venue code as typed
    Text JuBan;            // examinee number as typed
    Text Sei;              // surname as typed
    Text Mei;              // given name as typed, not trimmed
    Text Seibetu;          // "男" or "女"
    Text BirthYear;        // "1990"
    Text BirthMonth;       // "1" to "12"
    Text BirthDay;         // "1" to "31"
    int CallerHeight = 0;  // of the registration screen, in pixels
    int CallerWidth = 0;
};

// Outcomes of the confirmation screen.
inline constexpr int kConfirmationBuild = 6;  // confirmed: build the submission file
inline constexpr int kConfirmationEnd = 7;    // end the program
inline constexpr int kConfirmationBack = 2;   // back to the registration screen

struct RegistrationFlow {
    // Shows the confirmation screen modally over `owner` and returns its
    // outcome: 6, 7 or 2 (anything else counts as 2).
    std::function<int(QWidget* owner, const ConfirmationRequest& request)> runConfirmation;

    // Builds the submission file from the two entry texts as typed. Returns
    // its name without folder, or empty after it has shown the failure itself
    // (the confirmation screen is then shown again).
    std::function<Text(QWidget* owner, const Text& venueCode, const Text& examineeNumber)>
        buildSubmission;

    // Shows the completion screens modally with the name of the file made
    // and returns once the examinee has closed them.
    std::function<void(QWidget* owner, const Text& submissionFileName)> runCompletion;
};

}  // namespace teishutsu
