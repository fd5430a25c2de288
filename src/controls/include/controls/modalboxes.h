#pragma once

#include <optional>

#include <QString>

class FileDialog;

// Every modal box the commands open goes through here, so that widget tests can answer them
// without a nested event loop. SystemBoxes shows the real ones.
class ModalBoxes {
public:
    virtual ~ModalBoxes() = default;

    // Runs the file dialog with its settings; the confirmed full path, or nothing on cancel.
    virtual std::optional<QString> runFileDialog(const FileDialog& dialog) = 0;

    // The info box: the application title, one message, one "OK" button, no icon.
    virtual void showMessage(const QString& text) = 0;

    // The error box: the application title, the message, the stop icon, one OK button.
    virtual void showError(const QString& text) = 0;
};
