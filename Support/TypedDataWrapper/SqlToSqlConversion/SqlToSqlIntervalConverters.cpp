/*
 * Turns a stored SQL interval into text, another interval, binary, an integer or an exact number.
 * Each conversion first decodes the source with ReadInterval into a value whose fields are indexed
 * by unit, from a leading unit to a finest one, and then hands it to the interval engine or to
 * local code. Interval and binary targets share one byte layout, built by IntervalImage. The
 * converter classes deal with NULL sources before calling in, so these functions expect a value to
 * be present. A null Result means success with nothing to report.
 */
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntervalConverters.h"

#include <cstring>
#include <string>

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCopyConverters.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::Support::SqlToSqlSupport
{
    namespace
    {
        using IntervalEngine = IntervalToOtherTypesConversion;

        IntervalEngine::Value ReadInterval(const SqlData& in_holder)
        {
            return IntervalEngine::Read(in_holder.GetMetadata()->GetTDWType(), in_holder.GetBuffer());
        }

        /// Leading field at most 999,999,999; the other fields within their clock or calendar
        /// (months to 11, hours to 23, minutes and seconds to 59); the fraction is not tested.
        bool IsSoundInterval(const IntervalEngine::Value& in_value)
        {
            if (in_value.m_fields[in_value.m_leadingUnit] > 999999999u)
            {
                return false;
            }
            // The leading field is skipped because it counts freely: 90 minutes is sound as
            // MINUTE, while HOUR TO MINUTE 1:90 fails on 90 > 59. DAY needs no limit of its own,
            // being the largest unit of its family and so never a trailing one.
            for (std::int32_t unit = in_value.m_leadingUnit + 1; unit <= in_value.m_finestUnit; ++unit)
            {
                const std::uint32_t limit = in_value.m_isYearMonth ? 11u : ((IntervalEngine::UNIT_HOUR == unit) ? 23u : 59u);
                if (in_value.m_fields[unit] > limit)
                {
                    return false;
                }
            }
            return true;
        }

        /// The value's image: its 32-bit fields, the fraction for the types with seconds, the
        /// sign byte and zero filler up to a multiple of four; the image's length.
        std::size_t IntervalImage(const IntervalEngine::Value& in_shape, const std::uint32_t (&in_fields)[4],
            std::uint32_t in_fraction, bool in_isNegative, unsigned char (&out_image)[24])
        {
            // Fields are packed without gaps although they are indexed by unit. DAY TO SECOND
            // takes 16 bytes of fields, 4 of fraction and 4 for the sign, exactly the 24
            // available; HOUR takes 4 + 4 = 8.
            std::size_t offset = 0;
            for (std::int32_t unit = in_shape.m_leadingUnit; unit <= in_shape.m_finestUnit; ++unit)
            {
                std::memcpy(out_image + offset, &in_fields[unit], 4);
                offset += 4;
            }
            if (in_shape.m_hasFraction)
            {
                std::memcpy(out_image + offset, &in_fraction, 4);
                offset += 4;
            }
            // Only one of the last four bytes is written here, so the caller must pass a zeroed
            // buffer for the filler to be zero.
            out_image[offset] = in_isNegative ? 1 : 0;
            return offset + 4;
        }
    }

    Result IntervalToText(const SqlData& in_source, SqlData& io_target, bool in_pad, bool in_wide)
    {
        const IntervalEngine::Value value = ReadInterval(in_source);
        // Checked before formatting, so an unsound source leaves the target unwritten.
        if (!IsSoundInterval(value))
        {
            return ConversionResult::MAKE_NEW_INTERVAL_FIELD_OVERFLOW(KIND_NOT_GIVEN);
        }
        char scratch[IntervalEngine::TEXT_SCRATCH];
        std::int32_t length = 0;
        std::int32_t point = -1;
        // A leading precision of 0 never cuts: the engine writes the leading field whole.
        const char* text = IntervalEngine::FormatText(value, in_source.GetMetadata()->GetIntervalPrecision(),
            in_source.GetMetadata()->GetPrecision(), in_pad, scratch, length, point);
        return WriteWholeText(text, static_cast<std::size_t>(length), io_target, in_wide);
    }

    Result IntervalToInterval(const SqlData& in_source, SqlData& io_target)
    {
        const IntervalEngine::Value value = ReadInterval(in_source);
        const TDWType targetType = io_target.GetMetadata()->GetTDWType();
        KELVO_ASSERT(IntervalEngine::ShapeOfCType(targetType).m_isYearMonth == value.m_isYearMonth);
        // The engine produces the ODBC C structure, whose layout differs from the stored image, so
        // the result lands in a local and is repacked by StoreInterval.
        SQL_INTERVAL_STRUCT converted{};
        std::int32_t convertedLength = 0;
        ConversionResultHolder holder;
        IntervalEngine::ConvertToInterval(value, targetType, in_source.GetMetadata()->GetPrecision(),
            io_target.GetMetadata()->GetIntervalPrecision(), io_target.GetMetadata()->GetPrecision(), &converted,
            convertedLength, holder);
        Result result = holder.TakeResult();
        // An error returns before anything is stored. A warning, such as a dropped fraction, falls
        // through: the value is stored and the warning still goes back to the caller.
        if (result && !result->IsWarning())
        {
            return result;
        }
        std::uint32_t fields[4] = {};
        // The field union starts at byte 8, after the 4-byte type and the 2-byte sign with its
        // padding. Copying four 32-bit fields serves both families, since StoreInterval picks just
        // the units of the target's shape and ignores the fraction for types without seconds.
        std::memcpy(fields, reinterpret_cast<const unsigned char*>(&converted) + 8, sizeof(fields));
        StoreInterval(io_target, fields, converted.intval.day_second.fraction, SQL_TRUE == converted.interval_sign);
        return result;
    }

    void CheckIntervalPrecisions(const SqlTypeMetadata& in_target)
    {
        const std::int32_t leading = in_target.GetIntervalPrecision();
        if ((leading < 1) || (leading > 9))
        {
            TDWValueUtils::ThrowError(KV_ERR_LEADING_PRECISION_EXCEEDED, std::to_string(leading));
        }
        const std::int16_t seconds = in_target.GetPrecision();
        // The seconds precision is ignored for types without seconds. Its upper bound keeps a
        // fraction within 32 bits: nine digits reach 999,999,999 at most.
        if (IntervalEngine::ShapeOfCType(in_target.GetTDWType()).m_hasFraction &&
            ((seconds < 0) || (seconds > TDW_INTERVAL_MAX_FRACTION_PRECISION)))
        {
            TDWValueUtils::ThrowError(KV_ERR_FRACTIONAL_PRECISION_EXCEEDED, std::to_string(seconds));
        }
    }

    void StoreInterval(SqlData& io_target, const std::uint32_t (&in_fields)[4], std::uint32_t in_fraction, bool in_isNegative)
    {
        const IntervalEngine::Value shape = IntervalEngine::ShapeOfCType(io_target.GetMetadata()->GetTDWType());
        unsigned char image[24] = {};
        const std::size_t length = IntervalImage(shape, in_fields, in_fraction, in_isNegative, image);
        // The length is set before the buffer is fetched, so the copy uses the buffer as it stands
        // after that call.
        io_target.SetLength(static_cast<std::uint32_t>(length));
        std::memcpy(io_target.GetBuffer(), image, length);
    }

    Result IntervalToBinary(const SqlData& in_source, SqlData& io_target)
    {
        // The image is rebuilt from decoded fields, not copied from the source buffer, which gives
        // equal intervals equal filler bytes. Field ranges are not tested, and the fraction keeps
        // the source's precision.
        const IntervalEngine::Value value = ReadInterval(in_source);
        unsigned char image[24] = {};
        const std::size_t length = IntervalImage(value, value.m_fields, value.m_fraction, value.m_isNegative, image);
        return CopyBytes(image, length, io_target);
    }

    template <typename T>
    Result IntervalToInteger(const SqlData& in_source, SqlData& io_target)
    {
        const IntervalEngine::Value value = ReadInterval(in_source);
        // Set ahead of the checks, so the target has the length of T even when the conversion is
        // refused.
        io_target.SetLength(sizeof(T));
        if (value.m_leadingUnit != value.m_finestUnit)
        {
            return ConversionResult::MAKE_INVALID_MULTI_FIELD_INTERVAL_CONVERSION();
        }
        T stored{};
        std::int32_t length = 0;
        ConversionResultHolder holder;
        IntervalEngine::ConvertToInteger<T>(value, static_cast<std::int32_t>(sizeof(T)), &stored, length, holder);
        Result result = holder.TakeResult();
        // The engine writes to a local, and an error skips this store, leaving the target's bytes
        // as they were. A warning still stores the value.
        if (!result || result->IsWarning())
        {
            Store(io_target, stored);
        }
        return result;
    }

    // The template body is visible in this source file alone, so IntervalToNumberCvt can link just
    // with the integer types instantiated here; a new T needs its own line.
    template Result IntervalToInteger<std::int8_t>(const SqlData&, SqlData&);
    template Result IntervalToInteger<std::uint8_t>(const SqlData&, SqlData&);
    template Result IntervalToInteger<std::int16_t>(const SqlData&, SqlData&);
    template Result IntervalToInteger<std::uint16_t>(const SqlData&, SqlData&);
    template Result IntervalToInteger<std::int32_t>(const SqlData&, SqlData&);
    template Result IntervalToInteger<std::uint32_t>(const SqlData&, SqlData&);
    template Result IntervalToInteger<std::int64_t>(const SqlData&, SqlData&);
    template Result IntervalToInteger<std::uint64_t>(const SqlData&, SqlData&);

    Result IntervalToExact(const SqlData& in_source, SqlData& io_target)
    {
        const IntervalEngine::Value value = ReadInterval(in_source);
        io_target.SetLength(sizeof(TDWExactNumericType));
        if (value.m_leadingUnit != value.m_finestUnit)
        {
            return ConversionResult::MAKE_INVALID_MULTI_FIELD_INTERVAL_CONVERSION();
        }
        // This also bounds the text below: a sign, at most 9 whole digits, a point and at most 10
        // digits of a 32-bit fraction make 21 characters, within the 32 reserved.
        if (!IsSoundInterval(value))
        {
            return ConversionResult::MAKE_NEW_INTERVAL_FIELD_OVERFLOW(KIND_NOT_GIVEN);
        }
        // The value as decimal text (sign, the field, the fraction in the source's seconds
        // precision), then fitted to the target's precision and scale.
        char text[32];
        std::size_t length = 0;
        if (value.m_isNegative)
        {
            text[length++] = '-';
        }
        const std::string whole = std::to_string(value.m_fields[value.m_leadingUnit]);
        std::memcpy(text + length, whole.data(), whole.size());
        length += whole.size();
        const std::int16_t precision = in_source.GetMetadata()->GetPrecision();
        // With a seconds precision of 0 the fraction is left out and the text is a whole number.
        if (value.m_hasFraction && (precision > 0) && (precision <= 9))
        {
            std::string digits = std::to_string(value.m_fraction);
            // Restores the leading zeros that the integer form lost: fraction 40 at precision 3
            // becomes "040", so -5 seconds reads "-5.040" and not "-5.40". The size test keeps the
            // unsigned subtraction from wrapping when no padding is needed.
            digits.insert(0, (digits.size() < static_cast<std::size_t>(precision)) ? precision - digits.size() : 0, '0');
            text[length++] = '.';
            std::memcpy(text + length, digits.data(), digits.size());
            length += digits.size();
        }
        return StoreFitted(TDWExactNumericType(text, length, true), io_target);
    }
}
