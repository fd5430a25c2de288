#pragma once

#include <atomic>
#include <functional>

#include <QFont>
#include <QString>

#include "core/textbuffer.h"
#include "core/textcodec.h"

class QPrinter;

// What a print is of: the text as it was when it was asked for, read in its character set,
// headed with the file's name, in the pane's font.
struct PrintedText {
    TextBuffer::Snapshot text;
    TextCodec codec;
    QString name;
    QFont font;
};

// The pane's font at a size fit for paper: its family, weight and style at 10 points.
QFont paperFont(const QFont& paneFont);

// Prints the text on `printer`, the pages its range asks for, each headed with the name and
// "page N of M". Runs on any thread. Once `cancelled` turns true it stops and throws EAbort;
// a printer or a PDF file that does not take the print throws FileError. Either way a PDF file
// asked for is left as it was (see PdfTarget). `progress` takes the bytes done and in all.
void printText(const PrintedText& text, QPrinter& printer, const std::atomic<bool>& cancelled,
               const std::function<void(TextBuffer::Offset, TextBuffer::Offset)>& progress);
