#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntervalConverters.h"

#include <cstring>

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"

namespace Kelvo::Support::SqlToSqlSupport
{
    namespace
    {
        using IntervalEngine = IntervalToOtherTypesConversion;

        IntervalEngine::Value ReadInterval(const SqlData& in_holder)
        {
            return IntervalEngine::Read(in_holder.GetMetadata()->GetTDWType(), in_holder.GetBuffer());
        }
    }

    Result IntervalToText(const SqlData& in_source, SqlData& io_target, bool in_pad, bool in_wide)
    {
        const IntervalEngine::Value value = ReadInterval(in_source);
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
        const IntervalEngine::Value shape = IntervalEngine::ShapeOfCType(targetType);
        KELVO_ASSERT(shape.m_isYearMonth == value.m_isYearMonth);
        SQL_INTERVAL_STRUCT converted{};
        std::int32_t convertedLength = 0;
        ConversionResultHolder holder;
        IntervalEngine::ConvertToInterval(value, targetType, in_source.GetMetadata()->GetPrecision(),
            io_target.GetMetadata()->GetIntervalPrecision(), io_target.GetMetadata()->GetPrecision(), &converted,
            convertedLength, holder);
        Result result = holder.TakeResult();
        if (result && !result->IsWarning())
        {
            return result;
        }
        // The value's image: its 32-bit fields, the fraction for the types with seconds, the
        // sign byte and zero filler up to a multiple of four.
        unsigned char image[24] = {};
        const auto* fields = reinterpret_cast<const unsigned char*>(&converted) + 8;
        std::size_t offset = 0;
        for (std::int32_t unit = shape.m_leadingUnit; unit <= shape.m_finestUnit; ++unit)
        {
            std::memcpy(image + offset, fields + 4 * unit, 4);
            offset += 4;
        }
        if (shape.m_hasFraction)
        {
            std::memcpy(image + offset, &converted.intval.day_second.fraction, 4);
            offset += 4;
        }
        image[offset] = (SQL_TRUE == converted.interval_sign) ? 1 : 0;
        offset += 4;
        io_target.SetLength(static_cast<std::uint32_t>(offset));
        std::memcpy(io_target.GetBuffer(), image, offset);
        return result;
    }
}
