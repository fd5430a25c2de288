// The real main window with its open and save dialogs answered at once, driven with key events
// the way a user's keys arrive, timed inside the process.
//   quillstone_loadbench [--keys] [--edits] [--zoom] [--goto LINE] [--find-at OFFSET,...] [--find-none]
//                        [--count-typed PATTERN] [--save SAVE_TO] FILE
// Prints one line, field by field as each is measured, ending in "end" (a run cut short lacks it):
//   paint=<s> answer=<s> idle=<s> hwm=<kB> base=<kB> [save=<s>] [<key figures>] end
// or error=<message>. Times of loads are from the moment the dialog is confirmed: "paint" to the
// end of the first paint of the pane that shows the text; "answer" to the end of the paint that
// follows the first key handled after it (a key posted at that first paint). "idle" is the last
// moment the CPU time grew before 500 ms in which it grew by less than 25 ms. "hwm" is the peak
// resident memory, "base" what it was just before the load.
// A key's time runs from posting it to the pane until its repaint has been painted, the event
// loop doing everything else it would meanwhile. Series print <name>Median=<ms> <name>Worst=<ms>,
// single keys <name>=<ms>, and either <name>Cpu=<ms>: the CPU time the program spent during the
// slowest one (all its threads).
//   --keys   100 characters typed at the start, the middle and the end of the text
//   --edits  the first Backspace; Ctrl+End and PgDn; Ctrl+A, Ctrl+C, Delete, Ctrl+Z; a 50 MB Ctrl+V, Ctrl+Z
//   --zoom   in the middle of the text, Ctrl++ five times and Ctrl+- five times, five times over
//   --goto   Ctrl+G, LINE in the "Go to Line" dialog, then its Enter timed as goToLine, to the pane's
//            paint of that line
//   --find-at OFFSET,...  a word of its own put at each offset, then, for each in turn with the
//            caret at the start, the word in "Find" and its Enter timed as find<N>, to the paint of
//            the match selected
//   --find-none  a word the text lacks in "Find", its Enter timed as findNone to the end of the
//            search (no paint follows a miss); then a letter typed into the empty "Find what",
//            timed as firstHighlight to the pane's paint and as countDone to the count shown
//   --count-typed PATTERN  "Regular expression" ticked and PATTERN typed into the empty "Find
//            what" key by key, each key's count cancelling the one before; countTyped is from the
//            last key to the count shown

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "controls/hoverbutton.h"
#include "controls/modalboxes.h"
#include "core/textbuffer.h"
#include "textpane/textpane.h"
#include "tform1.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double milliseconds(Clock::duration duration)
{
    return seconds(duration) * 1000;
}

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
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

void print(const char* format, auto... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

// The middle of the text, where a caret may stand: never between the CR and the LF of a break.
TextBuffer::Offset middleOf(const TextBuffer& buffer)
{
    TextBuffer::Offset middle = buffer.size() / 2;
    if (middle > 0 && buffer.byteAt(middle) == '\n' && buffer.byteAt(middle - 1) == '\r')
        --middle;
    return middle;
}

// Text as it comes from another program's clipboard: lines of 78 characters, LF between them.
QString clipboardText(qsizetype size)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789  ";
    QString text(size, Qt::Uninitialized);
    std::uint32_t seed = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1103515245 + 12345;
        text[i] = i % 79 == 78 ? QChar(u'\n') : QChar(letters[(seed >> 16) % 64]);
    }
    return text;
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
        print(" error=%s\n", qPrintable(text));
        std::_Exit(1);
    }
};

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // What X delivers with the key: the character typed, or the control character of Ctrl+letter.
    QString text = {};
};

const Key typed {Qt::Key_A, Qt::NoModifier, QStringLiteral("a")};
const Key left {Qt::Key_Left};
const Key right {Qt::Key_Right};
const Key backspace {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")};
const Key del {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")};
const Key ctrlHome {Qt::Key_Home, Qt::ControlModifier};
const Key ctrlEnd {Qt::Key_End, Qt::ControlModifier};
const Key pageDown {Qt::Key_PageDown};
const Key ctrlA {Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")};
const Key ctrlC {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")};
const Key ctrlV {Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")};
const Key ctrlZ {Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")};
const Key ctrlPlus {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("+")};
const Key ctrlMinus {Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-")};
const Key ctrlG {Qt::Key_G, Qt::ControlModifier, QStringLiteral("\x07")};
const Key enter {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const Key ctrlF {Qt::Key_F, Qt::ControlModifier, QStringLiteral("\x06")};
const Key escape {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")};
const Key letterQ {Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q")};

struct Options {
    QString path;
    QString savePath;
    bool keys = false;
    bool edits = false;
    bool zoom = false;
    QString goToLine;
    QString findAt;
    bool findNone = false;
    QString countTyped;
};

class Bench : public QObject {
public:
    Bench(TForm1& form, ScriptedBoxes& boxes, Options options)
        : m_form(form), m_boxes(boxes), m_options(std::move(options)),
          m_pane(form.findChild<TextPane*>("Memo1"))
    {
        m_probe.setTimerType(Qt::PreciseTimer);
        m_probe.setInterval(probeInterval);
        connect(&m_probe, &QTimer::timeout, this, &Bench::probe);
        m_pane->installEventFilter(this);
        m_pane->viewport()->installEventFilter(this);
    }

    void start()
    {
        m_form.activateWindow();
        m_pane->setFocus();
        m_baseKilobytes = peakResidentKilobytes();
        m_boxes.answers.push_back(m_options.path);
        m_loading = true;
        m_confirmed = Clock::now();
        emit m_form.findChild<TVrDemoButton*>("VrDemoButton1")->clicked();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_keyTarget && event->type() == QEvent::KeyPress && m_timing && !m_handlingKey) {
            // Handled through here, so that the key is known to be done with.
            m_handlingKey = true;
            QCoreApplication::sendEvent(watched, event);
            m_handlingKey = false;
            keyHandled();
            return true;
        }
        if (watched != m_pane->viewport() || event->type() != QEvent::Paint || m_painting)
            return false;
        const bool firstPaint = m_loading && !m_pane->buffer().empty();
        if (!firstPaint && !m_timing)
            return false;
        // The paint is done once the viewport has handled it.
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        const Clock::time_point painted = Clock::now();
        if (firstPaint)
            shown(painted);
        else if (m_handlingKey)
            m_paintedWhileHandling = painted;
        else if (m_keyHandled)
            keyPainted(painted);
        return true;
    }

private:
    static constexpr std::chrono::milliseconds probeInterval {20};
    static constexpr std::chrono::milliseconds quietNeeded {500};
    // 5 % of the quiet stretch: well above a caret blink and the probe, far below any real work.
    static constexpr double busyCpu = 0.025;
    // Keys follow each other at the pace of a held key's autorepeat.
    static constexpr int keyGapMs = 30;
    static constexpr int keysPerSeries = 100;
    static constexpr int noPaintAfterMs = 500;
    static constexpr qsizetype pasteSize = 50 * 1000 * 1000;

    // A key's time, and the CPU time the program spent meanwhile: where the two differ, the
    // key waited for a core.
    struct Timing {
        double milliseconds;
        double cpuMilliseconds;
        friend bool operator<(const Timing& a, const Timing& b) { return a.milliseconds < b.milliseconds; }
    };
    using Series = std::vector<Timing>;

    // One step of the script: a call made at once, or a key timed into `series` (none: untimed),
    // sent to the pane or to the widget `target` names when the key is due.
    struct Step {
        std::function<void()> call;
        Key key;
        Series* series = nullptr;
        std::function<QWidget*()> target = {};
        // Timed to the end of its handling, not to a paint.
        bool untilHandled = false;
        // A step that waits until this holds, the event loop running meanwhile.
        std::function<bool()> until = {};
    };

    void shown(Clock::time_point painted)
    {
        m_loading = false;
        print("paint=%.3f", seconds(painted - m_confirmed));
        const Key& answering = m_pane->cursorPosition() < m_pane->buffer().size() ? right : left;
        timeKey(answering, [this](Clock::time_point answered) {
            print(" answer=%.3f", seconds(answered - m_confirmed));
            m_lastBusy = answered;
            m_lastCpu = processCpuSeconds();
            m_probe.start();
        });
    }

    void probe()
    {
        const Clock::time_point fired = Clock::now();
        const double cpu = processCpuSeconds();
        if (cpu - m_lastCpu > busyCpu) {
            m_lastBusy = fired;
            m_lastCpu = cpu;
        }
        if (fired - m_lastBusy < quietNeeded)
            return;
        m_probe.stop();
        print(" idle=%.3f hwm=%ld base=%ld", seconds(m_lastBusy - m_confirmed), peakResidentKilobytes(),
              m_baseKilobytes);
        if (!m_options.savePath.isEmpty()) {
            m_boxes.answers.push_back(m_options.savePath);
            const Clock::time_point start = Clock::now();
            emit m_form.findChild<TVrDemoButton*>("VrDemoButton4")->clicked();
            print(" save=%.3f", seconds(Clock::now() - start));
        }
        script();
        nextStep();
    }

    void script()
    {
        // The first edit after the load: the answering key moved the caret off the first byte.
        if (m_options.edits)
            timed("backspace", backspace);
        if (m_options.keys) {
            typeAt("keyStart", [] { return TextBuffer::Offset(0); });
            typeAt("keyMiddle", [this] { return middleOf(m_pane->buffer()); });
            typeAt("keyEnd", [this] { return m_pane->buffer().size(); });
        }
        if (m_options.zoom)
            zoomAtTheMiddle();
        if (!m_options.goToLine.isEmpty())
            goToLine();
        if (!m_options.findAt.isEmpty())
            findAt();
        if (m_options.findNone)
            findNone();
        if (!m_options.countTyped.isEmpty())
            countTyped();
        if (!m_options.edits)
            return;
        for (int i = 0; i < 10; ++i) {
            key(ctrlHome);
            key(ctrlEnd, &m_series["ctrlEnd"]);
        }
        report("ctrlEnd");
        key(ctrlHome);
        for (int i = 0; i < keysPerSeries; ++i)
            key(pageDown, &m_series["pageDown"]);
        report("pageDown");
        timed("selectAll", ctrlA);
        timed("copyAll", ctrlC);
        timed("deleteAll", del);
        timed("deleteUndo", ctrlZ);
        call([this] {
            QGuiApplication::clipboard()->setText(clipboardText(pasteSize));
            const TextBuffer::Offset middle = middleOf(m_pane->buffer());
            m_pane->setSelection(middle, middle);
        });
        timed("paste", ctrlV);
        timed("pasteUndo", ctrlZ);
    }

    // A series of typed characters at the place `where` gives when the series starts. One step
    // left and back first brings the caret into view, as the click that put it there would have.
    void typeAt(const std::string& name, std::function<TextBuffer::Offset()> where)
    {
        call([this, where] {
            const TextBuffer::Offset caret = where();
            m_pane->setSelection(caret, caret);
        });
        call([this] {
            const bool atStart = m_pane->cursorPosition() == 0;
            m_steps.push_front({{}, atStart ? left : right});
            m_steps.push_front({{}, atStart ? right : left});
        });
        for (int i = 0; i < keysPerSeries; ++i)
            key(typed, &m_series[name]);
        report(name);
    }

    // Every step lays out the rows shown afresh at the new size, never more; steps stay within
    // the zoom's bounds, where a key would change nothing and paint nothing.
    void zoomAtTheMiddle()
    {
        call([this] {
            const TextBuffer::Offset middle = middleOf(m_pane->buffer());
            m_pane->setSelection(middle, middle);
        });
        key(left);
        key(right);
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 5; ++i)
                key(ctrlPlus, &m_series["zoom"]);
            for (int i = 0; i < 5; ++i)
                key(ctrlMinus, &m_series["zoom"]);
        }
        report("zoom");
    }

    // The dialog opened by its key, the line number typed into its field at once, then its Enter.
    void goToLine()
    {
        key(ctrlG);
        const auto field = [this] { return m_form.findChild<QLineEdit*>("lineNumber"); };
        call([this, field] {
            if (!field()) {
                print(" error=no Go to Line dialog\n");
                std::_Exit(1);
            }
            field()->setText(m_options.goToLine);
        });
        m_steps.push_back({{}, enter, &m_series["goToLine"], field});
        report("goToLine");
    }

    static QString word(int number) { return QStringLiteral("QSWORD%1Z").arg(number); }
    QLineEdit* findField() const
    {
        const QObject* field = m_form.findChild<QObject*>("findWhat");
        return field ? field->findChild<QLineEdit*>() : nullptr;
    }
    void openFind()
    {
        call([this] { m_pane->setFocus(); });
        key(ctrlF);
        call([this] {
            if (!findField()) {
                print(" error=no Find dialog\n");
                std::_Exit(1);
            }
        });
    }
    // "Find what" set to `text` with the caret at the start of the text; a moment for its count.
    void searchFor(const QString& text)
    {
        call([this, text] {
            m_pane->setSelection(0, 0);
            findField()->setText(text);
        });
        pause(300);
    }
    void pause(int ms)
    {
        call([this, ms] { m_pauseUntil = Clock::now() + std::chrono::milliseconds(ms); });
        m_steps.push_back({{}, {}, nullptr, {}, false, [this] { return Clock::now() >= m_pauseUntil; }});
    }

    void findAt()
    {
        const QStringList offsets = m_options.findAt.split(u',');
        call([this, offsets] {
            // The last first, so that each word lands at its offset.
            for (qsizetype i = offsets.size() - 1; i >= 0; --i) {
                const TextBuffer::Offset at = offsets[i].toULongLong();
                m_pane->setSelection(at, at);
                m_pane->insertBytes(word(int(i + 1)).toStdString());
            }
        });
        openFind();
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            const std::string name = "find" + std::to_string(i + 1);
            searchFor(word(int(i + 1)));
            m_steps.push_back({{}, enter, &m_series[name], [this] { return findField(); }});
            report(name);
        }
        closeFind();
    }

    // Escape: the dialog's highlights and counts end, as the edits timed after it expect.
    void closeFind()
    {
        m_steps.push_back({{}, escape, nullptr, [this] { return findField(); }});
    }

    void findNone()
    {
        openFind();
        searchFor(word(0));
        m_steps.push_back({{}, enter, &m_series["findNone"], [this] { return findField(); }, true});
        report("findNone");
        searchFor(QString());
        m_steps.push_back({{}, letterQ, &m_series["firstHighlight"], [this] { return findField(); }});
        report("firstHighlight");
        waitForCount("countDone");
        closeFind();
    }

    void countTyped()
    {
        openFind();
        searchFor(QString());
        call([this] {
            auto* regularExpression = m_form.findChild<QCheckBox*>("regularExpression");
            if (!regularExpression) {
                print(" error=no regular expression option\n");
                std::_Exit(1);
            }
            regularExpression->setChecked(true);
        });
        const auto field = [this] { return findField(); };
        for (const QChar c : m_options.countTyped)
            m_steps.push_back({{}, {Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c)}, nullptr, field});
        waitForCount("countTyped");
        closeFind();
    }

    // The status tells the count once it is in, whatever came before: the time from the last key,
// and the CPU time the program spent meanwhile.
    void waitForCount(const char* name)
    {
        const auto status = [this] { return m_form.findChild<QLabel*>("status"); };
        m_steps.push_back({{}, {}, nullptr, {}, false, [status] { return status()->text().contains(QLatin1String("match")); }});
        call([this, name] {
            print(" %s=%.1f %sCpu=%.1f", name, milliseconds(Clock::now() - m_countSent), name,
                  (processCpuSeconds() - m_countSentCpu) * 1000);
        });
    }

    void call(std::function<void()> call) { m_steps.push_back({std::move(call), {}}); }
    void key(const Key& key, Series* series = nullptr) { m_steps.push_back({{}, key, series}); }
    void timed(const std::string& name, const Key& pressed)
    {
        key(pressed, &m_series[name]);
        report(name);
    }

    void report(const std::string& name)
    {
        call([this, name] {
            Series& series = m_series[name];
            std::sort(series.begin(), series.end());
            if (series.size() == 1)
                print(" %s=%.1f", name.c_str(), series.front().milliseconds);
            else
                print(" %sMedian=%.1f %sWorst=%.1f", name.c_str(), series[(series.size() - 1) / 2].milliseconds,
                      name.c_str(), series.back().milliseconds);
            print(" %sCpu=%.1f", name.c_str(), series.back().cpuMilliseconds);
        });
    }

    void nextStep()
    {
        while (!m_steps.empty() && (m_steps.front().call || m_steps.front().until)) {
            if (m_steps.front().until) {
                if (!m_steps.front().until()) {
                    QTimer::singleShot(1, this, &Bench::nextStep);
                    return;
                }
                m_steps.pop_front();
                continue;
            }
            const std::function<void()> call = std::move(m_steps.front().call);
            m_steps.pop_front();
            call();
        }
        if (m_steps.empty()) {
            print(" end\n");
            // Tearing down a large text is no part of what is measured.
            std::_Exit(0);
        }
        const Step step = m_steps.front();
        m_steps.pop_front();
        timeKey(
            step.key,
            [this, step](Clock::time_point painted) {
                if (step.series)
                    step.series->push_back({milliseconds(painted - m_sent), (processCpuSeconds() - m_sentCpu) * 1000});
                QTimer::singleShot(keyGapMs, this, &Bench::nextStep);
            },
            step.target ? step.target() : m_pane, step.untilHandled);
        m_countSent = m_sent;
        m_countSentCpu = m_sentCpu;
    }

    // Posts the key's press and release to `target` and calls `done` with the end of the first
    // paint of the pane after the press was handled.
    void timeKey(const Key& key, std::function<void(Clock::time_point)> done, QWidget* target = nullptr,
                 bool untilHandled = false)
    {
        m_untilHandled = untilHandled;
        m_keyTarget = target ? target : m_pane;
        m_keyTarget->installEventFilter(this);
        m_whenPainted = std::move(done);
        m_timing = true;
        m_keyHandled = false;
        m_paintedWhileHandling.reset();
        m_sent = Clock::now();
        m_sentCpu = processCpuSeconds();
        QCoreApplication::postEvent(m_keyTarget, new QKeyEvent(QEvent::KeyPress, key.key, key.modifiers, key.text));
        QCoreApplication::postEvent(m_keyTarget, new QKeyEvent(QEvent::KeyRelease, key.key, key.modifiers, key.text));
    }

    // A key that painted only while it was handled, or not at all, would leave the run waiting:
    // the paint it made is its end, else one is asked for (and its figure shows the wait).
    void keyHandled()
    {
        m_keyHandled = true;
        if (m_untilHandled) {
            keyPainted(Clock::now());
            return;
        }
        QTimer::singleShot(noPaintAfterMs, this, [this, sent = m_sent] {
            if (!m_timing || m_sent != sent)
                return;
            if (m_paintedWhileHandling)
                keyPainted(*m_paintedWhileHandling);
            else
                m_pane->viewport()->update();
        });
    }

    void keyPainted(Clock::time_point painted)
    {
        m_timing = false;
        const auto done = std::move(m_whenPainted);
        done(painted);
    }

    TForm1& m_form;
    ScriptedBoxes& m_boxes;
    const Options m_options;
    TextPane* m_pane;
    QWidget* m_keyTarget = nullptr;
    QTimer m_probe;
    std::deque<Step> m_steps;
    std::map<std::string, Series> m_series;
    std::function<void(Clock::time_point)> m_whenPainted;
    Clock::time_point m_confirmed, m_sent, m_lastBusy;
    double m_lastCpu = 0;
    double m_sentCpu = 0;
    double m_countSentCpu = 0;
    long m_baseKilobytes = 0;
    bool m_loading = false;
    bool m_timing = false;
    bool m_keyHandled = false;
    bool m_handlingKey = false;
    bool m_painting = false;
    bool m_untilHandled = false;
    Clock::time_point m_pauseUntil, m_countSent;
    std::optional<Clock::time_point> m_paintedWhileHandling;
};

std::optional<Options> parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--keys"))
            options.keys = true;
        else if (argument == QLatin1String("--edits"))
            options.edits = true;
        else if (argument == QLatin1String("--zoom"))
            options.zoom = true;
        else if (argument == QLatin1String("--goto") && i + 1 < arguments.size())
            options.goToLine = arguments[++i];
        else if (argument == QLatin1String("--find-at") && i + 1 < arguments.size())
            options.findAt = arguments[++i];
        else if (argument == QLatin1String("--find-none"))
            options.findNone = true;
        else if (argument == QLatin1String("--count-typed") && i + 1 < arguments.size())
            options.countTyped = arguments[++i];
        else if (argument == QLatin1String("--save") && i + 1 < arguments.size())
            options.savePath = arguments[++i];
        else if (options.path.isEmpty() && !argument.startsWith(u'-'))
            options.path = argument;
        else
            return std::nullopt;
    }
    if (options.path.isEmpty())
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: %s [--keys] [--edits] [--zoom] [--goto LINE] [--find-at OFFSET,...] [--find-none] [--count-typed PATTERN] [--save SAVE_TO] FILE\n", argv[0]);
        return 2;
    }
    ScriptedBoxes boxes;
    TForm1 form(boxes);
    Bench bench(form, boxes, *options);
    form.show();
    // Starts once the window is up and has settled, as a user's click would.
    QTimer::singleShot(1000, &bench, &Bench::start);
    return application.exec();
}
