#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"

#include <cfloat>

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
        SqlToSqlSupport::Store(in_target, static_cast<float>(value));
        if (value > static_cast<double>(FLT_MAX))
        {
            return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_ABOVE);
        }
        if (value < -static_cast<double>(FLT_MAX))
        {
            return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_BELOW);
        }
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
        TDWExactNumericType value = SqlToSqlSupport::Load<TDWExactNumericType>(in_source);
        std::unique_ptr<ConversionResult> result = SqlToSqlSupport::FitExactToTarget(value, *in_target.GetMetadata());
        if (!result || (CONV_NUMERIC_OUT_OF_RANGE != result->GetConversionState()))
        {
            SqlToSqlSupport::Store(in_target, value);
        }
        return result;
    }
}
