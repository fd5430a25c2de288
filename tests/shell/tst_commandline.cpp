/*
 * Checks parseCommandLine and absoluteFileSystemPath by calling them as the program's own main
 * would. The file-local helper parsed builds a null-terminated argv from a QByteArrayList and
 * copies the returned CommandLine into Qt types, so that QCOMPARE can compare and print each
 * field. Each data-driven test then reads one part of the result: exit code, standard output,
 * standard error, the file operand, the show command or the encoding. Rows with no exit code are
 * the runs in which the program goes on to start.
 */
#include <optional>
#include <string>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTest>

#include "commandline.h"

// Lets std::optional<QByteArray> be a QTest data column, so that "no file" and "the file named X"
// are both row values.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

// How the program reads `quillstone [OPTION]... [FILE]`: the answers to --help and --version,
// the complaints with exit code 2, and FILE taken as the bytes it was given.
class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void showOptions_data();
    void showOptions();
    void encodingOption_data();
    void encodingOption();
    void helpNamesEveryOption();
    void absolutePath_data();
    void absolutePath();
};

namespace {

// Each complaint ends with this line after its own first line, and the rows build the expected
// errors as that first line plus tryHelp.
const QByteArray tryHelp = "Try 'quillstone --help' for more information.\n";
const QByteArray usage = "Usage: quillstone [OPTION]... [FILE]\n";
// The program name, then "(Quillstone)", then the version string that parsed passes to
// parseCommandLine.
const QByteArray version = "quillstone (Quillstone) 9.8.7\n";

// Mirrors the CommandLine fields in types QCOMPARE can print. file becomes
// std::optional<QByteArray> so that non-UTF-8 names compare as bytes.
struct Parsed {
    std::optional<int> exitCode;
    QByteArray output;
    QByteArray errors;
    std::optional<QByteArray> file;
    std::optional<int> showCommand;
    std::optional<std::string> encoding;
};

// The pointers in argv point into the QByteArrays of arguments, so they stay valid only while the
// caller's list is alive, which covers the single call below.
Parsed parsed(const QByteArrayList& arguments)
{
    // argv[0] is the program name, as a real start gives it, so arguments begin at argv[1].
    std::vector<const char*> argv{"quillstone"};
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    // The terminating null that a real argv carries. It is counted out of argc on the next line:
    // for {"a"} the vector holds 3 entries and argc is 2.
    argv.push_back(nullptr);
    const CommandLine commandLine = parseCommandLine(int(argv.size() - 1), argv.data(), "9.8.7");
    Parsed result{commandLine.exitCode, QByteArray::fromStdString(commandLine.output),
                  QByteArray::fromStdString(commandLine.errors), std::nullopt, commandLine.showCommand,
                  commandLine.encoding};
    // Converted apart from the other fields because an optional std::string does not convert to an
    // optional QByteArray in the initializer above.
    if (commandLine.file)
        result.file = QByteArray::fromStdString(*commandLine.file);
    return result;
}

}

void tst_CommandLine::parse_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    // outputStart is checked only as a prefix of standard output, so the rows need not spell out
    // the whole usage text.
    QTest::addColumn<int>("exitCode"); // -1: the program starts
    QTest::addColumn<QByteArray>("outputStart");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<std::optional<QByteArray>>("file");
    const std::optional<QByteArray> none;

    QTest::newRow("nothing") << QByteArrayList{} << -1 << QByteArray() << QByteArray() << none;
    QTest::newRow("a file") << QByteArrayList{"notes.fxp"} << -1 << QByteArray() << QByteArray()
                            << std::optional<QByteArray>("notes.fxp");
    // The name goes through as raw bytes, with no decoding that could reject or replace them.
    QTest::newRow("a name that is not UTF-8") << QByteArrayList{"bad\xff\xfe.fxp"} << -1 << QByteArray() << QByteArray()
                                              << std::optional<QByteArray>("bad\xff\xfe.fxp");
    // After "--" no argument is read as an option, even one that starts with a dash.
    QTest::newRow("a name after -- may start with a dash")
        << QByteArrayList{"--", "-x"} << -1 << QByteArray() << QByteArray() << std::optional<QByteArray>("-x");
    QTest::newRow("a lone dash is a name") << QByteArrayList{"-"} << -1 << QByteArray() << QByteArray()
                                           << std::optional<QByteArray>("-");

    QTest::newRow("--help") << QByteArrayList{"--help"} << 0 << usage << QByteArray() << none;
    QTest::newRow("--help abbreviated") << QByteArrayList{"--he"} << 0 << usage << QByteArray() << none;
    // With a file, or even two, --help still answers with code 0. The extra operand is reported
    // only when no option ends the run first, as the two-files row below shows by failing with
    // code 2.
    QTest::newRow("--help after a file") << QByteArrayList{"a", "--help"} << 0 << usage << QByteArray() << none;
    QTest::newRow("--help beside two files") << QByteArrayList{"a", "b", "--help"} << 0 << usage << QByteArray()
                                             << none;
    QTest::newRow("--version") << QByteArrayList{"--version"} << 0 << version << QByteArray() << none;
    QTest::newRow("--version abbreviated") << QByteArrayList{"--v"} << 0 << version << QByteArray() << none;
    // Of two answering options, the one given first decides: here --version, and --help is never
    // reached.
    QTest::newRow("the first of --version and --help")
        << QByteArrayList{"--version", "--help"} << 0 << version << QByteArray() << none;

    QTest::newRow("unknown long option") << QByteArrayList{"--x"} << 2 << QByteArray()
                                         << "quillstone: unrecognized option '--x'\n" + tryHelp << none;
    QTest::newRow("unknown long option with a value")
        << QByteArrayList{"--x=1"} << 2 << QByteArray() << "quillstone: unrecognized option '--x=1'\n" + tryHelp
        << none;
    // A bad option ahead of --help fails the run, so --help cannot cover up an error before it.
    QTest::newRow("unknown option before --help")
        << QByteArrayList{"--x", "--help"} << 2 << QByteArray() << "quillstone: unrecognized option '--x'\n" + tryHelp
        << none;
    // Qt's own options are not stripped out. "-platform" is read as a short-option cluster, and
    // its first letter 'p' is the one reported.
    QTest::newRow("an option of Qt's") << QByteArrayList{"-platform", "xcb"} << 2 << QByteArray()
                                       << "quillstone: invalid option -- 'p'\n" + tryHelp << none;
    QTest::newRow("unknown short option") << QByteArrayList{"-x"} << 2 << QByteArray()
                                          << "quillstone: invalid option -- 'x'\n" + tryHelp << none;
    QTest::newRow("--help with a value") << QByteArrayList{"--help=yes"} << 2 << QByteArray()
                                         << "quillstone: option '--help' doesn't allow an argument\n" + tryHelp
                                         << none;
    QTest::newRow("two files") << QByteArrayList{"a.fxp", "b.fxp"} << 2 << QByteArray()
                               << "quillstone: extra operand 'b.fxp'\n" + tryHelp << none;
    // An abbreviation that is a prefix of two options is refused, and both candidates are listed.
    // "--ma" and "--mi" in showOptions_data are long enough to pick one.
    QTest::newRow("--m names two options")
        << QByteArrayList{"--m"} << 2 << QByteArray()
        << "quillstone: option '--m' is ambiguous; possibilities: '--maximized' '--minimized'\n" + tryHelp << none;
    QTest::newRow("--minimized with a value")
        << QByteArrayList{"--minimized=yes"} << 2 << QByteArray()
        << "quillstone: option '--minimized' doesn't allow an argument\n" + tryHelp << none;
    // --maximized does not end the run, so the operand count still applies and "b" is reported as
    // the extra one.
    QTest::newRow("--maximized, then two files") << QByteArrayList{"--maximized", "a", "b"} << 2 << QByteArray()
                                                 << "quillstone: extra operand 'b'\n" + tryHelp << none;
}

// --maximized and --minimized start the program, and name the show command that a launcher on
// another system would pass.
void tst_CommandLine::showOptions_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    // -1 stands for "no show command", as value_or(-1) in showOptions reads an empty optional.
    QTest::addColumn<int>("showCommand"); // -1: none
    QTest::addColumn<std::optional<QByteArray>>("file");
    const std::optional<QByteArray> none;
    QTest::newRow("none") << QByteArrayList{"a.fxp"} << -1 << std::optional<QByteArray>("a.fxp");
    QTest::newRow("--maximized") << QByteArrayList{"--maximized"} << 3 << none;
    QTest::newRow("--minimized") << QByteArrayList{"--minimized"} << 7 << none;
    QTest::newRow("--ma abbreviated") << QByteArrayList{"--ma"} << 3 << none;
    QTest::newRow("--mi abbreviated") << QByteArrayList{"--mi"} << 7 << none;
    // The show option still counts when it comes after the file operand.
    QTest::newRow("after a file") << QByteArrayList{"a.fxp", "--minimized"} << 7 << std::optional<QByteArray>("a.fxp");
    // Unlike --help and --version, where the first one wins, the last show option overrides any
    // earlier one: 7 and then 3 gives 3.
    QTest::newRow("the last of the two") << QByteArrayList{"--minimized", "--maximized"} << 3 << none;
    QTest::newRow("a name after --") << QByteArrayList{"--", "--maximized"} << -1
                                     << std::optional<QByteArray>("--maximized");
}

void tst_CommandLine::showOptions()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, showCommand);
    QFETCH(std::optional<QByteArray>, file);
    // Every row here must start the program: there is no exit code and nothing on standard error.
    const Parsed result = parsed(arguments);
    QCOMPARE(result.exitCode, std::optional<int>());
    QCOMPARE(result.errors, QByteArray());
    QCOMPARE(result.showCommand.value_or(-1), showCommand);
    QCOMPARE(result.file, file);
}

// --encoding names the set every file is read in, by iconv's names; one the program cannot read
// is refused as any command line it cannot take.
void tst_CommandLine::encodingOption_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    // An empty encoding column doubles as the marker for a refused row, and encodingOption also
    // derives the expected exit code 2 from it.
    QTest::addColumn<QString>("encoding");   // empty: refused with `errors`
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("iconv's name") << QByteArrayList{"--encoding=WINDOWS-1252", "a"} << "WINDOWS-1252" << QByteArray();
    // Accepted names come back in iconv's canonical upper-case spelling, not as typed. cp1251
    // gives WINDOWS-1251.
    QTest::newRow("an alias in small letters") << QByteArrayList{"--encoding=cp1251", "a"} << "WINDOWS-1251" << QByteArray();
    QTest::newRow("the value as the next argument") << QByteArrayList{"--encoding", "koi8-r"} << "KOI8-R" << QByteArray();
    QTest::newRow("abbreviated") << QByteArrayList{"--enc=utf-16le"} << "UTF-16LE" << QByteArray();
    // A later --encoding replaces an earlier one, so latin1 never appears in the result.
    QTest::newRow("the last one counts") << QByteArrayList{"--encoding=latin1", "--encoding=UTF-8"} << "UTF-8" << QByteArray();
    QTest::newRow("unknown") << QByteArrayList{"--encoding=klingon", "a"} << QString()
                             << "quillstone: unknown or unsupported character set 'klingon'\n" + tryHelp;
    // SHIFT_JIS gets the same refusal as a name iconv does not know.
    QTest::newRow("several bytes a character") << QByteArrayList{"--encoding=SHIFT_JIS"} << QString()
                                               << "quillstone: unknown or unsupported character set 'SHIFT_JIS'\n" + tryHelp;
    // An empty value goes through the character-set check and is reported with empty quotes. It is
    // not treated as a missing argument like the next row.
    QTest::newRow("empty") << QByteArrayList{"--encoding="} << QString()
                           << "quillstone: unknown or unsupported character set ''\n" + tryHelp;
    QTest::newRow("no value") << QByteArrayList{"--encoding"} << QString()
                              << "quillstone: option '--encoding' requires an argument\n" + tryHelp;
}

void tst_CommandLine::encodingOption()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, errors);
    const Parsed result = parsed(arguments);
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.exitCode, encoding.isEmpty() ? std::optional<int>(2) : std::optional<int>());
    // value_or("") makes an absent encoding compare equal to the empty column value of the refused
    // rows.
    QCOMPARE(QString::fromStdString(result.encoding.value_or("")), encoding);
}

// Every option has its line in the usage text.
void tst_CommandLine::helpNamesEveryOption()
{
    const Parsed result = parsed({"--help"});
    // Each option must begin a line indented by six spaces and be followed by two spaces. That
    // pins both the layout of the usage text and the spelling of each option, such as
    // "--encoding=NAME".
    for (const char* option : {"--encoding=NAME", "--maximized", "--minimized", "--help", "--version"})
        QVERIFY2(result.output.contains(QByteArray("\n      ") + option + "  "), option);
}

void tst_CommandLine::parse()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, outputStart);
    QFETCH(QByteArray, errors);
    QFETCH(std::optional<QByteArray>, file);
    const Parsed result = parsed(arguments);
    QCOMPARE(result.exitCode.value_or(-1), exitCode);
    // Both checks are needed: the prefix alone passes trivially when outputStart is empty.
    // Comparing emptiness makes any output at all fail the rows that expect none.
    QCOMPARE(result.output.left(outputStart.size()), outputStart);
    QCOMPARE(result.output.isEmpty(), outputStart.isEmpty());
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.file, file);
}

void tst_CommandLine::absolutePath_data()
{
    // The current directory as file-system bytes, so the expected paths compare byte for byte with
    // the function's std::string result.
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("absolute");
    QTest::newRow("relative") << QByteArray("a.fxp") << here + "/a.fxp";
    QTest::newRow("dots taken out") << QByteArray("./x/../a.fxp") << here + "/a.fxp";
    // Doubled slashes, "." and "dir/.." are all removed from an absolute path too:
    // "/tmp//x/./y/../a.fxp" leaves /tmp/x plus the file name.
    QTest::newRow("absolute, cleaned") << QByteArray("/tmp//x/./y/../a.fxp") << QByteArray("/tmp/x/a.fxp");
    QTest::newRow("bytes kept") << QByteArray("/tmp/bad\xff.fxp") << QByteArray("/tmp/bad\xff.fxp");
}

void tst_CommandLine::absolutePath()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, absolute);
    QCOMPARE(QByteArray::fromStdString(absoluteFileSystemPath(given.toStdString())), absolute);
}

// Runs without a QApplication, so command-line parsing is tested with no Qt application object in
// existence.
QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
