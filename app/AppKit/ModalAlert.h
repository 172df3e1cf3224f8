#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace vanto {

// The shell's warning alerts (the quit and restart questions, the failed restart), run modally
// with the list view model's modal flag raised for as long as they are up and put back after.
class ModalAlert {
public:
    // The list view model's modal flag; unset reads as down and writes nowhere.
    struct ModalFlag {
        std::function<bool()> isPresented;
        std::function<void(bool)> setPresented;
    };

    // A question with Cancel (also Return and Escape) and a confirming button, and an optional
    // unchecked check box.
    struct Question {
        QString title;
        QString informativeText;
        QString confirmTitle;
        std::optional<QString> checkBoxTitle;
    };
    struct Answer {
        bool confirmed = false;
        bool checked = false;
    };

    // The question's box, not shown yet: wide enough for its whole window title beside the title
    // bar's buttons and for its text on one line, its check box drawn to be seen on a dark face.
    static std::unique_ptr<QMessageBox> questionBox(const Question &question);
    // Brings the question to the front (an accessory program has no window there) and waits.
    static Answer ask(const ModalFlag &flag, const Question &question);
    // A notice with a single OK button; the application is not brought to the front for it.
    static void inform(const ModalFlag &flag, const QString &title, const QString &informativeText);
};

} // namespace vanto
