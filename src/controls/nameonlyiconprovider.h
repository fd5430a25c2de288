#pragma once

#include <QAbstractFileIconProvider>
#include <QMimeDatabase>

// Icons and the Type column of the file dialogs from names alone. Qt's own provider works out
// a file's type from its first bytes, so listing a folder opened every file in it, and one
// that never answers a read (/proc/kmsg) held the dialog for good.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeType typeByName(const QFileInfo& info) const;

    QMimeDatabase m_types;
};
