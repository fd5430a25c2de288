// Starts a program on the current X display and watches it from outside, as a user would see
// it: when its first window is mapped, when its CPU time stops growing, its peak memory, and
// how often it wakes up while it should be idle.
//   quillstone_runwatch [--idle] [--wakeups inactive|focused] [--wakeups-after SECONDS] [--timeout SECONDS]
//                       -- PROGRAM ARGS...
// Prints one line: mapped=<s> [idle=<s>|timeout] [hwm=<kB>] [wakeups=<count in 10 s>].
// The wake-ups are counted over 10 s that start SECONDS (1) after the window was activated or
// deactivated, the last input it had.
// Idle is the last moment the program's CPU time (all its threads) grew before 500 ms in which
// it grew by less than 25 ms (5 %): a caret blink stays far below that, any real work above.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

std::vector<std::string> threadsOf(pid_t pid)
{
    std::vector<std::string> tasks;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                tasks.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
    }
    return tasks;
}

// Nanoseconds on the CPU, summed over the program's threads.
double cpuSeconds(pid_t pid)
{
    unsigned long long total = 0;
    for (const std::string& task : threadsOf(pid)) {
        std::ifstream schedstat(task + "/schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns)
            total += ns;
    }
    return double(total) * 1e-9;
}

long statusField(const std::string& statusPath, const char* field)
{
    std::ifstream status(statusPath);
    const std::size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    }
    return 0;
}

long contextSwitches(pid_t pid)
{
    long total = 0;
    for (const std::string& task : threadsOf(pid))
        total += statusField(task + "/status", "voluntary_ctxt_switches")
            + statusField(task + "/status", "nonvoluntary_ctxt_switches");
    return total;
}

bool alive(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Waits for an X event at most until `deadline`; false when none came.
bool nextEvent(Display* display, XEvent& event, Clock::time_point deadline)
{
    while (!XPending(display)) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval timeout {long(micros / 1000000), long(micros % 1000000)};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &timeout);
    }
    XNextEvent(display, &event);
    return true;
}

// The top-level windows the window manager lists whose _NET_WM_PID is `pid`.
std::vector<Window> clientWindowsOf(Display* display, pid_t pid)
{
    std::vector<Window> found;
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) != Success || !data)
        return found;
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char* pidData = nullptr;
        unsigned long pidCount;
        if (XGetWindowProperty(display, windows[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &pidCount,
                               &after, &pidData) == Success && pidData) {
            if (pidCount == 1 && pid_t(*reinterpret_cast<const unsigned long*>(pidData)) == pid)
                found.push_back(windows[i]);
            XFree(pidData);
        }
    }
    XFree(data);
    return found;
}

// Asks the window manager to activate `window`, as a click on it would.
void activate(Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;   // from a pager: the window manager obeys at once
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

struct Options {
    bool idle = false;
    std::string wakeups;
    double wakeupsAfter = 1;
    double timeout = 60;
    char** command = nullptr;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--idle")
            options.idle = true;
        else if (arg == "--wakeups" && i + 1 < argc)
            options.wakeups = argv[++i];
        else if (arg == "--wakeups-after" && i + 1 < argc)
            options.wakeupsAfter = std::atof(argv[++i]);
        else if (arg == "--timeout" && i + 1 < argc)
            options.timeout = std::atof(argv[++i]);
        else if (arg == "--") {
            options.command = argv + i + 1;
            break;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!options.command || !options.command[0] || !display) {
        std::fprintf(stderr, "usage: %s [--idle] [--wakeups inactive|focused] [--wakeups-after S] [--timeout S]\n"
                     "       -- PROGRAM ARGS...\n"
                     "(needs DISPLAY)\n", argv[0]);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    // A window of our own, to take the focus away from the program.
    const Window other = XCreateSimpleWindow(display, root, 0, 0, 200, 100, 0, 0, 0);
    XStoreName(display, other, "runwatch");
    XMapWindow(display, other);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    for (XEvent drained; XPending(display);)
        XNextEvent(display, &drained);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // What the program prints is not ours to report.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(options.command[0], options.command);
        _exit(127);
    }
    const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.timeout));

    bool mapped = false;
    for (XEvent event; !mapped && nextEvent(display, event, deadline);) {
        if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
            mapped = true;
            std::printf("mapped=%.3f", seconds(Clock::now() - start));
        }
    }
    if (!mapped)
        std::printf("mapped=timeout");

    bool idle = !options.idle;
    if (mapped && options.idle) {
        Clock::time_point lastBusy = Clock::now();
        double lastCpu = cpuSeconds(pid);
        while (Clock::now() < deadline && alive(pid)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (XEvent event; XPending(display);)
                XNextEvent(display, &event);
            const double cpu = cpuSeconds(pid);
            const Clock::time_point now = Clock::now();
            if (cpu - lastCpu > 0.025) {
                lastBusy = now;
                lastCpu = cpu;
            } else if (now - lastBusy >= std::chrono::milliseconds(500)) {
                idle = true;
                std::printf(" idle=%.3f", seconds(lastBusy - start));
                break;
            }
        }
        if (!idle)
            std::printf(" idle=timeout");
        std::printf(" hwm=%ld", statusField("/proc/" + std::to_string(pid) + "/status", "VmHWM"));
    }

    if (mapped && idle && !options.wakeups.empty()) {
        if (options.wakeups == "inactive") {
            activate(display, other);
        } else {
            const std::vector<Window> windows = clientWindowsOf(display, pid);
            if (!windows.empty())
                activate(display, windows.back());
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(options.wakeupsAfter));
        const long before = contextSwitches(pid);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::printf(" wakeups=%ld", contextSwitches(pid) - before);
    }
    std::printf("\n");
    std::fflush(stdout);

    kill(pid, SIGTERM);
    for (int i = 0; i < 40 && alive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (alive(pid)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(display);
    return 0;
}
