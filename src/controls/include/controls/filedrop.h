#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include <QObject>

class QMimeData;
class QWidget;

// Takes a file dropped on the watched widgets: a drag of one local file (a text/uri-list of one
// file: URL) that may be copied is accepted as a copy and hands its path to `open`; a list of
// anything else, or one that may only be moved, is refused. Other
// drags (plain text) are left to the widget under the pointer. `open` runs once the drop is
// over, so that a load and its boxes never run inside the drag-and-drop exchange.
class FileDrop : public QObject {
public:
    FileDrop(std::initializer_list<QWidget*> targets, QObject* parent, std::function<void(const std::string&)> open);

    // The path of the one local file that the data names, as file-system bytes; nothing when it
    // names none, several, a file on another host, or a path with a zero byte or anything the
    // path cannot say (a query, a fragment, an escaped "/").
    static std::optional<std::string> droppedFile(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::string&)> m_open;
};
