#include "linelayout.h"
#include "document/utf16units.h"

#include <algorithm>
#include <string>

#include <QTextBoundaryFinder>

#include "bytebox.h"
#include "core/textcodec.h"

UnitBytes::UnitBytes(const TextCodec& codec) : m_codec(codec), m_bytes(0x10000, 0) {}

void UnitBytes::forget()
{
    std::fill(m_bytes.begin(), m_bytes.end(), std::uint8_t(0));
}

std::vector<std::uint32_t> UnitBytes::offsets(std::u16string_view text)
{
    std::vector<std::uint32_t> offsets(text.size() + 1);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        offsets[i] = offset;
        const char16_t unit = text[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            offsets[++i] = offset;
            offset += std::uint32_t(m_codec.encode(text.substr(i - 1, 2)).size());
            continue;
        }
        std::uint8_t& bytes = m_bytes[unit];
        if (bytes == 0)
            bytes = std::uint8_t(std::max<std::size_t>(1, m_codec.encode(std::u16string_view(&unit, 1)).size()));
        offset += bytes;
    }
    offsets[text.size()] = offset;
    return offsets;
}

namespace {

// A boxed unit's place in the layout: a no-break space, widened to the box by letter spacing,
// so that it neither breaks the row nor draws a glyph of its own.
constexpr char16_t standIn = 0x00a0;

}

LaidSegment::LaidSegment(std::string_view bytes, const TextCodec& codec, UnitBytes& unitBytes, const LayoutFormat& format,
                     const QString& preedit, int preeditByte)
{
    m_decoded = QString(qsizetype(bytes.size()), Qt::Uninitialized);
    m_decoded.resize(qsizetype(codec.decode(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(m_decoded.data()))));
    m_offsets = unitBytes.offsets(utf16Units(m_decoded));

    if (!preedit.isEmpty() && preeditByte >= 0) {
        m_preeditUnit = unitOf(std::uint64_t(preeditByte));
        m_preeditLength = int(preedit.size());
    }
    QString shown = m_decoded;
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat boxFormat;
    boxFormat.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    boxFormat.setFontLetterSpacing((format.boxWidth - format.standInWidth) / format.letterSpacingScale);
    for (qsizetype unit = 0; unit < m_decoded.size(); ++unit) {
        if (!isBoxed(m_decoded, unit))
            continue;
        shown[unit] = QChar(standIn);
        m_boxes.push_back(int(unit));
        formats.append({layoutPosition(int(unit)), 1, boxFormat});
    }

    m_layout.setText(shown);
    m_layout.setFont(format.device ? QFont(format.font, format.device) : format.font);
    m_layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(format.tabStop);
    // A segment takes its direction from its first strong character, and a right-to-left one
    // sits on the right, as paragraphs do in Qt's text documents.
    const bool rightToLeft = m_decoded.isRightToLeft();
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    m_layout.setTextOption(option);
    if (m_preeditUnit >= 0) {
        // Composed text is shown in place, underlined as in Qt's own text fields.
        m_layout.setPreeditArea(m_preeditUnit, preedit);
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        formats.append({m_preeditUnit, m_preeditLength, underlined});
    }
    m_layout.setFormats(formats);
    m_layout.beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = m_layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(format.width);
        line.setPosition(QPointF(0, qreal(row) * format.rowHeight));
    }
    m_layout.endLayout();
}

int LaidSegment::unitOf(std::uint64_t byte) const
{
    const auto after = std::upper_bound(m_offsets.begin(), m_offsets.end(), std::uint32_t(byte));
    int unit = int(after - m_offsets.begin()) - 1;
    // The second unit of a pair shares the pair's offset: the pair starts at the first.
    while (unit > 0 && m_offsets[std::size_t(unit - 1)] == m_offsets[std::size_t(unit)])
        --unit;
    return std::clamp(unit, 0, int(m_decoded.size()));
}

int LaidSegment::unitOfLayoutPosition(int position) const
{
    if (m_preeditUnit < 0 || position <= m_preeditUnit)
        return position;
    return std::max(m_preeditUnit, position - m_preeditLength);
}

LineLayout::LineLayout(const TextBuffer& buffer, UnitBytes& unitBytes, std::uint64_t start, std::uint64_t length)
    : m_buffer(buffer), m_unitBytes(unitBytes), m_start(start), m_length(length),
      m_segments(std::max<std::uint64_t>(1, (length + segmentBytes - 1) / segmentBytes))
{
    m_segments[0].start = 0;
    m_knownRows = m_segments.size();
}

std::uint64_t LineLayout::segmentStart(std::size_t segment)
{
    if (m_segments[segment].start == unknown)
        m_segments[segment].start = safeBreak(segment * segmentBytes);
    return m_segments[segment].start;
}

std::size_t LineLayout::segmentOf(std::uint64_t offset)
{
    std::size_t segment = std::min<std::size_t>(offset / segmentBytes, m_segments.size() - 1);
    // A segment starts at most a break window before its nominal place, so it is this one or the next.
    if (segment + 1 < m_segments.size() && segmentStart(segment + 1) <= offset)
        ++segment;
    else if (segmentStart(segment) > offset)
        --segment;
    return segment;
}

void LineLayout::setLaid(std::size_t segment, std::unique_ptr<LaidSegment> laid)
{
    Segment& p = m_segments[segment];
    m_knownRows -= std::uint64_t(p.rows > 0 ? p.rows : 1);
    p.rows = laid->rows();
    m_knownRows += std::uint64_t(p.rows);
    p.laid = std::move(laid);
}

std::uint64_t LineLayout::safeBreak(std::uint64_t nominal) const
{
    const std::uint64_t from = nominal > segmentBreakWindow ? nominal - segmentBreakWindow : 0;
    const std::string bytes = m_buffer.text(m_start + from, m_start + std::min(m_length, nominal + segmentBreakLookahead));
    return from + segmentBreak(bytes, std::size_t(nominal - from), m_unitBytes);
}

std::size_t segmentBreak(std::string_view bytes, std::size_t at, UnitBytes& unitBytes)
{
    // Where a segment starts: after a space if one is near, else between two ASCII characters,
    // else at a grapheme boundary, so that each segment decodes and shapes as it would inside the line.
    constexpr std::size_t settle = 8;   // a decoder that starts inside a character is in step after this
    for (std::size_t i = at; i > 0; --i)
        if (bytes[i - 1] == ' ')
            return i;
    const auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]) < 0x80; };
    for (std::size_t i = at; i > settle; --i)
        if (i < bytes.size() && ascii(i) && ascii(i - 1))
            return i;

    const std::u16string decoded = unitBytes.codec().decode(bytes);
    const std::vector<std::uint32_t> offsets = unitBytes.offsets(decoded);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, QString::fromStdU16String(decoded));
    graphemes.toEnd();
    for (qsizetype unit = graphemes.toPreviousBoundary(); unit > 0; unit = graphemes.toPreviousBoundary()) {
        const std::uint32_t offset = offsets[std::size_t(unit)];
        if (offset <= at && offset > settle)
            return offset;
    }
    // One grapheme longer than the window: at least never inside a UTF-8 sequence.
    std::size_t i = at;
    while (i > 1 && i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xc0) == 0x80)
        --i;
    return i;
}

std::size_t segmentBreak(std::string_view bytes, std::size_t at, const TextCodec& codec)
{
    UnitBytes unitBytes(codec);
    return segmentBreak(bytes, at, unitBytes);
}
