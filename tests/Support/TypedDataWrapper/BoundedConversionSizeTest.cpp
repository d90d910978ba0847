/*
 * Checks how a byte count in one encoding becomes a 32-bit upper bound for its size in another,
 * capped by an optional limit. Each object starts at size 0 and takes a count through Update,
 * after which GetTargetSize gives the bound; a refused count raises an error instead.
 */
#include "Support/TypedDataWrapper/BoundedConversionSize.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "TDWTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        TEST(BoundedConversionSizeTest, TheSmallerOfTheEncodingBoundAndTheLimit)
        {
            struct Case
            {
                // A limit of 0 means no limit: ten UTF-16 bytes are five units of up to four UTF-8
                // bytes, so 20, while a limit of 15 cuts that to 15.
                std::int64_t m_limit;
                EncodingType m_source;
                EncodingType m_target;
                // Source size in bytes, signed and 64 bits wide so that rows can go past the
                // 32-bit result: 2^40 bytes of UTF-16 would need 2^41, which is held at ALL_BITS.
                std::int64_t m_count;
                std::uint32_t m_size;
            };
            constexpr std::uint32_t ALL_BITS = std::numeric_limits<std::uint32_t>::max();
            const Case cases[] = {
                {0, ENC_UTF16_LE, ENC_UTF8, 10, 20},    // two bytes of UTF-16, at most four of UTF-8
                {15, ENC_UTF16_LE, ENC_UTF8, 10, 15},
                {0, ENC_UTF8, ENC_UTF8, 7, 7},
                {0, ENC_US_ASCII, ENC_LATIN1, 9, 9},
                {0, ENC_UTF16_LE, ENC_UTF8, std::int64_t{1} << 40, ALL_BITS}, // beyond 32 bits
                {100, ENC_UTF16_LE, ENC_UTF8, std::int64_t{1} << 40, 100},
                {0, ENC_UTF8, ENC_UTF16_LE, 0, 0},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_count);
                BoundedConversionSize size(test.m_limit, test.m_source, test.m_target);
                EXPECT_EQ(0u, size.GetTargetSize());
                size.Update(test.m_count);
                EXPECT_EQ(test.m_size, size.GetTargetSize());
            }
        }

        TEST(BoundedConversionSizeTest, NegativeCountsAreRefused)
        {
            BoundedConversionSize size(0, ENC_UTF8, ENC_UTF16_LE);
            // Sets a size other than 0 first (four UTF-8 bytes, bound 16), so the last check can
            // tell a kept size from a reset one.
            size.Update(4);
            const Testing::RaisedError error = Testing::CatchError([&] { size.Update(-1); });
            EXPECT_EQ("NumberCastError", error.m_key);
            // The reason may stand at any position among the error's parameters, so the loop looks
            // through them all.
            bool namesTheReason = false;
            for (const std::string& parameter : error.m_parameters)
            {
                namesTheReason |= (parameter == "trying to assign a negative number to an unsigned type.");
            }
            EXPECT_TRUE(namesTheReason);
            EXPECT_EQ(16u, size.GetTargetSize()); // the previous size stays
        }
    }
}
