#include "linebreaks.h"

#include <cstring>

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// The next CR and the next LF, each found with memchr: libc's memchr runs at memory speed and
// there is no standard call that finds either of two bytes. Each pointer is searched again
// only once the scan has passed it, so every byte is looked at at most once per kind.
class LineBreakScanner {
public:
    explicit LineBreakScanner(std::string_view text)
        : m_end(text.data() + text.size()),
          m_nextCr(find(text.data(), CR)),
          m_nextLf(find(text.data(), LF))
    {
    }

    // The first CR or LF at or after `from`, or the end of the text.
    const char* next(const char* from)
    {
        if (m_nextCr < from)
            m_nextCr = find(from, CR);
        if (m_nextLf < from)
            m_nextLf = find(from, LF);
        return m_nextCr < m_nextLf ? m_nextCr : m_nextLf;
    }

    const char* end() const noexcept { return m_end; }

private:
    const char* find(const char* from, char byte) const
    {
        if (from == m_end)
            return m_end;   // also keeps a null data pointer away from memchr
        const auto* hit = static_cast<const char*>(std::memchr(from, byte, std::size_t(m_end - from)));
        return hit ? hit : m_end;
    }

    const char* m_end;
    const char* m_nextCr;
    const char* m_nextLf;
};

// How many bytes the line break at `at` takes in the text: 2 for CR LF, else 1.
std::size_t breakLength(const char* at, const char* end)
{
    return (*at == CR && at + 1 < end && at[1] == LF) ? 2 : 1;
}

// How much longer the text gets: one byte for every lone CR and every lone LF.
std::size_t countLoneBreaks(std::string_view text)
{
    LineBreakScanner scanner(text);
    std::size_t lone = 0;
    for (const char* at = scanner.next(text.data()); at != scanner.end();) {
        const std::size_t length = breakLength(at, scanner.end());
        lone += 2 - length;
        at = scanner.next(at + length);
    }
    return lone;
}

} // namespace

std::string normaliseLineBreaks(std::string_view text)
{
    const std::size_t lone = countLoneBreaks(text);
    if (lone == 0)
        return std::string(text);

    std::string result;
    result.reserve(text.size() + lone);
    LineBreakScanner scanner(text);
    const char* copied = text.data();
    for (const char* at = scanner.next(copied); at != scanner.end();) {
        result.append(copied, std::size_t(at - copied));
        result.append("\r\n", 2);
        copied = at + breakLength(at, scanner.end());
        at = scanner.next(copied);
    }
    result.append(copied, std::size_t(scanner.end() - copied));
    return result;
}

std::string normaliseLineBreaksReference(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (byte == CR) {
            result += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == LF)
                ++i;
        } else if (byte == LF) {
            result += "\r\n";
        } else {
            result += byte;
        }
    }
    return result;
}
