// Modal prompts answered in advance, recording what was asked.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/dialog.h"
#include "platform/qt/prompts/modal_prompts.h"

namespace zv::test {

// Answers each modal prompt at once from values a test has set, and keeps a copy of what was asked
// so the test can check it afterwards. Message boxes take their answers from a queue, one per box,
// while the file and menu prompts repeat the same answer until the test changes it.
struct ScriptedPrompts final : qt::ModalPrompts {
    struct Box {
        QString text;
        QString caption;
        unsigned style;
    };
    std::deque<int> boxAnswers;  // empty: OK
    std::vector<Box> boxes;
    std::function<void()> whileBoxShows;
    std::optional<QString> fileAnswer;
    std::vector<qt::FileRequest> fileRequests;
    int menuAnswer = 0;
    std::vector<std::vector<qt::MenuEntry>> menus;
    std::vector<QPoint> menuPoints;

    int MessageBox(QWidget*, const QString& text, const QString& caption, unsigned style) override {
        boxes.push_back({text, caption, style});
        // Runs after the box is recorded and before its answer is taken, so the callback can look
        // at the box or still queue an answer.
        if (whileBoxShows) {
            whileBoxShows();
        }
        if (boxAnswers.empty()) {
            return mb::kIdOk;
        }
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    std::optional<QString> OpenFile(QWidget*, const qt::FileRequest& request) override {
        fileRequests.push_back(request);
        return fileAnswer;
    }
    int TrackMenu(QWidget*, const std::vector<qt::MenuEntry>& entries, QPoint screen) override {
        menus.push_back(entries);
        menuPoints.push_back(screen);
        return menuAnswer;
    }
};

}  // namespace zv::test
