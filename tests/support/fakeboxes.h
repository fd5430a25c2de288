#pragma once

#include <deque>
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "controls/filedialog.h"
#include "controls/modalboxes.h"

// Answers the modal boxes without showing them, and records what they were asked.
class FakeBoxes : public ModalBoxes {
public:
    struct DialogSeen {
        FileDialog::DialogKind kind;
        QString title;
        QStringList nameFilters;
        QString proposedName;
    };

    // The answers the next file dialogs give, in order: a path, or nothing for a cancel.
    std::deque<std::optional<QString>> dialogAnswers;
    std::vector<DialogSeen> dialogsSeen;
    QStringList messages;
    QStringList errors;
    // Runs while an info box would be up.
    std::function<void()> whileMessageShown;

    std::optional<QString> runFileDialog(const FileDialog& dialog) override
    {
        dialogsSeen.push_back({dialog.kind(), dialog.title(), dialog.nameFilters(), dialog.fileName()});
        if (dialogAnswers.empty())
            return std::nullopt;
        // A cancelled dialog and a chosen name read apart: copying the optional whole sets off a
        // false "may be used uninitialized" in GCC 12.
        const bool cancelled = !dialogAnswers.front();
        const QString answer = dialogAnswers.front().value_or(QString());
        dialogAnswers.pop_front();
        if (cancelled)
            return std::nullopt;
        return answer;
    }

    void showMessage(const QString& text) override
    {
        messages << text;
        if (whileMessageShown)
            whileMessageShown();
    }

    void showError(const QString& text) override { errors << text; }
};
