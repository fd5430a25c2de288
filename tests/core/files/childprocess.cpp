/*
 * Runs test work in child processes, so that whatever it changes stays out of the test.
 * outcomeInChild forks, runs prepare there and then the work only if prepare returned true, and
 * reads the outcome back over a pipe; becomeNobody is one such prepare. ForeignProcess keeps a
 * child alive with two pipes: one byte on the first tells start's result, and the second, held
 * open by the parent, keeps the child waiting until the parent closes it or the destructor kills
 * the child. killAtSystemCall kills a traced child as it enters a chosen system call.
 */
#include "childprocess.h"

#include "core/exception.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

QString outcomeOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Exception& failure) {
        return QString::fromStdString(failure.what());
    }
    return {};
}

unsigned nobodyUid()
{
    const passwd* entry = getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

unsigned nobodyGid()
{
    const group* entry = getgrnam("nogroup");
    return entry ? entry->gr_gid : 65534;
}

QString outcomeInChild(const std::function<bool()>& prepare, const std::function<void()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // Stays the outcome when prepare returns false; callers compare against this text to skip
        // a row.
        QByteArray message = "could not prepare the child";
        if (prepare())
            message = outcomeOf(work).toUtf8();
        const ssize_t written = write(channel[1], message.constData(), std::size_t(message.size()));
        _exit(written == message.size() ? 0 : 1);   // no exit handlers: they belong to the parent
    }
    close(channel[1]);
    QByteArray message;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A killed child, or a short write in it, yields this text and never a truncated message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child process failed";
    return QString::fromUtf8(message);
}

bool becomeNobody()
{
    const uid_t uid = nobodyUid();
    const gid_t gid = nobodyGid();
    // The uid goes last: after it changes, the gid and groups could no longer change.
    return setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0;
}

QString outcomeAsNobody(const std::function<void()>& work)
{
    return outcomeInChild(becomeNobody, work);
}

ForeignProcess::ForeignProcess(const std::function<bool()>& start, const std::function<void()>& keepGoing)
{
    int ready[2];
    int done[2];
    // On a pipe failure the object stays without a child and started() is false; the destructor
    // then does nothing.
    if (pipe(ready) != 0)
        return;
    if (pipe(done) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    m_child = fork();
    if (m_child == 0) {
        close(ready[0]);
        close(done[1]);
        // The parent blocks on this byte, so when the constructor returns, start has finished and
        // what it took, such as a lock, is held.
        const char started = start() ? 'y' : 'n';
        if (write(ready[1], &started, 1) != 1)
            _exit(1);
        close(ready[1]);
        if (keepGoing)
            keepGoing();
        char end;
        // Waits for end of file on done, retrying after a signal, so that the child and its locks
        // live until the parent closes m_done.
        while (read(done[0], &end, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    m_done = done[1];
    char started = 'n';
    // If the child ends without writing, or fork failed, read returns 0 and started stays 'n'.
    while (read(ready[0], &started, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    m_started = m_child > 0 && started == 'y';
}

ForeignProcess::~ForeignProcess()
{
    if (m_done >= 0)
        close(m_done);
    if (m_child > 0) {
        // SIGKILL ends the child even while keepGoing still runs; waitpid then reaps it.
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
    }
}

namespace {

// The number of the system call the stopped child is entering, or -1 at any other stop.
long enteredSystemCall(pid_t child)
{
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY)
        return -1;
    return long(info.entry.nr);
}

} // namespace

bool killAtSystemCall(const std::vector<long>& systemCalls, int occurrence,
                      const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        outcomeOf(work);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal = 0;
    int seen = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, signal);
        signal = 0;
        if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
            return false;   // it ended without making the call
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);   // a signal for the child: hand it on
            continue;
        }
        const long call = enteredSystemCall(child);
        if (std::find(systemCalls.begin(), systemCalls.end(), call) != systemCalls.end() && ++seen == occurrence)
            break;
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return true;
}
