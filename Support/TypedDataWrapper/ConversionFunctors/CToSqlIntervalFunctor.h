#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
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

    /// Whether the C type is one of the thirteen interval C types.
    constexpr bool IsCToSqlIntervalSource(std::int32_t in_c) noexcept
    {
        return (in_c >= TDW_C_INTERVAL_DAY) && (in_c <= TDW_C_INTERVAL_YEAR_TO_MONTH);
    }

    /// Every target the matrix gives an interval row (text, NUMERIC and DECIMAL, integers
    /// and the intervals of the source's family) is built.
    constexpr bool IsCToSqlIntervalRowTarget(std::int32_t) noexcept
    {
        return true;
    }

    /// An interval parameter (the application's 28-byte structure) into text, NUMERIC or
    /// DECIMAL, an integer or an SQL interval of its family. One body serves every cell; the
    /// precisions it needs are read from the two metadata when the converter is made.
    class CToSqlIntervalFunctorBase
    {
    public:
        CToSqlIntervalFunctorBase(
            TDWType in_source,
            TDWType in_target,
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource);

        /// The bound fixed when the converter was made, whatever the source length.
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
        EncodingType m_targetEncoding;
        std::uint32_t m_maxTargetSize = 0;
        std::int32_t m_sourceLeadingPrecision = 0;
        std::int16_t m_sourcePrecision = 0;
        std::int32_t m_targetLeadingPrecision = 0;
        std::int16_t m_targetPrecision = 0;
        std::int16_t m_targetScale = 0;
        bool m_padLeadingField = false;
    };

    /// The cells of the interval rows.
    template <TDWType C, TDWType S>
    class CToSqlFunctor<C, S, std::enable_if_t<IsCToSqlIntervalSource(C) && CToSqlCells::IsFilled(C, S)>> final
        : public CToSqlIntervalFunctorBase
    {
    public:
        CToSqlFunctor(
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource) :
            CToSqlIntervalFunctorBase(C, S, in_sourceMetadata, in_targetMetadata, in_flagsSource)
        {
        }
    };

    /// Writes the makers of the thirteen interval rows.
    void FillCToSqlIntervalCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
