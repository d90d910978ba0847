#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// The interval targets of the FLOAT and DOUBLE rows: the single-field intervals.
    constexpr bool IsCToSqlApproxIntervalTarget(std::int32_t in_s) noexcept
    {
        return CToSqlCells::IsNumericRowTarget(in_s) && CToSqlCells::IsIntervalTarget(in_s);
    }

    /// Posts fractional truncation (kind 1 for a value of 0 or more, kind 0 below) when the
    /// value has a fraction; true when it had one.
    bool CheckApproxToExactTruncation(double in_value, IConversionListener& in_listener);

    /// A SQL_C_FLOAT or SQL_C_DOUBLE parameter into a single-field interval or INTERVAL
    /// SECOND. The magnitude's integer part is the field (at most 999,999,999 and the
    /// target's leading precision, else interval field overflow kind 0); a dropped fraction is
    /// fractional truncation, except the seconds' fraction, which is kept to the target's
    /// seconds precision. A NaN is numeric value out of range kind 2, never cast.
    class CToSqlApproxIntervalFunctorBase
    {
    public:
        CToSqlApproxIntervalFunctorBase(
            TDWType in_source,
            TDWType in_target,
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata);

        /// The value's size, whatever the source length.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

    private:
        TDWType m_source;
        TDWType m_target;
        std::uint32_t m_maxTargetSize = 0;
        std::int32_t m_leadingPrecision = 0;
        std::int16_t m_precision = 0;
    };

    template <TDWType C, TDWType S>
    class CToSqlFunctor<
        C,
        S,
        std::enable_if_t<((TDW_C_FLOAT == C) || (TDW_C_DOUBLE == C)) && CToSqlCells::IsFilled(C, S) && IsCToSqlApproxIntervalTarget(S)>>
        final : public CToSqlApproxIntervalFunctorBase
    {
    public:
        CToSqlFunctor(const SqlCTypeMetadata& in_sourceMetadata, const SqlTypeMetadata& in_targetMetadata, IConversionFlagsSource*) :
            CToSqlApproxIntervalFunctorBase(C, S, in_sourceMetadata, in_targetMetadata)
        {
        }
    };

    /// Writes the makers of the interval cells of the SQL_C_FLOAT and SQL_C_DOUBLE rows.
    void FillCToSqlApproxIntervalCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
