// The real main window with its open and save dialogs answered at once, so that a load is timed
// from the moment the dialog is confirmed to the first paint that shows the text, and to idle.
//   quillstone_loadbench FILE [SAVE_TO]
// Prints one line: paint=<s> idle=<s> key=<ms> hwm=<kB> [save=<s>], or error=<message>.
// "key" is how long a keystroke could have waited and taken at worst from the first paint until
// the process was idle: the longest the event loop was held up (a timer every 20 ms notes how
// late it fires), plus what one key and the repaint it asks for take once idle. "idle" is the
// last moment the CPU time grew before 500 ms in which it grew by less than 25 ms.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <optional>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "hoverbutton.h"
#include "modalboxes.h"
#include "textpane.h"
#include "tform1.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Confirms every file dialog with the next path; a failure is printed and ends the run.
class ScriptedBoxes : public ModalBoxes {
public:
    std::deque<QString> answers;

    std::optional<QString> runFileDialog(const FileDialog&) override
    {
        if (answers.empty())
            return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showMessage(const QString&) override {}
    void showError(const QString& text) override
    {
        std::printf("error=%s\n", qPrintable(text));
        std::fflush(stdout);
        std::_Exit(1);
    }
};

class LoadTimer : public QObject {
public:
    LoadTimer(TForm1& form, ScriptedBoxes& boxes, QString savePath)
        : m_form(form), m_boxes(boxes), m_savePath(std::move(savePath)),
          m_pane(form.findChild<TextPane*>("Memo1"))
    {
        m_probe.setTimerType(Qt::PreciseTimer);
        m_probe.setInterval(probeInterval);
        connect(&m_probe, &QTimer::timeout, this, &LoadTimer::probe);
    }

    void start(const QString& path)
    {
        m_boxes.answers.push_back(path);
        m_pane->viewport()->installEventFilter(this);
        m_confirmed = Clock::now();
        emit m_form.findChild<TVrDemoButton*>("VrDemoButton1")->clicked();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_pane->document()->characterCount() <= 1)
            return false;
        // The paint is done once the pane has handled it.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        m_painted = Clock::now();
        m_lastBusy = m_painted;
        m_lastCpu = workCpu();
        m_nextProbe = m_painted + probeInterval;
        m_probe.start();
        return true;
    }

private:
    static constexpr std::chrono::milliseconds probeInterval {20};
    static constexpr std::chrono::milliseconds quietNeeded {500};
    // 5 % of the quiet stretch: well above a caret blink and the probe, far below any real work.
    static constexpr double busyCpu = 0.025;

    static double workCpu() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

    void probe()
    {
        const Clock::time_point fired = Clock::now();
        const double cpu = workCpu();
        if (cpu - m_lastCpu > busyCpu) {
            m_lastBusy = fired;
            m_lastCpu = cpu;
        }
        const auto late = fired > m_nextProbe ? fired - m_nextProbe : Clock::duration::zero();
        m_longestWait = std::max(m_longestWait, seconds(late));
        m_nextProbe = fired + probeInterval;
        if (fired - m_lastBusy >= quietNeeded)
            finish();
    }

    // What one key and the repaint it asks for take.
    double keyCost() const
    {
        const Clock::time_point start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pane, &press);
        QCoreApplication::sendEvent(m_pane, &release);
        QCoreApplication::sendPostedEvents();
        m_pane->viewport()->repaint();
        return seconds(Clock::now() - start);
    }

    void finish()
    {
        m_probe.stop();
        std::printf("paint=%.3f idle=%.3f key=%.1f hwm=%ld", seconds(m_painted - m_confirmed),
                    seconds(m_lastBusy - m_confirmed), (m_longestWait + keyCost()) * 1000,
                    peakResidentKilobytes());
        if (!m_savePath.isEmpty()) {
            m_boxes.answers.push_back(m_savePath);
            const Clock::time_point start = Clock::now();
            emit m_form.findChild<TVrDemoButton*>("VrDemoButton4")->clicked();
            std::printf(" save=%.3f", seconds(Clock::now() - start));
        }
        std::printf("\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    TForm1& m_form;
    ScriptedBoxes& m_boxes;
    QString m_savePath;
    TextPane* m_pane;
    QTimer m_probe;
    Clock::time_point m_confirmed, m_painted, m_lastBusy, m_nextProbe;
    double m_lastCpu = 0;
    double m_longestWait = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [SAVE_TO]\n", argv[0]);
        return 2;
    }
    ScriptedBoxes boxes;
    TForm1 form(boxes);
    LoadTimer timer(form, boxes, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    form.show();
    // Starts once the window is up and has settled, as a user's click would.
    QTimer::singleShot(1000, &timer, [&] { timer.start(QString::fromLocal8Bit(argv[1])); });
    return application.exec();
}
