#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlIntegerToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// Whether the C type is SQL_C_BIT or one of the eleven C integer types.
    constexpr bool IsCToSqlIntegerSource(std::int32_t in_c) noexcept
    {
        return (TDW_C_BIT == in_c) || ((in_c >= TDW_C_STINYINT) && (in_c <= TDW_C_LONG));
    }

    /// The targets of the bit and integer rows: text, BIT, the exact, integer and floating
    /// types and the single-field intervals.
    constexpr bool IsCToSqlIntegerRowTarget(std::int32_t in_s) noexcept
    {
        return CToSqlCells::IsNumericRowTarget(in_s);
    }

    /// The targets of the FLOAT and DOUBLE rows that CToSqlApproxFunctor serves: those of the
    /// integer rows but the single-field intervals (CToSqlApproxIntervalFunctor's).
    constexpr bool IsCToSqlApproxRowTarget(std::int32_t in_s) noexcept
    {
        return CToSqlCells::IsNumericRowTarget(in_s) && !CToSqlCells::IsIntervalTarget(in_s);
    }

    /// A bit or integer parameter into text, BIT, an exact, integer or floating value or a
    /// single-field interval. One
    /// body serves every cell; the cell's types are part of its state. The source is read in
    /// its own width and held as a 64-bit magnitude with a sign, so every range check is exact.
    class CToSqlIntegerFunctorBase
    {
    public:
        CToSqlIntegerFunctorBase(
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
        void ToSingleFieldInterval(
            const SqlIntegerToCFunctor::Value& in_value,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const;

        void ToSecondInterval(
            const SqlIntegerToCFunctor::Value& in_value,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const;

        TDWType m_source;
        TDWType m_target;
        EncodingType m_targetEncoding;
        std::uint32_t m_maxTargetSize = 0;
        std::int16_t m_sourceScale = 0;
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
        std::int32_t m_leadingPrecision = 0;
        bool m_keepLeadingZero = false;
        bool m_truncateZero = false;
    };

    /// The cells of the bit and integer rows built so far.
    template <TDWType C, TDWType S>
    class CToSqlFunctor<C, S, std::enable_if_t<IsCToSqlIntegerSource(C) && CToSqlCells::IsFilled(C, S) && IsCToSqlIntegerRowTarget(S)>>
        final : public CToSqlIntegerFunctorBase
    {
    public:
        CToSqlFunctor(
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource) :
            CToSqlIntegerFunctorBase(C, S, in_sourceMetadata, in_targetMetadata, in_flagsSource)
        {
        }
    };

    /// Writes the makers of the SQL_C_BIT and C integer rows built so far.
    void FillCToSqlIntegerCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
