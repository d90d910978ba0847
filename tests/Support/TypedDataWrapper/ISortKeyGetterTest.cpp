/*
 * Checks the byte encodings that let sort keys be compared with memcmp. EncodeNulls spreads bytes
 * over output bytes that are never zero, DecodeNulls reverses it, and the integer encoders turn
 * numbers into bytes that sort like the numbers. The Encode and Decode helpers size their buffers
 * with the matching length function before each call. CompareKeys then serves as the reference
 * order, applied to raw keys and encoded keys alike. The remaining tests cover argument errors and
 * what a minimal subclass gets from the base class.
 */
#include "Support/TypedDataWrapper/ISortKeyGetter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"

namespace Kelvo::Support
{
    namespace
    {
        using Bytes = std::vector<std::uint8_t>;

        // EncodeNulls must fill exactly the length that GetEncodeNullsBufferLength gave, so a
        // mismatch between the two fails here for each caller.
        Bytes Encode(const Bytes& in_bytes)
        {
            Bytes out(ISortKeyGetter::GetEncodeNullsBufferLength(in_bytes.data(), static_cast<std::uint32_t>(in_bytes.size())));
            const std::uint32_t written = ISortKeyGetter::EncodeNulls(
                in_bytes.data(), static_cast<std::uint32_t>(in_bytes.size()), out.data(), static_cast<std::uint32_t>(out.size()));
            EXPECT_EQ(out.size(), written);
            return out;
        }

        // The result is cut to the count DecodeNulls reports. Exceptions from either call pass
        // through, which the rejection test relies on.
        Bytes Decode(const Bytes& in_encoded)
        {
            Bytes out(ISortKeyGetter::GetDecodeNullsBufferLength(in_encoded.data(), static_cast<std::uint32_t>(in_encoded.size())));
            const std::uint32_t written = ISortKeyGetter::DecodeNulls(
                in_encoded.data(), static_cast<std::uint32_t>(in_encoded.size()), out.data(), static_cast<std::uint32_t>(out.size()));
            out.resize(written);
            return out;
        }

        // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before being
        // compared for equality.
        int Sign(int in_value)
        {
            return (in_value > 0) - (in_value < 0);
        }

        /// memcmp order of two keys, shorter first on a common prefix.
        int CompareKeys(const Bytes& in_left, const Bytes& in_right)
        {
            const std::size_t common = std::min(in_left.size(), in_right.size());
            // With no common bytes memcmp is skipped, because an empty vector may have a null data
            // pointer.
            const int byBytes = (0 == common) ? 0 : Sign(std::memcmp(in_left.data(), in_right.data(), common));
            if (0 != byBytes)
            {
                return byBytes;
            }
            return (in_left.size() < in_right.size()) ? -1 : ((in_left.size() > in_right.size()) ? 1 : 0);
        }

        TEST(ISortKeyGetterTest, NullFreeEncodingExamples)
        {
            // Each output byte has its top bit set and carries seven input bits, highest first.
            // The eight bits of 0x00 therefore need two bytes, the second holding one data bit and
            // six zero padding bits.
            EXPECT_EQ((Bytes{0x80, 0x80}), Encode(Bytes{0x00}));
            EXPECT_EQ((Bytes{0x00}), Decode(Bytes{0x80, 0x80}));
            // 'A' is 0100 0001: the first seven bits 0100000 give 0xA0, and the last bit 1
            // followed by padding gives 0xC0.
            EXPECT_EQ((Bytes{0xA0, 0xC0}), Encode(Bytes{'A'}));
            EXPECT_EQ((Bytes{0xA0, 0xD0, 0xC0}), Encode(Bytes{'A', 'B'}));
            // Seven bytes are 56 bits, which fill eight output bytes with no padding. An eighth
            // input byte makes 64 bits and so needs ten.
            EXPECT_EQ(8u, Encode(Bytes(7, 0xFF)).size());
            EXPECT_EQ((Bytes(8, 0xFF)), Encode(Bytes(7, 0xFF)));
            EXPECT_EQ(10u, Encode(Bytes(8, 0x12)).size());
            for (std::uint32_t n : {1u, 6u, 7u, 8u, 13u, 14u, 15u, 100u})
            {
                // This is 8n/7 rounded up. For n = 8 it is 64 / 7 = 9 plus 1, and decoding gives
                // 10 * 7 / 8 = 8 back.
                const std::uint32_t expected = n * 8 / 7 + ((n % 7) ? 1 : 0);
                EXPECT_EQ(expected, ISortKeyGetter::GetEncodeNullsBufferLength(reinterpret_cast<const std::uint8_t*>(""), n));
                EXPECT_EQ(expected * 7 / 8, ISortKeyGetter::GetDecodeNullsBufferLength(reinterpret_cast<const std::uint8_t*>(""), expected));
            }
        }

        TEST(ISortKeyGetterTest, RandomKeysKeepTheirOrderAndComeBack)
        {
            std::mt19937 generator(42);
            std::uniform_int_distribution<int> length(1, 24);
            std::uniform_int_distribution<int> byte(0, 255);
            auto randomBytes = [&] {
                Bytes bytes(static_cast<std::size_t>(length(generator)));
                for (std::uint8_t& b : bytes)
                {
                    // Many zeros and 0xFF: the bytes the encoding must handle.
                    const int choice = byte(generator);
                    // About a quarter of the bytes become 0 and an eighth become 0xFF; the rest
                    // are drawn evenly from the full range.
                    b = (choice < 64) ? 0 : ((choice < 96) ? 0xFF : static_cast<std::uint8_t>(byte(generator)));
                }
                return bytes;
            };
            for (int i = 0; i < 20000; ++i)
            {
                const Bytes left = randomBytes();
                Bytes right = randomBytes();
                if (0 == (i % 5))
                {
                    right = left; // equal and prefix cases
                    // The length drawn is at least 1, so right is either equal to left or a
                    // non-empty prefix of it.
                    right.resize(std::min(right.size(), static_cast<std::size_t>(length(generator))));
                }
                const Bytes encodedLeft = Encode(left);
                const Bytes encodedRight = Encode(right);
                ASSERT_EQ(encodedLeft.end(), std::find(encodedLeft.begin(), encodedLeft.end(), 0));
                ASSERT_EQ(left, Decode(encodedLeft));
                ASSERT_EQ(CompareKeys(left, right), CompareKeys(encodedLeft, encodedRight));

                // A zero byte may now end a key within a composite key without changing the
                // order; a NULL (a lone zero) sorts before every value.
                Bytes terminatedLeft = encodedLeft;
                terminatedLeft.push_back(0);
                Bytes terminatedRight = encodedRight;
                terminatedRight.push_back(0);
                terminatedRight.push_back(0x7F); // a following key part
                // Equal keys give -1 here because the left key ends after its terminator while the
                // right one goes on with 0x7F. If left is a proper prefix, its terminator 0 meets
                // an encoded byte of at least 0x80 and still sorts first.
                ASSERT_EQ(CompareKeys(left, right) == 0 ? -1 : CompareKeys(left, right), CompareKeys(terminatedLeft, terminatedRight));
                ASSERT_EQ(-1, CompareKeys(Bytes{0}, terminatedLeft));
            }
        }

        TEST(ISortKeyGetterTest, DecodingRejectsBadInput)
        {
            try
            {
                // Two bytes carry 14 bits: eight make the output byte and six are padding. 0x81
                // leaves a 1 in that padding, which EncodeNulls would not produce, so it must be
                // refused.
                Decode(Bytes{0x80, 0x81});
                FAIL();
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
                EXPECT_EQ(3, e.GetComponentId());
                EXPECT_EQ("InvalidArgument", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            }
            // One encoded byte holds seven bits: no byte can come of it.
            const Bytes single{0x80};
            std::uint8_t out[4] = {};
            EXPECT_THROW(ISortKeyGetter::DecodeNulls(single.data(), 1, out, sizeof(out)), std::runtime_error);
            const Bytes encoded = Encode(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
            // The nine or more encoded bytes decode to eight, which do not fit the four bytes
            // offered.
            EXPECT_THROW(ISortKeyGetter::DecodeNulls(encoded.data(), static_cast<std::uint32_t>(encoded.size()), out, 4), std::runtime_error);
        }

        TEST(ISortKeyGetterTest, EncodingChecksItsArguments)
        {
            const std::uint8_t input[3] = {1, 2, 3};
            std::uint8_t output[8] = {};
            EXPECT_THROW(ISortKeyGetter::EncodeNulls(nullptr, 3, output, 8), std::runtime_error);
            EXPECT_THROW(ISortKeyGetter::EncodeNulls(input, 3, nullptr, 8), std::runtime_error);
            EXPECT_THROW(ISortKeyGetter::EncodeNulls(input, 0, output, 8), std::runtime_error);
            // Three input bytes need 3 * 8 / 7 + 1 = 4 output bytes, so a size of 3 is refused and
            // the last check passes with exactly 4.
            EXPECT_THROW(ISortKeyGetter::EncodeNulls(input, 3, output, 3), std::runtime_error);
            EXPECT_THROW(ISortKeyGetter::GetEncodeNullsBufferLength(nullptr, 3), std::runtime_error);
            EXPECT_EQ(4u, ISortKeyGetter::EncodeNulls(input, 3, output, 4));
        }

        // The encoder and decoder are template arguments, so a pair whose signature does not match
        // T fails to compile.
        template <typename T, void (*Encoder)(T, std::uint8_t*), T (*Decoder)(const std::uint8_t*)>
        void ExpectIntegerKeysOrderAsValues()
        {
            std::mt19937_64 generator(11);
            // Neighbours in this list are compared with each other, so its order matters: it sets
            // min against max, max against 0, 0 against 1 and, for signed types, 1 against -1.
            std::vector<T> values{std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1)};
            if constexpr (std::is_signed_v<T>)
            {
                values.push_back(T(-1));
            }
            for (int i = 0; i < 2000; ++i)
            {
                values.push_back(static_cast<T>(generator()));
            }
            for (std::size_t i = 0; i + 1 < values.size(); ++i)
            {
                std::uint8_t left[sizeof(T)];
                std::uint8_t right[sizeof(T)];
                Encoder(values[i], left);
                Encoder(values[i + 1], right);
                const int expected = (values[i] < values[i + 1]) ? -1 : ((values[i] > values[i + 1]) ? 1 : 0);
                // The unary plus promotes 8-bit values to int, so a failure message prints numbers
                // and not characters.
                ASSERT_EQ(expected, Sign(std::memcmp(left, right, sizeof(T)))) << +values[i] << " " << +values[i + 1];
                ASSERT_EQ(values[i], Decoder(left));
            }
        }

        TEST(ISortKeyGetterTest, IntegerKeysOrderAsTheirValues)
        {
            ExpectIntegerKeysOrderAsValues<std::int8_t, EncodeSortKeyInt8, DecodeSortKeyInt8>();
            ExpectIntegerKeysOrderAsValues<std::uint8_t, EncodeSortKeyUInt8, DecodeSortKeyUInt8>();
            ExpectIntegerKeysOrderAsValues<std::int16_t, EncodeSortKeyInt16, DecodeSortKeyInt16>();
            ExpectIntegerKeysOrderAsValues<std::uint16_t, EncodeSortKeyUInt16, DecodeSortKeyUInt16>();
            ExpectIntegerKeysOrderAsValues<std::int32_t, EncodeSortKeyInt32, DecodeSortKeyInt32>();
            ExpectIntegerKeysOrderAsValues<std::uint32_t, EncodeSortKeyUInt32, DecodeSortKeyUInt32>();
            ExpectIntegerKeysOrderAsValues<std::int64_t, EncodeSortKeyInt64, DecodeSortKeyInt64>();
            ExpectIntegerKeysOrderAsValues<std::uint64_t, EncodeSortKeyUInt64, DecodeSortKeyUInt64>();

            std::uint8_t key[8];
            // Keys are big-endian with the sign bit flipped for signed types: -1 is 0xFFFF and
            // becomes 7F FF, just below 0, which becomes 80 00.
            EncodeSortKeyInt16(-1, key);
            EXPECT_EQ(0x7F, key[0]);
            EXPECT_EQ(0xFF, key[1]);
            EncodeSortKeyInt16(0, key);
            EXPECT_EQ(0x80, key[0]);
            EXPECT_EQ(0x00, key[1]);
            EncodeSortKeyInt8(-128, key);
            EXPECT_EQ(0x00, key[0]);
            EncodeSortKeyInt8(127, key);
            EXPECT_EQ(0xFF, key[0]);
            EncodeSortKeyUInt64(0x0102030405060708ULL, key);
            EXPECT_EQ(0, std::memcmp("\x01\x02\x03\x04\x05\x06\x07\x08", key, 8));
        }

        // Overrides only the two key methods, so GetSortKeyProperty and RetrieveData run as the
        // base class defines them.
        class NoKeys : public ISortKeyGetter
        {
        public:
            std::uint32_t GetSortKey(const void*, std::uint32_t, std::uint8_t*, std::uint32_t) override
            {
                return 0;
            }

            std::uint32_t GetSortKeyLength(const void*, std::uint32_t) override
            {
                return 0;
            }
        };

        TEST(ISortKeyGetterTest, BaseDefaults)
        {
            NoKeys getter;
            EXPECT_FALSE(getter.GetSortKeyProperty(0));
            EXPECT_FALSE(getter.GetSortKeyProperty(1));
            try
            {
                // The base method raises instead of returning, and the error carries -1 for both
                // row and column.
                getter.RetrieveData(nullptr, 0, nullptr, 0, -1);
                FAIL();
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
                EXPECT_EQ("NotImplYet", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                EXPECT_EQ(-1, e.GetRowNumber());
                EXPECT_EQ(-1, e.GetColumnNumber());
            }
        }
    }
}
