#include "backgrounddocument.h"
#include "longlines.h"

#include <atomic>
#include <exception>

#include <QEventLoop>
#include <QFont>
#include <QPlainTextDocumentLayout>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

namespace {

// Large enough that the chunks cost nothing next to the blocks, small enough that the
// progress bar moves smoothly.
constexpr qsizetype chunkUnits = 4 * 1024 * 1024;

// Where the chunk from `from` ends: just after a line break, so that a CR LF pair is never
// split into two breaks; the whole rest when no line break follows.
qsizetype chunkEnd(const QString& text, qsizetype from)
{
    if (text.size() - from <= chunkUnits)
        return text.size();
    const qsizetype lineFeed = text.indexOf(u'\n', from + chunkUnits);
    return lineFeed < 0 ? text.size() : lineFeed + 1;
}

// Builds the document on the worker, as setPlainText would, in chunks so that progress shows.
void build(QTextDocument& document, const QString& text, std::atomic<qsizetype>& done)
{
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = chunkEnd(text, from);
        cursor.insertText(text.sliced(from, end - from));
        from = end;
        done.store(from, std::memory_order_relaxed);
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(true);
}

// The pane lays its document out anew when it takes it, and makes a text layout for every block
// that has none: more than a second for a million lines on the GUI thread. Made here, they are
// only cleared there.
void giveBlocksLayouts(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout();
}

// The progress box: modal to the application like the other boxes, no button, since a load
// cannot be stopped halfway without leaving half a text.
class ProgressBox : public QProgressDialog {
public:
    ProgressBox(qsizetype total, QWidget* window) : QProgressDialog(window), m_total(total)
    {
        setWindowModality(Qt::ApplicationModal);
        setCancelButton(nullptr);
        setLabelText(QStringLiteral("Loading ..."));
        setRange(0, 1000);
        setMinimumDuration(0);
        setAutoClose(false);
        setAutoReset(false);
    }

    void showDone(qsizetype done) { setValue(m_total > 0 ? int(1000 * done / m_total) : 0); }

private:
    qsizetype m_total;
};

}

std::unique_ptr<QTextDocument> buildDocumentInBackground(const QString& text, const QFont& font,
                                                         QWidget* window)
{
    std::unique_ptr<QTextDocument> document;
    std::exception_ptr failure;
    std::atomic<qsizetype> done {0};
    QThread* const guiThread = QThread::currentThread();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // Nothing here may lay text out: the font engines it would cache in the blocks
            // belong to this thread and go with it. So the layout comes after the text, when
            // the document has more than one block and taking the layout only clears them.
            auto built = std::make_unique<QTextDocument>();
            built->setDefaultFont(font);
            build(*built, text, done);
            built->setDocumentLayout(new QPlainTextDocumentLayout(built.get()));
            giveBlocksLayouts(*built);
            keepLongLinesShaped(*built);
            built->moveToThread(guiThread);
            document = std::move(built);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    ProgressBox progress(text.size(), window);
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &progress, [&] { progress.showDone(done.load()); });
    ticker.start(100);
    worker->start();
    progress.show();
    // Input meant for the blocked windows is dropped, as under any modal box. quit() during
    // the load ends this loop early as well; the worker is then waited for.
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
    return document;
}
