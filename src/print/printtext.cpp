// How a text is printed. The text is a snapshot, walked segment by segment as the pane cuts its
// lines (TextSegments), and each segment is laid out in rows as the pane lays them out
// (TextRows), one at a time: a print of any size holds one segment's layout, never the text
// decoded.
//
// Two passes, since each page names the count of pages: the first lays every segment out to
// count rows and notes where each page starts (a segment and a row in it, a few words a page);
// the second lays out again only the pages in the printer's range, and draws them.
#include "printtext.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>

#include "core/exception.h"
#include "pdftarget.h"
#include "textpane/textrows.h"
#include "textsegments.h"

namespace {

using Offset = TextBuffer::Offset;
using Progress = std::function<void(Offset, Offset)>;

constexpr qreal paperPoints = 10;
// Below the header: a rule, half a row down, and half a row of space under it.
constexpr int headerRows = 2;

struct PageStart {
    TextSegments::Segment segment;
    int row = 0;
};

struct Page {
    qreal width = 0;
    int rowsPerPage = 1;
};

void stopIfCancelled(const std::atomic<bool>& cancelled)
{
    if (cancelled)
        throw EAbort();
}

// A segment laid out, kept while the next page goes on in it.
class SegmentRows {
public:
    SegmentRows(const TextSegments& segments, TextRows& rows) : m_segments(segments), m_rows(rows) {}

    // The rows of `segment`: an empty one has one row all the same.
    int layOut(const TextSegments::Segment& segment)
    {
        if (!m_anyLaid || m_laid.start != segment.start || m_laid.lineStart != segment.lineStart) {
            m_rows.layOut(m_segments.bytes(segment));
            m_laid = segment;
            m_anyLaid = true;
        }
        return std::max(1, m_rows.rows());
    }

    void draw(QPainter& painter, int row, QPointF at)
    {
        if (row < m_rows.rows())
            m_rows.drawRow(painter, row, at);
    }

private:
    const TextSegments& m_segments;
    TextRows& m_rows;
    bool m_anyLaid = false;
    TextSegments::Segment m_laid;
};

std::vector<PageStart> paginate(const TextSegments& segments, SegmentRows& rows, int rowsPerPage,
                                const std::atomic<bool>& cancelled, const Progress& progress)
{
    std::vector<PageStart> pages;
    int used = rowsPerPage;
    for (std::optional<TextSegments::Segment> segment = segments.first(); segment; segment = segments.next(*segment)) {
        stopIfCancelled(cancelled);
        const int count = rows.layOut(*segment);
        for (int row = 0; row < count;) {
            if (used == rowsPerPage) {
                pages.push_back({*segment, row});
                used = 0;
            }
            const int taken = std::min(count - row, rowsPerPage - used);
            row += taken;
            used += taken;
        }
        progress(segment->end, 2 * segments.size());
    }
    return pages;
}

bool inRange(const QPrinter& printer, int page)
{
    return printer.printRange() != QPrinter::PageRange || printer.pageRanges().isEmpty()
        || printer.pageRanges().contains(page);
}

void drawHeader(QPainter& painter, const QFont& font, qreal width, int rowHeight, const QString& name, int page, int pages)
{
    painter.save();
    painter.setFont(font);
    const QString number = QCoreApplication::translate("PrintText", "page %1 of %2").arg(page).arg(pages);
    const QRectF row(0, 0, width, rowHeight);
    const QRectF numberRect = painter.boundingRect(row, Qt::AlignRight | Qt::AlignVCenter, number);
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, number);
    const qreal nameWidth = std::max<qreal>(0, width - numberRect.width() - rowHeight);
    const QString shown = painter.fontMetrics().elidedText(name, Qt::ElideMiddle, int(nameWidth));
    painter.drawText(QRectF(0, 0, nameWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
    const qreal ruleY = rowHeight * 1.5;
    painter.setPen(QPen(Qt::black, std::max(1, rowHeight / 16)));
    painter.drawLine(QPointF(0, ruleY), QPointF(width, ruleY));
    painter.restore();
}

// Draws the rows of the page that starts at `start`, until the page is full or the text ends.
void drawBody(QPainter& painter, const TextSegments& segments, SegmentRows& rows, const PageStart& start,
              int rowsPerPage, int rowHeight)
{
    TextSegments::Segment segment = start.segment;
    int row = start.row;
    for (int used = 0;;) {
        const int count = rows.layOut(segment);
        for (; row < count && used < rowsPerPage; ++row, ++used)
            rows.draw(painter, row, QPointF(0, qreal(headerRows + used) * rowHeight));
        if (used == rowsPerPage)
            return;
        const std::optional<TextSegments::Segment> next = segments.next(segment);
        if (!next)
            return;
        segment = *next;
        row = 0;
    }
}

// The file or the printer a print goes to, as the failure names it.
std::string destination(const QPrinter& printer)
{
    const bool file = printer.outputFormat() == QPrinter::PdfFormat;
    return QFile::encodeName(file ? printer.outputFileName() : printer.printerName()).toStdString();
}

[[noreturn]] void refused(const std::string& destination)
{
    throw FileError(Failure::CreateFile, destination, 0);
}

}

QFont paperFont(const QFont& paneFont)
{
    QFont font = paneFont;
    font.setPointSizeF(paperPoints);
    // No ligatures where the script needs none: a reader of the file, who copies or searches
    // its text, gets "ff" as two letters, not U+FB00.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void printText(const PrintedText& text, QPrinter& printer, const std::atomic<bool>& cancelled, const Progress& progress)
{
    const TextSegments segments(text.text, text.codec);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    TextRows rows(text.codec, text.font, printer, area.width());
    const int rowHeight = rows.rowHeight();
    const int rowsPerPage = std::max(1, int(area.height() / rowHeight) - headerRows);
    SegmentRows laid(segments, rows);
    const std::vector<PageStart> pages = paginate(segments, laid, rowsPerPage, cancelled, progress);

    std::vector<int> printed;
    for (int page = 1; page <= int(pages.size()); ++page)
        if (inRange(printer, page))
            printed.push_back(page);
    if (printed.empty())
        return;

    QFont headerFont(text.font, &printer);
    headerFont.setBold(false);
    const std::string where = destination(printer);
    // Declared before the painter, which must be done with the file before the target goes.
    PdfTarget target(printer);
    {
        QPainter painter;
        if (!painter.begin(&printer))
            refused(where);
        try {
            painter.setPen(Qt::black);
            for (std::size_t i = 0; i < printed.size(); ++i) {
                stopIfCancelled(cancelled);
                if (i > 0 && !printer.newPage())
                    refused(where);
                const int page = printed[i];
                drawHeader(painter, headerFont, area.width(), rowHeight, text.name, page, int(pages.size()));
                drawBody(painter, segments, laid, pages[std::size_t(page - 1)], rowsPerPage, rowHeight);
                progress(segments.size() + segments.size() * (i + 1) / printed.size(), 2 * segments.size());
            }
        } catch (...) {
            // Where the printer can take the job back; a PDF file goes with the target.
            printer.abort();
            throw;
        }
        if (!painter.end() || printer.printerState() == QPrinter::Error)
            refused(where);
    }
    target.commit();
}
