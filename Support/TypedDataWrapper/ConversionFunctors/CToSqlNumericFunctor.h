#pragma once

#include <cstdint>
#include <type_traits>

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
    class TDWExactNumericType;

    /// The single-field interval rule the exact sources share: the integer part (dropped
    /// toward zero) of the magnitude becomes the field and the sign its negative flag.
    /// Interval field overflow (kind 0) when the integer part passes 999,999,999 or the
    /// value's digits, fraction digits included, pass the leading precision; a dropped
    /// fraction posts fractional truncation (kind 1). The length is the interval's size.
    void ExactNumericToSingleFieldInterval(
        TDWExactNumericType in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        std::int32_t in_leadingPrecision,
        IConversionListener& in_listener);

    /// A SQL_C_NUMERIC parameter into text, BIT, an exact, integer or floating value or a
    /// single-field interval. The value is the structure's 16 magnitude bytes at the scale of
    /// the bound C type (the structure's own precision and scale bytes are not read),
    /// positive only for a sign byte of 1. One body serves every cell; the target is part of
    /// the state.
    class CToSqlNumericFunctorBase
    {
    public:
        CToSqlNumericFunctorBase(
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
        void ToText(const TDWExactNumericType& in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;

        TDWType m_target;
        EncodingType m_targetEncoding;
        std::uint32_t m_maxTargetSize = 0;
        std::int16_t m_sourceScale = 0;
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
        std::int32_t m_leadingPrecision = 0;
        std::int16_t m_fractionPrecision = 0;
        bool m_keepLeadingZero = false;
        bool m_truncateZero = false;
    };

    template <TDWType S>
    class CToSqlFunctor<TDW_C_NUMERIC, S, std::enable_if_t<CToSqlCells::IsFilled(TDW_C_NUMERIC, S)>> final :
        public CToSqlNumericFunctorBase
    {
    public:
        CToSqlFunctor(
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource) :
            CToSqlNumericFunctorBase(S, in_sourceMetadata, in_targetMetadata, in_flagsSource)
        {
        }
    };

    /// Writes the makers of the SQL_C_NUMERIC row.
    void FillCToSqlNumericCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
