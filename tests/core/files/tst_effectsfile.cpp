#include "childprocess.h"
#include "core/exception.h"
#include "core/effectsfile.h"
#include "effectsfilereader.h"
#include "filedescriptor.h"
#include "filesystemguards.h"
#include "core/recoverycopy.h"
#include "core/textbuffer.h"
#include "core/textcodec.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <climits>
#include <sys/resource.h>
#include <vector>
#include <optional>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string local(const QString& path)
{
    return path.toStdString();
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot read " + path.toUtf8() + ")";
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(chmod(path.toLocal8Bit().constData(), mode), 0);
}

struct stat statusOf(const QString& path)
{
    struct stat status {};
    lstat(path.toLocal8Bit().constData(), &status);
    return status;
}

// The file's bytes as EffectsFileReader hands them out, in parts smaller than most files here,
// so that a text takes several reads.
QByteArray load(const QString& path)
{
    EffectsFileReader reader(local(path));
    QByteArray bytes;
    char part[1000];
    while (const std::size_t got = reader.read(part, sizeof part))
        bytes.append(part, qsizetype(got));
    return bytes;
}

void save(const QString& path, const QByteArray& bytes)
{
    writeEffectsFile(local(path), std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// The file descriptors this process holds: a failure must close what it opened.
int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// The data segment's size as the kernel counts it against RLIMIT_DATA, read without taking
// memory, which would change it.
rlim_t dataSegmentSize()
{
    char status[8192];
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd < 0 ? -1 : read(fd, status, sizeof status - 1);
    close(fd);
    status[got > 0 ? got : 0] = '\0';
    const char* field = std::strstr(status, "VmData:");
    return field ? rlim_t(std::strtoull(field + 7, nullptr, 10)) * 1024 : 0;
}

// The folder's entries, hidden ones included: a failed save must leave no file of its own.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Another program's lock on a file, held for as long as this lives.
class ForeignLock {
public:
    ForeignLock(const QString& path, int operation)
        : m_fd(open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC))
    {
        m_locked = m_fd >= 0 && flock(m_fd, operation | LOCK_NB) == 0;
    }
    ~ForeignLock() { close(m_fd); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

// Everything under `folder`, as a user would find it: each file's bytes, each link's target,
// each folder, by path within the folder.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        const QString name = QDir(folder).relativeFilePath(entry);
        const struct stat status = statusOf(entry);
        if (S_ISLNK(status.st_mode))
            tree[name] = "link to " + QFile::symLinkTarget(entry).toUtf8() + " of " + QByteArray::number(status.st_uid);
        else if (S_ISDIR(status.st_mode))
            tree[name] = "folder";
        else
            tree[name] = contentsOf(entry) + " of " + QByteArray::number(status.st_uid);
    }
    return tree;
}

// A link that a test plants, and whose it is.
struct PlantedLink {
    QString name;
    QString target;
    bool nobodys = false;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<PlantedLink>)

namespace {

// Turns a hang (a FIFO waited for, a lock waited for) into a failed test instead of a stuck one.
class HangGuard {
public:
    HangGuard() { alarm(20); }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace

// The situations a load or save must refuse; each row sets one up in a fresh folder.
enum class Situation {
    MissingFile,
    Folder,
    FifoWithoutWriter,
    Device,
    NoReadRight,
    LockedForWriting,
    NoWriteRight,
    ReadOnlyMount,
    ReadOnlyMountNewFile,
    Immutable,
    MissingFolder,
    TargetIsFolder,
    TargetIsFifo,
    TargetIsFifoWithReader,
    LockedByWriter,
    LockedByReader,
    RecordLockedForWriting,
    RecordLockedForReading,
    LockfLocked,
    FolderNotWritableNewFile,
    FullDisk,
    FullDiskHardLinked,
};
Q_DECLARE_METATYPE(Situation)

enum class Operation { Load, Save };
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Failure)

class tst_EffectsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsAndSavesGoldenFiles_data();
    void loadsAndSavesGoldenFiles();
    void readsAFileWhoseSizeIsReportedAsZero();
    void refusesMoreThanTheCapacity_data();
    void refusesMoreThanTheCapacity();
    void refusesATextTooLargeForMemoryBeforeReading_data();
    void refusesATextTooLargeForMemoryBeforeReading();
    void opensAFileOverTwoGigabytes();
    void readsOnlyWhatTheFileHeldWhenOpened();
    void releasesTheFileAfterReading();

    void refuses_data();
    void refuses();
    void refusesTheKernelsOwnFiles_data();
    void refusesTheKernelsOwnFiles();

    void failuresCarryTheirCause_data();
    void failuresCarryTheirCause();

    void createsANewFileWithTheUmasksMode();
    void replacesAndCutsALongerFile();
    void keepsModeAttributesAndAcl();
    void writesThroughSymlinks();
    void followsLinksOnlyAsTheKernelWould_data();
    void followsLinksOnlyAsTheKernelWould();
    void writesInPlaceForHardLinks();
    void writesInPlaceInAFolderItMayNotWrite();
    void writesInPlaceWhenTheOwnerCannotBeKept();
    void writesInPlaceOnAFullDiskWithTheCopyElsewhere();
    void writesInPlaceWithoutAStateFolder();
    void savesAnEmptyText();
    void writesThePiecesInOrder_data();
    void writesThePiecesInOrder();
    void savesAFileOfTheLongestName_data();
    void savesAFileOfTheLongestName();

    void survivesBeingKilled_data();
    void survivesBeingKilled();
    void removesOnlyStaleFilesOfOurs();
    void survivesBeingKilledInPlace_data();
    void survivesBeingKilledInPlace();
    void dropsRecordsThatAreNoneOfOurs_data();
    void dropsRecordsThatAreNoneOfOurs();
    void removesARecordFolderThatIsNoFolder_data();
    void removesARecordFolderThatIsNoFolder();

private:
    QString path(const QString& name) const { return m_folder->filePath(name); }
    // The files in the state folder: a save that finished leaves none there.
    QStringList stateFiles() const;
    // What the failure rows then check: the path handed over and the old file to keep.
    struct Setup {
        QString target;
        QString oldFile;   // empty when there is none
        bool asNobody = false;
        std::size_t newSize = 16;
    };
    std::optional<Setup> prepare(Situation situation);

    std::optional<QTemporaryDir> m_folder;
    std::optional<QTemporaryDir> m_state;   // the state folder of the saves, for their recovery records
    std::vector<ScopedMount> m_mounts;
    std::vector<std::unique_ptr<ScopedImmutable>> m_immutables;
};

QStringList tst_EffectsFile::stateFiles() const
{
    QStringList files;
    QDirIterator entries(m_state->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << entries.next();
    return files;
}

void tst_EffectsFile::initTestCase()
{
    // A mount namespace of our own, where the system allows it, so that no mount of these tests
    // can outlive them even if the process dies; each test unmounts its own as well.
    if (unshare(CLONE_NEWNS) == 0)
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

void tst_EffectsFile::init()
{
    // Under /tmp, whatever TMPDIR says: the user nobody must reach into it, and a TMPDIR may
    // be a private folder. The rows decide what nobody may do there.
    m_folder.emplace("/tmp/tst_effectsfile-XXXXXX");
    QVERIFY(m_folder->isValid());
    QCOMPARE(chmod(m_folder->path().toLocal8Bit().constData(), 0755), 0);
    // Anyone's to write, as a home's state folder is its user's.
    m_state.emplace("/tmp/tst_effectsfile-state-XXXXXX");
    QVERIFY(m_state->isValid());
    QCOMPARE(chmod(m_state->path().toLocal8Bit().constData(), 0777), 0);
    qputenv("XDG_STATE_HOME", m_state->path().toLocal8Bit());
}

void tst_EffectsFile::cleanup()
{
    m_immutables.clear();
    m_mounts.clear();
    m_folder.reset();
    m_state.reset();
}

void tst_EffectsFile::loadsAndSavesGoldenFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("charset");
    const char* const names[] = {
        "empty", "lf-lines", "crlf-without-final-break", "lone-cr", "lf-cr", "mixed-breaks",
        "every-byte", "utf8-text",
    };
    for (const char* charset : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"}) {
        for (const char* name : names)
            QTest::addRow("%s %s", name, charset) << QString(name) << QString(charset);
    }
}

// The road of an unedited file: read, line breaks made CR LF, into the pane's text and back,
// written over an existing longer file and as a new one. Both must hold the expected bytes.
void tst_EffectsFile::loadsAndSavesGoldenFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, charset);
    const QString input = QStringLiteral(QUILLSTONE_TEST_DATA "/") + name + ".fxp";
    const QByteArray expected = contentsOf(QStringLiteral(QUILLSTONE_TEST_DATA "/") + name + ".expected");
    const TextCodec codec(charset.toStdString());

    TextBuffer buffer;
    buffer.takeLoaded(readEffectsFile(local(input)));
    const std::string bytes = buffer.text();
    QCOMPARE(QByteArray::fromStdString(bytes), expected);
    const std::string saved = codec.encode(codec.decode(bytes));

    writeFile(path("existing.fxp"), QByteArray(4096, 'o'));
    writeEffectsFile(local(path("existing.fxp")), saved);
    QCOMPARE(contentsOf(path("existing.fxp")), expected);
    writeEffectsFile(local(path("new.fxp")), saved);
    QCOMPARE(contentsOf(path("new.fxp")), expected);
    QCOMPARE(entriesOf(m_folder->path()), QStringList({"existing.fxp", "new.fxp"}));
}

void tst_EffectsFile::readsAFileWhoseSizeIsReportedAsZero()
{
    QCOMPARE(statusOf("/proc/self/status").st_size, 0);
    const QByteArray bytes = load("/proc/self/status");
    QVERIFY(bytes.startsWith("Name:"));
    QVERIFY(bytes.endsWith('\n'));
    QVERIFY(bytes.contains("\nPid:\t" + QByteArray::number(getpid()) + "\n"));

    // Read from anywhere as a file of known size is, past its end too, as far as an offset goes.
    const EffectsFileReader reader("/proc/self/status");
    QVERIFY(reader.size() > 8);
    char tail[16] = {};
    QCOMPARE(reader.readAt(reader.size() - 4, tail, sizeof tail), std::size_t(4));
    QCOMPARE(tail[3], '\n');
    for (const std::uint64_t past : {reader.size(), reader.size() + 1, std::uint64_t(1) << 40, std::uint64_t(1) << 63, ~std::uint64_t(0)})
        QCOMPARE(reader.readAt(past, tail, sizeof tail), std::size_t(0));
}

void tst_EffectsFile::refusesMoreThanTheCapacity_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qulonglong>("capacity");   // the largest text the memory left holds
    QTest::addColumn<bool>("fits");
    QTest::newRow("one byte over") << "ten" << 9ull << false;
    QTest::newRow("exactly full") << "ten" << 10ull << true;
    QTest::newRow("empty file, no room") << "empty" << 0ull << true;
    // Its size says 0; only the reading finds out.
    QTest::newRow("reported as empty, over") << "/proc/self/status" << 20ull << false;
}

// A text may take half the memory the process has left: its block is made twice its size, for
// lone line breaks that gain a byte as they become CR LF. A child is left exactly twice `capacity` bytes under its data
// limit, after one read of the file has readied its heap for the next, so that this one takes
// no memory the limit counts; a refusal leaves no file descriptor open.
void tst_EffectsFile::refusesMoreThanTheCapacity()
{
    QFETCH(QString, file);
    QFETCH(qulonglong, capacity);
    QFETCH(bool, fits);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator maps memory as it goes, which an exact data limit refuses");
#endif
    writeFile(path("ten"), "0123456789");
    writeFile(path("empty"), "");
    const QString target = file.startsWith('/') ? file : path(file);
    int descriptors = 0;
    rlimit before {};
    const auto limited = [&] {
        descriptors = openDescriptors();
        {
            const EffectsFileReader first(local(target));
        }
        if (getrlimit(RLIMIT_DATA, &before) != 0)
            return false;
        const rlimit exact{dataSegmentSize() + 2 * rlim_t(capacity), before.rlim_max};
        return setrlimit(RLIMIT_DATA, &exact) == 0;
    };
    const auto attempt = [&] {
        const QString outcome = outcomeOf([&] { EffectsFileReader reader(local(target)); });
        setrlimit(RLIMIT_DATA, &before);
        if (openDescriptors() != descriptors)
            throw Exception("a file descriptor left open");
        if (!outcome.isEmpty())
            throw Exception(outcome.toStdString());
    };
    QCOMPARE(outcomeInChild(limited, attempt), fits ? QString() : QString("Text exceeds memo capacity"));
}

namespace {

// The bytes this process has read so far, from /proc/self/io.
qint64 bytesReadSoFar()
{
    const QByteArray io = contentsOf("/proc/self/io");
    const qsizetype at = io.indexOf("rchar: ");
    return at < 0 ? -1 : io.mid(at + 7, io.indexOf('\n', at) - at - 7).toLongLong();
}

// A sparse file: it takes no room on the disk, whatever its size.
bool makeSparseFile(const QString& file, off_t size)
{
    writeFile(file, "");
    return truncate(file.toLocal8Bit().constData(), size) == 0;
}

// Reads the whole file through `reader` a megabyte at a time; the byte count.
std::uint64_t drain(EffectsFileReader& reader, QByteArray* head = nullptr)
{
    std::vector<char> chunk(1 << 20);
    std::uint64_t total = 0;
    while (const std::size_t got = reader.read(chunk.data(), chunk.size())) {
        if (head && total == 0)
            *head = QByteArray(chunk.data(), qsizetype(got));
        total += got;
    }
    return total;
}

} // namespace

void tst_EffectsFile::refusesATextTooLargeForMemoryBeforeReading_data()
{
    QTest::addColumn<int>("limit");   // the resource limited in the child, or -1 for none
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("outcome");   // the message, then how many MB were read
    constexpr qint64 megabyte = 1 << 20;
    const QString refused = "Text exceeds memo capacity, read 0 MB";
    QTest::newRow("beyond the address space left") << int(RLIMIT_AS) << 1024 * megabyte << refused;
    QTest::newRow("beyond the data segment left") << int(RLIMIT_DATA) << 1024 * megabyte << refused;
    QTest::newRow("within the address space left") << int(RLIMIT_AS) << 16 * megabyte << ", read 16 MB";
    QTest::newRow("beyond any machine") << -1 << (qint64(1) << 42) << refused;
}

// The refusal comes before a byte is read, whatever limits the process: no read of gigabytes
// first, and no out-of-memory killer.
void tst_EffectsFile::refusesATextTooLargeForMemoryBeforeReading()
{
    QFETCH(int, limit);
    QFETCH(qint64, size);
    QFETCH(QString, outcome);
#if defined(__SANITIZE_ADDRESS__)
    if (limit >= 0)
        QSKIP("AddressSanitizer reserves more address space than a low limit leaves");
#endif
    const QString file = path("large.fxp");
    if (!makeSparseFile(file, off_t(size)))
        QSKIP("the filesystem takes no file this large");
    // The limit leaves 256 MB beyond what the child holds already.
    const auto limited = [&] {
        if (limit < 0)
            return true;
        const QByteArray status = contentsOf("/proc/self/status");
        const QByteArray key = limit == RLIMIT_AS ? "VmSize:" : "VmData:";
        const qsizetype at = status.indexOf(key) + key.size();
        const rlim_t used = rlim_t(status.mid(at, status.indexOf("kB", at) - at).trimmed().toLongLong()) * 1024;
        const rlimit low{used + (256 << 20), used + (256 << 20)};
        return setrlimit(limit, &low) == 0;
    };
    const auto attempt = [&] {
        const qint64 before = bytesReadSoFar();
        const QString message = outcomeOf([&] {
            EffectsFileReader reader(local(file));
            QCOMPARE(drain(reader), std::uint64_t(size));
        });
        const qint64 read = bytesReadSoFar() - before;
        throw Exception((message + ", read " + QString::number(read >> 20) + " MB").toStdString());
    };
    QCOMPARE(outcomeInChild(limited, attempt), outcome);
}

// 64-bit sizes throughout: a file over 2 GiB (sparse, so it costs no disk) opens and reads to
// its last byte, a megabyte at a time, when there is memory for it.
void tst_EffectsFile::opensAFileOverTwoGigabytes()
{
    const qint64 size = (qint64(2) << 30) + 4097;
    const QString file = path("large.fxp");
    if (!makeSparseFile(file, off_t(size)))
        QSKIP("the filesystem takes no file this large");
    const QString outcome = outcomeOf([&] {
        EffectsFileReader reader(local(file));
        QCOMPARE(reader.size(), std::uint64_t(size));
        QCOMPARE(drain(reader), std::uint64_t(size));
        QVERIFY(!reader.grew());
    });
    if (outcome == "Text exceeds memo capacity")
        QSKIP("this machine has too little memory available for a text of 2 GiB");
    QCOMPARE(outcome, QString());
}

// Another program appends to the file at full speed while it is read: the text is what the file
// held when it was opened, and the reader tells that it grew.
void tst_EffectsFile::readsOnlyWhatTheFileHeldWhenOpened()
{
    const QString file = path("growing.fxp");
    writeFile(file, QByteArray(1 << 20, 'a'));
    const ForeignProcess appender([] { return true; }, [&] {
        const int fd = open(file.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const QByteArray chunk(64 * 1024, 'b');
        // Bounded, so that a reader that never stops fails the test instead of filling the disk.
        for (int written = 0; fd >= 0 && written < 16384; ++written) {
            if (write(fd, chunk.constData(), std::size_t(chunk.size())) != chunk.size())
                break;
        }
    });
    QVERIFY(appender.started());
    // Opened as soon as the appending has begun, while most of it is still to come.
    for (int waited = 0; statusOf(file).st_size <= (1 << 20) && waited < 10000000; waited += 100)
        usleep(100);

    EffectsFileReader reader(local(file));
    const std::uint64_t atOpen = reader.size();
    QVERIFY(atOpen > (1 << 20));
    QByteArray head;
    QCOMPARE(drain(reader, &head), atOpen);
    QCOMPARE(head, QByteArray(1 << 20, 'a'));
    // The appender may not have been scheduled since: grew() tells of what the file holds now.
    for (int waited = 0; std::uint64_t(statusOf(file).st_size) <= atOpen && waited < 10000000; waited += 100)
        usleep(100);
    QVERIFY(reader.grew());

    writeFile(path("still.fxp"), "still");
    EffectsFileReader still(local(path("still.fxp")));
    QCOMPARE(drain(still), std::uint64_t(5));
    QVERIFY(!still.grew());
}

// The locks go with the read and the save: afterwards another program may lock the file to
// write it, with flock or a record lock.
void tst_EffectsFile::releasesTheFileAfterReading()
{
    writeFile(path("a.fxp"), "text");
    const int descriptors = openDescriptors();
    QCOMPARE(load(path("a.fxp")), QByteArray("text"));
    QCOMPARE(link(path("a.fxp").toLocal8Bit().constData(), path("b.fxp").toLocal8Bit().constData()), 0);
    save(path("a.fxp"), "in place");
    QCOMPARE(openDescriptors(), descriptors);
    const ForeignLock writer(path("a.fxp"), LOCK_EX);
    QVERIFY(writer.locked());
    const ForeignProcess recordLocker([&] {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        return fcntl(open(local(path("a.fxp")).c_str(), O_RDWR), F_SETLK, &lock) == 0;
    });
    QVERIFY(recordLocker.started());
}

std::optional<tst_EffectsFile::Setup> tst_EffectsFile::prepare(Situation situation)
{
    const QString old = path("old.fxp");
    const auto existing = [&](const QString& file, mode_t mode) {
        writeFile(file, "old text\r\nstays\r\n", mode);
        return file;
    };
    const auto subfolder = [&](const QString& name, mode_t mode) {
        const QString folder = path(name);
        mkdir(folder.toLocal8Bit().constData(), mode);
        chmod(folder.toLocal8Bit().constData(), mode);
        return folder;
    };
    switch (situation) {
    case Situation::MissingFile:
        return Setup{path("missing.fxp"), {}};
    case Situation::Folder:
    case Situation::TargetIsFolder:
        return Setup{subfolder("folder.fxp", 0755), {}};
    case Situation::FifoWithoutWriter:
    case Situation::TargetIsFifo:
    case Situation::TargetIsFifoWithReader:
        mkfifo(path("fifo.fxp").toLocal8Bit().constData(), 0666);
        return Setup{path("fifo.fxp"), {}};
    case Situation::Device:
        return Setup{"/dev/zero", {}};
    case Situation::NoReadRight:
        return Setup{existing(old, 0600), old, true};
    case Situation::NoWriteRight: {
        // The folder is nobody's to write, so only the check of the file itself can stop it.
        const QString file = existing(subfolder("open", 0777) + "/old.fxp", 0644);
        return Setup{file, file, true};
    }
    case Situation::FolderNotWritableNewFile:
        return Setup{path("new.fxp"), {}, true};
    case Situation::LockedForWriting:
    case Situation::LockedByWriter:
    case Situation::LockedByReader:
    case Situation::RecordLockedForWriting:
    case Situation::RecordLockedForReading:
    case Situation::LockfLocked:
        return Setup{existing(old, 0644), old};
    case Situation::ReadOnlyMount:
    case Situation::ReadOnlyMountNewFile: {
        const QString folder = subfolder("mounted", 0755);
        const QString file = existing(folder + "/old.fxp", 0644);
        ScopedMount mount = ScopedMount::readOnlyBind(folder);
        if (!mount.mounted())
            return std::nullopt;
        m_mounts.push_back(std::move(mount));
        if (situation == Situation::ReadOnlyMountNewFile)
            return Setup{folder + "/new.fxp", {}};
        return Setup{file, file};
    }
    case Situation::Immutable: {
        existing(old, 0644);
        m_immutables.push_back(std::make_unique<ScopedImmutable>(old));
        if (!m_immutables.back()->set())
            return std::nullopt;
        return Setup{old, old};
    }
    case Situation::MissingFolder:
        return Setup{path("missing/new.fxp"), {}};
    case Situation::FullDisk:
    case Situation::FullDiskHardLinked: {
        const QString folder = subfolder("small", 0755);
        ScopedMount mount = ScopedMount::tmpfs(folder, 256 * 1024);
        if (!mount.mounted())
            return std::nullopt;
        m_mounts.push_back(std::move(mount));
        const QString file = folder + "/old.fxp";
        writeFile(file, QByteArray(100 * 1024, 'o'));
        if (situation == Situation::FullDiskHardLinked)
            link(file.toLocal8Bit().constData(), (folder + "/other-name").toLocal8Bit().constData());
        return Setup{file, file, false, 1024 * 1024};
    }
    }
    return std::nullopt;
}

void tst_EffectsFile::refuses_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<QString>("message");   // %s stands for the path
    const QString open = "Cannot open file %s";
    const QString create = "Cannot create file %s";
    const QString write = "Stream write error";
    QTest::newRow("load missing file") << Operation::Load << Situation::MissingFile << open;
    QTest::newRow("load folder") << Operation::Load << Situation::Folder << open;
    QTest::newRow("load FIFO without writer") << Operation::Load << Situation::FifoWithoutWriter << open;
    QTest::newRow("load device") << Operation::Load << Situation::Device << open;
    QTest::newRow("load without read right") << Operation::Load << Situation::NoReadRight << open;
    QTest::newRow("load locked for writing") << Operation::Load << Situation::LockedForWriting << open;
    QTest::newRow("load, fcntl write lock") << Operation::Load << Situation::RecordLockedForWriting << open;
    QTest::newRow("load, lockf lock") << Operation::Load << Situation::LockfLocked << open;
    QTest::newRow("save without write right") << Operation::Save << Situation::NoWriteRight << create;
    QTest::newRow("save on read-only mount") << Operation::Save << Situation::ReadOnlyMount << create;
    QTest::newRow("save new file on read-only mount") << Operation::Save << Situation::ReadOnlyMountNewFile << create;
    QTest::newRow("save immutable file") << Operation::Save << Situation::Immutable << create;
    QTest::newRow("save into missing folder") << Operation::Save << Situation::MissingFolder << create;
    QTest::newRow("save over folder") << Operation::Save << Situation::TargetIsFolder << create;
    QTest::newRow("save over FIFO") << Operation::Save << Situation::TargetIsFifo << create;
    QTest::newRow("save over FIFO with reader") << Operation::Save << Situation::TargetIsFifoWithReader << create;
    QTest::newRow("save locked by writer") << Operation::Save << Situation::LockedByWriter << create;
    QTest::newRow("save locked by reader") << Operation::Save << Situation::LockedByReader << create;
    QTest::newRow("save, fcntl write lock") << Operation::Save << Situation::RecordLockedForWriting << create;
    QTest::newRow("save, fcntl read lock") << Operation::Save << Situation::RecordLockedForReading << create;
    QTest::newRow("save, lockf lock") << Operation::Save << Situation::LockfLocked << create;
    QTest::newRow("save new file in folder not writable") << Operation::Save << Situation::FolderNotWritableNewFile << create;
    QTest::newRow("save on full disk") << Operation::Save << Situation::FullDisk << write;
    QTest::newRow("save on full disk, hard-linked") << Operation::Save << Situation::FullDiskHardLinked << write;
}

// Each refusal: the message, and the old file (if any) byte for byte and inode for inode as it
// was, whatever else stood at the target still there, the folder without a stray file, and no
// file descriptor left open.
void tst_EffectsFile::refuses()
{
    QFETCH(Operation, operation);
    QFETCH(Situation, situation);
    QFETCH(QString, message);
    const std::optional<Setup> setup = prepare(situation);
    if (!setup)
        QSKIP("this system does not allow setting up the situation (mount or file flags refused)");
    if (setup->asNobody && geteuid() != 0)
        QSKIP("only root can become the user nobody");
    const QString folder = QFileInfo(setup->target).path();
    const QByteArray oldBytes = setup->oldFile.isEmpty() ? QByteArray() : contentsOf(setup->oldFile);
    const ino_t oldInode = setup->oldFile.isEmpty() ? 0 : statusOf(setup->oldFile).st_ino;
    const QStringList oldEntries = entriesOf(folder);
    const struct stat oldTarget = statusOf(setup->target);

    std::optional<ForeignLock> lock;
    if (situation == Situation::LockedForWriting || situation == Situation::LockedByWriter)
        lock.emplace(setup->oldFile, LOCK_EX);
    if (situation == Situation::LockedByReader)
        lock.emplace(setup->oldFile, LOCK_SH);
    QVERIFY(!lock || lock->locked());
    // Record locks belong to a process: another one must hold them.
    std::optional<ForeignProcess> recordLocker;
    if (situation == Situation::RecordLockedForWriting || situation == Situation::RecordLockedForReading
        || situation == Situation::LockfLocked) {
        recordLocker.emplace([&] {
            const bool reading = situation == Situation::RecordLockedForReading;
            const int fd = open(local(setup->oldFile).c_str(), reading ? O_RDONLY : O_RDWR);
            if (situation == Situation::LockfLocked)
                return lockf(fd, F_TLOCK, 0) == 0;
            struct flock lock {};
            lock.l_type = reading ? F_RDLCK : F_WRLCK;
            lock.l_whence = SEEK_SET;
            return fcntl(fd, F_SETLK, &lock) == 0;
        });
        QVERIFY(recordLocker->started());
    }
    FileDescriptor reader;
    if (situation == Situation::TargetIsFifoWithReader)
        reader = FileDescriptor(open(local(setup->target).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    const std::string newText(setup->newSize, 'n');
    const auto attempt = [&] {
        if (operation == Operation::Load)
            EffectsFileReader reader(local(setup->target));
        else
            writeEffectsFile(local(setup->target), newText);
    };
    const int descriptors = openDescriptors();
    const HangGuard guard;
    const QString outcome = setup->asNobody ? outcomeAsNobody(attempt) : outcomeOf(attempt);

    QCOMPARE(outcome, QString(message).replace("%s", setup->target));
    QCOMPARE(openDescriptors(), descriptors);
    if (!setup->oldFile.isEmpty()) {
        QCOMPARE(contentsOf(setup->oldFile), oldBytes);
        QCOMPARE(statusOf(setup->oldFile).st_ino, oldInode);
    }
    const struct stat target = statusOf(setup->target);
    QCOMPARE(target.st_ino, oldTarget.st_ino);
    QCOMPARE(target.st_mode, oldTarget.st_mode);
    if (QFileInfo(folder).exists())
        QCOMPARE(entriesOf(folder), oldEntries);
    QCOMPARE(stateFiles(), QStringList());
}

void tst_EffectsFile::refusesTheKernelsOwnFiles_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ownHostName");   // whether the child needs names of its own first
    QTest::newRow("the process's name in /proc") << "/proc/self/comm" << false;
    // In a name space of its own, so that a save that goes through changes no one else's.
    QTest::newRow("the domain name in /proc/sys") << "/proc/sys/kernel/domainname" << true;
}

// The kernel's files are switches, not storage: a save to one is refused before anything is
// written, the switch stays as it was, and no copy or record of a save is left.
void tst_EffectsFile::refusesTheKernelsOwnFiles()
{
    QFETCH(QString, target);
    QFETCH(bool, ownHostName);
    const auto prepare = [&] { return !ownHostName || unshare(CLONE_NEWUTS) == 0; };
    const auto attempt = [&] {
        const QByteArray before = contentsOf(target);
        const QString outcome = outcomeOf([&] { save(target, "quillstone-test"); });
        throw Exception((outcome + (contentsOf(target) == before ? ", unchanged" : ", changed")).toStdString());
    };
    const QString outcome = outcomeInChild(prepare, attempt);
    if (outcome == "could not prepare the child")
        QSKIP("this system gives no name space of its own for host names");
    QCOMPARE(outcome, "Cannot create file " + target + ", unchanged");
    QCOMPARE(stateFiles(), QStringList());
}

void tst_EffectsFile::failuresCarryTheirCause_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("error");
    QTest::newRow("load missing file") << Operation::Load << Situation::MissingFile << Failure::OpenFile << ENOENT;
    QTest::newRow("load folder") << Operation::Load << Situation::Folder << Failure::OpenFile << EINVAL;
    QTest::newRow("load locked") << Operation::Load << Situation::LockedForWriting << Failure::OpenFile << EWOULDBLOCK;
    QTest::newRow("save into missing folder") << Operation::Save << Situation::MissingFolder << Failure::CreateFile << ENOENT;
    QTest::newRow("save over folder") << Operation::Save << Situation::TargetIsFolder << Failure::CreateFile << EISDIR;
    QTest::newRow("save locked") << Operation::Save << Situation::LockedByReader << Failure::CreateFile << EWOULDBLOCK;
    QTest::newRow("save on full disk") << Operation::Save << Situation::FullDisk << Failure::StreamWrite << ENOSPC;
}

// Beside the message the user sees, a failure tells what failed, on which path and why.
void tst_EffectsFile::failuresCarryTheirCause()
{
    QFETCH(Operation, operation);
    QFETCH(Situation, situation);
    QFETCH(Failure, failure);
    QFETCH(int, error);
    const std::optional<Setup> setup = prepare(situation);
    if (!setup)
        QSKIP("this system does not allow setting up the situation (mount refused)");
    std::optional<ForeignLock> lock;
    if (situation == Situation::LockedForWriting)
        lock.emplace(setup->oldFile, LOCK_EX);
    if (situation == Situation::LockedByReader)
        lock.emplace(setup->oldFile, LOCK_SH);
    try {
        if (operation == Operation::Load)
            EffectsFileReader reader(local(setup->target));
        else
            writeEffectsFile(local(setup->target), std::string(setup->newSize, 'n'));
        QFAIL("no failure");
    } catch (const FileError& caught) {
        QCOMPARE(caught.failure(), failure);
        QCOMPARE(QString::fromStdString(caught.path()), setup->target);
        QCOMPARE(caught.error(), error);
        QCOMPARE(QString(caught.what()), QString(messageText(failure)).replace("%s", setup->target));
    }
}

void tst_EffectsFile::createsANewFileWithTheUmasksMode()
{
    const mode_t umaskWas = umask(027);
    save(path("new.fxp"), "new\r\n");
    umask(umaskWas);
    QCOMPARE(contentsOf(path("new.fxp")), QByteArray("new\r\n"));
    QCOMPARE(statusOf(path("new.fxp")).st_mode & 07777, mode_t(0640));
    QCOMPARE(entriesOf(m_folder->path()), QStringList({"new.fxp"}));
}

void tst_EffectsFile::replacesAndCutsALongerFile()
{
    writeFile(path("a.fxp"), "a much longer old text\r\nwith two lines\r\n");
    save(path("a.fxp"), "short");
    QCOMPARE(contentsOf(path("a.fxp")), QByteArray("short"));
    QCOMPARE(entriesOf(m_folder->path()), QStringList({"a.fxp"}));
}

void tst_EffectsFile::keepsModeAttributesAndAcl()
{
    const QString file = path("a.fxp");
    writeFile(file, "old", 0640);
    const QByteArray name = file.toLocal8Bit();
    if (setxattr(name.constData(), "user.quillstone", "kept", 4, 0) != 0)
        QSKIP("the filesystem keeps no user attributes");
    // An access ACL: owner rw, user nobody r, group r, mask r, others none.
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id) {
        QByteArray bytes;
        bytes.append(char(tag & 0xFF)).append(char(tag >> 8));
        bytes.append(char(permissions & 0xFF)).append(char(permissions >> 8));
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char(id >> shift & 0xFF));
        return bytes;
    };
    const QByteArray acl = QByteArray("\x02\0\0\0", 4) + entry(0x01, 6, 0xFFFFFFFF) + entry(0x02, 4, nobodyUid())
        + entry(0x04, 4, 0xFFFFFFFF) + entry(0x10, 4, 0xFFFFFFFF) + entry(0x20, 0, 0xFFFFFFFF);
    const bool withAcl = setxattr(name.constData(), "system.posix_acl_access", acl.constData(), std::size_t(acl.size()), 0) == 0;
    const struct stat before = statusOf(file);

    save(file, "new");

    QCOMPARE(contentsOf(file), QByteArray("new"));
    const struct stat after = statusOf(file);
    QVERIFY(after.st_ino != before.st_ino);   // replaced, not rewritten
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    char value[64];
    const ssize_t length = getxattr(name.constData(), "user.quillstone", value, sizeof value);
    QCOMPARE(QByteArray(value, length > 0 ? length : 0), QByteArray("kept"));
    if (!withAcl)
        QSKIP("the filesystem keeps no ACLs");
    char aclValue[256];
    const ssize_t aclLength = getxattr(name.constData(), "system.posix_acl_access", aclValue, sizeof aclValue);
    QCOMPARE(QByteArray(aclValue, aclLength > 0 ? aclLength : 0), acl);
}

void tst_EffectsFile::writesThroughSymlinks()
{
    QDir(m_folder->path()).mkdir("real");
    writeFile(path("real/a.fxp"), "old");
    QVERIFY(QFile::link("real/a.fxp", path("link.fxp")));         // relative
    QVERIFY(QFile::link(path("link.fxp"), path("chain.fxp")));    // absolute, to a link
    QVERIFY(QFile::link("real/later.fxp", path("dangling.fxp")));

    save(path("chain.fxp"), "through two links");
    save(path("dangling.fxp"), "made where it points");

    QCOMPARE(contentsOf(path("real/a.fxp")), QByteArray("through two links"));
    QCOMPARE(contentsOf(path("real/later.fxp")), QByteArray("made where it points"));
    QVERIFY(S_ISLNK(statusOf(path("link.fxp")).st_mode));
    QVERIFY(S_ISLNK(statusOf(path("chain.fxp")).st_mode));
    QVERIFY(S_ISLNK(statusOf(path("dangling.fxp")).st_mode));
    QCOMPARE(entriesOf(path("real")), QStringList({"a.fxp", "later.fxp"}));
}

void tst_EffectsFile::followsLinksOnlyAsTheKernelWould_data()
{
    QTest::addColumn<std::vector<PlantedLink>>("links");   // in the shared folder, but for "open/"
    QTest::addColumn<QString>("file");                     // a plain file made there, if any
    QTest::addColumn<bool>("nobodysFile");
    QTest::addColumn<QString>("saved");                    // the path the save is given
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("written");                  // what gets the text; empty: refused
    const std::vector<PlantedLink> none;
    QTest::newRow("nobody's link to root's file")
        << std::vector<PlantedLink>{{"effects.fxp", "private/secret", true}} << "" << false << "effects.fxp" << false << "";
    QTest::newRow("nobody's dangling link")
        << std::vector<PlantedLink>{{"effects.fxp", "private/new.fxp", true}} << "" << false << "effects.fxp" << false << "";
    QTest::newRow("nobody's link at the second hop")
        << std::vector<PlantedLink>{{"effects.fxp", "hop", false}, {"hop", "private/secret", true}} << "" << false
        << "effects.fxp" << false << "";
    QTest::newRow("nobody's link as a folder on the way")
        << std::vector<PlantedLink>{{"folder", "private", true}} << "" << false << "folder/secret" << false << "";
    QTest::newRow("nobody's file") << none << "effects.fxp" << true << "effects.fxp" << false << "";
    QTest::newRow("root's link, saved by root")
        << std::vector<PlantedLink>{{"effects.fxp", "private/secret", false}} << "" << false << "effects.fxp" << false
        << "private/secret";
    QTest::newRow("nobody's link in a folder that is not sticky")
        << std::vector<PlantedLink>{{"open/effects.fxp", "../private/secret", true}} << "" << false << "open/effects.fxp"
        << false << "private/secret";
    QTest::newRow("nobody's own link, saved by nobody")
        << std::vector<PlantedLink>{{"effects.fxp", "real/a.fxp", true}} << "" << false << "effects.fxp" << true << "real/a.fxp";
    QTest::newRow("nobody's own dangling link, saved by nobody")
        << std::vector<PlantedLink>{{"effects.fxp", "later.fxp", true}} << "" << false << "effects.fxp" << true << "later.fxp";
    QTest::newRow("the folder owner's file, saved by nobody") << none << "effects.fxp" << false << "effects.fxp" << true
                                                              << "effects.fxp";
}

// In a sticky folder that anyone may write, as /tmp, a save follows a link only where the kernel
// would for the same user, whatever the system's setting for it says: when the user or the
// folder's owner owns the link. Nor does it write over another user's file there. A refusal
// leaves every link, file and folder as it was and makes nothing new.
void tst_EffectsFile::followsLinksOnlyAsTheKernelWould()
{
    QFETCH(std::vector<PlantedLink>, links);
    QFETCH(QString, file);
    QFETCH(bool, nobodysFile);
    QFETCH(QString, saved);
    QFETCH(bool, asNobody);
    QFETCH(QString, written);
    if (geteuid() != 0)
        QSKIP("only root can plant the user nobody's links");
    const QByteArray shared = m_folder->path().toLocal8Bit();
    QCOMPARE(chmod(shared.constData(), 01777), 0);
    QVERIFY(QDir(m_folder->path()).mkdir("private"));
    QCOMPARE(chmod(path("private").toLocal8Bit().constData(), 0700), 0);
    writeFile(path("private/secret"), "root's secret", 0600);
    QVERIFY(QDir(m_folder->path()).mkdir("real"));
    writeFile(path("real/a.fxp"), "old", 0666);
    QVERIFY(QDir(m_folder->path()).mkdir("open"));
    QCOMPARE(chmod(path("open").toLocal8Bit().constData(), 0777), 0);
    for (const PlantedLink& link : links) {
        QVERIFY(QFile::link(link.target, path(link.name)));
        if (link.nobodys)
            QCOMPARE(lchown(path(link.name).toLocal8Bit().constData(), nobodyUid(), nobodyGid()), 0);
    }
    if (!file.isEmpty()) {
        writeFile(path(file), "old", 0666);
        if (nobodysFile)
            QCOMPARE(chown(path(file).toLocal8Bit().constData(), nobodyUid(), nobodyGid()), 0);
    }
    QMap<QString, QByteArray> expected = treeOf(m_folder->path());

    const auto attempt = [&] { save(path(saved), "the pane's text"); };
    const QString outcome = asNobody ? outcomeAsNobody(attempt) : outcomeOf(attempt);

    if (written.isEmpty()) {
        QCOMPARE(outcome, "Cannot create file " + path(saved));
    } else {
        QCOMPARE(outcome, QString());
        const QByteArray owner = expected.contains(written) ? expected[written].mid(expected[written].lastIndexOf(" of "))
                                                            : " of " + QByteArray::number(nobodyUid());
        expected[written] = "the pane's text" + owner;
    }
    QCOMPARE(treeOf(m_folder->path()), expected);
    QCOMPARE(stateFiles(), QStringList());
}

void tst_EffectsFile::writesInPlaceForHardLinks()
{
    writeFile(path("a.fxp"), "old text that is longer");
    QCOMPARE(link(path("a.fxp").toLocal8Bit().constData(), path("b.fxp").toLocal8Bit().constData()), 0);
    const ino_t inode = statusOf(path("a.fxp")).st_ino;
    save(path("a.fxp"), "new");
    QCOMPARE(contentsOf(path("b.fxp")), QByteArray("new"));
    QCOMPARE(statusOf(path("a.fxp")).st_ino, inode);
    QCOMPARE(statusOf(path("a.fxp")).st_nlink, nlink_t(2));
    // The recovery copy and its record went once the file was durable.
    QCOMPARE(entriesOf(m_folder->path()), QStringList({"a.fxp", "b.fxp"}));
    QCOMPARE(stateFiles(), QStringList());
}

// The folder is root's; the file in it is anyone's to write.
void tst_EffectsFile::writesInPlaceInAFolderItMayNotWrite()
{
    if (geteuid() != 0)
        QSKIP("only root can become the user nobody");
    writeFile(path("a.fxp"), "old text that is longer", 0666);
    const ino_t inode = statusOf(path("a.fxp")).st_ino;
    QCOMPARE(outcomeAsNobody([&] { save(path("a.fxp"), "new"); }), QString());
    QCOMPARE(contentsOf(path("a.fxp")), QByteArray("new"));
    QCOMPARE(statusOf(path("a.fxp")).st_ino, inode);
    QCOMPARE(entriesOf(m_folder->path()), QStringList({"a.fxp"}));
    QCOMPARE(stateFiles(), QStringList());
}

// Renaming nobody's new file over root's would hand root's file to nobody.
void tst_EffectsFile::writesInPlaceWhenTheOwnerCannotBeKept()
{
    if (geteuid() != 0)
        QSKIP("only root can become the user nobody");
    QCOMPARE(chmod(m_folder->path().toLocal8Bit().constData(), 0777), 0);
    writeFile(path("a.fxp"), "old", 0666);
    const struct stat before = statusOf(path("a.fxp"));
    QCOMPARE(outcomeAsNobody([&] { save(path("a.fxp"), "new text"); }), QString());
    QCOMPARE(contentsOf(path("a.fxp")), QByteArray("new text"));
    const struct stat after = statusOf(path("a.fxp"));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(entriesOf(m_folder->path()), QStringList({"a.fxp"}));
    QCOMPARE(stateFiles(), QStringList());
}

// The disk is full, but the new text fits in the room the old one takes: the copy goes to the
// state folder, and the file is rewritten.
void tst_EffectsFile::writesInPlaceOnAFullDiskWithTheCopyElsewhere()
{
    const QString folder = path("small");
    QVERIFY(QDir().mkdir(folder));
    ScopedMount mount = ScopedMount::tmpfs(folder, 256 * 1024);
    if (!mount.mounted())
        QSKIP(qPrintable("cannot mount a small file system: " + mount.error()));
    m_mounts.push_back(std::move(mount));
    const QString file = folder + "/a.fxp";
    writeFile(file, QByteArray(128 * 1024, 'o'));
    QCOMPARE(link(file.toLocal8Bit().constData(), (folder + "/b.fxp").toLocal8Bit().constData()), 0);
    {
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const QByteArray newText(100 * 1024, 'n');
    save(file, newText);
    QCOMPARE(contentsOf(folder + "/b.fxp"), newText);
    QCOMPARE(stateFiles(), QStringList());
}

// No state folder can be made (its place is a file): the copy beside the file is enough.
void tst_EffectsFile::writesInPlaceWithoutAStateFolder()
{
    writeFile(m_state->filePath("not-a-folder"), "");
    qputenv("XDG_STATE_HOME", m_state->filePath("not-a-folder").toLocal8Bit());
    writeFile(path("a.fxp"), "old text that is longer");
    QCOMPARE(link(path("a.fxp").toLocal8Bit().constData(), path("b.fxp").toLocal8Bit().constData()), 0);
    save(path("a.fxp"), "new");
    QCOMPARE(contentsOf(path("b.fxp")), QByteArray("new"));
    QCOMPARE(entriesOf(m_folder->path()), QStringList({"a.fxp", "b.fxp"}));
}

void tst_EffectsFile::savesAnEmptyText()
{
    writeFile(path("a.fxp"), "old");
    save(path("a.fxp"), "");
    save(path("new.fxp"), "");
    QCOMPARE(statusOf(path("a.fxp")).st_size, 0);
    QCOMPARE(statusOf(path("new.fxp")).st_size, 0);
    QVERIFY(S_ISREG(statusOf(path("new.fxp")).st_mode));
}

void tst_EffectsFile::writesThePiecesInOrder_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("scale");   // each piece this many times its few bytes
    for (const char* road : {"unnamed", "named", "in place"}) {
        QTest::addRow("%s, one piece", road) << QString(road) << 1 << 1;
        // More than one gathered write takes, so that the pieces go in several calls.
        QTest::addRow("%s, more pieces than a call takes", road) << QString(road) << int(3 * IOV_MAX + 5) << 1;
        // Megabytes in pieces of odd sizes: written past the page cache a few megabytes a call,
        // the last bytes that fill no whole block through it.
        QTest::addRow("%s, megabytes in odd pieces", road) << QString(road) << 12 << 100003;
    }
}

// The text's pieces, empty ones among them, end up in the file one after the other and nothing
// else: each gathered write resumes with the piece (and the byte in it) where the last stopped.
void tst_EffectsFile::writesThePiecesInOrder()
{
    QFETCH(QString, road);
    QFETCH(int, count);
    QFETCH(int, scale);
    const bool inPlace = road == "in place";
    std::vector<std::string> storage;
    for (int i = 0; i < count; ++i)
        storage.push_back(i % 7 == 3 ? std::string() : std::string(std::size_t((1 + i % 13) * scale), char('a' + i % 26)));
    const std::vector<std::string_view> pieces(storage.begin(), storage.end());
    QByteArray expected;
    for (const std::string& piece : storage)
        expected += QByteArray::fromStdString(piece);

    writeFile(path("a.fxp"), QByteArray(100000, 'o'));
    if (inPlace)
        QCOMPARE(link(path("a.fxp").toLocal8Bit().constData(), path("b.fxp").toLocal8Bit().constData()), 0);
    const auto prepare = [&] { return road != "named" || denyUnnamedFiles(); };
    QCOMPARE(outcomeInChild(prepare, [&] { writeEffectsFile(local(path("a.fxp")), pieces); }), QString());
    QCOMPARE(contentsOf(path("a.fxp")), expected);
    if (inPlace)
        QCOMPARE(contentsOf(path("b.fxp")), expected);
    QCOMPARE(entriesOf(m_folder->path()), inPlace ? QStringList({"a.fxp", "b.fxp"}) : QStringList({"a.fxp"}));
}

void tst_EffectsFile::savesAFileOfTheLongestName_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << "unnamed" << false;
    QTest::newRow("replaced") << "unnamed" << true;
    QTest::newRow("new file, replacement named from the start") << "named" << false;
    QTest::newRow("replaced, replacement named from the start") << "named" << true;
    QTest::newRow("hard-linked, in place") << "in place" << true;
    QTest::newRow("hard-linked, in place, copy named from the start") << "in place, named" << true;
    QTest::newRow("in place, copy in the state folder") << "in place, as nobody" << true;
}

// A name of 255 bytes, the most a folder takes, saves on every road: the temporary files and
// copies named after it still fit, and every search for a free name ends.
void tst_EffectsFile::savesAFileOfTheLongestName()
{
    QFETCH(QString, road);
    QFETCH(bool, existing);
    const bool asNobody = road.endsWith("as nobody");
    if (asNobody && geteuid() != 0)
        QSKIP("only root can become the user nobody");
    // Two-byte characters and one of one byte: shortening must cut between characters.
    const QString name = QString(127, QChar(0xE9)) + "x";
    QCOMPARE(name.toUtf8().size(), 255);
    const QString file = path(name);
    QStringList expected = {name};
    if (existing)
        writeFile(file, "old text that is longer", 0666);
    if (road.startsWith("in place") && !asNobody) {
        QCOMPARE(link(file.toLocal8Bit().constData(), path("other").toLocal8Bit().constData()), 0);
        expected << "other";
    }
    const auto prepare = [&] {
        alarm(20);   // a search for a name that never ends fails the row instead of hanging
        const bool named = road == "named" || road == "in place, named";
        return (!named || denyUnnamedFiles()) && (!asNobody || becomeNobody());
    };
    QCOMPARE(outcomeInChild(prepare, [&] { save(file, "new"); }), QString());
    QCOMPARE(contentsOf(file), QByteArray("new"));
    expected.sort();
    QCOMPARE(entriesOf(m_folder->path()), expected);
    QCOMPARE(stateFiles(), QStringList());
}

void tst_EffectsFile::survivesBeingKilled_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("strays");      // files of ours the kill leaves in the folder
    for (const bool replacing : {true, false}) {
        const char* target = replacing ? "replacing" : "new file";
        // An unnamed new file has nothing to leave until it is linked, just before the rename.
        for (const char* when : {"write", "fdatasync", "link"})
            QTest::addRow("unnamed, %s, killed at %s", target, when) << "unnamed" << replacing << QString(when) << 0;
        QTest::addRow("unnamed, %s, killed at rename", target) << "unnamed" << replacing << "rename" << 1;
        for (const char* when : {"write", "fdatasync", "rename"})
            QTest::addRow("named, %s, killed at %s", target, when) << "named" << replacing << QString(when) << 1;
    }
}

// The process dies midway through a save: the target keeps its old bytes and inode (or stays
// absent); a file of ours left behind holds nothing the user needs, and the next save into the
// folder removes it.
void tst_EffectsFile::survivesBeingKilled()
{
    QFETCH(QString, road);
    QFETCH(bool, replacing);
    QFETCH(QString, when);
    QFETCH(int, strays);
    const QString folder = m_folder->path();
    const QString target = folder + "/a.fxp";
    if (replacing)
        writeFile(target, "old text\r\n");
    const ino_t inode = statusOf(target).st_ino;
    // More pieces than one gathered write takes and more bytes than one direct write, so that
    // the second write is midway on either road.
    const std::vector<std::string> storage(std::size_t(2 * IOV_MAX), std::string(4096, 'n'));
    const std::vector<std::string_view> pieces(storage.begin(), storage.end());
    const qsizetype newSize = qsizetype(storage.size() * storage.front().size());

    const std::map<QString, std::pair<std::vector<long>, int>> calls = {
        {"write", {{SYS_pwritev, SYS_pwritev2, SYS_pwrite64}, 2}},
        {"fdatasync", {{SYS_fdatasync}, 1}},
        {"link", {{SYS_link, SYS_linkat}, 1}},
        {"rename", {{SYS_rename, SYS_renameat, SYS_renameat2}, 1}},
    };
    const auto& [systemCalls, occurrence] = calls.at(when);
    QVERIFY(killAtSystemCall(systemCalls, occurrence, [&] {
        if (road == "named" && !denyUnnamedFiles())
            return;
        writeEffectsFile(local(target), pieces);
    }));

    if (replacing) {
        QCOMPARE(contentsOf(target), QByteArray("old text\r\n"));
        QCOMPARE(statusOf(target).st_ino, inode);
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
    const QRegularExpression ours("^\\.a\\.fxp\\.quillstone-[0-9a-f]{8}\\.tmp$");
    const QStringList left = entriesOf(folder).filter(ours);
    QCOMPARE(left.size(), strays);
    if (when != "write" && strays > 0)
        QCOMPARE(contentsOf(folder + "/" + left.first()).size(), newSize);

    save(target, "later");
    QCOMPARE(contentsOf(target), QByteArray("later"));
    QCOMPARE(entriesOf(folder).filter(ours), QStringList());
}

// What the next save removes: files under our hidden names that no live save holds and that
// belong to this user; anything else stays.
void tst_EffectsFile::removesOnlyStaleFilesOfOurs()
{
    const QStringList stale = {".a.fxp.quillstone-0123abcd.tmp", ".other.fxp.quillstone-89abcdef.tmp"};
    // Another program's temporary file, however like ours, is never ours to remove.
    const QStringList kept = {".held.fxp.quillstone-00000000.tmp", ".a.fxp.0123abcd.tmp",
                              ".a.fxp.quillstone-0123abcd.tmp.old", "a.fxp.quillstone-0123abcd.tmp",
                              ".a.fxp.quillstone-0123abcz.tmp", ".quillstone-0123abcd.tmp"};
    for (const QString& name : stale + kept)
        writeFile(path(name), "left over");
    const ForeignLock liveSave(path(".held.fxp.quillstone-00000000.tmp"), LOCK_EX);
    QVERIFY(liveSave.locked());
    QStringList expected = kept;
    if (geteuid() == 0) {
        // Another user's file under our name is theirs to remove.
        writeFile(path(".nobodys.fxp.quillstone-fedcba98.tmp"), "theirs");
        QCOMPARE(chown(path(".nobodys.fxp.quillstone-fedcba98.tmp").toLocal8Bit().constData(), nobodyUid(), nobodyGid()), 0);
        expected << ".nobodys.fxp.quillstone-fedcba98.tmp";
    }

    save(path("a.fxp"), "saved");

    expected << "a.fxp";
    expected.sort();
    QCOMPARE(entriesOf(m_folder->path()), expected);
    QCOMPARE(contentsOf(path(".held.fxp.quillstone-00000000.tmp")), QByteArray("left over"));
}

void tst_EffectsFile::survivesBeingKilledInPlace_data()
{
    QTest::addColumn<QString>("where");    // why the file is written in place
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("target");   // what the file holds afterwards: old, new or mixed
    QTest::addColumn<bool>("reported");    // whether the next start finds the copy
    for (const char* where : {"hard-linked", "folder not writable"}) {
        const QString road(where);
        // The copy is unnamed until it is durable: nothing to find, nothing left over.
        QTest::addRow("%s, killed writing the copy", where) << road << "copy write" << "old" << false;
        QTest::addRow("%s, killed midway through the file", where) << road << "file write" << "mixed" << true;
        QTest::addRow("%s, killed syncing the file", where) << road << "file fdatasync" << "new" << true;
        QTest::addRow("%s, killed removing the copy", where) << road << "copy removal" << "new" << true;
    }
    // The copy's name is shortened to fit, and still found.
    QTest::addRow("name of 255 bytes, hard-linked, killed midway through the file")
        << "hard-linked, long name" << "file write" << "mixed" << true;
}

// A rewrite in place killed after the copy was made leaves the complete new text in the copy,
// and the next start finds it and the file it belongs to; killed before, the file is as it was.
void tst_EffectsFile::survivesBeingKilledInPlace()
{
    QFETCH(QString, where);
    QFETCH(QString, when);
    QFETCH(QString, target);
    QFETCH(bool, reported);
    const bool asNobody = where == "folder not writable";
    if (asNobody && geteuid() != 0)
        QSKIP("only root can become the user nobody");
    const QString file = path(where.endsWith("long name") ? QString(255, 'a') : "a.fxp");
    const QByteArray oldText(200 * 1024, 'o');
    writeFile(file, oldText, 0666);
    if (!asNobody)
        QCOMPARE(link(file.toLocal8Bit().constData(), path("b.fxp").toLocal8Bit().constData()), 0);
    // More pieces than one gathered write takes: the copy and the file take two writes each.
    const std::vector<std::string> storage(std::size_t(2 * IOV_MAX), std::string(64, 'n'));
    const std::vector<std::string_view> pieces(storage.begin(), storage.end());
    const QByteArray newText(qsizetype(storage.size() * storage.front().size()), 'n');

    // The copy is synced, then its record, then the file.
    const std::map<QString, std::pair<std::vector<long>, int>> calls = {
        {"copy write", {{SYS_pwritev, SYS_pwritev2}, 2}},
        {"file write", {{SYS_pwritev, SYS_pwritev2}, 4}},
        {"file fdatasync", {{SYS_fdatasync}, 3}},
        {"copy removal", {{SYS_unlink, SYS_unlinkat}, 1}},
    };
    const auto& [systemCalls, occurrence] = calls.at(when);
    QVERIFY(killAtSystemCall(systemCalls, occurrence, [&] {
        if (!asNobody || becomeNobody())
            writeEffectsFile(local(file), pieces);
    }));

    if (target == "old")
        QCOMPARE(contentsOf(file), oldText);
    if (target == "new")
        QCOMPARE(contentsOf(file), newText);
    if (target == "mixed")   // what a kill midway leaves, and why the copy is made first
        QVERIFY(contentsOf(file).startsWith("nnnn") && contentsOf(file).endsWith("oooo"));
    const std::vector<PendingRecovery> pending = pendingRecoveries();
    QCOMPARE(pending.size(), std::size_t(reported ? 1 : 0));
    if (reported) {
        QCOMPARE(QString::fromStdString(pending.front().file), file);
        const QString copy = QString::fromStdString(pending.front().copy);
        QCOMPARE(contentsOf(copy), newText);
        // Beside the file where its folder allows, else in the state folder.
        QCOMPARE(QFileInfo(copy).path(), asNobody ? m_state->filePath("quillstone") : m_folder->path());
        forgetRecovery(pending.front());
        QVERIFY(pendingRecoveries().empty());
        QVERIFY(QFileInfo::exists(copy));   // the text stays where the user was told it is
    }
    QCOMPARE(entriesOf(m_folder->path()).filter(".tmp"), QStringList());
}

void tst_EffectsFile::dropsRecordsThatAreNoneOfOurs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a record") << "link";
    QTest::newRow("a sparse file of 4 GiB") << "oversized";
    QTest::newRow("a file one byte larger than two paths") << "just too large";
    QTest::newRow("without a zero byte") << "no zero";
    QTest::newRow("with two zero bytes") << "two zeros";
    QTest::newRow("paths not from the root") << "relative";
    QTest::newRow("naming a folder as the copy") << "folder copy";
}

// The records of unfinished saves are read as input that anyone may have put there: one that is
// no plain file, too large to be a record or not of a record's form tells of no save, and goes
// without a hang, without reading it whole and without touching what a link there leads to,
// while the record beside it is found as it should be.
void tst_EffectsFile::dropsRecordsThatAreNoneOfOurs()
{
    QFETCH(QString, kind);
    const QString records = m_state->filePath("quillstone/unfinished-saves");
    QVERIFY(QDir().mkpath(records));
    writeFile(path("a.fxp"), "half new");
    writeFile(path("a.fxp.recovery-0123abcd"), "new");
    const QByteArray good = (path("a.fxp") + QChar(0) + path("a.fxp.recovery-0123abcd")).toUtf8();
    writeFile(records + "/save-00000000.recovery", good, 0600);
    const QString bad = records + "/save-11111111.recovery";
    const QString here = QDir::currentPath();
    const QByteArray paths = path("b.fxp").toUtf8() + '\0' + path("a.fxp.recovery-0123abcd").toUtf8();
    if (kind == "fifo") {
        QCOMPARE(mkfifo(bad.toLocal8Bit().constData(), 0600), 0);
    } else if (kind == "link") {
        writeFile(path("elsewhere.recovery"), paths, 0600);
        QVERIFY(QFile::link(path("elsewhere.recovery"), bad));
    } else if (kind == "oversized") {
        writeFile(bad, paths, 0600);
        if (truncate(bad.toLocal8Bit().constData(), off_t(4) << 30) != 0)
            QSKIP("the filesystem takes no file this large");
    } else if (kind == "just too large") {
        // Of a record's form, its first path led by more slashes than two paths may hold.
        writeFile(bad, QByteArray(2 * PATH_MAX + 1 - paths.size(), '/') + paths, 0600);
    } else if (kind == "no zero") {
        writeFile(bad, path("b.fxp").toUtf8(), 0600);
    } else if (kind == "two zeros") {
        writeFile(bad, paths + '\0' + path("a.fxp").toUtf8(), 0600);
    } else if (kind == "relative") {
        QVERIFY(QDir::setCurrent(m_folder->path()));
        writeFile(bad, QByteArray("b.fxp") + '\0' + "a.fxp.recovery-0123abcd", 0600);
    } else if (kind == "folder copy") {
        QVERIFY(QDir(m_folder->path()).mkdir("copy"));
        writeFile(bad, path("b.fxp").toUtf8() + '\0' + path("copy").toUtf8(), 0600);
    }

    // A hang ends the child; memory beyond what a record may take fails it.
    const auto prepare = [] {
        alarm(20);
#if !defined(__SANITIZE_ADDRESS__)
        const rlim_t room = dataSegmentSize() + (256 << 20);
        const rlimit limit{room, room};
        return setrlimit(RLIMIT_DATA, &limit) == 0;
#else
        return true;
#endif
    };
    const auto attempt = [] {
        const qint64 before = bytesReadSoFar();
        QStringList found;
        for (const PendingRecovery& recovery : pendingRecoveries())
            found << QString::fromStdString(recovery.file + " in " + recovery.copy);
        const qint64 read = bytesReadSoFar() - before;
        throw Exception((found.join(", ") + (read > (1 << 20) ? ", read " + QString::number(read) : QString())).toStdString());
    };
    const QString outcome = outcomeInChild(prepare, attempt);
    QDir::setCurrent(here);

    QCOMPARE(outcome, path("a.fxp") + " in " + path("a.fxp.recovery-0123abcd"));
    QCOMPARE(entriesOf(records), QStringList({"save-00000000.recovery"}));
    QCOMPARE(contentsOf(records + "/save-00000000.recovery"), good);
    if (kind == "link")
        QCOMPARE(contentsOf(path("elsewhere.recovery")), paths);
    QCOMPARE(contentsOf(path("a.fxp.recovery-0123abcd")), QByteArray("new"));
}

void tst_EffectsFile::removesARecordFolderThatIsNoFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a folder of records") << "folder link";
    QTest::newRow("a link to a record") << "file link";
    QTest::newRow("a link to nothing") << "dangling link";
    QTest::newRow("a plain file") << "file";
}

// The folder of the records is one entry of the state folder: where it is no folder, a link even
// to one, it is removed as any entry that is none of ours, and what a link leads to is neither
// read nor changed. A save then keeps its record in a folder of its own again.
void tst_EffectsFile::removesARecordFolderThatIsNoFolder()
{
    QFETCH(QString, kind);
    const QString records = m_state->filePath("quillstone/unfinished-saves");
    QVERIFY(QDir().mkpath(m_state->filePath("quillstone")));
    // Records of another program's, or of a save whose copy is gone, and a stale file of ours:
    // what a start would drop in a records folder of its own.
    const QString elsewhere = path("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    writeFile(path("a.fxp.recovery-0123abcd"), "new");
    writeFile(elsewhere + "/save-00000000.recovery", (path("a.fxp") + QChar(0) + path("a.fxp.recovery-0123abcd")).toUtf8(), 0600);
    writeFile(elsewhere + "/save-11111111.recovery", (path("b.fxp") + QChar(0) + path("gone")).toUtf8(), 0600);
    writeFile(elsewhere + "/save-22222222.recovery", "none of ours", 0600);
    writeFile(elsewhere + "/.save-.quillstone-0123abcd.tmp", "stale", 0600);
    const QStringList before = entriesOf(elsewhere);
    if (kind == "folder link")
        QVERIFY(QFile::link(elsewhere, records));
    else if (kind == "file link")
        QVERIFY(QFile::link(elsewhere + "/save-00000000.recovery", records));
    else if (kind == "dangling link")
        QVERIFY(QFile::link(path("nothing"), records));
    else
        writeFile(records, "a file", 0600);

    QVERIFY(pendingRecoveries().empty());
    QVERIFY(!QFileInfo(records).exists() && !QFileInfo(records).isSymLink());
    QCOMPARE(entriesOf(elsewhere), before);
    QCOMPARE(contentsOf(elsewhere + "/save-22222222.recovery"), QByteArray("none of ours"));
    QVERIFY(QFileInfo::exists(path("a.fxp.recovery-0123abcd")));

    // A save in place while a link stands there again keeps its record in a folder of its own.
    if (kind == "folder link")
        QVERIFY(QFile::link(elsewhere, records));
    writeFile(path("c.fxp"), "old", 0644);
    QCOMPARE(link(path("c.fxp").toLocal8Bit().constData(), path("d.fxp").toLocal8Bit().constData()), 0);
    RecoveryCopy copy;
    QVERIFY(copy.make(local(m_folder->path()), "c.fxp", local(path("c.fxp")), [](int fd) { return ::write(fd, "new", 3) == 3; }));
    QVERIFY(QFileInfo(records).isDir() && !QFileInfo(records).isSymLink());
    QCOMPARE(entriesOf(records).size(), 1);
    QCOMPARE(entriesOf(elsewhere), before);
}

QTEST_GUILESS_MAIN(tst_EffectsFile)
#include "tst_effectsfile.moc"
