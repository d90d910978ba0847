/*
 * Answers size and compatibility questions about encodings from two lookup tables built at compile
 * time and indexed by the encoding's number. The conversion bound combines the code-unit width
 * with the table of code units per character, and the copy test relies on the ASCII table. Nothing
 * here changes after compilation, so the functions share no mutable state.
 */
#include "Support/EncodingInfo.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "Support/NumericCast.h"

namespace Kelvo::Support
{
    namespace
    {
        using Range = std::pair<int, int>;

        // Fills the table with the default, then writes each value over its ranges, both ends
        // included: {3, 15} sets entries 3 to 15. Where ranges overlap, the later entry wins. The
        // tables are constexpr, so an index outside 0 to ENC_MAX stops the build instead of
        // writing past the array.
        constexpr std::array<std::uint8_t, ENC_COUNT> MakeTable(
            std::uint8_t in_default,
            std::initializer_list<std::pair<std::uint8_t, std::initializer_list<Range>>> in_values)
        {
            std::array<std::uint8_t, ENC_COUNT> table{};
            for (auto& entry : table)
            {
                entry = in_default;
            }
            for (const auto& [value, ranges] : in_values)
            {
                for (const Range& range : ranges)
                {
                    for (int i = range.first; i <= range.second; ++i)
                    {
                        table[static_cast<std::size_t>(i)] = value;
                    }
                }
            }
            return table;
        }

        // Most code units one character of each encoding can take.
        constexpr std::array<std::uint8_t, ENC_COUNT> s_maxCodeUnits = MakeTable(
            2,
            {
                {4, {{0, 0}, {67, 67}}},
                {6, {{17, 17}, {24, 25}, {140, 140}}},
                {8, {{22, 22}, {27, 28}}},
                {3, {{19, 19}, {119, 119}, {125, 125}, {127, 129}, {133, 133}, {136, 136}}},
                {1,
                 {{3, 15},
                  {29, 31},
                  {34, 34},
                  {36, 36},
                  {40, 44},
                  {46, 50},
                  {52, 52},
                  {62, 62},
                  {66, 66},
                  {68, 69},
                  {82, 88},
                  {91, 108}}},
            });

        // Encodings whose bytes below 0x80 are ASCII.
        constexpr std::array<std::uint8_t, ENC_COUNT> s_asciiCompatible = MakeTable(
            0,
            {
                {1,
                 {{0, 0},
                  {5, 16},
                  {20, 20},
                  {29, 31},
                  {33, 36},
                  {40, 40},
                  {54, 61},
                  {68, 70},
                  {82, 83},
                  {85, 89},
                  {91, 108},
                  {140, 140}}},
            });

        // Must be asked before a table is indexed: ENC_INVALID is -1 and would become a huge index
        // once cast to size_t.
        bool IsInTable(EncodingType in_encoding)
        {
            return (in_encoding >= 0) && (in_encoding <= ENC_MAX);
        }

        // Compares whole units, so a single zero byte does not end the text: the UTF-16 LE bytes
        // 41 00 00 00 give a count of 1. Byte order does not matter, since zero reads the same
        // both ways. The buffer must hold a zero unit, as nothing else ends the loop.
        template <typename TUnit>
        std::size_t CountUnitsBeforeZero(const void* in_buffer)
        {
            const unsigned char* bytes = static_cast<const unsigned char*>(in_buffer);
            std::size_t count = 0;
            for (;; ++count)
            {
                // memcpy: the buffer need not be aligned for the unit.
                TUnit unit;
                std::memcpy(&unit, bytes + count * sizeof(TUnit), sizeof(TUnit));
                if (0 == unit)
                {
                    return count;
                }
            }
        }
    }

    std::uint8_t EncodingInfo::GetNumBytesInCodeUnit(EncodingType in_encoding)
    {
        switch (in_encoding)
        {
            case ENC_UTF16_LE:
            case ENC_UTF16_BE:
                return 2;
            case ENC_UTF32_LE:
            case ENC_UTF32_BE:
                return 4;
            default:
                return 1;
        }
    }

    std::uint8_t EncodingInfo::GetMaxCodeUnitsPerCharacter(EncodingType in_encoding)
    {
        // Numbers outside the table get 2, the same value as the table's default.
        return IsInTable(in_encoding) ? s_maxCodeUnits[static_cast<std::size_t>(in_encoding)] : 2;
    }

    std::uint8_t EncodingInfo::GetMaxBytesPerCharacter(EncodingType in_encoding)
    {
        // The products stay small enough for 8 bits: UTF-16 gives 2 * 2 = 4, UTF-32 gives 4 * 1 =
        // 4, and the largest single-byte-unit entry gives 8.
        return static_cast<std::uint8_t>(GetNumBytesInCodeUnit(in_encoding) * GetMaxCodeUnitsPerCharacter(in_encoding));
    }

    std::uint64_t EncodingInfo::GetMaxBytesAfterConversion(
        std::uint64_t in_byteCount,
        EncodingType in_source,
        EncodingType in_target)
    {
        // In these cases the bytes do not change, so the count is exact and the worst-case ratio
        // below would oversize the buffer.
        if ((in_source == in_target) || ((ENC_US_ASCII == in_source) && IsAsciiCompatibleEncoding(in_target)))
        {
            return in_byteCount;
        }
        // Worst case: every source code unit is a whole character that takes the most bytes in the
        // target. From UTF-8 to UTF-16 the ratio is 4 / 1, so 10 bytes give 40; from UTF-32 to
        // Latin-1 it is 1 / 4, so 10 bytes give 2.5, rounded up to 3.
        const double ratio =
            static_cast<double>(GetMaxBytesPerCharacter(in_target)) / static_cast<double>(GetNumBytesInCodeUnit(in_source));
        // 2^64 / ratio: beyond it the product does not fit.
        constexpr double TWO_TO_64 = 18446744073709551616.0;
        const double product = std::ceil(static_cast<double>(in_byteCount) * ratio);
        // Tested before the cast, because converting a double of 2^64 or more to uint64_t is
        // undefined. The second test also catches counts that round up: with ratio 1, UINT64_MAX
        // becomes 2^64 as a double, which the first test lets through.
        if ((static_cast<double>(in_byteCount) > TWO_TO_64 / ratio) || (product >= TWO_TO_64))
        {
            return std::numeric_limits<std::uint64_t>::max();
        }
        return static_cast<std::uint64_t>(product);
    }

    std::int32_t EncodingInfo::GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding)
    {
        std::size_t bytes = 0;
        switch (GetNumBytesInCodeUnit(in_encoding))
        {
            case 2:
                bytes = 2 * CountUnitsBeforeZero<std::uint16_t>(in_buffer);
                break;
            case 4:
                bytes = 4 * CountUnitsBeforeZero<std::uint32_t>(in_buffer);
                break;
            default:
                bytes = std::strlen(static_cast<const char*>(in_buffer));
                break;
        }
        return KELVO_NUMERIC_CAST(std::int32_t, bytes);
    }

    bool EncodingInfo::IsCopyCompatible(EncodingType in_source, EncodingType in_target)
    {
        if (in_source == in_target)
        {
            return true;
        }
        if (((ENC_CP1252 == in_source) && (ENC_IBM_5348 == in_target)) ||
            ((ENC_IBM_5348 == in_source) && (ENC_CP1252 == in_target)))
        {
            return true;
        }
        return (ENC_US_ASCII == in_source) && IsAsciiCompatibleEncoding(in_target);
    }

    bool IsAsciiCompatibleEncoding(EncodingType in_encoding)
    {
        return IsInTable(in_encoding) && (0 != s_asciiCompatible[static_cast<std::size_t>(in_encoding)]);
    }
}
