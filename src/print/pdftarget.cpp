/*
 * PdfTarget points a PDF printer at a fresh hidden file beside the requested path. commit()
 * renames that file onto the path. The destructor removes an uncommitted file and restores the
 * printer's file name. For any other output m_path stays empty, and each step returns at once.
 */
#include "pdftarget.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRandomGenerator>

#include "core/exception.h"

namespace {

std::string fileSystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

[[noreturn]] void cannotCreate(const QString& path, int error)
{
    throw FileError(Failure::CreateFile, fileSystemPath(path), error);
}

// A new file of a name no other has, created with the umask's mode as any new file is
// (QTemporaryFile's are 0600 whatever the umask).
QString createBeside(const QString& path)
{
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For example, /home/u/out.pdf gives /home/u/.out.pdf.00a3f1c2.part: a random number in 8
        // zero-padded hex digits.
        const QString name = QStringLiteral("%1/.%2.%3.part")
                                 .arg(target.absolutePath(), target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // O_EXCL fails with EEXIST when the name is taken, so another is tried. Mode 0666 leaves
        // the final mode to the umask.
        const int fd = ::open(fileSystemPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            cannotCreate(path, errno);
    }
    // All 100 names were already taken; this is reported as EEXIST against the requested path.
    cannotCreate(path, EEXIST);
}

}

PdfTarget::PdfTarget(QPrinter& printer) : m_printer(printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return;
    m_path = printer.outputFileName();
    m_newFile = createBeside(m_path);
    printer.setOutputFileName(m_newFile);
}

PdfTarget::~PdfTarget()
{
    if (m_path.isEmpty())
        return;
    // After commit() m_newFile is empty, so the committed file is not removed.
    if (!m_newFile.isEmpty())
        ::unlink(fileSystemPath(m_newFile).c_str());
    m_printer.setOutputFileName(m_path);
}

void PdfTarget::commit()
{
    if (m_path.isEmpty())
        return;
    // rename() replaces an existing file at the path in a single step.
    if (::rename(fileSystemPath(m_newFile).c_str(), fileSystemPath(m_path).c_str()) != 0)
        cannotCreate(m_path, errno);
    m_newFile.clear();
}
