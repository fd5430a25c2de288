#include "textpane.h"

#include <limits>

#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>

#include "effectsfile.h"
#include "exception.h"
#include "linebreaks.h"

namespace {

constexpr char16_t blockSeparator = u'\u2029';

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
      m_capacity(std::numeric_limits<int>::max() - 1)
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
        throw Exception("Text exceeds memo capacity");
    setUpdatesEnabled(false);
    setPlainText(text);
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
    // A decoded text is never shorter than a third of its bytes, so a file beyond three times
    // the capacity is refused before it is read.
    const std::string bytes =
        normaliseLineBreaks(readEffectsFile(fileSystemPath(path), 3 * static_cast<std::size_t>(m_capacity)));
    QString decoded(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    decoded.resize(static_cast<qsizetype>(
        m_codec.decode(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(decoded.data()))));
    if (holds(decoded))
        return;
    setText(decoded);
}

void TextPane::saveToFile(const QString& path) const
{
    const QString raw = document()->toRawText();
    writeEffectsFile(fileSystemPath(path), m_codec.encode(units(raw)));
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
