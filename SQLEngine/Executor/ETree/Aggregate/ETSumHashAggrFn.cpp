#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"

#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::SQLEngine
{
    std::uint32_t LeadingFieldOf(const Support::TDWSingleFieldInterval& in_value)
    {
        return in_value.Value;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWYearMonthInterval& in_value)
    {
        return in_value.Year;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWDayHourInterval& in_value)
    {
        return in_value.Day;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWDayMinuteInterval& in_value)
    {
        return in_value.Day;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWHourMinuteInterval& in_value)
    {
        return in_value.Hour;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWSecondInterval& in_value)
    {
        return in_value.Second;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWDaySecondInterval& in_value)
    {
        return in_value.Day;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWHourSecondInterval& in_value)
    {
        return in_value.Hour;
    }

    std::uint32_t LeadingFieldOf(const Support::TDWMinuteSecondInterval& in_value)
    {
        return in_value.Minute;
    }

    void CheckSumLeadingPrecision(std::uint32_t in_leadingField, const Support::SqlTypeMetadata& in_outputMetadata)
    {
        const std::int32_t precision = in_outputMetadata.GetIntervalPrecision();
        if (precision < static_cast<std::int32_t>(Support::NumberConverter::CountDigitsUInt32(in_leadingField)))
        {
            Support::LocalizableStringVecBuilder parameters(1);
            parameters.AddParameter(Support::NumberConverter::ConvertUIntNativeToWString(static_cast<std::uint64_t>(precision)));
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_LEADING_PRECISION_EXCEEDED), parameters.GetParameters());
        }
    }

    void ThrowSumOverflow()
    {
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_ARITHMETIC_OVERFLOW_ERROR));
    }
}
