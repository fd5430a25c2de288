#include "core/effectstext.h"

#include "core/charactersetguess.h"
#include "core/charactersets.h"
#include "core/effectsfile.h"

#include <algorithm>
#include <cstring>

namespace {

// A byte-order mark is at most four bytes.
constexpr std::size_t headSize = 4;
constexpr std::size_t decodedPart = 1024 * 1024;

using Progress = std::function<void(TextBuffer::Offset, TextBuffer::Offset)>;

// The first bytes of the file, read before the road is chosen; a read of fewer is the end.
std::string readHead(EffectsFileReader& reader)
{
    std::string head(headSize, '\0');
    std::size_t got = 0;
    while (got < headSize) {
        const std::size_t count = reader.read(head.data() + got, headSize - got);
        if (count == 0)
            break;
        got += count;
    }
    head.resize(got);
    return head;
}

// Hands out `waiting` first, then what `more` gives.
template <typename More>
std::size_t handOut(std::string& waiting, std::size_t& taken, char* into, std::size_t room, More&& more)
{
    if (taken < waiting.size()) {
        const std::size_t count = std::min(room, waiting.size() - taken);
        std::memcpy(into, waiting.data() + taken, count);
        taken += count;
        return count;
    }
    return more(into, room);
}

TextBuffer::Loaded readDecoded(EffectsFileReader& reader, std::string head, UnicodeForm form,
                               const std::atomic<bool>* cancelled, const Progress& progress)
{
    UnicodeDecoder decoder(form);
    std::string decoded;
    std::size_t taken = 0;
    std::string part(decodedPart, '\0');
    bool ended = false;
    decoder.decode(head, decoded);
    const auto source = [&](char* into, std::size_t room) -> std::size_t {
        while (taken == decoded.size() && !ended) {
            decoded.clear();
            taken = 0;
            const std::size_t count = reader.read(part.data(), part.size());
            if (count == 0) {
                decoder.finish(decoded);
                ended = true;
            } else {
                decoder.decode(std::string_view(part.data(), count), decoded);
            }
        }
        return handOut(decoded, taken, into, room, [](char*, std::size_t) { return std::size_t(0); });
    };
    return TextBuffer::fromSource(reader.size(), source, cancelled, progress);
}

TextBuffer::Loaded readBytes(EffectsFileReader& reader, std::string head, CharacterSetSampler* sampler,
                             const std::atomic<bool>* cancelled, const Progress& progress)
{
    // A text whose set is known is read span by span on every core; the sampler takes the
    // bytes in their order.
    if (!sampler) {
        const auto readSpan = [&reader](TextBuffer::Offset at, char* into, std::size_t room) {
            return reader.readAt(at, into, room);
        };
        return TextBuffer::fromSpans(reader.size(), readSpan, cancelled, progress);
    }
    std::size_t taken = 0;
    const auto source = [&](char* into, std::size_t room) {
        const std::size_t count =
            handOut(head, taken, into, room, [&](char* at, std::size_t space) { return reader.read(at, space); });
        // Before the builder makes its line breaks CR LF: the bytes as the file holds them.
        if (sampler)
            sampler->add(std::string_view(into, count));
        return count;
    };
    return TextBuffer::fromSource(reader.size(), source, cancelled, progress);
}

} // namespace

EffectsText readEffectsText(const std::string& path, const std::optional<TextCodec>& chosen,
                            const std::atomic<bool>* cancelled, const Progress& progress)
{
    EffectsFileReader reader(path);
    std::string head = readHead(reader);
    std::optional<TextCodec> codec = chosen;
    if (!codec) {
        if (const std::optional<UnicodeForm> form = markedForm(head))
            codec = TextCodec(unicodeFormName(*form));
    }
    EffectsText text{TextBuffer::Loaded(), codec.value_or(TextCodec("UTF-8")), {}};
    if (codec && codec->fileForm()) {
        text.loaded = readDecoded(reader, std::move(head), *codec->fileForm(), cancelled, progress);
    } else if (codec) {
        text.loaded = readBytes(reader, std::move(head), nullptr, cancelled, progress);
    } else {
        CharacterSetSampler sampler(reader.size());
        text.loaded = readBytes(reader, std::move(head), &sampler, cancelled, progress);
        CharacterSetGuess guess = sampler.guess(TextCodec::forLocale(), userLanguage());
        text.codec = std::move(guess.codec);
        text.lookalike = std::move(guess.lookalike);
    }
    if (reader.grew())
        text.loaded.markTruncated();
    return text;
}

void writeEffectsText(const std::string& path, const TextBuffer& text, const TextCodec& codec)
{
    if (const std::optional<UnicodeForm> form = codec.fileForm())
        writeEffectsFile(path, encodeUnicodeForm(*form, text.text()));
    else
        writeEffectsFile(path, text);
}
