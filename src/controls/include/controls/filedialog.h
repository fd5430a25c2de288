#pragma once

#include <QString>
#include <QWidget>

class ModalBoxes;

// The open or save dialog component: its settings live in the form description, and each
// confirmed use leaves the chosen full path in FileName for the next one.
// Designer stores only widgets, so the component is a widget that never shows.
class FileDialog : public QWidget {
    Q_OBJECT
    Q_PROPERTY(DialogKind Kind READ kind WRITE setKind)
    Q_PROPERTY(QString Title READ title WRITE setTitle)
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)

public:
    enum DialogKind { Open, Save };
    Q_ENUM(DialogKind)

    explicit FileDialog(QWidget* parent = nullptr);

    DialogKind kind() const { return m_kind; }
    void setKind(DialogKind kind) { m_kind = kind; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    // "Label|pattern|Label|pattern" as the name filters of a Qt file dialog: "Label (pattern)".
    QStringList nameFilters() const;

    void setBoxes(ModalBoxes* boxes) { m_boxes = boxes; }

    // Shows the dialog modally. True when the user confirmed a name, which FileName then holds;
    // false, with nothing changed, on cancel or when the path is too long for the system.
    bool Execute();

private:
    DialogKind m_kind = Open;
    QString m_title;
    QString m_filter;
    QString m_fileName;
    ModalBoxes* m_boxes = nullptr;
};
