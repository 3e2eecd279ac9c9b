// A message presenter for tests: records every box it is asked to show and
// answers from a script (then with `fallback` once the script is used up).
#pragma once

#include <deque>
#include <vector>

#include "common/coded_message.h"

namespace teishutsu {

class ScriptedPresenter final : public MessagePresenter {
  public:
    explicit ScriptedPresenter(std::deque<int> answers = {}, int fallback = kOk)
        : answers_(std::move(answers)), fallback_(fallback) {}

    int Present(void* owner, const MessageBoxRequest& request) override {
        owners.push_back(owner);
        shown.push_back(request);
        if (answers_.empty()) return fallback_;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<MessageBoxRequest> shown;
    std::vector<void*> owners;

  private:
    std::deque<int> answers_;
    int fallback_;
};

}  // namespace teishutsu
