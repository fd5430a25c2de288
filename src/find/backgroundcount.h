#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "core/textbuffer.h"

class TextSearch;

// Counts a search's matches off the GUI thread, on snapshots of the text, never the live text,
// so that the user goes on editing meanwhile. A new count cancels the one before it; a count
// cancelled or outdated tells nothing.
class BackgroundCount : public QObject {
    Q_OBJECT

public:
    using Offset = TextBuffer::Offset;

    explicit BackgroundCount(QObject* parent);
    // Cancels every count and waits for its thread: none may outlive the search it reads.
    ~BackgroundCount() override;

    // The matches in `text`, and how many of them start before `shown` (the match shown, if any),
    // in one scan.
    void start(std::shared_ptr<const TextSearch> search, TextBuffer::Snapshot text, std::optional<Offset> shown);
    void cancel();
    bool running() const;

signals:
    // `before` is how many matches lie before the match shown.
    void counted(TextBuffer::Offset total, TextBuffer::Offset before);
    // A limit of the matcher hit: the count is unknown.
    void failed(const QString& message);

private:
    struct Job;
    void finished(Job* job);

    std::vector<std::unique_ptr<Job>> m_jobs;  // the newest last
};
