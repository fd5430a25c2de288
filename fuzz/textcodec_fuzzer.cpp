// The codec loses nothing: encode(decode(x)) == x for every byte string in every character
// set it handles, and decode stays within the one unit per byte the caller allocates.
#include "fuzzcheck.h"
#include "textcodec.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // UTF-8, single-byte sets with and without holes, and a multi-byte set read as UTF-8.
    static const std::vector<TextCodec> codecs = {
        TextCodec("UTF-8"), TextCodec("ANSI_X3.4-1968"), TextCodec("ISO-8859-1"),
        TextCodec("ISO-8859-15"), TextCodec("CP1252"), TextCodec("KOI8-R"), TextCodec("EUC-JP"),
    };
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const TextCodec& codec : codecs) {
        // Exactly as many units as bytes, so that a sanitizer sees a unit written beyond them.
        const auto units = std::make_unique<char16_t[]>(size);
        const std::size_t count = codec.decode(bytes.data(), size, units.get());
        require(count <= size, "decode writes at most one unit per byte");
        require(codec.encode(std::u16string_view(units.get(), count)) == bytes, "encode(decode(x)) == x");
    }
    return 0;
}
