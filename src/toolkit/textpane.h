#pragma once

#include <memory>
#include <string>

#include <QPlainTextEdit>

#include "textcodec.h"

// The text pane: a plain multi-line text field whose text is the effects file's, line breaks
// as CR LF. It loads and saves that text whole, byte for byte through the locale's codec.
class TextPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextPane(QWidget* parent = nullptr);

    // The whole text with CR LF between lines, as it is saved.
    QString text() const;
    // Replaces the whole text at once; the pane repaints once afterwards. A text of more than
    // one line and at least backgroundThreshold() units is built into a new document on a
    // worker thread under a progress box; either way this returns once the text is there.
    void setText(const QString& text);

    // Reads the file, makes every line break CR LF and shows its text; a text equal to the
    // pane's own is not handed over, so caret, selection and scroll position stay.
    void loadFromFile(const QString& path);
    // The same for a path as the file system's bytes, which need not be valid UTF-8.
    void loadFromFile(const std::string& path);
    // Writes the pane's text to the file, nothing added or converted.
    void saveToFile(const QString& path) const;

    // The most UTF-16 code units the pane takes: the text document counts positions in int.
    qsizetype capacity() const { return m_capacity; }
    void setCapacity(qsizetype capacity) { m_capacity = capacity; }

    qsizetype backgroundThreshold() const { return m_backgroundThreshold; }
    void setBackgroundThreshold(qsizetype units) { m_backgroundThreshold = units; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool holds(const QString& text) const;
    void replaceDocument(std::unique_ptr<QTextDocument> replacement);

    TextCodec m_codec;
    qsizetype m_capacity;
    qsizetype m_backgroundThreshold;
};
