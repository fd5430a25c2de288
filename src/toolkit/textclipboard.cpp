/*
 * Moves text to and from the clipboard in two forms: the pane's own bytes under its own MIME type,
 * which come back exactly, and plain text for other programs, decoded, made showable and with LF
 * breaks. Reading takes the bytes first and otherwise encodes the plain text.
 */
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
        // A CR is dropped only when an LF follows it, so a lone CR stays: "a\r\nb\r", 5 units,
        // becomes "a\nb\r", 4 units.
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

}

std::unique_ptr<QMimeData> clipboardData(std::string_view bytes, const TextCodec& codec)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(textPaneBytesMimeType, QByteArray(bytes.data(), qsizetype(bytes.size())));
    data->setText(plainText(bytes, codec));
    return data;
}

std::optional<std::string> bytesFromClipboard(const QMimeData& data, const TextCodec& codec)
{
    if (data.hasFormat(textPaneBytesMimeType))
        return data.data(textPaneBytesMimeType).toStdString();
    if (!data.hasText())
        return std::nullopt;
    const QString text = data.text();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    // Text from other programs is encoded with the pane's codec, and its breaks are then made the
    // pane's own.
    return normaliseLineBreaks(codec.encode(units));
}

bool clipboardHasText(const QMimeData* data)
{
    return data && (data->hasFormat(textPaneBytesMimeType) || data->hasText());
}
