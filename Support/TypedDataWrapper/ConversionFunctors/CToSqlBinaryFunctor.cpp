/*
 * Takes the raw bytes of a binary parameter as the value of any SQL column. Character and binary
 * columns receive the bytes as they are, within the column's limit; every other column needs an
 * image of its in-memory value with the right length. An image is copied to a local buffer,
 * checked there, has its padding zeroed, and only then goes to the target, so a refused image
 * never reaches it. UpdateMaxTargetSize sets the bound of the variable-size columns from each
 * source length, while fixed sizes are set once in the constructor. Failures are reported only
 * through the listener.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlBinaryFunctor.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include <sqltypes.h>

#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/LargeInteger.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::Support
{
    using SqlToCSupport::Load;

    // The images are the values' memory layouts, read and written as they stand: the byte
    // order and the offsets below are what applications put into their buffers.
    static_assert(std::endian::native == std::endian::little, "binary images are little-endian");
    // Together these pin the layout the checks below index by hand: exponent at bytes 0 to 3,
    // words at 4 to 59, word count at 60 and 61, sign at 64, invalid flag at 65. Bytes 62, 63, 66
    // and 67 are padding.
    static_assert(sizeof(TDWExactNumericType) == 68);
    static_assert(TDWExactNumericType::GetExponentOffset() == 0);
    static_assert(TDWExactNumericType::GetMagnitudeOffset() == 4);
    static_assert(TDWExactNumericType::GetMagnitudeOffset() + LargeInteger::GetWordCountOffset() == 60);
    static_assert(TDWExactNumericType::GetSignOffset() == 64);
    static_assert(TDWExactNumericType::GetInvalidFlagOffset() == 65);
    static_assert(sizeof(TDWDate) == 6);
    // The fraction starts at byte 8 though the fields before it end at 6; CopyImage relies on this
    // gap when it spreads the packed time.
    static_assert(sizeof(TDWTime) == 12 && offsetof(TDWTime, Fraction) == 8);
    static_assert(sizeof(TDWTimestamp) == 16 && offsetof(TDWTimestamp, Fraction) == 12);
    // Sixteen bytes of groups, then the validity flag in the next byte and three of padding.
    static_assert(sizeof(SQLGUID) == 16 && sizeof(TDWGuid) == 20 && alignof(TDWGuid) == 4);
    // In these three types the flag lies four bytes before the end (8 - 4 = 4, 12 - 4 = 8, 24 - 4
    // = 20), which is how IsSoundIntervalImage finds it.
    static_assert(sizeof(TDWSingleFieldInterval) == 8 && offsetof(TDWSingleFieldInterval, IsNegative) == 4);
    static_assert(sizeof(TDWSecondInterval) == 12 && offsetof(TDWSecondInterval, IsNegative) == 8);
    static_assert(sizeof(TDWDaySecondInterval) == 24 && offsetof(TDWDaySecondInterval, IsNegative) == 20);

    namespace
    {
        // Six bytes of fields and four of fraction, two fewer than the 12 bytes of TDWTime.
        constexpr std::int32_t CTOSQL_PACKED_TIME_SIZE = 10;
        constexpr std::size_t CTOSQL_GUID_FLAG_OFFSET = 16;
        constexpr std::int32_t CTOSQL_IMAGE_EXPONENT_LIMIT = 32767;

        constexpr std::size_t CTOSQL_WORD_COUNT_OFFSET =
            TDWExactNumericType::GetMagnitudeOffset() + LargeInteger::GetWordCountOffset();

        /// Whether the exact-numeric image holds a value the numeric code can work on: at
        /// most fourteen words with no high zero word, words past the count zero, an
        /// exponent that text could give, a sign of +1 or -1 and a clear invalid flag.
        bool IsSoundExactImage(unsigned char* io_image) noexcept
        {
            std::uint16_t wordCount = 0;
            std::memcpy(&wordCount, io_image + CTOSQL_WORD_COUNT_OFFSET, sizeof(wordCount));
            // Must come before the word tests, which use the count as an index: a larger count
            // taken from the application's bytes would read past the array.
            if (wordCount > LargeInteger::WORD_ARRAY_SIZE)
            {
                return false;
            }
            std::uint32_t words[LargeInteger::WORD_ARRAY_SIZE];
            std::memcpy(words, io_image + TDWExactNumericType::GetMagnitudeOffset(), sizeof(words));
            // A count of 2 over the words {5, 0} is refused, while a count of 1 over the same
            // words passes. Zero is written as a count of 0 with every word zero.
            if ((0 != wordCount) && (0U == words[wordCount - 1]))
            {
                return false;
            }
            // Words beyond the count must already be zero; unlike padding they are refused, not
            // cleared.
            for (std::uint16_t i = wordCount; i < LargeInteger::WORD_ARRAY_SIZE; ++i)
            {
                if (0U != words[i])
                {
                    return false;
                }
            }
            std::int32_t exponent = 0;
            std::memcpy(&exponent, io_image + TDWExactNumericType::GetExponentOffset(), sizeof(exponent));
            // The range is symmetric, so -32767 passes and -32768 does not.
            if ((exponent < -CTOSQL_IMAGE_EXPONENT_LIMIT) || (exponent > CTOSQL_IMAGE_EXPONENT_LIMIT))
            {
                return false;
            }
            const auto sign = static_cast<std::int8_t>(io_image[TDWExactNumericType::GetSignOffset()]);
            if (((1 != sign) && (-1 != sign)) || (0 != io_image[TDWExactNumericType::GetInvalidFlagOffset()]))
            {
                return false;
            }
            // The padding after the word count and after the flag.
            std::fill(io_image + CTOSQL_WORD_COUNT_OFFSET + sizeof(wordCount), io_image + TDWExactNumericType::GetSignOffset(), 0);
            // The whole image is later copied to the target, so leftover bytes of the
            // application's buffer would travel with it if they were not cleared.
            std::fill(io_image + TDWExactNumericType::GetInvalidFlagOffset() + 1, io_image + sizeof(TDWExactNumericType), 0);
            return true;
        }

        /// An interval image: its negative flag (the byte after the fields) 0 or 1, the
        /// padding after it zeroed, then the fields as the value checks them (a fraction at
        /// most nine digits).
        template <typename T>
        bool IsSoundIntervalImage(unsigned char* io_image) noexcept
        {
            // Holds only for types that end in a one-byte flag and three bytes of padding. A type
            // with another tail would have the wrong byte tested and the wrong bytes cleared.
            constexpr std::size_t flagOffset = sizeof(T) - 4;
            // Tested as a raw byte before the structure is loaded, so no T is ever formed with a
            // flag other than 0 or 1.
            if (io_image[flagOffset] > 1)
            {
                return false;
            }
            std::fill(io_image + flagOffset + 1, io_image + sizeof(T), 0);
            const T value = Load<T>(io_image);
            // Only types with a Fraction member compile this test; the others go straight to
            // IsValid.
            if constexpr (requires { value.Fraction; })
            {
                if (value.Fraction > 999999999U)
                {
                    return false;
                }
            }
            return value.IsValid();
        }

        /// Checks the image of a fixed-size value and zeroes its padding.
        bool IsSoundImage(TDWType in_target, unsigned char* io_image) noexcept
        {
            // TIME has no case because CopyImage checks it and returns before coming here; through
            // the default it would be accepted unchecked. A new type with invalid bit patterns
            // needs its own case for the same reason.
            switch (in_target)
            {
                case TDW_SQL_BIT:
                    // A BIT is one byte, and 2 to 255 are refused rather than read as 1.
                    return io_image[0] <= 1;
                case TDW_SQL_NUMERIC:
                case TDW_SQL_DECIMAL:
                    return IsSoundExactImage(io_image);
                case TDW_SQL_TYPE_DATE:
                    return Load<TDWDate>(io_image).IsValid();
                case TDW_SQL_TYPE_TIMESTAMP:
                    return Load<TDWTimestamp>(io_image).IsValid();
                case TDW_SQL_INTERVAL_DAY:
                case TDW_SQL_INTERVAL_HOUR:
                case TDW_SQL_INTERVAL_MINUTE:
                case TDW_SQL_INTERVAL_MONTH:
                case TDW_SQL_INTERVAL_YEAR:
                    return IsSoundIntervalImage<TDWSingleFieldInterval>(io_image);
                case TDW_SQL_INTERVAL_SECOND:
                    return IsSoundIntervalImage<TDWSecondInterval>(io_image);
                case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                    return IsSoundIntervalImage<TDWDayHourInterval>(io_image);
                case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                    return IsSoundIntervalImage<TDWDayMinuteInterval>(io_image);
                case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                    return IsSoundIntervalImage<TDWDaySecondInterval>(io_image);
                case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                    return IsSoundIntervalImage<TDWHourMinuteInterval>(io_image);
                case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                    return IsSoundIntervalImage<TDWHourSecondInterval>(io_image);
                case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                    return IsSoundIntervalImage<TDWMinuteSecondInterval>(io_image);
                case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                    return IsSoundIntervalImage<TDWYearMonthInterval>(io_image);
                // Reached only by the 20-byte image; the 16-byte structure has no flag and is
                // completed in CopyImage.
                case TDW_SQL_GUID:
                    // A GUID image carries its validity flag set: a cleared flag is no GUID.
                    if (1 != io_image[CTOSQL_GUID_FLAG_OFFSET])
                    {
                        return false;
                    }
                    // Bytes 17 to 19, the padding after the flag.
                    std::fill(io_image + CTOSQL_GUID_FLAG_OFFSET + 1, io_image + sizeof(TDWGuid), 0);
                    return true;
                default:
                    // Integers and floating values: every bit pattern is a value.
                    return true;
            }
        }

        /// Every cell of the binary row is built.
        constexpr bool IsCToSqlBinaryRowTarget(std::int32_t) noexcept
        {
            return true;
        }
    }

    CToSqlBinaryFunctorBase::CToSqlBinaryFunctorBase(TDWType in_target, const SqlTypeMetadata& in_targetMetadata) :
        m_target(in_target)
    {
        if (CToSqlCells::IsCharacterTarget(in_target) || CToSqlCells::IsBinaryTarget(in_target))
        {
            // The column's limit counts code units of its encoding, not characters.
            m_codeUnit = CToSqlCells::IsCharacterTarget(in_target)
                             ? static_cast<std::uint32_t>(EncodingInfo::GetNumBytesInCodeUnit(in_targetMetadata.GetEncoding()))
                             : 1U;
            // Widened before the multiplication so that a long column of wide code units does not
            // wrap at 32 bits. A length of 10 with two-byte units gives 20 bytes; a length of 0
            // gives 0, which is taken as no limit.
            m_columnSize = static_cast<std::uint64_t>(in_targetMetadata.GetLength()) * m_codeUnit;
        }
        else
        {
            m_maxTargetSize = CToSqlCells::FixedTargetSize(in_target);
        }
    }

    std::uint32_t CToSqlBinaryFunctorBase::UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept
    {
        // A fixed size of zero marks a character or binary column; for the others the
        // constructor's value stands and the source length is ignored.
        if (0U == CToSqlCells::FixedTargetSize(m_target))
        {
            const std::uint64_t length = static_cast<std::uint64_t>((in_sourceLength < 0) ? 0 : in_sourceLength);
            // The bound never exceeds the column. For a 20-byte column a 12-byte source gives 12
            // and a 24-byte source gives 20, and CopyBytes then refuses those 24 bytes if 20 is
            // the room it is handed.
            m_maxTargetSize = static_cast<std::uint32_t>((0U == m_columnSize) ? length : std::min(length, m_columnSize));
        }
        return m_maxTargetSize;
    }

    void CToSqlBinaryFunctorBase::operator()(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // The same test as in UpdateMaxTargetSize, so the bound and the way of copying always
        // agree.
        if (0U == CToSqlCells::FixedTargetSize(m_target))
        {
            CopyBytes(in_source, in_sourceLength, in_target, io_targetLength, in_listener);
            return;
        }
        CopyImage(in_source, in_sourceLength, in_target, io_targetLength, in_listener);
    }

    void CToSqlBinaryFunctorBase::CopyBytes(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        // On entry io_targetLength is the room in bytes. Data that does not fit is refused as an
        // error, not shortened, and nothing is written.
        if (io_targetLength < in_sourceLength)
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR());
            return;
        }
        // A wide column holds whole code units: a stray byte would end its text in half a
        // character.
        if (0 != (static_cast<std::uint32_t>(in_sourceLength) % m_codeUnit))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        // From here the variable holds the bytes written, so the comparison with the room has to
        // come first.
        io_targetLength = in_sourceLength;
        // An empty value is valid and has length 0; skipping the copy means neither pointer is
        // used for it.
        if (0 != in_sourceLength)
        {
            std::memcpy(in_target, in_source, static_cast<std::size_t>(in_sourceLength));
        }
    }

    void CToSqlBinaryFunctorBase::CopyImage(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        // Fixed for this target by the constructor, which is why the image can be measured against
        // it without a call to UpdateMaxTargetSize.
        const std::uint32_t size = m_maxTargetSize;
        io_targetLength = static_cast<std::int32_t>(size);
        // Must be at least as large as any fixed-size target. Starting from zero also gives the
        // time its empty gap and a completed GUID its empty padding.
        alignas(8) unsigned char image[sizeof(TDWExactNumericType)] = {};
        const auto* source = static_cast<const unsigned char*>(in_source);
        if (TDW_SQL_TYPE_TIME == m_target)
        {
            // The packed time: three 16-bit fields and the fraction right after them, spread
            // into the value with its two unused bytes zero.
            if (CTOSQL_PACKED_TIME_SIZE != in_sourceLength)
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
                return;
            }
            std::memcpy(image, source, 6);
            // Source bytes 6 to 9 land at 8 to 11, and bytes 6 and 7 of the image stay zero.
            std::memcpy(image + offsetof(TDWTime, Fraction), source + 6, 4);
            if (!Load<TDWTime>(image).IsValid())
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                return;
            }
            std::memcpy(in_target, image, sizeof(TDWTime));
            return;
        }
        if ((TDW_SQL_GUID == m_target) && (static_cast<std::int32_t>(sizeof(SQLGUID)) == in_sourceLength))
        {
            // The application's GUID structure: the same sixteen bytes, and a valid value.
            std::memcpy(image, source, sizeof(SQLGUID));
            // The 16-byte form carries no flag, so it is set here; without it the stored GUID
            // would count as invalid.
            image[CTOSQL_GUID_FLAG_OFFSET] = 1;
            std::memcpy(in_target, image, sizeof(TDWGuid));
            return;
        }
        // The length must match exactly: a short image is not filled up and a long one is not cut.
        // A wrong length and wrong contents are reported as different results.
        if (static_cast<std::int32_t>(size) != in_sourceLength)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
            return;
        }
        std::memcpy(image, source, size);
        // Works on the local copy, since the check also clears padding and the application's
        // buffer is const.
        if (!IsSoundImage(m_target, image))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        std::memcpy(in_target, image, size);
    }

    void FillCToSqlBinaryCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        // The predicate accepts each target, so the whole row is served by this one source type.
        FillCToSqlRow<TDW_C_BINARY, &IsCToSqlBinaryRowTarget>(io_firstCell);
    }
}
