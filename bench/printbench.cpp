// A print of the effects file into a PDF file, as Print does it, without the window: the file
// read in the set its bytes tell, then printed on A4 with the pane's font at paper size. Prints
// one line: "print seconds=S cpu=C peakKB=P baseKB=B bytes=N", where P is the peak of the
// process during the print alone and B what it held before the file was read, once a first
// print of one line has loaded the fonts and the PDF writer, which every print shares.
//   quillstone_printbench FILE OUT.pdf
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include <QApplication>
#include <QPrinter>

#include "core/effectstext.h"
#include "printtext.h"

namespace {

// A line of /proc/self/status in kB: VmRSS now, VmHWM the peak since it was last reset.
long statusKB(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == name) {
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// User and system time of the process so far.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The peak is taken again from what the process holds now (see proc(5), clear_refs).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillstone_printbench FILE OUT.pdf\n");
        return 2;
    }
    const std::atomic<bool> cancelled {false};
    const auto noProgress = [](TextBuffer::Offset, TextBuffer::Offset) {};
    const QFont paneFont(QStringLiteral("MS Sans Serif"), 8, QFont::Bold);
    {
        TextBuffer warm;
        warm.insert(0, "one line");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
        printText({warm.snapshot(0, warm.size()), TextCodec("UTF-8"), QStringLiteral("warm"), paperFont(paneFont)}, printer,
                  cancelled, noProgress);
    }
    const long base = statusKB("VmRSS:");
    EffectsText read = readEffectsText(argv[1], std::nullopt);
    TextBuffer buffer;
    buffer.takeLoaded(std::move(read.loaded));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
    printer.setPageSize(QPageSize(QPageSize::A4));
    const PrintedText text {buffer.snapshot(0, buffer.size()), read.codec, QStringLiteral("effects.fxp"),
                            paperFont(paneFont)};
    resetPeak();
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    printText(text, printer, cancelled, noProgress);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("print seconds=%.3f cpu=%.3f peakKB=%ld baseKB=%ld bytes=%llu\n", seconds.count(),
                cpuSeconds() - cpuBefore, statusKB("VmHWM:"), base, static_cast<unsigned long long>(buffer.size()));
    return 0;
}
