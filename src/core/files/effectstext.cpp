#include "core/effectstext.h"

#include "core/charactersetguess.h"
#include "core/charactersets.h"
#include "core/effectsfile.h"
#include "core/exception.h"
#include "effectsfilereader.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>

namespace {

// A byte-order mark is at most four bytes.
constexpr std::size_t headSize = 4;
constexpr std::size_t decodedPart = 1024 * 1024;
// How much of a UTF-16 or UTF-32 text a save encodes before it writes it.
constexpr std::size_t encodedPart = 1024 * 1024;

using Progress = std::function<void(TextBuffer::Offset, TextBuffer::Offset)>;

// The first bytes of the file, read before the road is chosen.
std::string readHead(EffectsFileReader& reader)
{
    std::string head(headSize, '\0');
    head.resize(reader.read(head.data(), headSize));
    return head;
}

// The file read from `at` on; a read stops with EAbort once `cancelled` is true.
auto cancellableReader(const EffectsFileReader& reader, const std::atomic<bool>* cancelled)
{
    return [&reader, cancelled](std::uint64_t at, char* into, std::size_t room) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            throw EAbort();
        return reader.readAt(at, into, room);
    };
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

// The text encoded in `form` a part at a time as it is written, so that a save holds a part of
// the encoded text, not all of it beside the text itself. A character cut between two pieces
// waits in the encoder for the rest of it.
MadeText encodedText(const TextBuffer& text, UnicodeForm form)
{
    return [&text, form](const RunWriter& write) {
        UnicodeEncoder encoder(form);
        std::string encoded;
        const auto hand = [&] {
            const std::string_view run = encoded;
            write({&run, 1});
            encoded.clear();
        };
        text.forEachPiece(0, text.size(), [&](std::string_view piece) {
            // A loaded piece may be a whole block of the file.
            while (!piece.empty()) {
                const std::string_view part = piece.substr(0, encodedPart);
                encoder.encode(part, encoded);
                piece.remove_prefix(part.size());
                if (encoded.size() >= encodedPart)
                    hand();
            }
            return true;
        });
        encoder.finish(encoded);
        hand();
    };
}

} // namespace

EffectsText readEffectsText(const std::string& path, const std::optional<TextCodec>& chosen,
                            const std::atomic<bool>* cancelled, const Progress& progress,
                            const Parallelism& parallelism)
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
        if (reader.grew())
            text.loaded.markTruncated();
        return text;
    }
    // The set is guessed from a sample read before the text, so that every 8-bit text is read
    // span by span on every core; uchardet's part of the guess, some milliseconds, runs beside
    // the read (or after it, where the system has no thread to give).
    std::future<CharacterSetGuess> guess;
    if (!codec) {
        auto sampler = std::make_shared<CharacterSetSampler>(reader.size());
        sampler->sample(cancellableReader(reader, cancelled));
        const auto guessSet = [sampler, locale = TextCodec::forLocale(), language = userLanguage()] {
            return sampler->guess(locale, language);
        };
        guess = std::async(std::launch::async | std::launch::deferred, guessSet);
    }
    text.loaded = readEffectsFile(reader, cancelled, progress, parallelism);
    if (guess.valid()) {
        CharacterSetGuess guessed = guess.get();
        text.codec = std::move(guessed.codec);
        text.lookalike = std::move(guessed.lookalike);
    }
    return text;
}

void writeEffectsText(const std::string& path, const TextBuffer& text, const TextCodec& codec)
{
    if (const std::optional<UnicodeForm> form = codec.fileForm())
        writeEffectsFile(path, encodedText(text, *form));
    else
        writeEffectsFile(path, text);
}
