#pragma once

#include <cstdint>
#include <random>

namespace Kelvo::SQLEngine
{
    /// The generator of the RAND function nodes of one statement: a 32-bit Mersenne twister
    /// whose doubles in [0, 1) are formed by hand from two outputs (53 bits), so a seed gives
    /// the same values whatever the standard library's distributions do.
    class DSIExtRandomGenerator
    {
    public:
        /// Restarts the sequence of in_seed.
        void Seed(std::uint32_t in_seed)
        {
            m_engine.seed(in_seed);
            m_isSeeded = true;
        }

        /// The next value in [0, 1). A generator never seeded first seeds itself from the
        /// platform's random source, so unseeded sequences differ between executions.
        double Next()
        {
            if (!m_isSeeded)
            {
                std::random_device source;
                std::seed_seq sequence{source(), source(), source(), source(), source(), source(), source(), source()};
                m_engine.seed(sequence);
                m_isSeeded = true;
            }
            const std::uint64_t first = m_engine();
            const std::uint64_t second = m_engine();
            const std::uint64_t bits = (second << 21) | (first >> 11);
            return static_cast<double>(bits) * (1.0 / 9007199254740992.0);
        }

    private:
        std::mt19937 m_engine;
        bool m_isSeeded = false;
    };
}
