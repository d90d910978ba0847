#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include <sqltypes.h>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"

namespace Kelvo::Support
{
    /// The clock the TIME to SQL_C_TYPE_TIMESTAMP bulk converter reads the date from.
    using SqlToCBulkClock = std::time_t (*)();

    /// The process's clock (std::time).
    std::time_t ReadSqlToCBulkClock();

    /// TIME into SQL_C_TYPE_TIMESTAMP, one row: the row's time on the date its converter
    /// read when the block began. Same body as the single-value cell.
    class SqlTimeToTimestampBulkFunctor
    {
    public:
        SqlTimeToTimestampBulkFunctor(const SqlToCFunctorSettings& in_settings, const SQL_DATE_STRUCT* in_date) :
            m_settings(in_settings),
            m_date(in_date)
        {
        }

        void operator()(
            const void* in_source,
            std::int32_t,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const
        {
            SqlDateTimeToCFunctor::TimeToTimestampOn(
                *m_date, in_source, m_settings.m_targetPrecision, in_target, io_targetLength, in_listener);
        }

        const SqlToCFunctorSettings& GetSettings() const noexcept
        {
            return m_settings;
        }

        /// Named as the cell's functor, so that refusals read the same on both roads.
        static void AppendName(std::string& io_name)
        {
            AppendSqlToCFunctorName<SqlToCFunctor<TDW_SQL_TYPE_TIME, TDW_C_TYPE_TIMESTAMP>>(io_name);
        }

    private:
        SqlToCFunctorSettings m_settings;
        const SQL_DATE_STRUCT* m_date;
    };

    namespace SqlToCBulk
    {
        template <>
        inline constexpr std::uint32_t SOURCE_VALUE_SIZE<SqlTimeToTimestampBulkFunctor> = CToSqlCells::FixedTargetSize(TDW_SQL_TYPE_TIME);
    }

    /// The bulk converter of TIME into SQL_C_TYPE_TIMESTAMP. The local date is read once per
    /// Convert, not per row: the time zone lookup takes a process-wide lock, and a block
    /// that crosses midnight gets one date for all its rows.
    class SqlTimeToTimestampBulkConverter final : public SqlToCBulkConverter<SqlTimeToTimestampBulkFunctor, 0>
    {
    public:
        explicit SqlTimeToTimestampBulkConverter(const SqlToCFunctorSettings& in_settings, SqlToCBulkClock in_clock = &ReadSqlToCBulkClock);

        std::uint32_t Convert(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener) override;

    private:
        SqlToCBulkClock m_clock;

        /// The date of the block being converted; the functor reads it through a pointer.
        SQL_DATE_STRUCT m_date{};
    };
}
