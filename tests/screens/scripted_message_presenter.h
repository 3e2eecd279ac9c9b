// The coded message box for tests: records every box the code asked for and
// answers from a script, never showing anything.
#pragma once

#include <QString>
#include <deque>
#include <vector>

#include "common/coded_message.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"

namespace teishutsu::test {

class ScriptedMessagePresenter final : public MessagePresenter {
  public:
    struct Shown {
        void* owner = nullptr;
        MessageBoxRequest request;
        QString caption;  // as the box would show them
        QString message;
    };

    // The answers of the next boxes, in order. With none left a box is
    // answered with its default button, as Enter would.
    void QueueAnswer(int answer) { answers_.push_back(answer); }

    int Present(void* owner, const MessageBoxRequest& request) override {
        shown_.push_back(
            {owner, request, QStringFromText(request.caption), MessageBoxText(request)});
        if (!answers_.empty()) {
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return DefaultAnswer(request);
    }

    const std::vector<Shown>& shown() const { return shown_; }
    std::size_t pendingAnswers() const { return answers_.size(); }
    void Clear() {
        shown_.clear();
        answers_.clear();
    }

    static int DefaultAnswer(const MessageBoxRequest& request) {
        static constexpr int kOkOnly[] = {kOk};
        static constexpr int kYesNo[] = {kYes, kNo};
        static constexpr int kYesNoCancel[] = {kYes, kNo, kCancel};
        const int index = request.defaultButton - 1;
        switch (request.buttons) {
            case MessageButtons::kOk:
                return kOkOnly[0];
            case MessageButtons::kYesNo:
                return kYesNo[index >= 0 && index < 2 ? index : 0];
            case MessageButtons::kYesNoCancel:
                return kYesNoCancel[index >= 0 && index < 3 ? index : 0];
        }
        return kNoAnswer;
    }

  private:
    std::deque<int> answers_;
    std::vector<Shown> shown_;
};

}  // namespace teishutsu::test
