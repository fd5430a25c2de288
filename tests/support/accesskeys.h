#pragma once

#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>

// The access key of a menu entry's text: the letter after its "&" ("&&" is a plain "&"), in
// lower case; none where it has none.
inline QChar accessKey(const QString& text)
{
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != u'&')
            continue;
        if (text[at + 1] != u'&')
            return text[at + 1].toLower();
        ++at;
    }
    return {};
}

// The access keys that more than one of `entries` has, each with the entries that share it.
inline QStringList sharedAccessKeys(const QStringList& entries)
{
    QMap<QChar, QStringList> byKey;
    for (const QString& entry : entries) {
        if (const QChar key = accessKey(entry); !key.isNull())
            byKey[key] << entry;
    }
    QStringList shared;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        if (it.value().size() > 1)
            shared << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    }
    return shared;
}
