// The line-break normalisation: the fast path agrees with the scalar reference, its result is
// already normal, and it holds no CR or LF outside a CR LF pair.
#include "fuzzcheck.h"
#include "core/linebreaks.h"

#include <cstdint>
#include <string>

namespace {

bool breaksArePairs(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 == text.size() || text[i + 1] != '\n')
                return false;
            ++i;
        } else if (text[i] == '\n') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string normal = normaliseLineBreaks(text);
    require(normal == normaliseLineBreaksReference(text), "fast path equals the reference");
    require(normaliseLineBreaks(normal) == normal, "normalising twice changes nothing");
    require(breaksArePairs(normal), "no CR or LF outside a CR LF pair");
    return 0;
}
