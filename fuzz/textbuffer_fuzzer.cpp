// The text buffer does what a plain string does: the input drives a session of edits, undos
// and redos on both, and after every step the text, the lines both ways and byte ranges agree.
#include "fuzzcheck.h"
#include "core/textbuffer.h"
#include "textbuffermodel.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Takes the input a few bytes at a time; 0 once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    unsigned byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string bytes(std::size_t count)
    {
        std::string taken;
        while (count-- > 0 && !atEnd())
            taken += char(byte());
        return taken;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    TextBuffer buffer;
    TextBufferModel model;
    const std::string start = input.bytes(input.byte());
    buffer.replaceAll(TextBuffer::fromBytes(start));
    model.replaceAll(normaliseLineBreaksReference(start));
    std::uint64_t probe = size;
    while (!input.atEnd()) {
        const unsigned choice = input.byte();
        const std::uint64_t position = input.byte() | input.byte() << 8;
        const std::uint64_t length = input.byte() % 64;
        const std::string bytes = input.bytes(input.byte() % 32);
        const AppliedStep done = applyStep(buffer, model, choice, position, length, bytes);
        require(done.agrees, "undo and redo give back the selection and the span they changed");
        const std::string problem = differences(buffer, model, probe++);
        if (!problem.empty())
            std::fprintf(stderr, "after %s: %s\n", done.what.c_str(), problem.c_str());
        require(problem.empty(), "the buffer agrees with a plain string");
    }
    return 0;
}
