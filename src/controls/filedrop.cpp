#include "controls/filedrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>

FileDrop::FileDrop(std::initializer_list<QWidget*> targets, QObject* parent,
                   std::function<void(const std::string&)> open)
    : QObject(parent), m_open(std::move(open))
{
    for (QWidget* target : targets) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

std::optional<std::string> FileDrop::droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    // Read as the list's format has it, comment lines left out, which QMimeData::urls() keeps.
    QList<QUrl> urls;
    for (const QByteArray& line : data->data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray uri = line.trimmed();
        if (!uri.isEmpty() && !uri.startsWith('#'))
            urls << QUrl::fromEncoded(uri);
    }
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    QUrl url = urls.front();
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost") && host != QSysInfo::machineHostName())
        return std::nullopt;
    // The path's own bytes: toLocalFile() decodes them as UTF-8 and loses those that are not.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A zero byte would end the path early: the file opened would be another than the one named.
    if (path.contains('\0'))
        return std::nullopt;
    // The path must name the URL exactly: the URL made again from it is the one dropped, so
    // that nothing of it (a query, a fragment, a user or port, an escaped "/") is left out.
    url.setHost(QString());
    if (QUrl::fromEncoded("file://" + path.toPercentEncoding("/")) != url)
        return std::nullopt;
    return path.toStdString();
}

bool FileDrop::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<std::string> file = droppedFile(drop->mimeData());
        if (!file && !drop->mimeData()->hasUrls())
            return false;
        // Taken as a copy, never as a move: after a move the source removes the file.
        if (!file || !(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            QTimer::singleShot(0, this, [this, path = *file] { m_open(path); });
        return true;
    }
    default:
        return false;
    }
}
