#pragma once

#include <string>

#include <QTimer>
#include <QWidget>

#include "ui_tform1.h"

class ModalBoxes;
class PanePrint;
class TextCodec;

// The main window: the text pane, the credit label, the "info" button and three hover buttons,
// built from its form description, with one handler per command.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(ModalBoxes& boxes, QWidget* parent = nullptr);

    void VrDemoButton1Click(QObject* Sender);   // Open
    void VrDemoButton4Click(QObject* Sender);   // Save as
    void VrDemoButton3Click(QObject* Sender);   // Close
    void Button1Click(QObject* Sender);         // Info

    // The Open command's load without its dialog, for a file named on the command line or
    // dropped on the window (file-system bytes, absolute); the open dialog then proposes it.
    void openFile(const std::string& path);
    // Every load of the run, by the dialog, the command line or a drop, reads its file in `codec`.
    void readFilesIn(const TextCodec& codec);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void scaleToScreenDensity();
    void connectCommands(ModalBoxes& boxes);
    void reportGrowingFile(const std::string& path);
    QPoint framePosition() const;
    void placeOnDesktop();
    bool fitFrame();
    void settleFrame();
    void settleOnceNormal();

    ModalBoxes& m_boxes;
    PanePrint* m_print;
    bool m_shown = false;
    bool m_settlePending = false;   // placed, but not yet in the normal state to settle in
    int m_frameFits = 0;
    QSize m_fittedFrame;
    QTimer m_settleTimer;   // runs from the first show until the frame has settled
    int m_settleLooks = 0;
    int m_quietLooks = 0;
};
