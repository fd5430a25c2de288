#include "textclipboard.h"
#include "document/utf16units.h"

#include <QMimeData>

#include <algorithm>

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
    CopiedText(TextBuffer::Snapshot bytes, const TextCodec& codec)
        : m_bytes(std::move(bytes)), m_codec(codec), m_bytesType(textPaneBytesMimeTypeFor(codec))
    {
    }

    QStringList formats() const override { return {m_bytesType, QStringLiteral("text/plain")}; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (mimeType == m_bytesType) {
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
    QString m_bytesType;
};

const QString charsetParameter = QStringLiteral(";charset=");

}

QString textPaneBytesMimeTypeFor(const TextCodec& codec)
{
    return textPaneBytesMimeType + charsetParameter + QString::fromStdString(codec.charsetName());
}

std::unique_ptr<QMimeData> clipboardData(TextBuffer::Snapshot bytes, const TextCodec& codec)
{
    return std::make_unique<CopiedText>(std::move(bytes), codec);
}

namespace {

bool isOurBytesType(const QString& format)
{
    return format == textPaneBytesMimeType || format.startsWith(textPaneBytesMimeType + charsetParameter);
}

std::optional<QString> ourBytesType(const QStringList& formats)
{
    const auto found = std::find_if(formats.begin(), formats.end(), isOurBytesType);
    return found == formats.end() ? std::nullopt : std::optional<QString>(*found);
}

bool offersText(const QStringList& formats)
{
    return ourBytesType(formats) || formats.contains(QLatin1String("text/plain"));
}

// `units` (another program's text, or our bytes decoded through their own set) encoded through
// `codec`, or the first character of them it cannot hold.
ClipboardPaste encoded(std::u16string_view units, const TextCodec& codec)
{
    if (const std::optional<char32_t> unheld = codec.firstUnheld(units))
        return ClipboardPaste{{}, unheld};
    return ClipboardPaste{normaliseLineBreaks(codec.encode(units)), std::nullopt};
}

// Our bytes under `type`, in the set it names; in the codec's where it names none we know.
ClipboardPaste ourBytes(const QByteArray& bytes, const QString& type, const TextCodec& codec)
{
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    const std::optional<TextCodec> theirs = TextCodec::find(type.mid(textPaneBytesMimeType.size() + charsetParameter.size()).toStdString());
    if (!theirs || *theirs == codec)
        return ClipboardPaste{normaliseLineBreaks(view), std::nullopt};
    return encoded(theirs->decode(view), codec);
}

}

std::optional<ClipboardPaste> pasteFromClipboard(const QMimeData& data, const TextCodec& codec)
{
    // hasFormat() and hasText() ask for the formats again each time; so does Qt's X11 clipboard,
    // for as long as the owner has not answered.
    const QStringList formats = data.formats();
    if (const std::optional<QString> type = ourBytesType(formats))
        return ourBytes(data.data(*type), *type, codec);
    if (!offersText(formats))
        return std::nullopt;
    const QString text = data.text();
    return encoded(utf16Units(text), codec);
}

bool clipboardHasText(const QMimeData* data)
{
    return data && offersText(data->formats());
}
