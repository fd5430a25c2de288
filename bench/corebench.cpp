// The load path's own work, piece by piece, against memcpy of the same bytes in the same run.
// Prints Google Benchmark's usual report, then one line per piece for the bench table:
//   row <name> <bytes/s> <memcpy bytes/s> <ratio>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "effectsfile.h"
#include "linebreaks.h"
#include "textcodec.h"

namespace {

constexpr std::size_t MB = 1000 * 1000;
constexpr std::size_t sizes[] = {1 * MB, 10 * MB, 100 * MB};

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

void removeFiles()
{
    for (const std::size_t size : sizes)
        std::remove(("/tmp/quillstone-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size)).c_str());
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

void readFile(benchmark::State& state)
{
    const std::string path = crLfFile(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readEffectsFile(path, std::size_t(-1)));
    setBytes(state, std::size_t(state.range(0)));
}

// Read, normalise and decode into the pane's units: the whole of the load before the pane.
void loadPath(benchmark::State& state)
{
    const std::string path = crLfFile(std::size_t(state.range(0)));
    const TextCodec codec("UTF-8");
    for (auto _ : state) {
        const std::string bytes = normaliseLineBreaks(readEffectsFile(path, std::size_t(-1)));
        benchmark::DoNotOptimize(codec.decode(bytes).data());
    }
    setBytes(state, std::size_t(state.range(0)));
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
BENCHMARK(loadPath)->Apply(sized);

// Keeps the bytes per second of every run, by name, for the ratio lines.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end() && !run.error_occurred)
                m_bytesPerSecond[run.benchmark_name()] = found->second.value;
        }
    }

    void printRatios() const
    {
        for (const auto& [name, rate] : m_bytesPerSecond) {
            const std::string size = name.substr(name.find('/'));
            const auto reference = m_bytesPerSecond.find("memcpyBytes" + size);
            if (name.rfind("memcpyBytes", 0) == 0 || reference == m_bytesPerSecond.end())
                continue;
            std::printf("row %s %.0f %.0f %.3f\n", name.c_str(), rate, reference->second, rate / reference->second);
        }
    }

private:
    std::map<std::string, double> m_bytesPerSecond;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    removeFiles();
    benchmark::Shutdown();
    return 0;
}
