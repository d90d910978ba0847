/*
 * Writes binary data as hexadecimal text, narrow or wide, and copies values of fixed-width SQL
 * types as raw byte images. The hex methods report the length of the full text, cut only between
 * source bytes and keep space for a terminator. For raw copies, RawCopy takes the size from
 * GetRawImageWidth, checks the capacity, and has MakeRawImage build the image in a local buffer
 * before the target is touched. Width and layout are decided in two separate switches, so a change
 * to a type's image has to be made in both.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlBinaryToCFunctor.h"

#include <algorithm>
#include <limits>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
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
#include "Support/TypedDataWrapper/TypeConverter.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        /// Hexadecimal text is written through a stack chunk of this many source bytes.
        constexpr std::int64_t HEX_CHUNK_BYTES = 256;

        /// The interval images are their 32-bit fields, the sign byte and three bytes of
        /// alignment.
        template <typename TInterval>
        constexpr std::size_t IntervalImageWidth() noexcept
        {
            // MakeRawImage leaves out the last three bytes of an interval. This check stops the
            // build if a type gains a field after the sign or a different alignment, which would
            // make that cut wrong.
            static_assert(offsetof(TInterval, IsNegative) + 4 == sizeof(TInterval), "fields, sign, alignment");
            return sizeof(TInterval);
        }
    }

    void SqlBinaryToCFunctor::ToHexChar(
        const void* in_source,
        std::int32_t in_sourceLength,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // io_targetLength is both an input to the capacity and the result, so this has to come
        // before the length is stored.
        const std::int64_t capacity = Capacity(in_bufferLength, io_targetLength);
        // Held in 64 bits because doubling a large 32-bit length would overflow.
        const std::int64_t bytes = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
        io_targetLength = ReportedLength(2 * bytes);
        if (nullptr == in_target)
        {
            return;
        }
        std::int64_t keptBytes = bytes;
        // Two digits for each byte and one terminator: 4 bytes need 9 characters.
        if (capacity < 2 * bytes + 1)
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
            if (0 == capacity)
            {
                return;
            }
            // Rounds down so that no byte is shown by half. With 4 source bytes and a capacity of
            // 6, two bytes are kept, four digits and the terminator are written, and the length
            // out is still 8. A capacity of 1 yields just the terminator.
            keptBytes = (capacity - 1) / 2;
        }
        const auto* source = static_cast<const std::uint8_t*>(in_source);
        char* target = static_cast<char*>(in_target);
        TypeConverter::ConvertBinaryToHex(source, static_cast<std::uint32_t>(keptBytes), target);
        target[2 * keptBytes] = '\0';
    }

    // Capacity and length are in bytes here, while the text is counted in code units of the target
    // encoding.
    void SqlBinaryToCFunctor::ToHexWChar(
        const void* in_source,
        std::int32_t in_sourceLength,
        std::int32_t in_bufferLength,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::int64_t capacity = Capacity(in_bufferLength, io_targetLength);
        const std::int64_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
        const std::int64_t bytes = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
        io_targetLength = ReportedLength(2 * bytes * unit);
        if (nullptr == in_target)
        {
            return;
        }
        std::int64_t keptBytes = bytes;
        if (capacity < (2 * bytes + 1) * unit)
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
            // Without space for one code unit not even the terminator fits, so the target is left
            // alone.
            if (capacity < unit)
            {
                return;
            }
            // Takes off the terminator, converts bytes to code units, then digits to source bytes.
            // For a unit of 2 and a capacity of 11 this gives 9 / 2 = 4 units and so 2 source
            // bytes; the odd byte is not used.
            keptBytes = ((capacity - unit) / unit) / 2;
        }

        // The text is made and widened a chunk at a time, the terminator with the last one.
        IWStringConverter& converter = PlatformHooks::GetWStringConverter();
        const auto* source = static_cast<const std::uint8_t*>(in_source);
        auto* target = static_cast<unsigned char*>(in_target);
        char hex[2 * HEX_CHUNK_BYTES];
        std::int64_t done = 0;
        // The body runs at least once, so an empty source, or a buffer with space for the
        // terminator alone, still goes through a last chunk of zero bytes. 600 bytes go in chunks
        // of 256, 256 and 88; exactly 512 bytes end with the second full chunk.
        do
        {
            const std::int64_t count = std::min(HEX_CHUNK_BYTES, keptBytes - done);
            const bool last = (done + count == keptBytes);
            TypeConverter::ConvertBinaryToHex(source + done, static_cast<std::uint32_t>(count), hex);
            // Only the last chunk gets space for a terminator. An earlier one would have its
            // terminator overwritten by the next chunk, which starts right after the digits at 2 *
            // done * unit.
            const std::int64_t room = (2 * count + (last ? 1 : 0)) * unit;
            const bool fitted = converter.ConvertFromASCIIString(
                hex,
                static_cast<std::int32_t>(2 * count),
                target + 2 * done * unit,
                static_cast<std::int32_t>(room),
                in_encoding,
                last);
            KELVO_ASSERT(fitted);
            done += count;
        } while (done < keptBytes);
    }

    // Only posts the warning. It receives neither target nor length, so both stay as the caller
    // left them.
    void SqlBinaryToCFunctor::RejectMultiFieldInterval(IConversionListener& in_listener)
    {
        in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
    }

    // Returns 0 for a type that has no fixed image, which MakeRawImage asserts against. The
    // literal widths belong to images that differ from the value in memory.
    std::size_t SqlBinaryToCFunctor::GetRawImageWidth(TDWType in_sourceType) noexcept
    {
        switch (in_sourceType)
        {
            case TDW_SQL_STINYINT:
            case TDW_SQL_UTINYINT:
                return 1;
            case TDW_SQL_SSMALLINT:
            case TDW_SQL_USMALLINT:
                return 2;
            case TDW_SQL_SINTEGER:
            case TDW_SQL_UINTEGER:
            case TDW_SQL_REAL:
                return 4;
            case TDW_SQL_SBIGINT:
            case TDW_SQL_UBIGINT:
            case TDW_SQL_FLOAT:
            case TDW_SQL_DOUBLE:
                return 8;
            case TDW_SQL_INTERVAL_DAY:
            case TDW_SQL_INTERVAL_HOUR:
            case TDW_SQL_INTERVAL_MINUTE:
            case TDW_SQL_INTERVAL_MONTH:
            case TDW_SQL_INTERVAL_YEAR:
                return IntervalImageWidth<TDWSingleFieldInterval>();
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
                return sizeof(TDWExactNumericType);
            case TDW_SQL_TYPE_DATE:
                return sizeof(TDWDate);
            case TDW_SQL_TYPE_TIME:
                // Three 16-bit fields and a 32-bit fraction, 6 + 4 bytes, without the two-byte gap
                // that the value itself has.
                return 10;
            case TDW_SQL_TYPE_TIMESTAMP:
                return sizeof(TDWTimestamp);
            case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                return IntervalImageWidth<TDWDayMinuteInterval>();
            case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                return IntervalImageWidth<TDWMinuteSecondInterval>();
            case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                return IntervalImageWidth<TDWDayHourInterval>();
            case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                return IntervalImageWidth<TDWHourMinuteInterval>();
            case TDW_SQL_INTERVAL_SECOND:
                return IntervalImageWidth<TDWSecondInterval>();
            case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                return IntervalImageWidth<TDWYearMonthInterval>();
            case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                return IntervalImageWidth<TDWHourSecondInterval>();
            case TDW_SQL_GUID:
                // 16 bytes of identifier, one validity flag and three bytes that stay zero.
                return 20;
            case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                return IntervalImageWidth<TDWDaySecondInterval>();
            default:
                return 0;
        }
    }

    // out_image must have space for the full width of the type. It is cleared first and then only
    // meaningful bytes are copied for the types with gaps, so equal values give equal images
    // whatever their padding holds.
    void SqlBinaryToCFunctor::MakeRawImage(TDWType in_sourceType, const void* in_source, unsigned char* out_image)
    {
        const std::size_t width = GetRawImageWidth(in_sourceType);
        KELVO_ASSERT(0 != width);
        std::memset(out_image, 0, width);
        const auto* source = static_cast<const unsigned char*>(in_source);
        switch (in_sourceType)
        {
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
            {
                // Exponent and magnitude words with their count (words above the count are
                // zero), then the sign and the invalid flag; the alignment stays zero.
                static_assert(sizeof(TDWExactNumericType) == 68, "the exact numeric image is 68 bytes");
                const std::size_t magnitudeEnd = TDWExactNumericType::GetMagnitudeOffset() +
                                                 LargeInteger::GetWordCountOffset() + sizeof(std::uint16_t);
                // One copy covers everything up to the end of the word count. The two flags follow
                // singly, since a longer copy would bring along the padding around them.
                std::memcpy(out_image, source, magnitudeEnd);
                out_image[TDWExactNumericType::GetSignOffset()] = source[TDWExactNumericType::GetSignOffset()];
                out_image[TDWExactNumericType::GetInvalidFlagOffset()] =
                    source[TDWExactNumericType::GetInvalidFlagOffset()];
                return;
            }
            case TDW_SQL_TYPE_TIME:
            {
                // Packed without the gap the value has before its fraction.
                static_assert(offsetof(TDWTime, Fraction) == 8, "hour, minute, second, gap, fraction");
                std::memcpy(out_image, source, 3 * sizeof(std::uint16_t));
                std::memcpy(out_image + 6, source + offsetof(TDWTime, Fraction), sizeof(std::uint32_t));
                return;
            }
            case TDW_SQL_GUID:
            {
                std::memcpy(out_image, source, 16);
                out_image[16] = source[TDWGuid::GetValidityFlagOffset()];
                return;
            }
            default:
                break;
        }
        // Relies on the enumeration keeping the interval types together between these two values.
        // One placed outside the range would fall through to the full copy below and take its
        // alignment bytes along.
        if ((TDW_SQL_INTERVAL_DAY <= in_sourceType) && (in_sourceType <= TDW_SQL_INTERVAL_YEAR_TO_MONTH))
        {
            // Intervals: the fields and the sign byte; the alignment stays zero.
            std::memcpy(out_image, source, width - 3);
            return;
        }
        // The remaining types, such as integers, floating-point numbers, dates and timestamps, are
        // copied byte for byte.
        std::memcpy(out_image, source, width);
    }

    void SqlBinaryToCFunctor::RawCopy(
        TDWType in_sourceType,
        const void* in_source,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::int32_t capacity = Capacity(in_bufferLength, io_targetLength);
        const std::size_t width = GetRawImageWidth(in_sourceType);
        // When the image does not fit, the length out is the capacity; the width replaces it only
        // after the check. An image is never cut, as part of a number would be a different value.
        io_targetLength = capacity;
        if (static_cast<std::size_t>(capacity) < width)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        io_targetLength = static_cast<std::int32_t>(width);
        // Tested after the capacity, so a call without a target can still post the warning.
        if (nullptr == in_target)
        {
            return;
        }
        // Sized by the exact numeric type, whose image is 68 bytes. It has to hold the widest
        // image, so a type with a wider one needs a larger buffer here.
        unsigned char image[sizeof(TDWExactNumericType)];
        MakeRawImage(in_sourceType, in_source, image);
        std::memcpy(in_target, image, width);
    }
}
