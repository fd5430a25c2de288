#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

class QMenu;
class QPrinter;
class TextPane;

// Printing the text pane's text: Ctrl+P and "Print ..." in the pane's context menu open the
// print dialog, "Print Preview" shows the pages first. The text prints as the pane reads it,
// in its character set and wrapped as the pane wraps it, each page headed with the file's
// name and its number; the selection alone where the dialog's range says so. The print runs
// off the GUI thread on a snapshot of the text, under the progress box once it takes a moment.
// The printer's settings last for the run.
class PanePrint : public QObject {
    Q_OBJECT

public:
    explicit PanePrint(TextPane& pane);
    ~PanePrint() override;

    // The name each page is headed with: the file's the text was read from or written to.
    void setDocumentName(const QString& name);

    // The print dialog, then the print. A failure throws (FileError, EAbort on a cancel) and
    // changes nothing in the text.
    void print();
    void showPreview();
    // The print onto a printer the dialog has set up: what print() does once it is confirmed.
    void printOn(QPrinter& printer);

    // Runs the print dialog on `printer`, offering "Selection" where `selection`; true when
    // the user chose to print. Tests put their own answer here.
    using PrintDialog = std::function<bool(QPrinter& printer, bool selection)>;
    void setPrintDialog(PrintDialog dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addMenuEntries(QMenu& menu);
    QPrinter& printer();

    TextPane& m_pane;
    std::unique_ptr<QPrinter> m_printer;
    QString m_name;
    PrintDialog m_dialog;
};
