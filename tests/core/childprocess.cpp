/*
 * Runs a test's work and reports how it ended: outcomeOf turns a thrown Exception into its
 * message, or an empty text when the work returns. outcomeAsNobody runs that in a forked child
 * with the nobody ids and reads the outcome back through a pipe to its end before reaping the
 * child. killAtSystemCall traces a forked child and kills it at a chosen system call.
 */
#include "childprocess.h"

#include "exception.h"

#include <QByteArray>

#include <algorithm>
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

QString outcomeAsNobody(const std::function<void()>& work)
{
    const uid_t uid = nobodyUid();
    const gid_t gid = nobodyGid();
    int channel[2];
    if (pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        QByteArray message = "could not become nobody";
        // Groups first, then the gid, then the uid: once the uid is no longer root, the others can
        // no longer change. If any step fails, the work never runs and the fixed message is sent.
        if (setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0)
            message = outcomeOf(work).toUtf8();
        const ssize_t written = write(channel[1], message.constData(), std::size_t(message.size()));
        _exit(written == message.size() ? 0 : 1);   // no exit handlers: they belong to the parent
    }
    // Without closing this write end, read would never return 0 and the loop below would block.
    close(channel[1]);
    QByteArray message;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child process failed";
    return QString::fromUtf8(message);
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

bool killAtSystemCall(std::initializer_list<long> systemCalls, int occurrence,
                      const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        // The child stops itself right after asking to be traced, so the parent can set its
        // options before any call of the work runs.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        outcomeOf(work);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // TRACESYSGOOD marks system-call stops as SIGTRAP|0x80, apart from a real SIGTRAP; EXITKILL
    // kills the child should the tracer end.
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
        // Exit stops give -1 and never match. With one listed call and occurrence 2, the first
        // entry makes seen 1 and the second one breaks.
        if (std::find(systemCalls.begin(), systemCalls.end(), call) != systemCalls.end() && ++seen == occurrence)
            break;
    }
    // The child is still stopped at the entry, so the call never runs; waitpid reaps it.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return true;
}
