#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace Kelvo::Support
{
    std::unique_ptr<ConversionResult> DoubleToSingleCvt::Convert(SqlData& in_source, SqlData& in_target)
    {
        KELVO_ASSERT((TDW_SQL_DOUBLE == in_source.GetMetadata()->GetTDWType()) || (TDW_SQL_FLOAT == in_source.GetMetadata()->GetTDWType()));
        KELVO_ASSERT(TDW_SQL_REAL == in_target.GetMetadata()->GetTDWType());
        if (SqlToSqlNullCopied(in_source, in_target))
        {
            return nullptr;
        }
        const double value = SqlToSqlSupport::Load<double>(in_source);
        // A value beyond the single type's range becomes its infinity, as the server's cast
        // gives it; one that rounds to the largest float, that float (the conversion itself
        // is undefined outside the range).
        constexpr double LARGEST = static_cast<double>(FLT_MAX);
        // FLT_MAX and half a unit in its last place: from here on the nearest float is infinite.
        constexpr double OVERFLOW_AT = 3.4028235677973366e38;
        const double magnitude = std::fabs(value);
        float single = std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value < 0 ? -1 : 1));
        if (std::isnan(value) || (magnitude <= LARGEST))
        {
            single = static_cast<float>(value);
        }
        else if (magnitude < OVERFLOW_AT)
        {
            single = std::copysign(FLT_MAX, static_cast<float>(value < 0 ? -1 : 1));
        }
        SqlToSqlSupport::Store(in_target, single);
        return nullptr;
    }

    std::unique_ptr<ConversionResult> VEKExactNumToVEKExactNumCvt::Convert(SqlData& in_source, SqlData& in_target)
    {
        KELVO_ASSERT(in_source.GetMetadata()->IsExactNumericType());
        KELVO_ASSERT(in_target.GetMetadata()->IsExactNumericType());
        if (SqlToSqlNullCopied(in_source, in_target))
        {
            return nullptr;
        }
        return SqlToSqlSupport::StoreFitted(SqlToSqlSupport::Load<TDWExactNumericType>(in_source), in_target);
    }

    std::unique_ptr<ConversionResult> VEKExactNumToVEKExactNumCvt::ConvertNumeric(
        const TDWExactNumericType* in_sourceData,
        TDWExactNumericType* io_targetData,
        const SqlTypeMetadata* in_targetMeta)
    {
        KELVO_ASSERT(in_sourceData);
        KELVO_ASSERT(io_targetData);
        KELVO_ASSERT(in_targetMeta);
        KELVO_ASSERT(in_targetMeta->IsExactNumericType());
        *io_targetData = *in_sourceData;
        return SqlToSqlSupport::FitExactToTarget(*io_targetData, *in_targetMeta);
    }
}
