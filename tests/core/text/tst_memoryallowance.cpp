/*
 * Checks cgroupSpareMemory, which takes a root directory and reads proc/self/mountinfo,
 * proc/self/cgroup and the cgroup files beneath it. Each row writes such a tree into a temporary
 * directory. By the rows, the result is limit minus usage, the smallest along the cgroup's path
 * and across v1 and v2 when both are mounted. It is zero when usage exceeds the limit, and the
 * largest uint64 when nothing limits.
 */
#include "core/memoryallowance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// 2^30 bytes.
constexpr qint64 gigabyte = qint64(1) << 30;
// Marks a row that expects no limit.
constexpr qint64 unlimited = -1;

// Mount table lines as the kernel writes them.
const QByteArray unifiedAtTop = "30 22 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// A tmpfs at the top, with the v1 memory controller and the unified hierarchy mounted beneath it.
const QByteArray hybrid = "31 22 0:28 / /sys/fs/cgroup ro - tmpfs tmpfs ro,mode=755\n"
                          "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                          "36 31 0:33 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
                          "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

}

// The cgroups' memory limits as a fake tree of /proc/self and the cgroup file systems shows
// them: the unified hierarchy, the older memory controller, both, and a container's own part.
class tst_MemoryAllowance : public QObject {
    Q_OBJECT

private slots:
    void readsTheCgroupsLimits_data();
    void readsTheCgroupsLimits();
};

void tst_MemoryAllowance::readsTheCgroupsLimits_data()
{
    QTest::addColumn<QByteArray>("mountinfo");
    QTest::addColumn<QByteArray>("cgroup");
    QTest::addColumn<QStringList>("files");   // path=contents, under the tree
    QTest::addColumn<qint64>("spare");
    // The directory of cgroup /user.slice/app.scope under the unified mount.
    const QString app = "/sys/fs/cgroup/user.slice/app.scope/";
    // A 4 GiB limit less 1 GiB in use leaves 3 GiB; the parent's max adds no limit.
    QTest::newRow("v2: the process's own cgroup") << unifiedAtTop << QByteArray("0::/user.slice/app.scope\n")
        << QStringList{app + "memory.max=4294967296", app + "memory.current=1073741824",
                       "/sys/fs/cgroup/user.slice/memory.max=max"}
        << 3 * gigabyte;
    // The own cgroup is unlimited and the parent has 2 GiB with 1.5 GiB used, so the parent
    // decides: 0.5 GiB.
    QTest::newRow("v2: a cgroup above it") << unifiedAtTop << QByteArray("0::/user.slice/app.scope\n")
        << QStringList{app + "memory.max=max", app + "memory.current=1073741824",
                       "/sys/fs/cgroup/user.slice/memory.max=2147483648",
                       "/sys/fs/cgroup/user.slice/memory.current=1610612736"}
        << gigabyte / 2;
    // 4096 bytes used against a limit of 1000 gives 0, not a negative or wrapped value.
    QTest::newRow("v2: used up") << unifiedAtTop << QByteArray("0::/a\n")
        << QStringList{"/sys/fs/cgroup/a/memory.max=1000", "/sys/fs/cgroup/a/memory.current=4096"} << qint64(0);
    QTest::newRow("v2: no limit") << unifiedAtTop << QByteArray("0::/a\n")
        << QStringList{"/sys/fs/cgroup/a/memory.max=max", "/sys/fs/cgroup/a/memory.current=4096"} << unlimited;
    // The v1 job leaves 4 GiB − 1 GiB = 3 GiB and the v2 job 8 GiB − 0; the smaller 3 GiB wins,
    // and the v1 root's larger limit does not lower it.
    QTest::newRow("v1 and v2 mounted side by side") << hybrid
        << QByteArray("9:cpu,cpuacct:/job\n4:memory:/job\n0::/job\n")
        << QStringList{"/sys/fs/cgroup/memory/job/memory.limit_in_bytes=4294967296",
                       "/sys/fs/cgroup/memory/job/memory.usage_in_bytes=1073741824",
                       "/sys/fs/cgroup/memory/memory.limit_in_bytes=9223372036854771712",
                       "/sys/fs/cgroup/unified/job/memory.max=8589934592",
                       "/sys/fs/cgroup/unified/job/memory.current=0"}
        << 3 * gigabyte;
    // v1 leaves 4 GiB and v2 leaves 2 GiB − 1 GiB = 1 GiB, so v2 decides.
    QTest::newRow("v2 the lower, side by side") << hybrid << QByteArray("4:memory:/job\n0::/job\n")
        << QStringList{"/sys/fs/cgroup/memory/job/memory.limit_in_bytes=4294967296",
                       "/sys/fs/cgroup/memory/job/memory.usage_in_bytes=0",
                       "/sys/fs/cgroup/unified/job/memory.max=2147483648",
                       "/sys/fs/cgroup/unified/job/memory.current=1073741824"}
        << gigabyte;
    // Without a cgroup namespace a container's mount shows its own cgroup at its root.
    QTest::newRow("v1: a container's own cgroup at the mount's root")
        << QByteArray("35 31 0:32 /docker/c0ffee /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n")
        << QByteArray("4:memory:/docker/c0ffee\n")
        << QStringList{"/sys/fs/cgroup/memory/memory.limit_in_bytes=2147483648",
                       "/sys/fs/cgroup/memory/memory.usage_in_bytes=536870912"}
        << gigabyte + gigabyte / 2;
    // With no mounts listed, the memory.max file is not used and the result is unlimited.
    QTest::newRow("no cgroup mounted") << QByteArray() << QByteArray("0::/a\n")
        << QStringList{"/sys/fs/cgroup/a/memory.max=1000"} << unlimited;
}

void tst_MemoryAllowance::readsTheCgroupsLimits()
{
    QFETCH(QByteArray, mountinfo);
    QFETCH(QByteArray, cgroup);
    QFETCH(QStringList, files);
    QFETCH(qint64, spare);
    // Each row gets a fresh directory, removed when tree goes out of scope.
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    // QVERIFY and QCOMPARE inside the lambda return only from the lambda, so a failed write is
    // recorded but the test goes on.
    const auto write = [&](const QString& path, const QByteArray& contents) {
        const QString file = tree.path() + path;
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(contents), contents.size());
    };
    write("/proc/self/mountinfo", mountinfo);
    write("/proc/self/cgroup", cgroup);
    for (const QString& file : files) {
        // Splits at the first =, so contents such as max or a number follow it; each file is
        // written with a trailing newline.
        const qsizetype equals = file.indexOf('=');
        write(file.left(equals), file.mid(equals + 1).toUtf8() + "\n");
    }
    // A row's -1 is compared as the largest uint64, the result for no limit.
    const std::uint64_t expected = spare == unlimited ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(spare);
    QCOMPARE(cgroupSpareMemory(tree.path().toStdString()), expected);
}

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(tst_MemoryAllowance)
#include "tst_memoryallowance.moc"
