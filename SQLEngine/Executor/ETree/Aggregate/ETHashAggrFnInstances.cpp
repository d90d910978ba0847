// Every AVG, SUM, VAR, STDDEV, MAX and MIN instance the aggregate factory picks is compiled here once, so
// each state record's byte-copy check runs for every value type.

#include "SQLEngine/Executor/ETree/Aggregate/ETAvgHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETVarHashAggrFn.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    using namespace Support;

    template class ETSumHashAggrFn<std::int64_t, std::int8_t>;
    template class ETSumHashAggrFn<std::int64_t, std::uint8_t>;
    template class ETSumHashAggrFn<std::int64_t, std::int16_t>;
    template class ETSumHashAggrFn<std::int64_t, std::uint16_t>;
    template class ETSumHashAggrFn<std::int64_t, std::int32_t>;
    template class ETSumHashAggrFn<std::int64_t, std::uint32_t>;
    template class ETSumHashAggrFn<std::int64_t, std::int64_t>;
    template class ETSumHashAggrFn<std::int64_t, std::uint64_t>;
    template class ETSumHashAggrFn<double, float>;
    template class ETSumHashAggrFn<double, double>;
    template class ETSumHashAggrFn<TDWExactNumericType, TDWExactNumericType>;
    template class ETSumHashAggrFn<TDWSingleFieldInterval, TDWSingleFieldInterval>;
    template class ETSumHashAggrFn<TDWYearMonthInterval, TDWYearMonthInterval>;
    template class ETSumHashAggrFn<TDWDayHourInterval, TDWDayHourInterval>;
    template class ETSumHashAggrFn<TDWDayMinuteInterval, TDWDayMinuteInterval>;
    template class ETSumHashAggrFn<TDWHourMinuteInterval, TDWHourMinuteInterval>;
    template class ETSumIntervalSecondHashAggrFn<TDWSecondInterval>;
    template class ETSumIntervalSecondHashAggrFn<TDWDaySecondInterval>;
    template class ETSumIntervalSecondHashAggrFn<TDWHourSecondInterval>;
    template class ETSumIntervalSecondHashAggrFn<TDWMinuteSecondInterval>;

#define KELVO_NUMBER_INSTANCES(I)                 \
    template class ETAvgHashAggrFn<double, I>;    \
    template class ETVarHashAggrFn<double, I>;    \
    template class ETStdDevHashAggrFn<double, I>;

    KELVO_NUMBER_INSTANCES(std::int8_t)
    KELVO_NUMBER_INSTANCES(std::uint8_t)
    KELVO_NUMBER_INSTANCES(std::int16_t)
    KELVO_NUMBER_INSTANCES(std::uint16_t)
    KELVO_NUMBER_INSTANCES(std::int32_t)
    KELVO_NUMBER_INSTANCES(std::uint32_t)
    KELVO_NUMBER_INSTANCES(std::int64_t)
    KELVO_NUMBER_INSTANCES(std::uint64_t)
    KELVO_NUMBER_INSTANCES(float)
    KELVO_NUMBER_INSTANCES(double)

#undef KELVO_NUMBER_INSTANCES

    template class ETAvgHashAggrFn<TDWExactNumericType, TDWExactNumericType>;
    template class ETVarHashAggrFn<TDWExactNumericType, TDWExactNumericType>;
    template class ETStdDevHashAggrFn<TDWExactNumericType, TDWExactNumericType>;
    template class ETAvgHashAggrFn<TDWSingleFieldInterval, TDWSingleFieldInterval>;
    template class ETAvgHashAggrFn<TDWYearMonthInterval, TDWYearMonthInterval>;
    template class ETAvgHashAggrFn<TDWDayHourInterval, TDWDayHourInterval>;
    template class ETAvgHashAggrFn<TDWDayMinuteInterval, TDWDayMinuteInterval>;
    template class ETAvgHashAggrFn<TDWHourMinuteInterval, TDWHourMinuteInterval>;
    template class ETAvgIntervalSecondHashAggrFn<TDWSecondInterval>;
    template class ETAvgIntervalSecondHashAggrFn<TDWDaySecondInterval>;
    template class ETAvgIntervalSecondHashAggrFn<TDWHourSecondInterval>;
    template class ETAvgIntervalSecondHashAggrFn<TDWMinuteSecondInterval>;

#define KELVO_EXTREME_INSTANCES(T)          \
    template class ETExtremeHashAggrFn<T, true>; \
    template class ETExtremeHashAggrFn<T, false>; \
    template class ETMaxHashAggrFn<T>;      \
    template class ETMinHashAggrFn<T>;

    KELVO_EXTREME_INSTANCES(signed char)
    KELVO_EXTREME_INSTANCES(unsigned char)
    KELVO_EXTREME_INSTANCES(short)
    KELVO_EXTREME_INSTANCES(unsigned short)
    KELVO_EXTREME_INSTANCES(int)
    KELVO_EXTREME_INSTANCES(unsigned int)
    KELVO_EXTREME_INSTANCES(std::int64_t)
    KELVO_EXTREME_INSTANCES(std::uint64_t)
    KELVO_EXTREME_INSTANCES(float)
    KELVO_EXTREME_INSTANCES(double)
    KELVO_EXTREME_INSTANCES(TDWExactNumericType)
    KELVO_EXTREME_INSTANCES(TDWDate)
    KELVO_EXTREME_INSTANCES(TDWTime)
    KELVO_EXTREME_INSTANCES(TDWTimestamp)
    KELVO_EXTREME_INSTANCES(TDWSingleFieldInterval)
    KELVO_EXTREME_INSTANCES(TDWSecondInterval)
    KELVO_EXTREME_INSTANCES(TDWYearMonthInterval)
    KELVO_EXTREME_INSTANCES(TDWDayHourInterval)
    KELVO_EXTREME_INSTANCES(TDWDayMinuteInterval)
    KELVO_EXTREME_INSTANCES(TDWDaySecondInterval)
    KELVO_EXTREME_INSTANCES(TDWHourMinuteInterval)
    KELVO_EXTREME_INSTANCES(TDWHourSecondInterval)
    KELVO_EXTREME_INSTANCES(TDWMinuteSecondInterval)

#undef KELVO_EXTREME_INSTANCES
}
