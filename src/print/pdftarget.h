#pragma once

#include <QString>

class QPrinter;

// A print into a PDF file goes to a new file beside it, which takes the file's name only once
// the print is whole: a cancel or a failure leaves no half file, and an old file at the path
// stays as it was. For a printer's other outputs it does nothing.
class PdfTarget {
public:
    // Throws FileError ("Cannot create file %s") when no file can be made beside the path.
    explicit PdfTarget(QPrinter& printer);
    ~PdfTarget();
    PdfTarget(const PdfTarget&) = delete;
    PdfTarget& operator=(const PdfTarget&) = delete;

    // The print is whole: the new file takes the path's name. Throws FileError when it cannot.
    void commit();

private:
    QPrinter& m_printer;
    QString m_path;       // the file asked for; empty when the print is not into a file
    QString m_newFile;
};
