// The one error type of the lower layers. It carries the message text that a
// screen shows as the detail of its coded message, in CP932 bytes.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/text.h"

namespace teishutsu {

class Error : public std::runtime_error {
  public:
    explicit Error(Text message) : std::runtime_error(message), message_(std::move(message)) {}

    // The message in CP932, as the kit's texts are.
    const Text& text() const noexcept { return message_; }

  private:
    Text message_;
};

}  // namespace teishutsu
