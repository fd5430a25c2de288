#include "textclipboard.h"

#include <QMimeData>

#include "linebreaks.h"
#include "textcodec.h"

namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// What another program can take from the decoded units, in place: a surrogate without its
// partner (the codec's escaped bytes) and a zero byte become U+FFFD, CR LF becomes LF.
// A plain loop over the units: a paste of many megabytes must not pay for Qt's per-character
// calls. Returns the new length.
qsizetype makePlainText(char16_t* units, qsizetype size)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit == u'\r' && i + 1 < size && units[i + 1] == u'\n')
            continue;
        if (isHighSurrogate(unit) && i + 1 < size && isLowSurrogate(units[i + 1])) {
            units[out++] = unit;
            units[out++] = units[++i];
        } else if (unit == 0 || isHighSurrogate(unit) || isLowSurrogate(unit)) {
            units[out++] = replacementCharacter;
        } else {
            units[out++] = unit;
        }
    }
    return out;
}

QString plainText(std::string_view bytes, const TextCodec& codec)
{
    // The codec never gives more units than bytes.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    auto* units = reinterpret_cast<char16_t*>(text.data());
    const auto decoded = qsizetype(codec.decode(bytes.data(), bytes.size(), units));
    text.resize(makePlainText(units, decoded));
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
    return normaliseLineBreaks(codec.encode(units));
}

bool clipboardHasText(const QMimeData* data)
{
    return data && (data->hasFormat(textPaneBytesMimeType) || data->hasText());
}
