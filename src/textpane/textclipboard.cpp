#include "textclipboard.h"

#include <QMimeData>

#include "core/linebreaks.h"
#include "showableunits.h"
#include "core/textcodec.h"

namespace {

// CR LF becomes LF, in place; returns the new length.
qsizetype withLfBreaks(char16_t* units, qsizetype size)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] != u'\r' || i + 1 == size || units[i + 1] != u'\n')
            units[out++] = units[i];
    }
    return out;
}

QString plainText(std::string_view bytes, const TextCodec& codec)
{
    // The codec never gives more units than bytes.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    auto* units = reinterpret_cast<char16_t*>(text.data());
    const auto decoded = qsizetype(codec.decode(bytes.data(), bytes.size(), units));
    makeShowable(units, std::size_t(decoded));
    text.resize(withLfBreaks(units, decoded));
    return text;
}

// A copy as the clipboard holds it: the snapshot, each form made from it when it is asked for.
class CopiedText : public QMimeData {
public:
    CopiedText(TextBuffer::Snapshot bytes, const TextCodec& codec) : m_bytes(std::move(bytes)), m_codec(codec) {}

    QStringList formats() const override { return {textPaneBytesMimeType, QStringLiteral("text/plain")}; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (mimeType == textPaneBytesMimeType) {
            QByteArray bytes;
            bytes.reserve(qsizetype(m_bytes.size()));
            for (const std::string_view piece : m_bytes.pieces())
                bytes.append(piece.data(), qsizetype(piece.size()));
            return bytes;
        }
        if (mimeType == QLatin1String("text/plain"))
            return plainText(m_bytes.bytes(), m_codec);
        return {};
    }

private:
    TextBuffer::Snapshot m_bytes;
    TextCodec m_codec;
};

}

std::unique_ptr<QMimeData> clipboardData(TextBuffer::Snapshot bytes, const TextCodec& codec)
{
    return std::make_unique<CopiedText>(std::move(bytes), codec);
}

namespace {

bool offersText(const QStringList& formats)
{
    return formats.contains(textPaneBytesMimeType) || formats.contains(QLatin1String("text/plain"));
}

}

std::optional<ClipboardPaste> pasteFromClipboard(const QMimeData& data, const TextCodec& codec)
{
    // hasFormat() and hasText() ask for the formats again each time; so does Qt's X11 clipboard,
    // for as long as the owner has not answered.
    const QStringList formats = data.formats();
    if (formats.contains(textPaneBytesMimeType)) {
        const QByteArray bytes = data.data(textPaneBytesMimeType);
        return ClipboardPaste{normaliseLineBreaks({bytes.constData(), std::size_t(bytes.size())}), std::nullopt};
    }
    if (!offersText(formats))
        return std::nullopt;
    const QString text = data.text();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    if (const std::optional<char32_t> unheld = codec.firstUnheld(units))
        return ClipboardPaste{{}, unheld};
    return ClipboardPaste{normaliseLineBreaks(codec.encode(units)), std::nullopt};
}

bool clipboardHasText(const QMimeData* data)
{
    return data && offersText(data->formats());
}
