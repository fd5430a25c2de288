// The load path's own work, piece by piece, against memcpy of the same bytes in the same run,
// and the text buffer's: loads, edits, undo, saves and memory. Prints Google Benchmark's usual
// report, then one line per piece for the bench table:
//   row <name> <bytes/s> <memcpy bytes/s> <ratio>
//   buffer <figure> <value>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <chrono>
#include <clocale>
#include <malloc.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "core/effectsfile.h"
#include "effectsfilereader.h"
#include "core/effectstext.h"
#include "core/linebreaks.h"
#include "core/textbuffer.h"
#include "core/textcodec.h"
#include "core/textconversion.h"
#include "core/textsearch.h"
#include "core/unicodeform.h"

namespace {

constexpr std::size_t MB = 1000 * 1000;
constexpr std::size_t sizes[] = {1 * MB, 10 * MB, 100 * MB};
constexpr std::size_t bufferSizes[] = {100 * MB, 1000 * MB};

// Lines of 20 to 100 printable ASCII characters, as an effects file holds them.
std::string generatedText(std::size_t size, const char* lineBreak)
{
    std::string text;
    text.reserve(size + 128);
    unsigned seed = 12345;
    while (text.size() < size) {
        seed = seed * 1103515245 + 12345;
        const std::size_t length = 20 + (seed >> 16) % 81;
        for (std::size_t i = 0; i < length; ++i)
            text += char('!' + (seed >> (i % 16)) % 94);
        text += lineBreak;
    }
    text.resize(size);
    return text;
}

const std::string& crLfText(std::size_t size)
{
    static std::map<std::size_t, std::string> texts;
    auto& text = texts[size];
    if (text.empty())
        text = generatedText(size, "\r\n");
    return text;
}

const std::string& lfText(std::size_t size)
{
    static std::map<std::size_t, std::string> texts;
    auto& text = texts[size];
    if (text.empty())
        text = generatedText(size, "\n");
    return text;
}

// The CR LF text as a file in the page cache, so that reading it measures the read path and
// not the disk.
std::string crLfFile(std::size_t size)
{
    static std::map<std::size_t, std::string> paths;
    auto& path = paths[size];
    if (path.empty()) {
        path = "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size);
        const std::string& text = crLfText(size);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
            std::perror(path.c_str());
    }
    return path;
}

// The LF text as a file, as crLfFile.
std::string lfFile(std::size_t size)
{
    static std::map<std::size_t, std::string> paths;
    auto& path = paths[size];
    if (path.empty()) {
        path = "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-lf-" + std::to_string(size);
        std::ofstream(path, std::ios::binary) << lfText(size);
    }
    return path;
}

// The same lines with a German word in Windows-1252 at the head of one line in every 4 KB: an
// 8-bit text whose character set the load has to find.
std::string westernFile(std::size_t size)
{
    static std::map<std::size_t, std::string> paths;
    auto& path = paths[size];
    if (path.empty()) {
        path = "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-western-" + std::to_string(size);
        std::string text = crLfText(size);
        for (std::size_t at = text.find("\r\n", 0); at != std::string::npos && at + 8 < text.size();
             at = text.find("\r\n", at + 4096))
            std::memcpy(text.data() + at + 2, "Gr\xfc\xdf" "e", 5);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
            std::perror(path.c_str());
    }
    return path;
}

// Lines of Hebrew words in Windows-1255, every byte of a word a letter above ASCII: the 8-bit
// text whose set costs uchardet most to tell.
std::string lettersFile(std::size_t size)
{
    static std::map<std::size_t, std::string> paths;
    auto& path = paths[size];
    if (path.empty()) {
        path = "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-letters-" + std::to_string(size);
        static const char* const words[] = {"\xe4\xf6\xe1\xf2", "\xe4\xf7\xe5\xe3\xed", "\xf9\xf0\xe1\xe7\xf8",
                                            "\xec\xe4\xf9\xe5\xe5\xe0\xe4", "\xf2\xed", "\xe4\xf6\xe1\xf2",
                                            "\xe4\xf0\xe1\xe7\xf8", "\xeb\xf2\xfa", "\xf0\xe9\xfa\xef",
                                            "\xec\xe2\xf8\xe5\xf8", "\xe0\xfa", "\xe6\xe4"};
        std::string text;
        for (std::size_t word = 0; text.size() < size; ++word) {
            text += words[word * 7 % std::size(words)];
            text += word % 12 == 11 ? "\r\n" : " ";
        }
        text.resize(size);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
            std::perror(path.c_str());
    }
    return path;
}

// The CR LF lines of half `size` in UTF-16LE with its mark, a file of `size` bytes.
std::string utf16File(std::size_t size)
{
    static std::map<std::size_t, std::string> paths;
    auto& path = paths[size];
    if (path.empty()) {
        path = "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-utf16-" + std::to_string(size);
        const std::string text = "\xff\xfe" + encodeUnicodeForm(UnicodeForm::Utf16LE, crLfText(size / 2 - 1));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
            std::perror(path.c_str());
    }
    return path;
}

std::string savedFile()
{
    return "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-saved";
}

std::size_t searchSize();

void removeFiles()
{
    for (const std::size_t size : sizes)
        std::remove(("/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size)).c_str());
    std::remove(("/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-" + std::to_string(1000 * MB)).c_str());
    std::remove(savedFile().c_str());
    std::remove(("/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-utf16-" + std::to_string(100 * MB)).c_str());
    std::remove(("/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-lf-" + std::to_string(100 * MB)).c_str());
    for (const std::size_t size : bufferSizes)
        std::remove(("/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-western-" + std::to_string(size)).c_str());
    for (const std::size_t size : {100 * MB, searchSize()})
        std::remove(("/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-settings-" + std::to_string(size)).c_str());
}

void setBytes(benchmark::State& state, std::size_t size)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void memcpyBytes(benchmark::State& state)
{
    const std::string& text = crLfText(std::size_t(state.range(0)));
    std::vector<char> target(text.size());
    for (auto _ : state) {
        std::memcpy(target.data(), text.data(), text.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, text.size());
}

// memcpy into a fresh allocation each time, as the load path's buffers are: the page faults of
// new memory are part of what a load pays.
void memcpyFresh(benchmark::State& state)
{
    const std::string& text = crLfText(std::size_t(state.range(0)));
    for (auto _ : state) {
        std::string target(text.size(), '\0');
        std::memcpy(target.data(), text.data(), text.size());
        benchmark::DoNotOptimize(target.data());
    }
    setBytes(state, text.size());
}

void normaliseCrLf(benchmark::State& state)
{
    const std::string& text = crLfText(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(normaliseLineBreaks(text));
    setBytes(state, text.size());
}

void normaliseLf(benchmark::State& state)
{
    const std::string& text = lfText(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(normaliseLineBreaks(text));
    setBytes(state, text.size());
}

void decodeUtf8(benchmark::State& state)
{
    const std::string& text = crLfText(std::size_t(state.range(0)));
    const TextCodec codec("UTF-8");
    std::u16string units(text.size(), u'\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.decode(text.data(), text.size(), units.data()));
        benchmark::ClobberMemory();
    }
    setBytes(state, text.size());
}

void decodeLatin1(benchmark::State& state)
{
    const std::string& text = crLfText(std::size_t(state.range(0)));
    const TextCodec codec("ISO-8859-1");
    std::u16string units(text.size(), u'\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.decode(text.data(), text.size(), units.data()));
        benchmark::ClobberMemory();
    }
    setBytes(state, text.size());
}

// The file opened, locked and read whole, into memory touched already as memcpy's target is:
// the reader's share of a load.
void readFile(benchmark::State& state)
{
    const std::string path = crLfFile(std::size_t(state.range(0)));
    std::vector<char> target(std::size_t(state.range(0)));
    for (auto _ : state) {
        EffectsFileReader reader(path);
        benchmark::DoNotOptimize(reader.read(target.data(), target.size()));
        benchmark::ClobberMemory();
    }
    setBytes(state, target.size());
}

void sized(benchmark::internal::Benchmark* benchmark)
{
    for (const std::size_t size : sizes)
        benchmark->Arg(std::int64_t(size));
    benchmark->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
}

BENCHMARK(memcpyBytes)->Apply(sized);
BENCHMARK(memcpyFresh)->Apply(sized);
BENCHMARK(normaliseCrLf)->Apply(sized);
BENCHMARK(normaliseLf)->Apply(sized);
BENCHMARK(decodeUtf8)->Apply(sized);
BENCHMARK(decodeLatin1)->Apply(sized);
BENCHMARK(readFile)->Apply(sized);

// --- The text buffer

// One untimed load before a row's timed ones, its memory given back at once: the freed memory
// stays warm for the next load only for a second or two, so without it a 1 GB row's single
// pass runs on memory the host has taken back or not, as the row before left it, and rows read
// side by side (every core and one thread, one character set and another) compare unlike
// states. The floor row gives the cold case.
template <typename Load>
void warmUp(Load&& load)
{
    benchmark::DoNotOptimize(load());
}

// Read, normalise and index into a buffer's block: the buffer's whole load.
void bufferLoad(benchmark::State& state)
{
    const std::string path = crLfFile(std::size_t(state.range(0)));
    warmUp([&] { return readEffectsFile(path).size(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(readEffectsFile(path).size());
    setBytes(state, std::size_t(state.range(0)));
}

// The load as the pane does it, its character set found from the bytes: of ASCII (0), of
// Windows-1252 (1), and of the Windows-1252 text without the search for its set (2).
void charsetLoad(benchmark::State& state)
{
    const std::size_t size = std::size_t(state.range(0));
    const std::string path = state.range(1) == 0 ? crLfFile(size) : westernFile(size);
    const auto load = [&] {
        return state.range(1) == 2 ? readEffectsFile(path).size() : readEffectsText(path, std::nullopt).loaded.size();
    };
    warmUp(load);
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    setBytes(state, size);
}

// The load of 1 MB whose set is guessed: of ASCII (0), and of letters above ASCII alone (1), for
// which uchardet decides.
void guessLoad(benchmark::State& state)
{
    const std::size_t size = std::size_t(state.range(0));
    const std::string path = state.range(1) == 0 ? crLfFile(size) : lettersFile(size);
    const auto load = [&] { return readEffectsText(path, std::nullopt).loaded.size(); };
    warmUp(load);
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    setBytes(state, size);
}

// The buffer's whole load on one thread: what spreading it over the cores buys.
void bufferLoadOneThread(benchmark::State& state)
{
    const std::string path = crLfFile(std::size_t(state.range(0)));
    warmUp([&] { return readEffectsFile(path, nullptr, {}, Parallelism::single()).size(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(readEffectsFile(path, nullptr, {}, Parallelism::single()).size());
    setBytes(state, std::size_t(state.range(0)));
}

// A UTF-16LE file decoded into a buffer, its form found from its mark, on every core and on
// one thread.
void bufferLoadUtf16(benchmark::State& state)
{
    const std::string path = utf16File(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readEffectsText(path, std::nullopt).loaded.size());
    setBytes(state, std::size_t(state.range(0)));
}

void bufferLoadUtf16OneThread(benchmark::State& state)
{
    const std::string path = utf16File(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readEffectsText(path, std::nullopt, nullptr, {}, Parallelism::single()).loaded.size());
    setBytes(state, std::size_t(state.range(0)));
}

// The floor of a load in this run: seconds to write 1 GB of fresh memory advised for huge
// pages, on `threads` threads, each its own share. The memory is the kernel's, not the heap's,
// and given back at the end.
double writeFreshMemory(unsigned threads)
{
    constexpr std::size_t size = 1000 * MB;
    const auto start = std::chrono::steady_clock::now();
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return -1;
    madvise(mapped, size, MADV_HUGEPAGE);
    auto* bytes = static_cast<char*>(mapped);
    {
        std::vector<std::jthread> writers;
        const std::size_t share = size / threads;
        for (unsigned thread = 0; thread < threads; ++thread) {
            const std::size_t from = thread * share;
            const std::size_t length = thread + 1 == threads ? size - from : share;
            writers.emplace_back([=] { std::memset(bytes + from, 'x', length); });
        }
    }
    benchmark::DoNotOptimize(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    munmap(mapped, size);
    return seconds;
}

// Written cold, after a pause in which the host takes back the memory freed before, and warm,
// taken again at once after it was given back: on every core and on one thread.
void freshMemoryFloor(benchmark::State& state)
{
    constexpr auto hostTakesBack = std::chrono::seconds(5);
    const unsigned cores = usableCores();
    for (auto _ : state) {
        std::this_thread::sleep_for(hostTakesBack);
        state.counters["cold_every_core"] = writeFreshMemory(cores);
        state.counters["warm_every_core"] = writeFreshMemory(cores);
        state.counters["warm_one_thread"] = writeFreshMemory(1);
        std::this_thread::sleep_for(hostTakesBack);
        state.counters["cold_one_thread"] = writeFreshMemory(1);
    }
}

// Convert To UTF-8 of 100 MB of Windows-1252, as the pane does it: the text written in the set
// and put in as one undo step, timed alone; then its undo, timed alone.
void convertToUtf8(benchmark::State& state)
{
    const std::size_t size = 100 * MB;
    TextBuffer buffer;
    buffer.takeLoaded(readEffectsFile(westernFile(size)));
    const TextCodec from("WINDOWS-1252");
    const TextCodec to("UTF-8");
    double undoSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto converted = convertedText(buffer, from, to);
        std::get<ConvertedText>(converted).commit();
        const auto done = std::chrono::steady_clock::now();
        buffer.undo();
        undoSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - done).count();
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
    }
    state.counters["undo_seconds"] = undoSeconds / double(state.iterations());
    setBytes(state, size);
}

// The same with the process's huge pages turned off: what asking for them buys.
void bufferLoadSmallPages(benchmark::State& state)
{
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    bufferLoad(state);
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
}

// A file of lone LF breaks: every line gains a byte as it is read.
void bufferLoadLf(benchmark::State& state)
{
    const std::size_t size = std::size_t(state.range(0));
    const std::string path = "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-lf";
    {
        std::ofstream(path, std::ios::binary) << lfText(size);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(readEffectsFile(path).size());
    std::remove(path.c_str());
    setBytes(state, size);
}

TextBuffer& loadedBuffer()
{
    static TextBuffer buffer;
    if (buffer.empty())
        buffer.takeLoaded(readEffectsFile(crLfFile(100 * MB)));
    return buffer;
}

// Edits of a few bytes anywhere in 100 MB, each recorded for undo.
void bufferRandomEdits(benchmark::State& state)
{
    TextBuffer buffer;
    buffer.takeLoaded(readEffectsFile(crLfFile(100 * MB)));
    std::mt19937_64 random(1);
    for (auto _ : state) {
        const TextBuffer::Offset at = random() % buffer.size();
        if (random() % 2)
            buffer.insert(at, "edit", TextBuffer::EditKind::Other);
        else
            buffer.remove(at, at + 4, TextBuffer::EditKind::Other);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}

// Timed alone with the clock, the paste's redo in between not counted.
void bufferUndoPaste(benchmark::State& state)
{
    TextBuffer& buffer = loadedBuffer();
    buffer.insert(buffer.size() / 2, crLfText(10 * MB));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        buffer.undo();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        buffer.redo();
    }
    buffer.undo();
}

// Ctrl+A, Delete and its undo: the 100 MB stay where they are, in the history's pieces.
void bufferDeleteAllUndo(benchmark::State& state)
{
    TextBuffer& buffer = loadedBuffer();
    for (auto _ : state) {
        buffer.remove(0, buffer.size(), TextBuffer::EditKind::Delete);
        buffer.undo();
    }
}

// A durable save of 100 MB, unchanged or after an edit in the middle, from a clean page cache
// state; against `cp` and `sync` of the same file.
void bufferSave(benchmark::State& state)
{
    TextBuffer buffer;
    buffer.takeLoaded(readEffectsFile(crLfFile(100 * MB)));
    if (state.range(0) != 0)
        buffer.insert(buffer.size() / 2, "an edit\r\n");
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(savedFile().c_str());
        ::sync();
        state.ResumeTiming();
        writeEffectsFile(savedFile(), buffer);
    }
}

void copyAndSync(benchmark::State& state)
{
    const std::string command = "cp " + crLfFile(100 * MB) + " " + savedFile() + " && sync";
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(savedFile().c_str());
        ::sync();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
}

std::uint64_t statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(std::strlen(field)));
    }
    return 0;
}

// The most memory a 100 MB load into a buffer takes at once, per byte of the file, with CR LF
// breaks (0) or LF ones (1), which grow the text as it loads: the peak resident size is reset
// first (clear_refs), then read against what was resident before.
void bufferPeakMemory(benchmark::State& state)
{
    const std::string path = state.range(0) == 0 ? crLfFile(100 * MB) : lfFile(100 * MB);
    double perByte = 0;
    for (auto _ : state) {
        // Freed memory the heap still holds would be reused unseen.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::uint64_t before = statusKilobytes("VmRSS:");
        {
            TextBuffer buffer;
            buffer.takeLoaded(readEffectsFile(path));
            state.counters["lines"] = double(buffer.lineCount());
        }
        perByte = double(statusKilobytes("VmHWM:") - before) * 1024 / double(100 * MB);
    }
    state.counters["peak_per_byte"] = perByte;
}

void bufferSized(benchmark::internal::Benchmark* benchmark)
{
    for (const std::size_t size : bufferSizes)
        benchmark->Arg(std::int64_t(size));
    benchmark->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
}

BENCHMARK(memcpyFresh)->Arg(std::int64_t(1000 * MB))->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
BENCHMARK(bufferLoad)->Apply(bufferSized);
BENCHMARK(bufferLoadOneThread)->Apply(bufferSized);
BENCHMARK(bufferLoadSmallPages)->Apply(bufferSized);
BENCHMARK(bufferLoadUtf16)->Arg(std::int64_t(100 * MB))->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
BENCHMARK(bufferLoadUtf16OneThread)->Arg(std::int64_t(100 * MB))->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
BENCHMARK(freshMemoryFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(charsetLoad)
    ->ArgsProduct({{std::int64_t(100 * MB), std::int64_t(1000 * MB)}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(guessLoad)->ArgsProduct({{std::int64_t(MB)}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(convertToUtf8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(bufferLoadLf)->Arg(std::int64_t(100 * MB))->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
BENCHMARK(bufferRandomEdits)->MinTime(1)->UseRealTime();
BENCHMARK(bufferUndoPaste)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseManualTime();
BENCHMARK(bufferDeleteAllUndo)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();
BENCHMARK(bufferSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(copyAndSync)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(bufferPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();

// --- The search

// The large text's size: 1 GB, or QUILLSTONE_SEARCH_MB megabytes for a quick look.
std::size_t searchSize()
{
    const char* megabytes = std::getenv("QUILLSTONE_SEARCH_MB");
    return megabytes ? std::size_t(std::atoll(megabytes)) * MB : 1000 * MB;
}

// Lines that each start with "key=", as an effects file's settings do: 1.5 M of them in 100 MB.
const std::string& settingsText(std::size_t size)
{
    static std::map<std::size_t, std::string> texts;
    auto& text = texts[size];
    if (text.empty()) {
        text = generatedText(size, "\r\nkey=");
        text.resize(size);
    }
    return text;
}

std::string settingsFile(std::size_t size)
{
    static std::map<std::size_t, std::string> paths;
    auto& path = paths[size];
    if (path.empty()) {
        path = "/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-settings-" + std::to_string(size);
        std::ofstream(path, std::ios::binary) << settingsText(size);
    }
    return path;
}

TextBuffer& searchBuffer(bool edited)
{
    static TextBuffer plain;
    static TextBuffer randomlyEdited;
    TextBuffer& buffer = edited ? randomlyEdited : plain;
    if (buffer.empty()) {
        buffer.takeLoaded(readEffectsFile(settingsFile(searchSize())));
        std::mt19937_64 random(7);
        for (int i = 0; edited && i < 100000; ++i) {
            const TextBuffer::Offset at = random() % buffer.size();
            if (random() % 2)
                buffer.insert(at, "edit");
            else
                buffer.remove(at, at + 4);
        }
    }
    return buffer;
}

// Counts of patterns that occur nowhere in the text (so the whole text is scanned): a literal,
// ignoring case, whole word; regular expressions with a literal and without one.
const SearchQuery searchQueries[] = {
    {"quillstone", true, false, false},
    {"quillstone", false, false, false},
    {"quillstone", true, true, false},
    {"quill\\w+stone", true, false, true},
    {"[A-Za-z]{30}", true, false, true},
};

// The jobs on every core the process may use (threads 0) and on one (1).
Parallelism threadsOf(std::int64_t threads)
{
    return threads == 1 ? Parallelism::single() : Parallelism();
}

void searchCount(benchmark::State& state)
{
    TextSearch search(searchQueries[state.range(0)], TextCodec("UTF-8"));
    search.setParallelism(threadsOf(state.range(2)));
    TextBuffer& buffer = searchBuffer(state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.count(buffer));
    setBytes(state, std::size_t(buffer.size()));
}

// The count the Find dialog runs when a regular expression is typed with its other options as
// they start (case ignored), over a file read as the program reads it (its character set found
// from its bytes in the user's locale): QUILLSTONE_COUNT_FILE, with QUILLSTONE_COUNT_PATTERN or
// [A-Za-z]{30}. The figure the dialog's count is held against.
void searchCountFile(benchmark::State& state, const std::string& path, const std::string& pattern)
{
    // The program runs in the user's locale, whose set an ASCII file is read in.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "");
    EffectsText text = readEffectsText(path, std::nullopt);
    std::setlocale(LC_ALL, locale.c_str());
    TextBuffer buffer;
    buffer.takeLoaded(std::move(text.loaded));
    const TextSearch search(SearchQuery{pattern, false, false, true}, text.codec);
    TextBuffer::Offset matches = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(matches = search.count(buffer.snapshot(0, buffer.size())));
    state.counters["matches"] = double(matches);
    state.SetLabel(text.codec.charsetName());
    setBytes(state, std::size_t(buffer.size()));
}

// glibc memmem over the same bytes in one piece: the library's own speed.
void searchMemmem(benchmark::State& state)
{
    const std::string& text = settingsText(searchSize());
    for (auto _ : state) {
        std::size_t count = 0;
        for (const char* at = text.data(); (at = static_cast<const char*>(memmem(at, std::size_t(text.data() + text.size() - at), "quillstone", 10)));
             at += 10)
            ++count;
        benchmark::DoNotOptimize(count);
    }
    setBytes(state, text.size());
}

// The peers on the same file: grep -c -F and -P, sed for Replace All. grep's count goes through
// a pipe: with its output on /dev/null GNU grep stops at the first match instead of counting.
void searchTool(benchmark::State& state)
{
    static const char* const commands[] = {"grep -c -F quillstone %s | cat > /dev/null",
                                           "grep -c -P 'quill\\w+stone' %s | cat > /dev/null",
                                           "grep -c -P '[A-Za-z]{30}' %s | cat > /dev/null", "sed 's/key=/Key:/g' %s > /dev/null",
                                           "sed 's/key=/Key:/g' %s > /dev/null"};
    const std::size_t size = state.range(0) == 3 ? 100 * MB : searchSize();
    char command[512];
    std::snprintf(command, sizeof command, commands[state.range(0)], settingsFile(size).c_str());
    for (auto _ : state) {
        if (std::system(command) > 256)
            state.SkipWithError("the command failed");
    }
    setBytes(state, size);
}

// Replace All of every "key=" (1.5 M in 100 MB, 15 M in 1 GB) as one undo step, timed alone;
// then its undo, timed alone; and the memory the step adds, per byte of the text.
void searchReplaceAll(benchmark::State& state)
{
    const std::size_t size = state.range(0) == 0 ? 100 * MB : searchSize();
    TextBuffer buffer;
    buffer.takeLoaded(readEffectsFile(settingsFile(size)));
    TextSearch search(SearchQuery{"key=", true, false, false}, TextCodec("UTF-8"));
    search.setParallelism(threadsOf(state.range(1)));
    double undoSeconds = 0;
    double added = 0;
    TextBuffer::Offset replaced = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::uint64_t before = statusKilobytes("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        replaced = search.replaceAll(buffer, "Key:");
        const auto done = std::chrono::steady_clock::now();
        added = double(statusKilobytes("VmRSS:") - before) * 1024 / double(size);
        buffer.undo();
        undoSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - done).count();
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
    }
    state.counters["matches"] = double(replaced);
    state.counters["undo_seconds"] = undoSeconds / double(state.iterations());
    state.counters["added_per_byte"] = added;
    setBytes(state, size);
}

// Five rounds of a Replace All of every "key=" in 100 MB, its undo and a letter typed, which
// ends the redo: the memory resident after them over what was before the load, and what the
// buffer's blocks take, each per byte of the text. Blocks no step can reach are given back.
void searchReplaceAllRounds(benchmark::State& state)
{
    const std::string path = settingsFile(100 * MB);
    double resident = 0;
    double held = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::uint64_t before = statusKilobytes("VmRSS:");
        TextBuffer buffer;
        buffer.takeLoaded(readEffectsFile(path));
        TextSearch search(SearchQuery{"key=", true, false, false}, TextCodec("UTF-8"));
        for (int round = 0; round < 5; ++round) {
            search.replaceAll(buffer, "Key:");
            buffer.undo();
            buffer.insert(TextBuffer::Offset(round), "k", TextBuffer::EditKind::Typing);
        }
        malloc_trim(0);
        resident = double(statusKilobytes("VmRSS:") - before) * 1024 / double(buffer.size());
        held = double(buffer.heldBytes()) / double(buffer.size());
    }
    state.counters["resident_per_byte"] = resident;
    state.counters["held_per_byte"] = held;
}

BENCHMARK(searchCount)->ArgsProduct({{0, 1, 2, 3, 4}, {0}, {0, 1}})->Args({0, 1, 0})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(searchMemmem)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(searchTool)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(searchReplaceAll)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(searchReplaceAllRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Keeps the bytes per second of every run, by name, for the ratio lines. Its report is plain
// text whatever --benchmark_color says (a reporter of our own is not told of it): the code that
// ends each coloured line would begin the next one, and bench/run.sh reads the lines that begin
// with "row ".
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end())
                m_bytesPerSecond[run.benchmark_name()] = found->second.value;
            m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [name, counter] : run.counters)
                m_counters[run.benchmark_name() + "." + name] = counter.value;
        }
    }

    void printRatios() const
    {
        for (const auto& [name, rate] : m_bytesPerSecond) {
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            const std::string size = name.substr(slash);
            // A buffer's load makes fresh memory of its own, and is held to memcpy that does too.
            const bool buffer = name.rfind("buffer", 0) == 0;
            const auto reference = m_bytesPerSecond.find((buffer ? "memcpyFresh" : "memcpyBytes") + size);
            if (name.rfind("memcpyBytes", 0) == 0 || reference == m_bytesPerSecond.end())
                continue;
            std::printf("row %s %.0f %.0f %.3f\n", name.c_str(), rate, reference->second, rate / reference->second);
        }
        printFigure("edits100MBPerSecond", counter("bufferRandomEdits/min_time:1.000/real_time.items_per_second"));
        printFigure("undoPaste10MBMicroseconds", seconds("bufferUndoPaste/iterations:200/manual_time") * 1e6);
        printFigure("deleteAllUndo100MBMicroseconds", seconds("bufferDeleteAllUndo/iterations:200/real_time") * 1e6);
        printFigure("saveUnchanged100MBSeconds", seconds("bufferSave/0/iterations:5/real_time"));
        printFigure("saveEdited100MBSeconds", seconds("bufferSave/1/iterations:5/real_time"));
        printFigure("copySync100MBSeconds", seconds("copyAndSync/iterations:5/real_time"));
        printFigure("peakPerByte100MB", counter("bufferPeakMemory/0/iterations:1/real_time.peak_per_byte"));
        printFigure("peakPerByteLf100MB", counter("bufferPeakMemory/1/iterations:1/real_time.peak_per_byte"));
        printFigure("replaceAllRoundsResidentPerByte", counter("searchReplaceAllRounds/iterations:1/real_time.resident_per_byte"));
        printFigure("replaceAllRoundsHeldPerByte", counter("searchReplaceAllRounds/iterations:1/real_time.held_per_byte"));
        static const char* const floors[][2] = {{"cold_every_core", "ColdEveryCore"}, {"warm_every_core", "WarmEveryCore"},
                                                {"cold_one_thread", "ColdOneThread"}, {"warm_one_thread", "WarmOneThread"}};
        for (const auto& [counterName, figure] : floors)
            printFigure(("freshMemory1GB" + std::string(figure) + "Seconds").c_str(),
                        counter(std::string("freshMemoryFloor/iterations:1/real_time.") + counterName));
        for (const char* size : {"100000000", "1000000000"}) {
            const std::string at = std::string("charsetLoad/") + size;
            const double ascii = seconds(at + "/0/min_time:0.500/real_time");
            const double western = seconds(at + "/1/min_time:0.500/real_time");
            const double bare = seconds(at + "/2/min_time:0.500/real_time");
            const std::string label = std::string(size) == "100000000" ? "100MB" : "1GB";
            printFigure(("charsetLoadAscii" + label + "Seconds").c_str(), ascii);
            printFigure(("charsetLoadWestern" + label + "Seconds").c_str(), western);
            printFigure(("charsetLoadBare" + label + "Seconds").c_str(), bare);
        }
        printFigure("guessLoadAscii1MBSeconds", seconds("guessLoad/1000000/0/min_time:0.500/real_time"));
        printFigure("guessLoadLetters1MBSeconds", seconds("guessLoad/1000000/1/min_time:0.500/real_time"));
        static const char* const counts[] = {"Literal", "Caseless", "WholeWord", "RegexWithLiteral", "RegexClass"};
        printFigure("cores", usableCores());
        for (int query = 0; query < 5; ++query) {
            for (const char* threads : {"0", "1"})
                printSearch(std::string("count") + counts[query] + (threads[0] == '1' ? "OneThread" : ""),
                            "searchCount/" + std::to_string(query) + "/0/" + threads + "/iterations:3/real_time");
        }
        printSearch("countLiteralAfterEdits", "searchCount/0/1/0/iterations:3/real_time");
        printSearch("countFile", "searchCountFile/iterations:3/process_time/real_time");
        printFigure("countFileMatches", counter("searchCountFile/iterations:3/process_time/real_time.matches"));
        printSearch("memmem", "searchMemmem/iterations:3/real_time");
        printSearch("memcpyFresh100MB", "memcpyFresh/100000000/min_time:0.300/real_time");
        static const char* const tools[] = {"grepF", "grepPLiteral", "grepPClass", "sed100MB"};
        for (int tool = 0; tool < 4; ++tool)
            printSearch(tools[tool], "searchTool/" + std::to_string(tool) + "/iterations:3/real_time");
        for (const char* run : {"0/0", "1/0", "0/1", "1/1"}) {
            const std::string name = std::string("searchReplaceAll/") + run + "/iterations:3/manual_time";
            const std::string label = std::string(run[0] == '0' ? "100MB" : "Large") + (run[2] == '1' ? "OneThread" : "");
            printSearch("replaceAll" + label, name);
            printFigure(("replaceAllMatches" + label).c_str(), counter(name + ".matches"));
            printFigure(("replaceAllUndoSeconds" + label).c_str(), counter(name + ".undo_seconds"));
            printFigure(("replaceAllAddedPerByte" + label).c_str(), counter(name + ".added_per_byte"));
        }
    }

private:
    double seconds(const std::string& name) const
    {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? -1 : found->second;
    }

    double counter(const std::string& name) const
    {
        const auto found = m_counters.find(name);
        return found == m_counters.end() ? -1 : found->second;
    }

    // search <figure> <seconds> <bytes/s>
    void printSearch(const std::string& figure, const std::string& name) const
    {
        const auto rate = m_bytesPerSecond.find(name);
        if (seconds(name) >= 0 && rate != m_bytesPerSecond.end())
            std::printf("search %s %.6g %.6g\n", figure.c_str(), seconds(name), rate->second);
    }

    static void printFigure(const char* name, double value)
    {
        if (value >= 0)
            std::printf("buffer %s %.6g\n", name, value);
    }

    std::map<std::string, double> m_bytesPerSecond;
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_counters;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (const char* path = std::getenv("QUILLSTONE_COUNT_FILE")) {
        const char* pattern = std::getenv("QUILLSTONE_COUNT_PATTERN");
        benchmark::RegisterBenchmark("searchCountFile", searchCountFile, std::string(path),
                                     std::string(pattern ? pattern : "[A-Za-z]{30}"))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    removeFiles();
    benchmark::Shutdown();
    return 0;
}
