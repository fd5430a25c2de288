/*
 * Checks both directions of the pane's clipboard conversion. clipboardData turns a pane's bytes
 * into mime data: the bytes go under the codec's bytes type, listed first, and plain text is
 * decoded through the codec. pasteFromClipboard turns mime data back into bytes for a codec,
 * taking that bytes type before plain text and writing every line break as CR LF. The helpers
 * build a detached snapshot from raw bytes, reduce a paste to its bytes, and send a copy through
 * the application clipboard. A counting QMimeData measures how often a pane queries the clipboard,
 * and whole TextPane objects carry copies between character sets.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "textclipboard.h"
#include "textpane/textpane.h"
#include "textpanemenu.h"
#include "core/textcodec.h"

namespace {

// The size is passed explicitly, so embedded zero bytes are kept instead of ending the copy at the
// first one.
QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

// The view points into the QByteArray's own storage, so it is valid only while `bytes` lives
// unchanged.
std::string_view view(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// `bytes` as a pane's text holds them, taken from a text that is gone by the time they are used.
TextBuffer::Snapshot copyOf(const QByteArray& bytes)
{
    TextBuffer text;
    // The brackets put the bytes at offsets 1 to size - 1. For "ab" the buffer is "(ab)", size 4,
    // and the snapshot below spans 1 to 3, which is exactly the copied bytes.
    text.insert(0, "(");
    text.insert(1, view(bytes));
    text.insert(text.size(), ")");
    return text.snapshot(1, text.size() - 1);
}

// The bytes a paste of `data` inserts; nothing when there is nothing to paste or the text
// holds a character the codec cannot.
std::optional<std::string> pastedBytes(const QMimeData& data, const TextCodec& codec)
{
    const std::optional<ClipboardPaste> paste = pasteFromClipboard(data, codec);
    // A paste refused for a character the codec lacks still returns a ClipboardPaste, with
    // `unheld` set. Both that case and no paste at all give nullopt here.
    if (!paste || paste->unheld)
        return std::nullopt;
    return paste->bytes;
}

// A clipboard that counts the questions it is asked, as another program would get them over
// X11: one for the list of formats, one for each form read. Its owner may be dead, offering
// nothing after each question's timeout.
class CountingMimeData : public QMimeData {
public:
    // With an empty list it plays an owner that offers nothing: formats() is empty and every read
    // comes back empty.
    explicit CountingMimeData(QStringList offered) : m_offered(std::move(offered)) {}

    // Each call counts as one question, so a pane that asked for the list twice during one paste
    // would show 2.
    QStringList formats() const override
    {
        ++formatQuestions;
        return m_offered;
    }

    // Mutable because formats() and retrieveData() are const. The test zeroes both counters itself
    // before each action it measures.
    mutable int formatQuestions = 0;
    mutable int formQuestions = 0;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        // A form that is not offered is answered with nothing and not counted, so formQuestions
        // counts only reads that return data.
        if (!m_offered.contains(mimeType))
            return {};
        ++formQuestions;
        // A QString request gets "xy", and any other type gets the same two bytes. Whichever form
        // the pane reads, the paste inserts "xy".
        if (type.id() == QMetaType::QString)
            return QStringLiteral("xy");
        return QByteArray("xy");
    }

private:
    QStringList m_offered;
};

// The bytes as they come back from the application's clipboard after a copy of `copied`.
std::optional<std::string> throughTheClipboard(const QByteArray& copied, const TextCodec& codec)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // setMimeData takes ownership of the QMimeData, hence release() from the unique_ptr. The paste
    // then reads what the clipboard hands back.
    clipboard->setMimeData(clipboardData(copyOf(copied), codec).release());
    return pastedBytes(*clipboard->mimeData(), codec);
}

}

// What a copy puts on the clipboard and what a paste takes from it: the program's own bytes
// unchanged, another program's text with its line breaks made the pane's.
class tst_TextClipboard : public QObject {
    Q_OBJECT

private slots:
    void aCopyComesBackByteForByte_data();
    void aCopyComesBackByteForByte();
    void textFromAnotherProgramIsEncodedWithCrLfBreaks_data();
    void textFromAnotherProgramIsEncodedWithCrLfBreaks();
    void ourBytesWinOverTheirText();
    void bytesUnderOurTypeHaveTheirBreaksMadeCrLf_data();
    void bytesUnderOurTypeHaveTheirBreaksMadeCrLf();
    void textWithACharacterTheSetCannotHoldIsNotPasted();
    void betweenPanesOfDifferentSets_data();
    void betweenPanesOfDifferentSets();
    void theClipboardIsAskedOncePerPasteAndMenu_data();
    void theClipboardIsAskedOncePerPasteAndMenu();
    void nothingToPaste();
};

void tst_TextClipboard::aCopyComesBackByteForByte_data()
{
    // Each row gives the set, the bytes copied, and the plain text other programs should get.
    // Bytes the set cannot decode show as U+FFFD in that text but must come back unchanged through
    // the bytes type.
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("copied");
    QTest::addColumn<QString>("plainText");

    // CR LF in the pane becomes "\n" in the plain text, while the bytes type keeps both CR and LF.
    QTest::newRow("ASCII with CR LF") << "UTF-8" << QByteArray("one\r\ntwo\r\n") << u"one\ntwo\n"_qs;
    QTest::newRow("multi-byte") << "UTF-8" << QByteArray("gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\x86") << u"grüß 🎆"_qs;
    // Each byte the set cannot decode gives its own U+FFFD: three such bytes here, three
    // replacement characters.
    QTest::newRow("escaped bytes") << "UTF-8" << QByteArray("a\xff\xfe" "b\xc3") << u"a\uFFFD\uFFFDb\uFFFD"_qs;
    // Only the trailing byte becomes U+FFFD; the character before it decodes intact.
    QTest::newRow("escape beside a pair")
        << "UTF-8" << QByteArray("\xf0\x9f\x8e\x86\x80") << u"🎆\uFFFD"_qs;
    // The length of 5 keeps the zero bytes in the array. In the text each zero shows as U+FFFD.
    QTest::newRow("zero bytes") << "UTF-8" << QByteArray("a\0\0b\0", 5) << u"a\uFFFD\uFFFDb\uFFFD"_qs;
    QTest::newRow("paragraph separator") << "UTF-8" << QByteArray("a\xe2\x80\xa9" "b") << u"a\u2029b"_qs;
    // In ISO-8859-1, CR LF becomes "\n" and the zero byte becomes U+FFFD, as in UTF-8.
    QTest::newRow("single-byte set") << "ISO-8859-1" << QByteArray("caf\xe9\r\n\0", 7) << u"café\n\uFFFD"_qs;
    // hasText() is checked on every row, so even an empty copy must offer text, an empty string.
    QTest::newRow("empty") << "UTF-8" << QByteArray() << QString();
}

void tst_TextClipboard::aCopyComesBackByteForByte()
{
    QFETCH(QString, charset);
    QFETCH(QByteArray, copied);
    QFETCH(QString, plainText);
    const TextCodec codec(charset.toStdString());

    // clipboardData is called directly first, to check the formats it offers before any clipboard
    // is involved.
    const std::unique_ptr<QMimeData> data = clipboardData(copyOf(copied), codec);
    QVERIFY(data->hasText());
    QCOMPARE(data->text(), plainText);
    // The bytes type named for the codec must come first among the formats, and it holds the
    // copied bytes untouched.
    QCOMPARE(data->formats().first(), textPaneBytesMimeTypeFor(codec));
    QCOMPARE(data->data(textPaneBytesMimeTypeFor(codec)), copied);

    // Then the round trip through the application clipboard must give back the exact bytes,
    // escaped and zero bytes included.
    const std::optional<std::string> pasted = throughTheClipboard(copied, codec);
    QVERIFY(pasted);
    QCOMPARE(bytes(*pasted), copied);
}

void tst_TextClipboard::textFromAnotherProgramIsEncodedWithCrLfBreaks_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("pasted");

    // Text from another program has each break, whether LF, lone CR or CR LF, written as CR LF in
    // the pane's set.
    QTest::newRow("LF") << "UTF-8" << u"one\ntwo\n"_qs << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("CR") << "UTF-8" << u"one\rtwo"_qs << QByteArray("one\r\ntwo");
    QTest::newRow("CR LF") << "UTF-8" << u"one\r\ntwo"_qs << QByteArray("one\r\ntwo");
    // "\r", "\n", "\r\n" and "\n" are four breaks, so four CR LF pairs; a CR LF counts as one
    // break, not two.
    QTest::newRow("mixed, at the ends") << "UTF-8" << u"\rone\n\r\n\n"_qs << QByteArray("\r\none\r\n\r\n\r\n");
    QTest::newRow("multi-byte") << "UTF-8" << u"grüß\n"_qs << QByteArray("gr\xc3\xbc\xc3\x9f\r\n");
    // A U+FFFD that really arrives as text is encoded as that character's bytes, not taken for an
    // escaped byte.
    QTest::newRow("replacement character") << "UTF-8" << u"a\uFFFD"_qs << QByteArray("a\xef\xbf\xbd");
    QTest::newRow("single-byte set") << "ISO-8859-1" << u"café\n"_qs << QByteArray("caf\xe9\r\n");
    QTest::newRow("empty") << "UTF-8" << QString() << QByteArray();
}

void tst_TextClipboard::textFromAnotherProgramIsEncodedWithCrLfBreaks()
{
    QFETCH(QString, charset);
    QFETCH(QString, text);
    QFETCH(QByteArray, pasted);

    QMimeData data;
    data.setText(text);
    const std::optional<std::string> bytes = pastedBytes(data, TextCodec(charset.toStdString()));
    QVERIFY(bytes);
    QCOMPARE(::bytes(*bytes), pasted);
    // Plain text alone is enough for the pane to report something to paste.
    QVERIFY(clipboardHasText(&data));
}

void tst_TextClipboard::ourBytesWinOverTheirText()
{
    QMimeData data;
    data.setText(QStringLiteral("their text"));
    // The bytes under textPaneBytesMimeType, \xff and a zero among them, come back exactly, and
    // "their text" is not used.
    data.setData(textPaneBytesMimeType, QByteArray("our\xff\0", 5));
    const std::optional<std::string> pasted = pastedBytes(data, TextCodec("UTF-8"));
    QVERIFY(pasted);
    QCOMPARE(bytes(*pasted), QByteArray("our\xff\0", 5));
}

void tst_TextClipboard::bytesUnderOurTypeHaveTheirBreaksMadeCrLf_data()
{
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QByteArray>("expected");
    // A lone CR or LF becomes CR LF, even at the very end: the 6 bytes "x\ry\nz\r" grow to 9.
    QTest::newRow("lone CR, LF and CR at the end") << QByteArray("x\ry\nz\r") << QByteArray("x\r\ny\r\nz\r\n");
    // LF followed by CR is two breaks, each made CR LF, not one pair in the wrong order.
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    // An existing CR LF is left as it is, and \xff and the zero pass through.
    QTest::newRow("CR LF and other bytes kept") << QByteArray("a\r\n\xff\0", 5) << QByteArray("a\r\n\xff\0", 5);
}

void tst_TextClipboard::bytesUnderOurTypeHaveTheirBreaksMadeCrLf()
{
    QFETCH(QByteArray, offered);
    QFETCH(QByteArray, expected);
    // As another client may offer them under our type.
    QMimeData data;
    data.setData(textPaneBytesMimeType, offered);
    const std::optional<std::string> bytes = pastedBytes(data, TextCodec("UTF-8"));
    QVERIFY(bytes);
    QCOMPARE(::bytes(*bytes), expected);
    // And through the pane, where the text's breaks are all CR LF.
    QGuiApplication::clipboard()->setMimeData(clipboardData(copyOf(offered), TextCodec("UTF-8")).release());
    TextPane pane{TextCodec("UTF-8")};
    pane.setText(QStringLiteral("<>"));
    // The caret between "<" and ">" lets the result be compared as "<" + expected + ">".
    pane.setSelection(1, 1);
    pane.paste();
    QCOMPARE(::bytes(pane.buffer().text()), "<" + expected + ">");
}

void tst_TextClipboard::textWithACharacterTheSetCannotHoldIsNotPasted()
{
    QMimeData data;
    data.setText(u"caf\u00e9 \u20ac5"_qs);
    // ISO-8859-1 lacks the euro sign. The paste reports U+20AC as the character it cannot hold and
    // carries no bytes, so none of the text goes in.
    const std::optional<ClipboardPaste> paste = pasteFromClipboard(data, TextCodec("ISO-8859-1"));
    QVERIFY(paste);
    QCOMPARE(paste->unheld, std::optional<char32_t>(0x20AC));
    QVERIFY(paste->bytes.empty());
    // ISO-8859-15 holds the euro, so the same text pastes whole there, with the bytes shown.
    QCOMPARE(pastedBytes(data, TextCodec("ISO-8859-15")), std::optional<std::string>("caf\xe9 \xa4" "5"));
}

void tst_TextClipboard::betweenPanesOfDifferentSets_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("copied");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QByteArray>("pasted");  // empty: refused, nothing pasted
    QTest::addColumn<QString>("plainText");  // what other programs get of the copy

    // The byte 0x81 is no character in Windows-1252, 0xFF none in UTF-8: each stays that byte.
    QTest::newRow("Windows-1252 into UTF-8")
        << "WINDOWS-1252" << QByteArray("Gr\xfc\xdf" "e \x96 \x84" "x\x93 5 \x80\x81\r\n") << "UTF-8"
        << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 \xe2\x80\x9e" "x\xe2\x80\x9c 5 \xe2\x82\xac\x81\r\n")
        << u"Grüße – „x“ 5 €\uFFFD\n"_qs;
    // The trailing \xff, no character in UTF-8, stays that byte in Windows-1252, while the two
    // characters before it are re-encoded.
    QTest::newRow("UTF-8 into Windows-1252")
        << "UTF-8" << QByteArray("\xc3\xa4\xe2\x82\xac\xff") << "WINDOWS-1252" << QByteArray("\xe4\x80\xff")
        << u"ä€\uFFFD"_qs;
    // Every character exists in both sets, so each byte is translated and the count stays three.
    QTest::newRow("KOI8-R into Windows-1251")
        << "KOI8-R" << QByteArray("\xf6\xd5\xcb") << "WINDOWS-1251" << QByteArray("\xc6\xf3\xea") << u"Жук"_qs;
    // Windows-1252 has no place for Ж, so the whole paste is refused: the target stays "<>" and
    // gets no undo step.
    QTest::newRow("Cyrillic into Windows-1252")
        << "WINDOWS-1251" << QByteArray("ok \xc6") << "WINDOWS-1252" << QByteArray() << u"ok Ж"_qs;
}

// A copy from a pane in one set pasted into a pane in another arrives as the same characters,
// and what other programs get is the text decoded through the set it was copied from.
void tst_TextClipboard::betweenPanesOfDifferentSets()
{
    QFETCH(QString, from);
    QFETCH(QByteArray, copied);
    QFETCH(QString, to);
    QFETCH(QByteArray, pasted);
    QFETCH(QString, plainText);
    // The source pane copies through TextPane::copy onto the application clipboard, and the target
    // reads it from there.
    TextPane source{TextCodec(from.toStdString())};
    source.replaceText(TextBuffer::fromBytes(view(copied)));
    source.selectAll();
    source.copy();
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->text(), plainText);

    TextPane target{TextCodec(to.toStdString())};
    target.replaceText(TextBuffer::fromBytes("<>"));
    target.setSelection(1, 1);
    target.paste();
    QCOMPARE(::bytes(target.buffer().text()), "<" + pasted + ">");
    // A refused paste leaves no undo step; a paste that lands leaves one to undo.
    QCOMPARE(target.buffer().canUndo(), !pasted.isEmpty());
}

void tst_TextClipboard::theClipboardIsAskedOncePerPasteAndMenu_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QByteArray>("expected");
    // An empty list plays an owner that never answers: nothing is pasted and no form is read.
    QTest::newRow("an owner that never answers") << QStringList() << QByteArray("<>");
    QTest::newRow("text") << QStringList{"text/plain"} << QByteArray("<xy>");
    // Offered both the bytes type and text, the pane still reads only one form.
    QTest::newRow("our bytes and text") << QStringList{textPaneBytesMimeType, "text/plain"} << QByteArray("<xy>");
    QTest::newRow("neither") << QStringList{"image/png"} << QByteArray("<>");
}

void tst_TextClipboard::theClipboardIsAskedOncePerPasteAndMenu()
{
    QFETCH(QStringList, offered);
    QFETCH(QByteArray, expected);
    TextPane pane{TextCodec("UTF-8")};
    pane.setText(QStringLiteral("<>"));
    pane.setSelection(1, 1);

    // The clipboard owns the object once it is set. The raw pointer is kept only to read the
    // counters.
    auto* data = new CountingMimeData(offered);
    QGuiApplication::clipboard()->setMimeData(data);
    // Zeroed after setMimeData, so only the questions the paste itself asks are counted.
    data->formatQuestions = data->formQuestions = 0;
    pane.paste();
    QCOMPARE(data->formatQuestions, 1);
    // One form is read when something is pasted; none when the text stays "<>".
    QCOMPARE(data->formQuestions, expected == "<>" ? 0 : 1);
    QCOMPARE(::bytes(pane.buffer().text()), expected);

    data->formatQuestions = data->formQuestions = 0;
    // Building the context menu asks once for the list of formats and reads no form at all.
    const std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
    QCOMPARE(data->formatQuestions, 1);
    QCOMPARE(data->formQuestions, 0);
}

void tst_TextClipboard::nothingToPaste()
{
    QMimeData data;
    data.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    // An image alone gives no paste at all, rather than an empty one.
    QCOMPARE(pasteFromClipboard(data, TextCodec("UTF-8")).has_value(), false);
    QVERIFY(!clipboardHasText(&data));
    // A null pointer is accepted and answered false.
    QVERIFY(!clipboardHasText(nullptr));
}

QTEST_MAIN(tst_TextClipboard)
#include "tst_textclipboard.moc"
