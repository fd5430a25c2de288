// The search finds what a plain search of the whole text finds, however the text lies in
// pieces: the input is a query, a replacement, a text and edits that cut it into pieces; the
// count, the first match, the matches in a range and Replace All, and its undo, are compared,
// the jobs cut into spans of a few bytes, so that their joins fall at every awkward place, on
// one thread or several.
#include "fuzzcheck.h"
#include "fuzzinput.h"
#include "core/textbuffer.h"
#include "core/textcodec.h"
#include "core/textsearch.h"
#include "charactertables.h"
#include "textsearchmodel.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const unsigned flags = input.byte();
    SearchQuery query;
    query.pattern = input.bytes(input.byte() % 16);
    query.regularExpression = flags & 1;
    query.matchCase = !(flags & 2);
    query.wholeWord = flags & 4;
    const bool utf8 = !(flags & 8);
    // The model takes a regular expression as PCRE2 does, where \n is LF only.
    if (query.pattern.find("\\n") != std::string::npos)
        query.regularExpression = false;
    const std::string replacement = input.bytes(input.byte() % 8);
    const unsigned spread = input.byte();
    const Parallelism parallelism {1 + spread % 3, 1 + spread / 3 % 24};
    TextBuffer buffer;
    buffer.insert(0, input.bytes(input.byte()));
    while (!input.atEnd()) {
        const std::uint64_t at = buffer.size() ? (input.byte() | input.byte() << 8) % (buffer.size() + 1) : 0;
        const unsigned choice = input.byte();
        if (choice % 3 == 0)
            buffer.remove(at, at + choice % 8);
        else
            buffer.insert(at, input.bytes(choice % 8 + 1));
    }
    const std::string text = buffer.text();

    // A single-byte set that is not the locale's.
    const TextCodec codec(utf8 ? "UTF-8" : "WINDOWS-1252");
    std::optional<TextSearch> search;
    try {
        search.emplace(query, codec);
        search->setParallelism(parallelism);
    } catch (const SearchError&) {
        return 0;
    }
    const CharacterTables tables(codec);
    const TextSearchModel model(query, query.pattern, utf8 ? nullptr : tables.pcre2());
    require(model.compiled(), "a pattern the search compiles compiles as PCRE2 takes it");
    try {
        const auto expected = model.all(text);
        require(search->count(buffer) == expected.size(), "the count is the plain search's");
        require(search->matchesIn(buffer, 0, text.size() + 1) == expected, "the matches are the plain search's");
        const std::uint64_t from = size % (text.size() + 1);
        const auto next = search->findNext(buffer, from, false);
        const auto modelNext = model.next(text, from, true);
        require(next.has_value() == modelNext.has_value() && (!next || next->match == *modelNext),
                "find next finds the plain search's match");
        const std::uint64_t replaced = search->replaceAll(buffer, replacement);
        require(replaced == expected.size(), "Replace All replaces every match");
        require(buffer.text() == model.replaced(text, replacement), "Replace All gives the plain search's text");
        if (buffer.text() != text) {
            buffer.undo();
            require(buffer.text() == text, "the undo of Replace All gives the text back");
        }
    } catch (const SearchError&) {
        // A match limit, which the plain search meets on the same input as well or not.
    }
    return 0;
}
