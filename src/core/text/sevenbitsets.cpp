/*
 * Names a stateful 7-bit set from a text's first bytes by its escape and shift sequences alone.
 * sevenBitSetOf tries the tests in a fixed order: any ESC byte leaves the decision to the ISO-2022
 * scan and nothing else is tried, HZ is tested only where "~{" occurs, and UTF-7 comes last. Each
 * test walks the head once and gives up at the first sequence its set cannot hold.
 */
#include "sevenbitsets.h"

#include <cstdint>

namespace {

constexpr char escape = '\x1B';

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) { return text.substr(at).starts_with(prefix); }

std::string_view iso2022Of(std::string_view head)
{
    bool japanese = false;
    bool japanese2 = false;
    bool korean = false;
    // Every escape is checked; ESC ( B, the switch back to ASCII, is allowed in all of the sets
    // and selects none of them.
    for (std::size_t at = head.find(escape); at != std::string_view::npos; at = head.find(escape, at + 1)) {
        if (startsWith(head, at + 1, "$@") || startsWith(head, at + 1, "$B") || startsWith(head, at + 1, "(J"))
            japanese = true;
        else if (startsWith(head, at + 1, "$A") || startsWith(head, at + 1, "$(C") || startsWith(head, at + 1, "$(D")
                 || startsWith(head, at + 1, ".A") || startsWith(head, at + 1, ".F"))
            japanese2 = true;
        else if (startsWith(head, at + 1, "$)C"))
            korean = true;
        else if (!startsWith(head, at + 1, "(B"))
            return {};   // an escape of none of them: a terminal's colours, say
    }
    // Korean escapes mixed with either kind of Japanese escape match no single set, so nothing is
    // named.
    if (korean)
        return japanese || japanese2 ? std::string_view() : "ISO-2022-KR";
    if (japanese2)
        return "ISO-2022-JP-2";
    return japanese ? "ISO-2022-JP" : std::string_view();
}

bool isHzByte(char c) { return c >= 0x21 && c <= 0x7E; }

bool isHz(std::string_view head)
{
    std::size_t runs = 0;
    bool inGb = false;
    for (std::size_t at = 0; at < head.size(); ++at) {
        const char c = head[at];
        // Inside a ~{ run the bytes come in pairs; a lone byte at the very end of the head is let
        // through, since the cut may have split a pair.
        if (inGb) {
            if (c == '~' && at + 1 < head.size() && head[at + 1] == '}') {
                inGb = false;
                ++at;
            } else if (at + 1 < head.size() && isHzByte(c) && isHzByte(head[at + 1])) {
                ++at;
            } else if (at + 1 < head.size()) {
                return false;
            }
            continue;
        }
        // Outside a run only a tilde matters, and one that is the last byte is left alone because
        // the cut may have split its escape.
        if (c != '~' || at + 1 == head.size())
            continue;
        const char next = head[++at];
        if (next == '{') {
            inGb = true;
            ++runs;
        } else if (next != '~' && next != '}' && next != '\n' && next != '\r') {
            return false;
        }
    }
    return runs > 0;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The run of base64 after a + at `at`: whether it is whole units of characters above ASCII,
// each surrogate with its partner, with nothing but zero bits left over.
bool isUtf7Run(std::string_view run)
{
    std::uint32_t bits = 0;
    int count = 0;
    bool waitingForLow = false;
    std::size_t units = 0;
    for (const char c : run) {
        // Each base64 digit adds six bits; once 16 are held, the top 16 form one UTF-16 unit and
        // only the remainder is kept. The digits "AOk" give 18 bits: the unit 0x00E9 and two zero
        // bits left over.
        bits = bits << 6 | std::uint32_t(base64Value(c));
        count += 6;
        if (count < 16)
            continue;
        count -= 16;
        const std::uint32_t unit = (bits >> count) & 0xFFFF;
        bits &= (1u << count) - 1;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A unit in ASCII would have been written as itself, and a low surrogate is accepted only
        // directly after a high one.
        if (unit < 0x80 || waitingForLow != low)
            return false;
        waitingForLow = unit >= 0xD800 && unit <= 0xDBFF;
        ++units;
    }
    return units > 0 && !waitingForLow && count < 6 && bits == 0;
}

bool isUtf7(std::string_view head)
{
    std::size_t runs = 0;
    for (std::size_t at = head.find('+'); at != std::string_view::npos; at = head.find('+', at + 1)) {
        std::size_t end = at + 1;
        // A plus is itself a base64 digit, so the run continues through any pluses that follow it.
        while (end < head.size() && base64Value(head[end]) >= 0)
            ++end;
        if (end == at + 1)
            continue;   // "+-", or a plus before punctuation: no run
        // The head's end may cut the last run.
        if (end == head.size())
            break;
        if (!isUtf7Run(head.substr(at + 1, end - at - 1)))
            return false;
        ++runs;
        // The next search starts at the run's end.
        at = end - 1;
    }
    return runs >= 2;
}

} // namespace

std::string_view sevenBitSetOf(std::string_view head)
{
    if (head.find(escape) != std::string_view::npos)
        return iso2022Of(head);
    if (head.find("~{") != std::string_view::npos && isHz(head))
        return "HZ-GB-2312";
    if (isUtf7(head))
        return "UTF-7";
    return {};
}
