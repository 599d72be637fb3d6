#pragma once

#include <cstdint>

namespace kelvara::test {

// A small fixed generator (xorshift*), so that generated test and benchmark data is the same on
// every platform and every run.
class FixedRandom
{
public:
    explicit FixedRandom(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 2685821657736338717ULL;
    }

    // 0 … bound - 1.
    int below(int bound) { return int(next() % std::uint64_t(bound)); }

private:
    std::uint64_t m_state;
};

} // namespace kelvara::test
