#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"

#include <cfloat>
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
        // gives it (the conversion itself would be undefined there).
        float single = std::numeric_limits<float>::infinity();
        if (value < -static_cast<double>(FLT_MAX))
        {
            single = -std::numeric_limits<float>::infinity();
        }
        else if (!(value > static_cast<double>(FLT_MAX)))
        {
            single = static_cast<float>(value);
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
