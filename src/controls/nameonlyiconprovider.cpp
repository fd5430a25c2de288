/*
 * Answers the file dialog's icon and Type queries from a file's kind and name, not from its bytes.
 */
#include "nameonlyiconprovider.h"

#include <QFileInfo>
#include <QIcon>

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (info.isFile()) {
        // A regular file takes its type's theme icon; if the theme has none, it falls back to the
        // plain file icon.
        const QIcon themed = QIcon::fromTheme(typeByName(info).iconName());
        if (!themed.isNull())
            return themed;
    }
    return icon(File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    // Qt's answer for everything but a regular file comes from the file's kind, not its bytes.
    if (!info.isFile())
        return QAbstractFileIconProvider::type(info);
    const QMimeType mimeType = typeByName(info);
    return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
}

QMimeType NameOnlyIconProvider::typeByName(const QFileInfo& info) const
{
    // Matching by extension alone means the file is never opened.
    return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}
