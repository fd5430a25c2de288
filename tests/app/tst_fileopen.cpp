/*
 * Tests opening a file without the open dialog: the main window's openFile given a path as raw
 * bytes, a URL list dragged onto the window or its text pane, and FileDrop::droppedFile parsing
 * text/uri-list data on its own. Before each test, init starts the window through WindowFixture,
 * puts "kept" in the pane and writes effects.fxp with LF breaks. A load is judged by the pane's
 * text (CRLF where the file had LF), the errors the fake boxes recorded, and the name the open
 * dialog proposes afterwards. Drags are simulated by sending the enter, move, drop or leave events
 * straight to the target widget.
 */
#include <cstdio>

#include <QDropEvent>
#include <QScopeGuard>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "controls/filedrop.h"
#include "windowfixture.h"
#include "panetext.h"

// QTest data columns need registered metatypes, so these declarations let rows carry a data maker
// and an optional expected path.
Q_DECLARE_METATYPE(std::function<QMimeData*(const QString&)>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

using MimeMaker = std::function<QMimeData*(const QString&)>;

// Opening a file without the open dialog: the file named on the command line (the main
// window's openFile) and a file dropped on the window or its text pane take the Open command's
// load, its failures show in the error box, and the open dialog proposes the path afterwards.
class tst_FileOpen : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    // The pane text "kept" lets each test see whether a load replaced the content.
    void init();
    void openFileLoadsAndTheDialogProposesIt_data();
    void openFileLoadsAndTheDialogProposesIt();
    void drop_data();
    void drop();
    void droppedFilePath_data();
    void droppedFilePath();

private:
    // Drags `data` over `target` with the actions the source allows, proposing the first, and
    // drops it there, as Qt delivers a drag to the widget under the pointer; the action the
    // target took the drop with, Qt::IgnoreAction when it refused it.
    static Qt::DropAction dragAndDrop(QWidget* target, QMimeData* data, Qt::DropActions allowed);
    // Clicks VrDemoButton1 and returns the name proposed by the last dialog the fake boxes saw, or
    // an empty string if no dialog was recorded.
    QString proposedByOpenDialog();
};

namespace {

// Returns a new QMimeData that the caller owns; dragAndDrop deletes it once the drag is over.
QMimeData* urls(const QList<QUrl>& list)
{
    auto* data = new QMimeData;
    data->setUrls(list);
    return data;
}

}

void tst_FileOpen::init()
{
    startWindow();
    memo()->setText(QStringLiteral("kept"));
    write("effects.fxp", "one\ntwo");
}

Qt::DropAction tst_FileOpen::dragAndDrop(QWidget* target, QMimeData* data, Qt::DropActions allowed)
{
    const QPoint at = target->rect().center();
    // Maps an event to the action it was taken with, or Qt::IgnoreAction when the target did not
    // accept it.
    const auto accepted = [](const QDropEvent& event) { return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction; };
    QDragEnterEvent enter(at, allowed, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    Qt::DropAction taken = accepted(enter);
    // Only an accepted enter goes on to move and drop; a refused one ends with a leave, as in a
    // real drag.
    if (taken != Qt::IgnoreAction) {
        QDragMoveEvent move(at, allowed, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, allowed, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // A refused move makes the whole drag refused, even if the drop event itself came back
        // accepted.
        taken = accepted(move) == Qt::IgnoreAction ? Qt::IgnoreAction : accepted(drop);
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
    }
    // The events only point at the data, so it is deleted here, after the last of them.
    delete data;
    return taken;
}

QString tst_FileOpen::proposedByOpenDialog()
{
    click("VrDemoButton1");
    return m_boxes.dialogsSeen.empty() ? QString() : m_boxes.dialogsSeen.back().proposedName;
}

void tst_FileOpen::openFileLoadsAndTheDialogProposesIt_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain name") << QByteArray("effects.fxp");
    // Byte 0xff is not valid UTF-8, so this row checks that the path reaches openFile unchanged as
    // bytes.
    QTest::newRow("name that is not UTF-8") << QByteArray("bad\xff.fxp");
}

void tst_FileOpen::openFileLoadsAndTheDialogProposesIt()
{
    QFETCH(QByteArray, name);
    const QByteArray bytesPath = QFile::encodeName(m_dir.path()) + '/' + name;
    // Written and removed through the bytes: QFile and QTemporaryDir take names as QString,
    // which loses a byte that is not UTF-8.
    FILE* raw = std::fopen(bytesPath.constData(), "wb");
    QVERIFY(raw);
    std::fputs("one\ntwo", raw);
    std::fclose(raw);
    // Removes the file through its bytes even when a check below fails and returns early.
    const auto removed = qScopeGuard([&] { std::remove(bytesPath.constData()); });
    m_form->openFile(bytesPath.toStdString());
    QCOMPARE(paneText(*memo()), QStringLiteral("one\r\ntwo"));
    // Compared with decodeName of the same bytes, the form the dialog is expected to show.
    QCOMPARE(proposedByOpenDialog(), QFile::decodeName(bytesPath));
    QCOMPARE(m_boxes.errors, QStringList());
}

void tst_FileOpen::drop_data()
{
    QTest::addColumn<bool>("onPane");
    QTest::addColumn<MimeMaker>("data");
    QTest::addColumn<Qt::DropActions>("allowed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    const Qt::DropActions copy = Qt::CopyAction;
    // Rows hold a maker rather than data, because the directory is only known when the test runs
    // and each drop needs fresh data for dragAndDrop to delete.
    const MimeMaker effects = [](const QString& dir) { return urls({QUrl::fromLocalFile(dir + "/effects.fxp")}); };
    QTest::newRow("one file on the pane") << true << effects << copy << true << "one\r\ntwo" << "";
    QTest::newRow("a file that may be moved or copied is copied")
        << true << effects << Qt::DropActions(Qt::MoveAction | Qt::CopyAction) << true << "one\r\ntwo" << "";
    // Only a copy is accepted, so a source that allows nothing but a move is refused and the pane
    // keeps "kept".
    QTest::newRow("a file that may only be moved is refused")
        << true << effects << Qt::DropActions(Qt::MoveAction) << false << "kept" << "";
    QTest::newRow("one file on the window") << false << effects << copy << true << "one\r\ntwo" << "";
    QTest::newRow("a missing file: the error box")
        << true << MimeMaker([](const QString& dir) { return urls({QUrl::fromLocalFile(dir + "/missing.fxp")}); })
        << copy << true << "kept" << "Cannot open file %1.";
    QTest::newRow("two files are refused")
        << true << MimeMaker([](const QString& dir) {
               return urls({QUrl::fromLocalFile(dir + "/effects.fxp"), QUrl::fromLocalFile(dir + "/effects.fxp")});
           })
        << copy << false << "kept" << "";
    QTest::newRow("a web address is refused")
        << true << MimeMaker([](const QString&) { return urls({QUrl("https://example.org/effects.fxp")}); }) << copy << false
        << "kept" << "";
    QTest::newRow("a file on another host is refused")
        << false << MimeMaker([](const QString& dir) { return urls({QUrl("file://elsewhere.example" + dir + "/effects.fxp")}); })
        << copy << false << "kept" << "";
    QTest::newRow("a name cut at a zero byte is refused")
        << true << MimeMaker([](const QString& dir) {
               // Appends an encoded zero byte and more text after the real file name.
               return urls({QUrl::fromEncoded(QUrl::fromLocalFile(dir + "/effects.fxp").toEncoded() + "%00evil")});
           })
        << copy << false << "kept" << "";
    QTest::newRow("text on the window is refused")
        << false << MimeMaker([](const QString& dir) {
               auto* data = new QMimeData;
               data->setText(dir + "/effects.fxp");
               return data;
           })
        << copy << false << "kept" << "";
}

void tst_FileOpen::drop()
{
    QFETCH(bool, onPane);
    QFETCH(MimeMaker, data);
    QFETCH(Qt::DropActions, allowed);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QFETCH(QString, error);
    // On the pane the events go to the viewport, the widget a drag over the scroll area reaches.
    QWidget* target = onPane ? memo()->viewport() : static_cast<QWidget*>(m_form.get());
    // An accepted drop must end as a copy, also when a move was allowed too.
    QCOMPARE(dragAndDrop(target, data(m_dir.path()), allowed), accepted ? Qt::CopyAction : Qt::IgnoreAction);
    // The load runs once the drop is over.
    QCOMPARE(paneText(*memo()), QStringLiteral("kept"));
    QTest::qWait(50);
    QCOMPARE(paneText(*memo()), text);
    QCOMPARE(m_boxes.errors, error.isEmpty() ? QStringList() : QStringList{error.arg(shownPath("missing.fxp"))});
    // After an accepted drop the dialog proposes the dropped path, including the missing file
    // whose load failed.
    if (accepted)
        QCOMPARE(proposedByOpenDialog(), m_dir.path() + (error.isEmpty() ? "/effects.fxp" : "/missing.fxp"));
}

void tst_FileOpen::droppedFilePath_data()
{
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<std::optional<QByteArray>>("path");
    QTest::newRow("plain") << QByteArray("file:///tmp/a.fxp\r\n") << std::optional<QByteArray>("/tmp/a.fxp");
    QTest::newRow("escaped blank") << QByteArray("file:///tmp/a%20b.fxp\r\n") << std::optional<QByteArray>("/tmp/a b.fxp");
    QTest::newRow("UTF-8 name") << QByteArray("file:///tmp/%C3%A4.fxp\r\n") << std::optional<QByteArray>("/tmp/\xc3\xa4.fxp");
    QTest::newRow("byte that is not UTF-8") << QByteArray("file:///tmp/bad%FF.fxp\r\n")
                                            << std::optional<QByteArray>("/tmp/bad\xff.fxp");
    QTest::newRow("localhost") << QByteArray("file://localhost/tmp/a.fxp\r\n") << std::optional<QByteArray>("/tmp/a.fxp");
    QTest::newRow("a comment line is no file") << QByteArray("# dragged\r\nfile:///tmp/a.fxp\r\n")
                                               << std::optional<QByteArray>("/tmp/a.fxp");
    // An empty list gives no path at all.
    QTest::newRow("empty list") << QByteArray("") << std::optional<QByteArray>();
    QTest::newRow("lower-case escapes") << QByteArray("file:///tmp/%c3%a4%ff.fxp\r\n")
                                        << std::optional<QByteArray>("/tmp/\xc3\xa4\xff.fxp");
    // A dot segment is kept as written, not folded away.
    QTest::newRow("a dot segment is the path's own") << QByteArray("file:///tmp/../a.fxp\r\n")
                                                      << std::optional<QByteArray>("/tmp/../a.fxp");
    // This row and the rows after it must give no path.
    QTest::newRow("zero byte") << QByteArray("file:///tmp/two.fxp%00evil\r\n") << std::optional<QByteArray>();
    QTest::newRow("zero byte at the end") << QByteArray("file:///tmp/two.fxp%00\r\n") << std::optional<QByteArray>();
    QTest::newRow("escaped slash") << QByteArray("file:///tmp/a%2Fb.fxp\r\n") << std::optional<QByteArray>();
    QTest::newRow("query") << QByteArray("file:///tmp/a.fxp?evil\r\n") << std::optional<QByteArray>();
    QTest::newRow("fragment") << QByteArray("file:///tmp/a.fxp#evil\r\n") << std::optional<QByteArray>();
    QTest::newRow("user and port") << QByteArray("file://me@localhost:21/tmp/a.fxp\r\n") << std::optional<QByteArray>();
}

void tst_FileOpen::droppedFilePath()
{
    QFETCH(QByteArray, uriList);
    QFETCH(std::optional<QByteArray>, path);
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    const std::optional<std::string> found = FileDrop::droppedFile(&data);
    // Presence is compared first, so *path is dereferenced only when both sides hold a value.
    QCOMPARE(found.has_value(), path.has_value());
    if (found)
        QCOMPARE(QByteArray::fromStdString(*found), *path);
}

QTEST_MAIN(tst_FileOpen)
#include "tst_fileopen.moc"
