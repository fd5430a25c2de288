/*
 * Reads a tab-separated data file once, on the first call, into a static table keyed by language,
 * then returns that language's paragraph; a missing file or an unknown language stops the run
 * through qFatal.
 */
#pragma once

#include <QFile>
#include <QHash>
#include <QString>

// A real paragraph of `language` ("de", "zh_TW"), as Debian's translators wrote it: see
// data/paragraphs.txt.
inline QString paragraphOf(const QString& language)
{
    static const QHash<QString, QString> paragraphs = [] {
        QHash<QString, QString> read;
        QFile file(QStringLiteral(QUILLSTONE_TEST_DATA "/paragraphs.txt"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            // Comment lines and lines with no key before the tab are skipped; a repeated key keeps
            // its last line.
            if (!line.startsWith('#') && tab > 0)
                read.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
        }
        return read;
    }();
    if (!paragraphs.contains(language))
        qFatal("no paragraph of %s", qPrintable(language));
    return paragraphs.value(language);
}
