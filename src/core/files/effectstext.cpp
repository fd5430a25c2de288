#include "core/effectstext.h"

#include "core/charactersetguess.h"
#include "core/charactersets.h"
#include "core/effectsfile.h"
#include "core/exception.h"
#include "core/unmarkedform.h"
#include "effectsfilereader.h"

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

namespace {

// The head tells a byte-order mark (at most four bytes) and, by its zero bytes, a UTF-16 or
// UTF-32 text without one.
constexpr std::size_t headSize = 64 * 1024;
constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t decodedPart = 1024 * 1024;
// How much of a UTF-16 or UTF-32 text a save encodes before it writes it.
constexpr std::size_t encodedPart = 1024 * 1024;

using Progress = std::function<void(TextBuffer::Offset, TextBuffer::Offset)>;

// The first bytes of the file, read before the road is chosen.
std::string readHead(const EffectsFileReader& reader)
{
    std::string head(headSize, '\0');
    head.resize(reader.readAt(0, head.data(), headSize));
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

// The unit of `size` bytes at `at`, or fewer bytes where the file ends or was cut there.
std::string unitAt(const EffectsFileReader& reader, std::uint64_t at, std::size_t size)
{
    std::string unit(size, '\0');
    unit.resize(reader.readAt(at, unit.data(), size));
    return unit;
}

// The spans of a load, cut at whole units of `form`.
Parallelism decodedSpans(const Parallelism& parallelism, std::uint64_t size, UnicodeForm form)
{
    Parallelism spans = parallelism.forLoadOf(size);
    const std::uint64_t unit = UnicodeDecoder::unitSize(form);
    spans.spanSize = std::max(unit, (spans.spanSize + unit - 1) / unit * unit);
    return spans;
}

// A UTF-16 or UTF-32 text decoded span by span on every core, each span into a block of its
// own, as an 8-bit one is read; what the units beside a span's ends say of its surrogates is
// read with it, so that the text is what one decoder of the whole file makes of it.
// The text starts `from` bytes into the file, after its byte-order mark.
TextBuffer::Loaded readDecoded(const EffectsFileReader& reader, std::uint64_t from, UnicodeForm form,
                               const std::atomic<bool>* cancelled, const Progress& progress, const Parallelism& parallelism)
{
    const std::uint64_t size = reader.size() - from;
    const std::size_t unit = UnicodeDecoder::unitSize(form);
    const auto decodeSpan = [&](std::uint64_t start, std::uint64_t end, TextBuffer::SpanSink& sink) {
        UnicodeDecoder decoder(form);
        if (start > 0)
            decoder.startAfter(unitAt(reader, from + start - unit, unit));
        std::string part(std::size_t(std::min<std::uint64_t>(decodedPart, end - start)), '\0');
        std::string decoded;
        std::uint64_t at = start;
        while (at < end) {
            sink.checkCancelled();
            const std::size_t count =
                reader.readAt(from + at, part.data(), std::size_t(std::min<std::uint64_t>(part.size(), end - at)));
            if (count == 0)
                break;
            decoded.clear();
            decoder.decode(std::string_view(part.data(), count), decoded);
            sink.append(decoded);
            at += count;
            sink.took(count);
        }
        decoded.clear();
        if (at == end && end < size)
            decoder.finishBefore(unitAt(reader, from + end, unit), decoded);
        else
            decoder.finish(decoded);
        sink.append(decoded);
        return at == end;
    };
    return TextBuffer::fromMadeSpans(size, decodeSpan, cancelled, progress, decodedSpans(parallelism, size, form));
}

// The text encoded in `form` a part at a time as it is written, so that a save holds a part of
// the encoded text, not all of it beside the text itself. A character cut between two pieces
// waits in the encoder for the rest of it.
MadeText encodedText(const TextBuffer& text, UnicodeForm form, std::string_view mark)
{
    return [&text, form, mark](const RunWriter& write) {
        UnicodeEncoder encoder(form);
        std::string encoded(mark);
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

std::string_view byteOrderMark(const TextCodec& codec)
{
    if (const std::optional<UnicodeForm> form = codec.fileForm()) {
        switch (*form) {
        case UnicodeForm::Utf16LE: return {"\xFF\xFE", 2};
        case UnicodeForm::Utf16BE: return {"\xFE\xFF", 2};
        case UnicodeForm::Utf32LE: return {"\xFF\xFE\0\0", 4};
        case UnicodeForm::Utf32BE: return {"\0\0\xFE\xFF", 4};
        }
    }
    if (codec == TextCodec("UTF-8"))
        return utf8Mark;
    return {};
}

EffectsText readEffectsText(const std::string& path, const std::optional<TextCodec>& chosen,
                            const std::atomic<bool>* cancelled, const Progress& progress,
                            const Parallelism& parallelism)
{
    EffectsFileReader reader(path);
    const std::string head = readHead(reader);
    std::optional<TextCodec> codec = chosen;
    if (!codec) {
        std::optional<UnicodeForm> form = markedForm(head);
        if (!form)
            form = unmarkedForm(head);
        if (form)
            codec = TextCodec(unicodeFormName(*form));
        else if (head.starts_with(utf8Mark))
            codec = TextCodec("UTF-8");
    }
    EffectsText text{TextBuffer::Loaded(), codec.value_or(TextCodec("UTF-8")), {}};
    // Only the mark of the set the text is read in is the file's: read in another set, its bytes
    // are text like any other.
    const std::string_view mark = codec ? byteOrderMark(*codec) : std::string_view();
    text.marked = !mark.empty() && head.starts_with(mark);
    const std::uint64_t from = text.marked ? mark.size() : 0;
    if (codec && codec->fileForm()) {
        text.loaded = readDecoded(reader, from, *codec->fileForm(), cancelled, progress, parallelism);
        if (reader.grew())
            text.loaded.markTruncated();
        return text;
    }
    // The set is guessed from a sample read before the text, so that every 8-bit text is read
    // span by span on every core; uchardet's part of the guess, some milliseconds, runs beside
    // the read (or after it, where the system has no thread to give).
    std::future<CharacterSetGuess> guess;
    std::shared_ptr<CharacterSetSampler> sampler;
    std::unique_ptr<CharacterSetWatch> watch;
    const TextCodec locale = TextCodec::forLocale();
    const std::string language = userLanguage();
    if (!codec) {
        sampler = std::make_shared<CharacterSetSampler>(reader.size());
        sampler->sample(cancellableReader(reader, cancelled));
        const auto guessSet = [sampler, locale, language] { return sampler->guess(locale, language); };
        guess = std::async(std::launch::async | std::launch::deferred, guessSet);
        if (sampler->watchedForLaterBytes())
            watch = std::make_unique<CharacterSetWatch>();
    }
    // A UTF-16 or UTF-32 text read byte for byte (one too short or too broken to be taken for
    // one, or read in a set the user chose) keeps its CR and LF bytes, halves of its units, as
    // they are, so that a save gives back its bytes.
    const std::optional<UnicodeForm> pattern = zeroBytePattern(head);
    const auto breaks = pattern ? TextBuffer::Breaks::AsTheyAre : TextBuffer::Breaks::Normalised;
    // The load reads every byte: the watch sees each part as it comes, in the cache still.
    const std::uint64_t size = reader.size() - std::min(from, reader.size());
    const auto readSpan = [&reader, &watch, from](TextBuffer::Offset at, char* into, std::size_t room) {
        const std::size_t count = reader.readAt(from + at, into, room);
        if (watch)
            watch->look(std::string_view(into, count));
        return count;
    };
    text.loaded = TextBuffer::fromSpans(size, readSpan, cancelled, progress, parallelism.forLoadOf(size), breaks);
    if (reader.grew())
        text.loaded.markTruncated();
    if (guess.valid()) {
        CharacterSetGuess guessed = guess.get();
        if (watch && watch->contradicted())
            guessed = sampler->guessAgain(*watch, locale, language);
        text.codec = std::move(guessed.codec);
        text.lookalike = std::move(guessed.lookalike);
    }
    if (pattern)
        text.lookalike = unicodeFormName(*pattern);
    return text;
}

void writeEffectsText(const std::string& path, const TextBuffer& text, const TextCodec& codec, bool marked)
{
    const std::string_view mark = marked ? byteOrderMark(codec) : std::string_view();
    if (const std::optional<UnicodeForm> form = codec.fileForm()) {
        writeEffectsFile(path, encodedText(text, *form, mark));
        return;
    }
    if (mark.empty()) {
        writeEffectsFile(path, text);
        return;
    }
    std::vector<std::string_view> pieces{mark};
    text.forEachPiece(0, text.size(), [&](std::string_view piece) {
        pieces.push_back(piece);
        return true;
    });
    writeEffectsFile(path, pieces);
}
