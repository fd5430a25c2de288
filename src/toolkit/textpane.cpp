#include "textpane.h"

#include <limits>

#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>

#include "backgrounddocument.h"
#include "effectsfile.h"
#include "exception.h"
#include "hugepages.h"
#include "linebreaks.h"
#include "longlines.h"

namespace {

constexpr char16_t blockSeparator = u'\u2029';

// From about this many units on, building the document holds the window up for longer than a
// keystroke may wait (some 50 ms per million units on the GUI thread); below it a worker
// thread and its progress box cost more than they save.
constexpr qsizetype defaultBackgroundThreshold = 1024 * 1024;

std::u16string_view units(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

std::string fileSystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}

TextPane::TextPane(QWidget* parent)
    : QPlainTextEdit(parent), m_codec(TextCodec::forLocale()),
      m_capacity(std::numeric_limits<int>::max() - 1), m_backgroundThreshold(defaultBackgroundThreshold)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A word longer than the pane is broken anywhere, so no line is ever hidden to the right.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    setAccessibleName(QStringLiteral("text pane"));
}

QString TextPane::text() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar(blockSeparator), QLatin1String("\r\n"));
    return raw;
}

void TextPane::setText(const QString& text)
{
    if (text.size() > m_capacity)
        throw Exception(messageText(Failure::Capacity));
    // One line is one block, and that builds at once; laying it out is the GUI thread's work.
    const bool manyLines = text.contains(u'\n') || text.contains(u'\r');
    if (text.size() >= m_backgroundThreshold && manyLines) {
        replaceDocument(buildDocumentInBackground(text, font(), window()));
        return;
    }
    setUpdatesEnabled(false);
    setPlainText(text);
    keepLongLinesShaped(*document());
    setUpdatesEnabled(true);
}

void TextPane::replaceDocument(std::unique_ptr<QTextDocument> replacement)
{
    // setDocument deletes only the document the pane made itself; one handed over earlier is
    // deleted here, once it is no longer shown.
    std::unique_ptr<QTextDocument> old(document()->parent() == this ? document() : nullptr);
    setUpdatesEnabled(false);
    replacement->setParent(this);
    setDocument(replacement.release());
    setUpdatesEnabled(true);
}

bool TextPane::holds(const QString& text) const
{
    // Each block separator stands for a CR LF in `text`, so unequal lengths decide cheaply.
    const QTextDocument* doc = document();
    const qsizetype length = doc->characterCount() - 1 + (doc->blockCount() - 1);
    return length == text.size() && this->text() == text;
}

void TextPane::loadFromFile(const QString& path)
{
    loadFromFile(fileSystemPath(path));
}

void TextPane::loadFromFile(const std::string& path)
{
    // A decoded text is never shorter than a third of its bytes, so a file beyond three times
    // the capacity is refused before it is read.
    QString decoded;
    {
        // The bytes go before the text is handed over, so that they and the document never
        // take memory at the same time.
        const std::string bytes =
            normaliseLineBreaks(readEffectsFile(path, 3 * static_cast<std::size_t>(m_capacity)));
        decoded = QString(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
        adviseHugePages(decoded.constData(), std::size_t(decoded.size()) * sizeof(QChar));
        decoded.resize(static_cast<qsizetype>(
            m_codec.decode(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(decoded.data()))));
    }
    if (holds(decoded))
        return;
    setText(decoded);
}

void TextPane::saveToFile(const QString& path) const
{
    // The codec writes every character as its own bytes, so the document's block separators
    // become the CR LF they stand for here.
    writeEffectsFile(fileSystemPath(path), m_codec.encode(units(text())));
}

void TextPane::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Y redoes as well as Ctrl+Shift+Z, as in most editors.
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier) {
        redo();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
