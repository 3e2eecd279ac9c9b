// A message presenter for tests: records every box it is asked to show, never
// showing anything, and answers from a script. Once the script is used up a
// box is answered with `fallback`, or with its default button (as Enter
// would) when `fallback` is kDefaultButton.
#pragma once

#include <deque>
#include <vector>

#include "common/coded_message.h"

namespace teishutsu {

class ScriptedPresenter final : public MessagePresenter {
  public:
    static constexpr int kDefaultButton = -1;

    explicit ScriptedPresenter(std::deque<int> answers = {}, int fallback = kOk)
        : answers_(std::move(answers)), fallback_(fallback) {}

    int Present(void* owner, const MessageBoxRequest& request) override {
        owners.push_back(owner);
        shown.push_back(request);
        if (answers_.empty())
            return fallback_ == kDefaultButton ? DefaultAnswer(request) : fallback_;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    // The answer of a later box, after those queued before.
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    // Forgets the boxes shown and the answers not used.
    void Clear() {
        shown.clear();
        owners.clear();
        answers_.clear();
    }

    static int DefaultAnswer(const MessageBoxRequest& request) {
        static constexpr int kYesNo[] = {kYes, kNo};
        static constexpr int kYesNoCancel[] = {kYes, kNo, kCancel};
        const int index = request.defaultButton - 1;
        switch (request.buttons) {
            case MessageButtons::kOk:
                return kOk;
            case MessageButtons::kYesNo:
                return kYesNo[index >= 0 && index < 2 ? index : 0];
            case MessageButtons::kYesNoCancel:
                return kYesNoCancel[index >= 0 && index < 3 ? index : 0];
        }
        return kNoAnswer;
    }

    std::vector<MessageBoxRequest> shown;
    std::vector<void*> owners;

  private:
    std::deque<int> answers_;
    int fallback_;
};

}  // namespace teishutsu
