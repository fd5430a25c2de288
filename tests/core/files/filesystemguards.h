#pragma once

#include <QString>

// A mount made for one test and gone again when the test ends, however it ends.
class ScopedMount {
public:
    // A tmpfs of `size` bytes at `where`.
    static ScopedMount tmpfs(const QString& where, qint64 size);
    // `where` once more, read-only, over itself.
    static ScopedMount readOnlyBind(const QString& where);

    ScopedMount(ScopedMount&& other) noexcept;
    ScopedMount& operator=(ScopedMount&&) = delete;
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    ~ScopedMount();

    bool mounted() const noexcept { return !m_where.isEmpty(); }
    // Why the mount failed: the system's reason.
    QString error() const { return m_error; }

private:
    ScopedMount(QString where, QString error);

    QString m_where;
    QString m_error;
};

// The immutable flag (chattr +i) on a file for one test; cleared again when the test ends, so
// that the test's folder can be removed.
class ScopedImmutable {
public:
    explicit ScopedImmutable(const QString& path);
    ScopedImmutable(const ScopedImmutable&) = delete;
    ScopedImmutable& operator=(const ScopedImmutable&) = delete;
    ~ScopedImmutable();

    bool set() const noexcept { return m_set; }

private:
    QString m_path;
    bool m_set = false;
};

// From now on this process is told that no file system makes unnamed files (O_TMPFILE fails
// with EOPNOTSUPP, as on file systems without them), for the road that saves without them.
// Call it in a child process: it cannot be undone. False where the system has no filter for it.
bool denyUnnamedFiles();
