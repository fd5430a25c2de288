// The text buffer does what a plain string does: the input drives a session of edits, undos
// and redos on both, and after every step the text, the lines both ways and byte ranges agree.
#include "fuzzcheck.h"
#include "fuzzinput.h"
#include "core/textbuffer.h"
#include "textbuffermodel.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    TextBuffer buffer;
    TextBufferModel model;
    const std::string start = input.bytes(input.byte());
    buffer.takeLoaded(TextBuffer::fromBytes(start));
    model.takeLoaded(normaliseLineBreaksReference(start));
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
