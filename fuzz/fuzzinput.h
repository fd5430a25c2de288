#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Takes the input a few bytes at a time; 0 once it is used up.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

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
