#include <csignal>
#include <new>
#include <thread>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "document/backgroundload.h"
#include "core/effectsfile.h"
#include "core/effectstext.h"
#include "core/exception.h"
#include "paintcounter.h"
#include "controls/progressbox.h"
#include "quitsignals.h"
#include "windowfixture.h"
#include "panetext.h"

// Something asked of the main window, in a table of cases.
using WindowRequest = std::function<void(QWidget*)>;
Q_DECLARE_METATYPE(WindowRequest)

namespace {

using namespace std::chrono_literals;

using Progress = std::function<void(TextBuffer::Offset, TextBuffer::Offset)>;

// A read held back, as a slow disk would hold it, until the test lets it go or the road cancels
// it; then it gives what `finish` gives (a text, or a failure thrown). It gives up after a while,
// so that a road that never shows its box fails instead of hanging.
class HeldRead {
public:
    explicit HeldRead(std::function<TextBuffer::Loaded()> finish) : m_finish(std::move(finish)) {}

    BackgroundRead road()
    {
        return [this](const std::atomic<bool>& cancelled, const Progress& progress) { return read(cancelled, progress); };
    }

    void release() { m_released = true; }
    bool running() const { return m_running; }
    bool sawCancel() const { return m_sawCancel; }

private:
    TextBuffer::Loaded read(const std::atomic<bool>& cancelled, const Progress& progress)
    {
        struct Running {
            std::atomic<bool>& flag;
            explicit Running(std::atomic<bool>& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(m_running);
        progress(1, 4);
        QElapsedTimer held;
        held.start();
        while (!m_released) {
            if (cancelled) {
                m_sawCancel = true;
                throw EAbort();
            }
            if (held.elapsed() > 10000)
                throw Exception("the held read was never let go");
            std::this_thread::sleep_for(1ms);
        }
        progress(4, 4);
        return m_finish();
    }

    std::function<TextBuffer::Loaded()> m_finish;
    std::atomic<bool> m_released {false};
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_sawCancel {false};
};

// Calls `then` once `condition` holds, polling from inside whatever loop runs.
void whenTrue(QObject* context, std::function<bool()> condition, std::function<void()> then)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, condition = std::move(condition), then = std::move(then)] {
        if (!condition())
            return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start(1);
}

ProgressBox* progressBox()
{
    auto* box = qobject_cast<ProgressBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// Calls `step` with the progress box once it is up, from inside the box's loop.
void whenBoxShows(QObject* context, std::function<void(ProgressBox*)> step)
{
    whenTrue(context, [] { return progressBox() != nullptr; }, [step = std::move(step)] { step(progressBox()); });
}

QPoint centreIn(const QWidget* widget, const QWidget* window)
{
    return widget->mapTo(window, widget->rect().center());
}

// Notes when the window is blocked and unblocked by a modal box, which box that is and what
// the pane shows meanwhile.
class BlockWatcher : public QObject {
public:
    BlockWatcher(QWidget* window, TextPane* pane) : m_pane(pane) { window->installEventFilter(this); }

    // The blocking box's class, and whether it is modal to the whole application.
    QString blocker = QStringLiteral("(never blocked)");
    QString textWhileBlocked = QStringLiteral("(never blocked)");
    bool unblocked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked) {
            const QWidget* box = QApplication::activeModalWidget();
            blocker = box ? QString::fromLatin1(box->metaObject()->className()) +
                                (box->windowModality() == Qt::ApplicationModal ? ", application modal" : ", window modal")
                          : QStringLiteral("(no box)");
            textWhileBlocked = paneText(*m_pane);
        } else if (event->type() == QEvent::WindowUnblocked) {
            unblocked = true;
        }
        return false;
    }

private:
    TextPane* m_pane;
};

}

// The load road: the read on a worker thread, the progress box once it outlasts a moment, and
// what Cancel, a failure or a quit request leave behind. A read held back by the test stands for
// a slow disk, so the box's moments come in order and never by timing.
class tst_LargeText : public QObject, protected WindowFixture {
    Q_OBJECT

    const QString title = QStringLiteral("Tevu zelm's Quillstone");

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theReadGivesWhatADirectReadGives_data();
    void theReadGivesWhatADirectReadGives();
    void theWindowIsBlockedOnlyWhileTheBoxIsUp();
    void theWindowTakesNoInputDuringTheLoad();
    void cancelStopsTheReadAndChangesNothing_data();
    void cancelStopsTheReadAndChangesNothing();
    void aFailureIsThrownAndChangesNothing_data();
    void aFailureIsThrownAndChangesNothing();
    void aQuitRequestDuringALoadCancelsItAndEndsEveryLoop_data();
    void aQuitRequestDuringALoadCancelsItAndEndsEveryLoop();
    void aQuitRequestDuringASaveTakesEffectOnceItIsDone();

    void openThenEditUndoAndSave();
    void anEqualTextKeepsCaretAndSelection();

private:
    // What a load that did not happen must leave alone: the text, the caret and selection, and
    // the whole undo history, walked to both ends and back to where it was.
    QString paneState()
    {
        TextPane* pane = memo();
        const TextBuffer::Offset anchor = pane->anchorPosition();
        const TextBuffer::Offset position = pane->cursorPosition();
        QString state = QStringLiteral("%1 | anchor %2, caret %3 | history:").arg(paneText(*pane)).arg(anchor).arg(position);
        int redone = 0;
        for (; pane->buffer().canRedo(); ++redone) {
            pane->redo();
            state += " redo " + paneText(*pane);
        }
        int undone = 0;
        for (; pane->buffer().canUndo(); ++undone) {
            pane->undo();
            state += " undo " + paneText(*pane);
        }
        for (int step = 0; step < undone - redone; ++step)
            pane->redo();
        pane->setSelection(anchor, position);
        return state;
    }

    // Some text typed and partly undone, with a selection: a pane with something to lose.
    void editThePane()
    {
        memo()->setFocus();
        QTest::keyClicks(memo(), "old text");
        QTest::keyClick(memo(), Qt::Key_Return);
        memo()->buffer().breakUndoGroup();
        QTest::keyClicks(memo(), "more");
        memo()->undo();
        memo()->setSelection(1, 5);
    }

    QStringList visibleWindows() const
    {
        QStringList shown;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                shown << widget->metaObject()->className() + (": " + widget->windowTitle());
        return shown;
    }
};

void tst_LargeText::initTestCase()
{
    watchQuitSignals(qApp);
}

void tst_LargeText::init()
{
    QVERIFY(m_dir.isValid());
    m_boxes = FakeBoxes();
    startWindow();
    // As the shell gives it the application title.
    m_form->setWindowIconText(title);
}

void tst_LargeText::cleanup()
{
    m_form.reset();
}

void tst_LargeText::theReadGivesWhatADirectReadGives_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("underTheBox");
    QByteArray lines;
    for (int i = 0; lines.size() < 5 * 1024 * 1024; ++i)
        lines += QByteArray::number(i) + QByteArray(i % 97, '-') + (i % 3 ? "\n" : i % 2 ? "\r" : "\r\n");
    const QList<std::pair<const char*, QByteArray>> files = {
        {"empty", QByteArray()},
        {"mixed breaks, none at the end", QByteArray("a\nb\r\nc\rd\n\re")},
        {"zero and invalid bytes", QByteArray("a\0b\xff\xfe\r\n\xe2\x80\xa8 c", 13)},
        {"megabytes of lines", lines},
    };
    for (const auto& [name, file] : files) {
        QTest::addRow("%s, at once", name) << file << false;
        QTest::addRow("%s, under the box", name) << file << true;
    }
}

void tst_LargeText::theReadGivesWhatADirectReadGives()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, underTheBox);
    write("effects.fxp", file);
    const std::string path = QFile::encodeName(this->path("effects.fxp")).toStdString();
    TextBuffer direct;
    direct.takeLoaded(readEffectsFile(path));

    bool boxShown = false;
    TextBuffer background;
    if (underTheBox) {
        // The real read, held back until the box is up.
        HeldRead held([] { return TextBuffer::Loaded(); });
        const BackgroundRead slowRead = [&](const std::atomic<bool>& cancelled, const Progress& progress) {
            held.road()(cancelled, progress);
            return readEffectsFile(path, &cancelled, progress);
        };
        whenBoxShows(this, [&](ProgressBox*) {
            boxShown = true;
            held.release();
        });
        background.takeLoaded(readInBackground(slowRead, m_form.get()));
    } else {
        background.takeLoaded(loadEffectsText(path, std::nullopt, m_form.get()).loaded);
    }
    QCOMPARE(boxShown, underTheBox);
    QCOMPARE(QByteArray::fromStdString(background.text()), QByteArray::fromStdString(direct.text()));
}

void tst_LargeText::theWindowIsBlockedOnlyWhileTheBoxIsUp()
{
    QTest::keyClicks(memo(), "before");
    BlockWatcher watcher(m_form.get(), memo());
    PaintCounter panePaints(memo()->viewport());
    HeldRead held([] { return TextBuffer::fromBytes("loaded"); });
    QPointer<ProgressBox> shown;
    QString caption;
    QStringList labels;
    QStringList buttons;
    bool barShowsProgress = false;
    whenBoxShows(this, [&](ProgressBox* box) {
        shown = box;
        caption = box->windowTitle();
        for (const QLabel* label : box->findChildren<QLabel*>())
            labels << label->text();
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            buttons << button->text().remove(u'&');
        // The window goes on painting under the box: an update reaches it.
        const int paintsBefore = panePaints.paints;
        memo()->viewport()->update();
        whenTrue(
            this,
            [&, paintsBefore] {
                const auto* bar = shown ? shown->findChild<QProgressBar*>() : nullptr;
                barShowsProgress = bar && bar->maximum() > 0 && bar->value() > 0;
                return panePaints.paints > paintsBefore && barShowsProgress;
            },
            [&] { held.release(); });
    });
    TextBuffer buffer;
    buffer.takeLoaded(readInBackground(held.road(), m_form.get()));
    QCOMPARE(QByteArray::fromStdString(buffer.text()), QByteArray("loaded"));
    QCOMPARE(watcher.blocker, QStringLiteral("ProgressBox, application modal"));
    QCOMPARE(watcher.textWhileBlocked, QStringLiteral("before"));
    QVERIFY(watcher.unblocked);
    QCOMPARE(caption, title);
    QCOMPARE(labels, QStringList{"Loading ..."});
    QCOMPARE(buttons, QStringList{"Cancel"});
    QVERIFY(barShowsProgress);
    QVERIFY(shown.isNull());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Clicks and keys go through the window system, where a modal box holds them back.
void tst_LargeText::theWindowTakesNoInputDuringTheLoad()
{
    QTest::keyClicks(memo(), "before");
    QWindow* window = m_form->windowHandle();
    const QPoint open = centreIn(m_form->findChild<TVrDemoButton*>("VrDemoButton1"), m_form.get());
    HeldRead held([] { return TextBuffer::fromBytes("loaded"); });
    whenBoxShows(this, [&](ProgressBox*) {
        QTest::mouseClick(window, Qt::LeftButton, {}, open);
        QTest::keyClick(window, Qt::Key_X);
        QTest::keyClick(window, Qt::Key_Return);
        held.release();
    });
    const TextBuffer::Loaded loaded = readInBackground(held.road(), m_form.get());
    QCOMPARE(loaded.size(), TextBuffer::Offset(6));
    QCOMPARE(m_boxes.dialogsSeen.size(), std::size_t(0));
    QCOMPARE(paneText(*memo()), QStringLiteral("before"));
    // The same click and key reach the window once the load is over.
    QTest::mouseClick(window, Qt::LeftButton, {}, open);
    QCOMPARE(m_boxes.dialogsSeen.size(), std::size_t(1));
    memo()->setFocus();
    QTest::keyClick(window, Qt::Key_X);
    QCOMPARE(paneText(*memo()), QStringLiteral("beforex"));
}

void tst_LargeText::cancelStopsTheReadAndChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Cancel as the read ends") << "button, then the read ends";
}

void tst_LargeText::cancelStopsTheReadAndChangesNothing()
{
    QFETCH(QString, how);
    editThePane();
    const QString before = paneState();
    const QStringList windowsBefore = visibleWindows();
    BlockWatcher watcher(m_form.get(), memo());
    HeldRead held([] { return TextBuffer::fromBytes("loaded"); });
    bool boxStayedUntilTheReadStopped = true;
    whenBoxShows(this, [&](ProgressBox* box) {
        QWindow* boxWindow = box->windowHandle();
        if (how.startsWith("button"))
            QTest::mouseClick(box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(boxWindow, Qt::Key_Escape);
        else
            boxWindow->close();
        if (how.endsWith("read ends"))
            held.release();
        // Until the worker has seen the cancel, the box stays, and so does the block.
        boxStayedUntilTheReadStopped = box->isVisible() && QApplication::activeModalWidget() == box;
    });
    QVERIFY_THROWS_EXCEPTION(EAbort, readInBackground(held.road(), m_form.get()));
    QVERIFY(boxStayedUntilTheReadStopped);
    QVERIFY(!held.running());
    QCOMPARE(held.sawCancel(), !how.endsWith("read ends"));
    QVERIFY(watcher.unblocked);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(visibleWindows(), windowsBefore);
    QCOMPARE(paneState(), before);
}

void tst_LargeText::aFailureIsThrownAndChangesNothing_data()
{
    QTest::addColumn<bool>("underTheBox");
    QTest::addColumn<std::function<TextBuffer::Loaded()>>("failing");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file, at once") << false << std::function<TextBuffer::Loaded()>() << "Cannot open file %s";
    QTest::newRow("read error under the box")
        << true << std::function<TextBuffer::Loaded()>([]() -> TextBuffer::Loaded { throw Exception("Cannot open file /x"); })
        << "Cannot open file /x";
    QTest::newRow("out of memory under the box")
        << true << std::function<TextBuffer::Loaded()>([]() -> TextBuffer::Loaded { throw std::bad_alloc(); })
        << "bad_alloc";
}

void tst_LargeText::aFailureIsThrownAndChangesNothing()
{
    QFETCH(bool, underTheBox);
    QFETCH(std::function<TextBuffer::Loaded()>, failing);
    QFETCH(QString, message);
    editThePane();
    const QString before = paneState();
    const QStringList windowsBefore = visibleWindows();
    const QString missing = path("missing.fxp");
    HeldRead held(failing);
    if (underTheBox)
        whenBoxShows(this, [&](ProgressBox*) { held.release(); });
    QString thrown = QStringLiteral("(nothing thrown)");
    try {
        if (underTheBox)
            readInBackground(held.road(), m_form.get());
        else
            loadEffectsText(QFile::encodeName(missing).toStdString(), std::nullopt, m_form.get());
    } catch (const EAbort&) {
        thrown = QStringLiteral("EAbort");
    } catch (const Exception& failure) {
        thrown = QFile::decodeName(failure.what());
    } catch (const std::bad_alloc&) {
        thrown = QStringLiteral("bad_alloc");
    }
    QCOMPARE(thrown, message.replace("%s", missing));
    QVERIFY(!held.running());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(visibleWindows(), windowsBefore);
    QCOMPARE(paneState(), before);
}

// The quit request (SIGTERM, SIGINT, SIGHUP) ends every loop; the load under the box is cancelled
// on the way and the program's own loop ends after it.
void tst_LargeText::aQuitRequestDuringALoadCancelsItAndEndsEveryLoop_data()
{
    QTest::addColumn<WindowRequest>("request");
    QTest::newRow("SIGTERM") << WindowRequest([](QWidget*) { std::raise(SIGTERM); });
    // The compositor's close on Wayland: Qt's plugin closes the window itself, which a modal box
    // does not stop (on X11 the request would be dropped; the program catches it there).
    QTest::newRow("the main window closed as on Wayland")
        << WindowRequest([](QWidget* window) { window->windowHandle()->close(); });
}

void tst_LargeText::aQuitRequestDuringALoadCancelsItAndEndsEveryLoop()
{
    QFETCH(WindowRequest, request);
    editThePane();
    const QString before = paneState();
    HeldRead held([] { return TextBuffer::fromBytes("loaded"); });
    QString outcome = QStringLiteral("(the load never ran)");
    QTimer::singleShot(0, this, [&] {
        try {
            readInBackground(held.road(), m_form.get());
            outcome = QStringLiteral("loaded");
        } catch (const EAbort&) {
            outcome = QStringLiteral("cancelled");
        }
    });
    whenBoxShows(this, [&](ProgressBox*) { request(m_form.get()); });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(10s);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(outcome, QStringLiteral("cancelled"));
    QVERIFY(held.sawCancel());
    QVERIFY(!held.running());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(paneState(), before);
}

// A request that comes while the GUI thread is busy saving waits in its pipe: the save runs to
// its end, then the loop ends.
void tst_LargeText::aQuitRequestDuringASaveTakesEffectOnceItIsDone()
{
    const QByteArray text = QByteArray("line\r\n").repeated(1 << 16);
    write("effects.fxp", text);
    open("effects.fxp");
    QByteArray savedBeforeTheLoopEnded;
    QTimer::singleShot(0, this, [&] {
        std::raise(SIGTERM);
        save("saved.fxp");
        savedBeforeTheLoopEnded = read("saved.fxp");
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(10s);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(m_boxes.errors, QStringList());
    QVERIFY(savedBeforeTheLoopEnded == text);
}

// The Open command on this road: the pane shows the file, starts a history of its own, and an
// equal text leaves caret and selection where they were.
void tst_LargeText::openThenEditUndoAndSave()
{
    editThePane();
    write("effects.fxp", "loaded\ntext");
    open("effects.fxp");
    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(paneText(*memo()), QStringLiteral("loaded\r\ntext"));
    QCOMPARE(memo()->cursorPosition(), TextBuffer::Offset(0));
    QVERIFY(!memo()->buffer().canUndo());
    QVERIFY(!memo()->buffer().canRedo());
    memo()->setFocus();
    QTest::keyClicks(memo(), "new ");
    QTest::keyClick(memo(), Qt::Key_Return);
    QCOMPARE(paneText(*memo()), QStringLiteral("new \r\nloaded\r\ntext"));
    while (memo()->buffer().canUndo())
        memo()->undo();
    QCOMPARE(paneText(*memo()), QStringLiteral("loaded\r\ntext"));
    while (memo()->buffer().canRedo())
        memo()->redo();
    save("saved.fxp");
    QCOMPARE(read("saved.fxp"), QByteArray("new \r\nloaded\r\ntext"));
}

void tst_LargeText::anEqualTextKeepsCaretAndSelection()
{
    write("one.fxp", "one\n");
    write("two.fxp", "two\ntwo\n");
    open("one.fxp");
    open("two.fxp");
    QCOMPARE(paneText(*memo()), QStringLiteral("two\r\ntwo\r\n"));
    memo()->setSelection(2, 6);
    open("two.fxp");
    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(memo()->anchorPosition(), TextBuffer::Offset(2));
    QCOMPARE(memo()->cursorPosition(), TextBuffer::Offset(6));
}

QTEST_MAIN(tst_LargeText)
#include "tst_largetext.moc"
