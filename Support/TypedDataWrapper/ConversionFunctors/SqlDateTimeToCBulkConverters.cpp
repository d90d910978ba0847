/*
 * Gives every TIME row of a block the same local date: Convert reads the clock once, keeps the
 * date in a member, and the base class's row loop reaches it through a pointer handed over at
 * construction.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCBulkConverters.h"

namespace Kelvo::Support
{
    std::time_t ReadSqlToCBulkClock()
    {
        return std::time(nullptr);
    }

    // m_date is not yet constructed when its address goes to the base, so nothing may read through
    // the pointer before Convert.
    SqlTimeToTimestampBulkConverter::SqlTimeToTimestampBulkConverter(const SqlToCFunctorSettings& in_settings, SqlToCBulkClock in_clock) :
        SqlToCBulkConverter<SqlTimeToTimestampBulkFunctor, 0>(in_settings, &m_date),
        m_clock(in_clock)
    {
    }

    std::uint32_t SqlTimeToTimestampBulkConverter::Convert(
        const BulkSourceBlock& in_source,
        void* in_target,
        std::int32_t in_elementLength,
        std::int32_t in_targetStride,
        SQLLEN* in_lengths,
        std::int32_t in_lengthStride,
        IBulkWarningListener& in_listener)
    {
        // Only blocks with rows to convert ask for the date.
        if ((0 != in_source.m_rowCount) &&
            ((BULK_LAYOUT_STRIDED == in_source.m_layout) || (BULK_LAYOUT_CELLS == in_source.m_layout)))
        {
            // Must come before the base call, whose rows read m_date.
            m_date = SqlDateTimeToCFunctor::LocalDate(m_clock());
        }
        return SqlToCBulkConverter<SqlTimeToTimestampBulkFunctor, 0>::Convert(
            in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
    }
}
