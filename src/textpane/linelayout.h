#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <QFont>
#include <QString>
#include <QTextLayout>

#include "core/textbuffer.h"
#include "textpane/textrows.h"

class TextCodec;

// How the pane lays out text: the same for every segment until the font or the width changes.
class QPaintDevice;

struct LayoutFormat {
    QFont font;
    // What the text is measured for: the screen when none, else a printer's page.
    const QPaintDevice* device = nullptr;
    qreal tabStop = 80;
    // Qt takes a letter spacing in the screen's pixels and widens it for a device of more dots
    // an inch by their ratio: a box's spacing, in the device's pixels, is narrowed by it first.
    qreal letterSpacingScale = 1;
    qreal width = 0;          // of a row
    int rowHeight = 1;
    qreal boxWidth = 0;       // of a byte's box, label and frame
    qreal standInWidth = 0;   // of the character that holds a box's place in the layout
};

// How many bytes each decoded unit came from, asked of the codec once per unit value: the
// codec is stateless, so a unit's bytes never depend on its neighbours.
class UnitBytes {
public:
    explicit UnitBytes(const TextCodec& codec);
    const TextCodec& codec() const { return m_codec; }
    // The byte offset of each unit of `text` (a surrogate pair's second unit gets the pair's
    // start) and, last, the bytes of the whole text.
    std::vector<std::uint32_t> offsets(std::u16string_view text);
    // The codec changed: every unit is asked again.
    void forget();

private:
    const TextCodec& m_codec;
    std::vector<std::uint8_t> m_bytes;   // per BMP unit, 0 until asked
};

// One segment of a line decoded and laid out in rows of the format's width.
class LaidSegment {
public:
    LaidSegment(std::string_view bytes, const TextCodec& codec, UnitBytes& unitBytes, const LayoutFormat& format,
              const QString& preedit = {}, int preeditByte = -1);

    QTextLayout& layout() { return m_layout; }
    const QTextLayout& layout() const { return m_layout; }
    int rows() const { return m_layout.lineCount(); }
    // The text as decoded, boxed units included as the codec gave them.
    const QString& decoded() const { return m_decoded; }
    const std::vector<int>& boxes() const { return m_boxes; }

    // The unit a byte offset (from the segment's start) falls in, and back.
    int unitOf(std::uint64_t byte) const;
    std::uint64_t byteOf(int unit) const { return m_offsets[std::size_t(unit)]; }
    std::uint64_t bytes() const { return m_offsets.back(); }
    // The layout's position of a unit: they differ after the preedit text.
    int layoutPosition(int unit) const { return m_preeditUnit >= 0 && unit >= m_preeditUnit ? unit + m_preeditLength : unit; }
    int unitOfLayoutPosition(int position) const;

private:
    QString m_decoded;
    std::vector<std::uint32_t> m_offsets;
    std::vector<int> m_boxes;
    int m_preeditUnit = -1;
    int m_preeditLength = 0;
    QTextLayout m_layout;
};

// One line of the text cut into segments, each laid out on its own when first needed, so that no
// action shapes more than about a screen around what is shown. Offsets are from the line's start.
class LineLayout {
public:
    // Segments are about this many bytes: a few thousand characters lay out in well under a frame.
    static constexpr std::uint64_t segmentBytes = ::segmentBytes;

    LineLayout(const TextBuffer& buffer, UnitBytes& unitBytes, std::uint64_t start, std::uint64_t length);

    // An edit before the line moved it.
    void moveTo(std::uint64_t start) { m_start = start; }
    std::size_t segmentCount() const { return m_segments.size(); }
    std::uint64_t segmentStart(std::size_t segment);
    std::uint64_t segmentEnd(std::size_t segment) { return segment + 1 == m_segments.size() ? m_length : segmentStart(segment + 1); }
    // The segment holding the byte at `offset`; the line's end is in the last segment.
    std::size_t segmentOf(std::uint64_t offset);

    // Rows of a segment: known once laid out, one until then.
    int rows(std::size_t segment) const { return m_segments[segment].rows > 0 ? m_segments[segment].rows : 1; }
    std::uint64_t knownRows() const { return m_knownRows; }

    LaidSegment* laid(std::size_t segment) const { return m_segments[segment].laid.get(); }
    void setLaid(std::size_t segment, std::unique_ptr<LaidSegment> laid);
    void dropLaid(std::size_t segment) { m_segments[segment].laid.reset(); }

    std::uint64_t lastUse(std::size_t segment) const { return m_segments[segment].lastUse; }
    void touch(std::size_t segment, std::uint64_t clock) { m_segments[segment].lastUse = clock; }

private:
    static constexpr std::uint64_t unknown = ~std::uint64_t(0);

    struct Segment {
        std::uint64_t start = unknown;
        int rows = 0;
        std::uint64_t lastUse = 0;
        std::unique_ptr<LaidSegment> laid;
    };

    std::uint64_t safeBreak(std::uint64_t nominal) const;

    const TextBuffer& m_buffer;
    UnitBytes& m_unitBytes;
    std::uint64_t m_start;
    std::uint64_t m_length;
    std::uint64_t m_knownRows;
    std::vector<Segment> m_segments;
};

// segmentBreak with the pane's cache of unit lengths.
std::size_t segmentBreak(std::string_view bytes, std::size_t at, UnitBytes& unitBytes);
