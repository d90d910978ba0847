/*
 * Builds random names by drawing alphabet positions from one generator shared by the whole
 * process. GenerateRandomIdentifier takes the lock first and only then asks for the generator,
 * because both the generator's creation and each draw change shared state. The lock and the
 * generator are allocated once and kept until the process ends.
 */
#include "SQLEngine/DSIExt/DSIExtRandomIdentifier.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr char RANDOM_IDENTIFIER_ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        constexpr std::size_t RANDOM_IDENTIFIER_LENGTH = 30;
        // Positions in the alphabet: the ten digits fill 0 to 9, so 10 is 'A' and 35 is 'Z'.
        // Reordering or extending the alphabet means changing both bounds.
        constexpr std::size_t RANDOM_IDENTIFIER_FIRST_LETTER = 10;
        constexpr std::size_t RANDOM_IDENTIFIER_LAST_CHARACTER = 35;

        Support::CriticalSection& RandomIdentifierLock()
        {
            // Never destroyed: usable until the process ends, whatever the unload order.
            static Support::CriticalSection* const s_lock = new Support::CriticalSection();
            return *s_lock;
        }

        /// Made on first use under the lock and never destroyed, so threads still naming
        /// relations while the process exits keep a valid generator.
        std::mt19937& RandomIdentifierGenerator()
        {
            // A plain pointer tested without synchronisation, so the caller must already hold
            // RandomIdentifierLock.
            static std::mt19937* s_generator = nullptr;
            if (nullptr == s_generator)
            {
                std::random_device source;
                // Draws as many words as the twister has state, rather than expanding the state
                // from a single 32-bit value.
                std::array<std::uint32_t, std::mt19937::state_size> seed{};
                for (std::uint32_t& value : seed)
                {
                    value = source();
                }
                std::seed_seq sequence(seed.begin(), seed.end());
                s_generator = new std::mt19937(sequence);
            }
            return *s_generator;
        }
    }

    Support::kelvo_wstring GenerateRandomIdentifier()
    {
        std::string identifier(RANDOM_IDENTIFIER_LENGTH, ' ');
        {
            const Support::CriticalSectionLock lock(RandomIdentifierLock());
            std::mt19937& generator = RandomIdentifierGenerator();
            // Both bounds are inclusive. Starting at 10 keeps digits out of the first place, while
            // the later places may draw from 0.
            std::uniform_int_distribution<std::size_t> first(RANDOM_IDENTIFIER_FIRST_LETTER, RANDOM_IDENTIFIER_LAST_CHARACTER);
            std::uniform_int_distribution<std::size_t> next(0, RANDOM_IDENTIFIER_LAST_CHARACTER);
            identifier[0] = RANDOM_IDENTIFIER_ALPHABET[first(generator)];
            for (std::size_t index = 1; index < RANDOM_IDENTIFIER_LENGTH; ++index)
            {
                identifier[index] = RANDOM_IDENTIFIER_ALPHABET[next(generator)];
            }
        }
        // The conversion uses only the local string, so it runs after the lock is released.
        return Support::kelvo_wstring(identifier);
    }
}
