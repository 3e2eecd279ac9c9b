// The one error type of the lower layers. It carries the message text that a
// screen shows as the detail of its coded message, in CP932 bytes.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/cp932.h"
#include "platform/text.h"

namespace teishutsu {

class Error : public std::runtime_error {
  public:
    explicit Error(Text message) : std::runtime_error(message), message_(std::move(message)) {}
    // A message that names files: `displayText` is the same message in
    // UTF-8 with each name as it is on disk, which the CP932 text cannot
    // always give (a "?" for a character without a Shift_JIS form).
    Error(Text message, std::string displayText)
        : std::runtime_error(message),
          message_(std::move(message)),
          displayText_(std::move(displayText)) {}

    // The message in CP932, as the kit's texts are (the log takes this one).
    const Text& text() const noexcept { return message_; }

    // The message for a screen or a terminal, in UTF-8.
    std::string displayText() const {
        return displayText_.empty() ? Utf8ForDisplay(message_) : displayText_;
    }

  private:
    Text message_;
    std::string displayText_;
};

}  // namespace teishutsu
