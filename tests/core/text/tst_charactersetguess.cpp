/*
 * Checks how CharacterSetSampler guesses the character set of bytes that name none. Each test
 * feeds bytes through guessed() or its own reader, then compares the codec's charset name, the
 * decoded text or the lookalike set the guess reports. inSet() writes the sample paragraphs
 * through TextCodec, so the tests hold the exact bytes a program using that set would produce. The
 * locale given to guess() is kept when the bytes do not decide, as the ASCII and empty rows show.
 * Large inputs are served by a reader lambda, so the sampler can also be held to how much it
 * reads.
 */
#include "core/charactersetguess.h"

#include "paragraphs.h"

#include <QByteArray>
#include <QString>
#include <QTest>

namespace {

// The view points into the array's own storage without copying, so it is valid only while that
// array lives unchanged.
std::string_view view(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// `text` in the set `charset`, as a program that writes that set would write it.
QByteArray inSet(const QString& text, const char* charset)
{
    // Every charset passed to inSet must be one find() knows, as the result is used on the next
    // line without a check.
    const std::optional<TextCodec> codec = TextCodec::find(charset);
    // QString's UTF-16 units are reinterpreted as char16_t, which has the same size, and handed
    // over as size() units, so surrogate pairs reach encode() as they are.
    const std::string bytes = codec->encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

CharacterSetGuess guessed(const QByteArray& bytes, const char* locale = "UTF-8", const char* language = "C")
{
    // The sampler is told the total size up front, then asks the reader below for stretches at
    // offsets of its own choosing.
    CharacterSetSampler sampler(std::uint64_t(bytes.size()));
    // The reader gets an offset, a destination and its room, and returns how many bytes it wrote
    // there.
    sampler.sample([&](std::uint64_t at, char* into, std::size_t max) {
        // The offset is clamped to the size, so a request at or past the end gives an empty rest
        // and the reader returns 0 instead of substr throwing.
        const std::string_view rest = view(bytes).substr(std::min(std::size_t(at), std::size_t(bytes.size())));
        // copy writes at most max bytes: for 10 bytes, at = 8 and max = 4 it writes 2.
        return rest.copy(into, max);
    });
    // The locale's name becomes the codec given to guess(), and the language string is passed as
    // given, such as "C", "de" or "ru_RU.UTF-8".
    return sampler.guess(TextCodec(locale), language);
}

// Three CR LF lines per language, dense in that language's letters outside ASCII; German and
// French also carry the euro sign and typographic punctuation.
const QString german = QString::fromUtf8(
    "Name=Gr\u00fcner Schein \u2013 \u201eStra\u00dfe\u201c 5 \u20ac\r\n"
    "Die Gr\u00f6\u00dfe der \u00c4pfel \u00fcbertrifft alle Erwartungen, sch\u00f6ne Gr\u00fc\u00dfe aus M\u00fcnchen und K\u00f6ln.\r\n"
    "\u00dcber die Br\u00fccke gehen wir t\u00e4glich, w\u00e4hrend die V\u00f6gel fr\u00f6hlich singen.\r\n");
const QString french = QString::fromUtf8(
    "Le c\u0153ur de l'\u00e9t\u00e9 : d\u00e9j\u00e0 \u00e0 No\u00ebl, o\u00f9 \u00eates-vous ? \u00c7a co\u00fbte 5 \u20ac.\r\n"
    "Tr\u00e8s cher pour une cr\u00e8me br\u00fbl\u00e9e ; l'\u00e9l\u00e8ve \u00e9tudie \u00e0 l'\u00e9cole fran\u00e7aise.\r\n"
    "Les for\u00eats et les ch\u00e2teaux de la r\u00e9gion sont c\u00e9l\u00e8bres pour leur beaut\u00e9.\r\n");
const QString polish = QString::fromUtf8(
    "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144. Pchn\u0105\u0107 w t\u0119 \u0142\u00f3d\u017a je\u017ca lub o\u015bm skrzy\u0144 fig.\r\n"
    "\u0141\u00f3d\u017a jest pi\u0119knym miastem, a Krak\u00f3w r\u00f3wnie\u017c; \u017cyczymy wszystkim mi\u0142ego dnia.\r\n"
    "W\u0142a\u015bnie dlatego ta \u015bwi\u0105teczna pie\u015b\u0144 brzmi tak pi\u0119knie w ko\u015bciele.\r\n");
const QString czech = QString::fromUtf8(
    "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u00fap\u011bl \u010f\u00e1belsk\u00e9 \u00f3dy.\r\n"
    "\u010ce\u0161tina je kr\u00e1sn\u00fd jazyk, kter\u00fd se mluv\u00ed v \u010cesk\u00e9 republice a na Morav\u011b.\r\n"
    "V\u0161ichni \u010de\u0161t\u00ed \u017e\u00e1ci se u\u010d\u00ed \u0159\u00edkat \u0159, co\u017e je t\u011b\u017ek\u00e9 pro cizince.\r\n");
const QString russian = QString::fromUtf8(
    "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 "
    "\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 \u0431\u0443\u043b\u043e\u043a, \u0434\u0430 "
    "\u0432\u044b\u043f\u0435\u0439 \u0447\u0430\u044e.\r\n"
    "\u0428\u0438\u0440\u043e\u043a\u0430\u044f \u044d\u043b\u0435\u043a\u0442\u0440\u0438\u0444\u0438\u043a\u0430\u0446\u0438\u044f "
    "\u044e\u0436\u043d\u044b\u0445 \u0433\u0443\u0431\u0435\u0440\u043d\u0438\u0439 \u0434\u0430\u0441\u0442 \u043c\u043e\u0449\u043d\u044b\u0439 "
    "\u0442\u043e\u043b\u0447\u043e\u043a \u043f\u043e\u0434\u044a\u0451\u043c\u0443 \u0441\u0435\u043b\u044c\u0441\u043a\u043e\u0433\u043e "
    "\u0445\u043e\u0437\u044f\u0439\u0441\u0442\u0432\u0430.\r\n"
    "\u041c\u043e\u0441\u043a\u0432\u0430 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u0430 \u0420\u043e\u0441\u0441\u0438\u0438, "
    "\u0441\u0430\u043c\u044b\u0439 \u0431\u043e\u043b\u044c\u0448\u043e\u0439 \u0433\u043e\u0440\u043e\u0434 \u0441\u0442\u0440\u0430\u043d\u044b.\r\n");
const QString greek = QString::fromUtf8(
    "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 \u03c4\u03b7\u03bd \u03c8\u03c5\u03c7\u03bf\u03c6\u03b8\u03cc\u03c1\u03b1 "
    "\u03b2\u03b4\u03b5\u03bb\u03c5\u03b3\u03bc\u03af\u03b1.\r\n"
    "\u0397 \u03b3\u03bb\u03ce\u03c3\u03c3\u03b1 \u03bc\u03bf\u03c5 \u03ad\u03b4\u03c9\u03c3\u03b1\u03bd \u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ae, "
    "\u03c4\u03bf \u03c3\u03c0\u03af\u03c4\u03b9 \u03c6\u03c4\u03c9\u03c7\u03b9\u03ba\u03cc \u03c3\u03c4\u03b9\u03c2 "
    "\u03b1\u03bc\u03bc\u03bf\u03c5\u03b4\u03b9\u03ad\u03c2 \u03c4\u03bf\u03c5 \u039f\u03bc\u03ae\u03c1\u03bf\u03c5.\r\n"
    "\u0391\u03b8\u03ae\u03bd\u03b1 \u03b5\u03af\u03bd\u03b1\u03b9 \u03b7 \u03c0\u03c1\u03c9\u03c4\u03b5\u03cd\u03bf\u03c5\u03c3\u03b1 "
    "\u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1\u03c2 \u03ba\u03b1\u03b9 \u03b7 \u03bc\u03b5\u03b3\u03b1\u03bb\u03cd\u03c4\u03b5\u03c1\u03b7 "
    "\u03c0\u03cc\u03bb\u03b7 \u03c4\u03b7\u03c2 \u03c7\u03ce\u03c1\u03b1\u03c2.\r\n");
const QString hebrew = QString::fromUtf8(
    "\u05d3\u05d2 \u05e1\u05e7\u05e8\u05df \u05e9\u05d8 \u05d1\u05d9\u05dd \u05de\u05d0\u05d5\u05db\u05d6\u05d1 "
    "\u05d5\u05dc\u05e4\u05ea\u05e2 \u05de\u05e6\u05d0 \u05d7\u05d1\u05e8\u05d4.\r\n"
    "\u05e2\u05d1\u05e8\u05d9\u05ea \u05d4\u05d9\u05d0 \u05e9\u05e4\u05d4 \u05e9\u05de\u05d9\u05ea \u05d4\u05de\u05d3\u05d5\u05d1\u05e8\u05ea "
    "\u05d1\u05d9\u05e9\u05e8\u05d0\u05dc \u05d5\u05d1\u05e7\u05d4\u05d9\u05dc\u05d5\u05ea \u05d9\u05d4\u05d5\u05d3\u05d9\u05d5\u05ea "
    "\u05d1\u05e8\u05d7\u05d1\u05d9 \u05d4\u05e2\u05d5\u05dc\u05dd.\r\n"
    "\u05d9\u05e8\u05d5\u05e9\u05dc\u05d9\u05dd \u05d4\u05d9\u05d0 \u05e2\u05d9\u05e8 \u05e2\u05ea\u05d9\u05e7\u05d4 "
    "\u05d5\u05d9\u05e4\u05d4 \u05de\u05d0\u05d5\u05d3.\r\n");
const QString turkish = QString::fromUtf8(
    "Pijamal\u0131 hasta ya\u011f\u0131z \u015fof\u00f6re \u00e7abucak g\u00fcvendi.\r\n"
    "T\u00fcrk\u00e7e g\u00fczel bir dildir, \u0130stanbul'da ve Ankara'da konu\u015fulur; \u00e7ocuklar \u015fark\u0131 s\u00f6yl\u00fcyor.\r\n"
    "Bu\u011fday tarlalar\u0131nda \u00e7al\u0131\u015fan k\u00f6yl\u00fcler ak\u015fam\u0131 d\u00f6rt g\u00f6zle bekliyor.\r\n");

} // namespace

// The set a text's bytes tell, for a text that names none.
class tst_CharacterSetGuess : public QObject {
    Q_OBJECT

private slots:
    // Each slot with a _data companion runs once for every row QTest adds there.
    void guesses_data();
    void guesses();
    void readsRealParagraphsInTheirSets_data();
    void readsRealParagraphsInTheirSets();
    void tellsTheStatefulSevenBitSets_data();
    void tellsTheStatefulSevenBitSets();
    void aLargeTextIsJudgedOnASample_data();
    void aLargeTextIsJudgedOnASample();
};

void tst_CharacterSetGuess::guesses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    // The set the guess names without reading it; it is empty in every row but the last.
    QTest::addColumn<QString>("lookalike");

    const QString utf8 = "UTF-8";
    const QString english = "C";
    // The default user has a UTF-8 locale and the C language, so only the bytes can decide.
    QTest::newRow("Windows-1252 German") << inSet(german, "WINDOWS-1252") << utf8 << english << "WINDOWS-1252" << "";
    QTest::newRow("Windows-1252 French") << inSet(french, "WINDOWS-1252") << utf8 << english << "WINDOWS-1252" << "";
    // A Russian user's language would give Windows-1251: uchardet tells the letters apart.
    QTest::newRow("Windows-1252 German, Russian user") << inSet(german, "WINDOWS-1252") << utf8 << "ru_RU.UTF-8" << "WINDOWS-1252" << "";
    QTest::newRow("Windows-1250 Polish") << inSet(polish, "WINDOWS-1250") << utf8 << english << "WINDOWS-1250" << "";
    QTest::newRow("Windows-1250 Czech") << inSet(czech, "WINDOWS-1250") << utf8 << english << "WINDOWS-1250" << "";
    QTest::newRow("Windows-1251 Russian") << inSet(russian, "WINDOWS-1251") << utf8 << english << "WINDOWS-1251" << "";
    // The em dash is swapped for a hyphen before encoding, so that the whole text can be written
    // in KOI8-R.
    QTest::newRow("KOI8-R Russian") << inSet(QString(russian).replace(QChar(u'\u2014'), QLatin1Char('-')), "KOI8-R") << utf8 << english << "KOI8-R" << "";
    // As a Windows program writes it, with its quotes, which ISO-8859-7 has not.
    QTest::newRow("Windows-1253 Greek")
        << inSet(greek + QString::fromUtf8("«“Άθήνα”» – 5 €\r\n"), "WINDOWS-1253")
        << utf8 << english << "WINDOWS-1253" << "";
    // Its letters read the same in Windows-1253, the page a Windows program writes.
    QTest::newRow("ISO-8859-7 Greek") << inSet(greek, "ISO-8859-7") << utf8 << english << "WINDOWS-1253" << "";
    // A capital alpha with tonos sits at a different byte in ISO-8859-7 than in Windows-1253, and
    // with it the guess moves from the Windows page to ISO-8859-7.
    QTest::newRow("ISO-8859-7 Greek with its own \u0386")
        << inSet(greek + QString::fromUtf8("\u0386\u03b8\u03ae\u03bd\u03b1 \u0386\u03c1\u03b7\u03c2\r\n"), "ISO-8859-7")
        << utf8 << english << "ISO-8859-7" << "";
    QTest::newRow("Windows-1255 Hebrew") << inSet(hebrew, "WINDOWS-1255") << utf8 << english << "WINDOWS-1255" << "";
    QTest::newRow("Windows-1254 Turkish") << inSet(turkish, "WINDOWS-1254") << utf8 << english << "WINDOWS-1254" << "";
    // Valid UTF-8 is named UTF-8 even under an ISO-8859-15 locale.
    QTest::newRow("UTF-8") << german.toUtf8() << "ISO-8859-15" << english << "UTF-8" << "";
    // The char literal plus a QByteArray gives a QByteArray, here with the three mark bytes in
    // front.
    QTest::newRow("UTF-8 with its mark") << "\xef\xbb\xbf" + german.toUtf8() << "ISO-8859-15" << english << "UTF-8" << "";
    // The mark by itself, with no text after it, is enough to name UTF-8 over the KOI8-R locale.
    QTest::newRow("UTF-8's mark alone") << QByteArray("\xef\xbb\xbf") << "KOI8-R" << english << "UTF-8" << "";
    // One byte that is not valid UTF-8 among many valid sequences still leaves the guess at UTF-8.
    QTest::newRow("UTF-8 with one stray byte") << german.toUtf8() + "Preis: 5\xa4\r\n" << "KOI8-R" << english << "UTF-8" << "";
    // Pure ASCII fits any set, so the locale's set is kept: UTF-8 here and KOI8-R in the next row.
    QTest::newRow("ASCII in a UTF-8 locale") << QByteArray("Name=Green glow 5\r\n") << utf8 << "de" << "UTF-8" << "";
    QTest::newRow("ASCII in an 8-bit locale") << QByteArray("Name=Green glow 5\r\n") << "KOI8-R" << "de" << "KOI8-R" << "";
    // No bytes at all gives the locale's set, here ISO-8859-15.
    QTest::newRow("empty") << QByteArray() << "ISO-8859-15" << "de" << "ISO-8859-15" << "";
    // Too little for uchardet to name: the page of the user's language, then the locale's set.
    QTest::newRow("one byte, a German user") << QByteArray("a\x81" "b") << utf8 << "de_DE.UTF-8" << "WINDOWS-1252" << "";
    QTest::newRow("one byte, a Greek user") << QByteArray("a\x81" "b") << utf8 << "el" << "WINDOWS-1253" << "";
    // xx names no language with a page, so the 8-bit locale decides.
    QTest::newRow("one byte, an 8-bit locale") << QByteArray("a\x81" "b") << "ISO-8859-15" << "xx" << "ISO-8859-15" << "";
    // ja_JP gives no single-byte page either, so the UTF-8 locale is kept.
    QTest::newRow("one byte, nothing to go by") << QByteArray("a\x81" "b") << utf8 << "ja_JP" << "UTF-8" << "";
    // The guess reports SHIFT_JIS only as its lookalike and keeps a UTF-8 codec.
    QTest::newRow("Shift_JIS is told, not read")
        << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42\x82\xb1\x82\xea\x82\xcd"
                      "\x83\x65\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42\x93\x8c\x8b\x9e\x82\xcd\x91\xe5\x82\xab\x82\xa2\x81\x42\r\n")
        << utf8 << english << "UTF-8" << "SHIFT_JIS";
}

void tst_CharacterSetGuess::guesses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QFETCH(QString, lookalike);
    // The Latin-1 temporaries live until the end of this statement, which covers the whole call.
    const CharacterSetGuess guess = guessed(bytes, locale.toLatin1().constData(), language.toLatin1().constData());
    // Both the codec and the lookalike are checked in every row, so an unexpected lookalike fails
    // even when the codec is right.
    QCOMPARE(QString::fromStdString(guess.codec.charsetName()), expected);
    QCOMPARE(QString::fromStdString(guess.lookalike), lookalike);
}

void tst_CharacterSetGuess::readsRealParagraphsInTheirSets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("user");

    // One language, its Windows page, and the older sets its text is also written in.
    struct Written {
        const char* language;
        const char* page;
        std::vector<const char*> rivals;   // other sets the same text is written in
    };
    const Written written[] = {
        {"de", "WINDOWS-1252", {"ISO-8859-15", "ISO-8859-1"}}, {"fr", "WINDOWS-1252", {"ISO-8859-1"}},
        {"es", "WINDOWS-1252", {"ISO-8859-1"}}, {"it", "WINDOWS-1252", {}}, {"pt", "WINDOWS-1252", {}},
        {"nl", "WINDOWS-1252", {}}, {"sv", "WINDOWS-1252", {}}, {"da", "WINDOWS-1252", {}}, {"fi", "WINDOWS-1252", {}},
        {"pl", "WINDOWS-1250", {"ISO-8859-2"}}, {"cs", "WINDOWS-1250", {"ISO-8859-2"}}, {"hu", "WINDOWS-1250", {}},
        {"ro", "WINDOWS-1250", {}}, {"sk", "WINDOWS-1250", {"ISO-8859-2"}}, {"sl", "WINDOWS-1250", {"ISO-8859-2"}},
        {"hr", "WINDOWS-1250", {"ISO-8859-2"}}, {"ru", "WINDOWS-1251", {"KOI8-R", "MAC-CYRILLIC", "ISO-8859-5"}},
        {"uk", "WINDOWS-1251", {"KOI8-U", "ISO-8859-5"}}, {"bg", "WINDOWS-1251", {"KOI8-R"}}, {"el", "WINDOWS-1253", {"ISO-8859-7"}},
        {"tr", "WINDOWS-1254", {"ISO-8859-9"}}, {"he", "WINDOWS-1255", {}}, {"ar", "WINDOWS-1256", {"ISO-8859-6"}},
        {"lt", "WINDOWS-1257", {"ISO-8859-13"}}, {"lv", "WINDOWS-1257", {"ISO-8859-13"}}, {"th", "WINDOWS-874", {"TIS-620"}},
    };
    // Each language gives two rows in its page, one for its own user and one for an English user,
    // plus one row for each rival set.
    for (const Written& text : written) {
        const QString language = QString::fromLatin1(text.language);
        const QString paragraph = paragraphOf(language);
        const QString user = language + QStringLiteral(".UTF-8");
        // addRow formats the row name from the C strings, for example "de in WINDOWS-1252, its
        // user".
        QTest::addRow("%s in %s, its user", text.language, text.page) << paragraph << inSet(paragraph, text.page) << user;
        QTest::addRow("%s in %s, English user", text.language, text.page)
            << paragraph << inSet(paragraph, text.page) << QStringLiteral("en_US.UTF-8");
        for (const char* rival : text.rivals) {
            // With plain quotes where the older sets have none of the typographer's.
            QString plain = paragraph;
            for (const char16_t quote : {u'\u00ab', u'\u00bb', u'\u201e', u'\u201c', u'\u201d'})
                plain.replace(QChar(quote), QLatin1Char('"'));
            QTest::addRow("%s in %s, its user", text.language, rival) << plain << inSet(plain, rival) << user;
        }
    }
    // A short text where uchardet names a rarer neighbour: Mac Cyrillic reads its lower case
    // letters as Windows-1251 does, but not its capitals.
    const QString eat = QString::fromUtf8("\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451");
    // The same short Russian phrase, once for a Russian user and once for an English one.
    for (const char* user : {"ru_RU.UTF-8", "en_US.UTF-8"})
        QTest::addRow("short Windows-1251, %s", user) << eat << inSet(eat, "WINDOWS-1251") << QString::fromLatin1(user);
}

// A real paragraph in its language's Windows code page, or in a rival set, reads as it was
// written: every letter the one its writer typed.
void tst_CharacterSetGuess::readsRealParagraphsInTheirSets()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, user);
    // The locale is always UTF-8; only the user's language changes between rows.
    const CharacterSetGuess guess = guessed(bytes, "UTF-8", user.toLatin1().constData());
    // Decoding with whatever codec was guessed and comparing with the source text accepts any set
    // that reads these bytes identically, so a row passes even when the name differs from the set
    // it was written in.
    const std::u16string read = guess.codec.decode(view(bytes));
    QCOMPARE(QString::fromStdU16String(read), text);
    QCOMPARE(QString::fromStdString(guess.lookalike), QString());
}

void tst_CharacterSetGuess::tellsTheStatefulSevenBitSets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("set");   // the set read in, or the one told where it is not held

    // Each row's bytes are all 7-bit and carry the escapes or shift markers of its set.
    QTest::newRow("ISO-2022-JP") << QByteArray("[\x1b$B%(%U%'%/%H\x1b(B]\r\nName=\x1b$B%3%s%=!<%k\x1b(B\r\n") << "ISO-2022-JP";
    QTest::newRow("ISO-2022-JP-2")
        << QByteArray("Name=\x1b$B%3%s%=!<%k\x1b(B \x1b$(D+#\x1b(B\r\n") << "ISO-2022-JP-2";
    QTest::newRow("ISO-2022-KR") << QByteArray("\x1b$)C\r\nName=\x0e?;=:\x0f 5\r\n") << "ISO-2022-KR";
    QTest::newRow("HZ-GB-2312") << QByteArray("Name=~{<:Ke~} 5 ~~ 6\r\n") << "HZ-GB-2312";
    QTest::newRow("UTF-7") << QByteArray("Name=Gr+APw-ner Schein +IKw- 5\r\n") << "UTF-7";
    // ASCII that only looks like them.
    QTest::newRow("C++ and a+b") << QByteArray("Tool=C++\r\nSum=a+b+cd\r\nPlus=+-\r\n") << "";
    QTest::newRow("a tilde") << QByteArray("Path=~/effects ~{not closed\r\n~x\r\n") << "";
    QTest::newRow("a terminal's colours") << QByteArray("\x1b[31mred\x1b[0m\r\n") << "";
}

// A text of ASCII bytes alone in one of the stateful 7-bit sets is told by its escapes.
void tst_CharacterSetGuess::tellsTheStatefulSevenBitSets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, set);
    const CharacterSetGuess guess = guessed(bytes, "UTF-8", "en_US.UTF-8");
    // Tells whether TextCodec can read the named set.
    const bool held = TextCodec::find(set.toStdString()).has_value();
    // An ASCII row, or a set the codecs cannot read, keeps UTF-8; the lookalike must then equal
    // the set column, which is empty for the ASCII rows.
    if (set.isEmpty() || !held) {
        QCOMPARE(QString::fromStdString(guess.codec.charsetName()), QStringLiteral("UTF-8"));
        QCOMPARE(QString::fromStdString(guess.lookalike), set);
    } else {
        // A set that is held is read in, so the codec carries its name.
        QCOMPARE(QString::fromStdString(guess.codec.charsetName()), set);
    }
}

void tst_CharacterSetGuess::aLargeTextIsJudgedOnASample_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("expected");
    // One GiB is 2^30 bytes; justLarge is 12 × 2^20 = 12,582,912 bytes.
    constexpr quint64 gigabyte = quint64(1) << 30;
    constexpr quint64 justLarge = quint64(12) << 20;
    // The lines are what repeats inside the text; size is the length the sampler is told, far more
    // than is ever built.
    QTest::newRow("Windows-1251, 1 GB") << inSet(russian, "WINDOWS-1251") << gigabyte << "WINDOWS-1251";
    QTest::newRow("UTF-8, 1 GB") << russian.toUtf8() << gigabyte << "UTF-8";
    QTest::newRow("Windows-1251, 12 MB") << inSet(russian, "WINDOWS-1251") << justLarge << "WINDOWS-1251";
    QTest::newRow("UTF-8, 12 MB") << russian.toUtf8() << justLarge << "UTF-8";
    QTest::newRow("Windows-1252, 12 MB") << inSet(german, "WINDOWS-1252") << justLarge << "WINDOWS-1252";
}

// A text of megabytes mostly ASCII, with a few lines of letters in each: every megabyte of it
// starts somewhere else in the same lines, so that the sampler's stretches start inside a
// character. It reads a sample, not the text.
void tst_CharacterSetGuess::aLargeTextIsJudgedOnASample()
{
    QFETCH(QByteArray, lines);
    QFETCH(quint64, size);
    QFETCH(QString, expected);
    // The reader serves the claimed size in 1 MiB parts, each a window into one shared text.
    constexpr qsizetype partSize = 1024 * 1024;
    QByteArray text;
    // Repeats a 2000-byte ASCII run, CR LF and the lines until the text reaches 2 MiB; any window
    // fits, since start is below 1013 and within plus count stays inside one part.
    while (text.size() < 2 * partSize)
        text += QByteArray(2000, 'x') + "\r\n" + lines;
    std::uint64_t read = 0;
    CharacterSetSampler sampler(size);
    sampler.sample([&](std::uint64_t at, char* into, std::size_t max) {
        // For example, at = 3 MiB + 10 gives part 3 and within 10; 2^20 mod 1013 is 121, so start
        // = 363 and the bytes come from offset 373. Each part starts at another offset, so a
        // requested stretch can begin inside a multi-byte character.
        const std::uint64_t part = at / partSize;
        const std::size_t within = std::size_t(at % partSize);
        const std::size_t start = std::size_t(part * partSize % 1013);
        // count is the smallest of the room, the rest of this part and the rest of the claimed
        // size, so one call never crosses a part boundary or passes size.
        const std::size_t count = std::size_t(std::min<std::uint64_t>({max, partSize - within, size - at}));
        // Totals every byte handed over, for the bound checked at the end.
        read += count;
        return view(text).substr(start + within, count).copy(into, count);
    });
    QCOMPARE(QString::fromStdString(sampler.guess(TextCodec("UTF-8"), "C").codec.charsetName()), expected);
    // The bound is size/32 or 5 MiB, whichever is larger: 32 MiB for the 1 GiB rows, and 5 MiB for
    // the 12 MiB rows, where size/32 is only 384 KiB.
    QVERIFY2(read <= std::max(size / 32, quint64(5) << 20), qPrintable(QString::number(read)));
}

// Runs the slots under a QCoreApplication with no GUI; the moc include below supplies the Q_OBJECT
// code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CharacterSetGuess)
#include "tst_charactersetguess.moc"
