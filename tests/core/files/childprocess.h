#pragma once

#include <QString>

#include <functional>
#include <vector>
#include <sys/types.h>

// What a piece of work left behind: the message of the Exception it threw, or an empty text
// when it ran to its end.
QString outcomeOf(const std::function<void()>& work);

// The same, run in a child process once `prepare` (run there first) returned true: for work
// under limits or rights that must not touch the test itself.
QString outcomeInChild(const std::function<bool()>& prepare, const std::function<void()>& work);

// The same, run in a child process that has become the user nobody (group nogroup, no
// supplementary groups), as setpriv --reuid=nobody --regid=nogroup --clear-groups would run it:
// CI runs as root, and root may read and write whatever mode bits say.
QString outcomeAsNobody(const std::function<void()>& work);

// Makes this process the user nobody, for good; false when it cannot (not root).
bool becomeNobody();

// The user nobody's ids.
unsigned nobodyUid();
unsigned nobodyGid();

// Runs `work` in a child process under ptrace and kills it with SIGKILL as it enters the
// `occurrence`-th system call (counted from 1) whose number is one of `systemCalls`, before
// that call runs. Returns false when the child never made such a call.
bool killAtSystemCall(const std::vector<long>& systemCalls, int occurrence,
                      const std::function<void()>& work);

// Another program, for as long as this lives: a child process that runs `start` (taking a lock,
// say) and, once that returned, `keepGoing` if given (appending to a file, say); it is killed
// when this goes. started() tells whether `start` returned true.
class ForeignProcess {
public:
    explicit ForeignProcess(const std::function<bool()>& start, const std::function<void()>& keepGoing = {});
    ~ForeignProcess();
    ForeignProcess(const ForeignProcess&) = delete;
    ForeignProcess& operator=(const ForeignProcess&) = delete;

    bool started() const { return m_started; }

private:
    pid_t m_child = -1;
    int m_done = -1;
    bool m_started = false;
};
