#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlIntegerFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// A SQL_C_FLOAT or SQL_C_DOUBLE parameter into text, BIT, an exact, integer or floating
    /// value (the single-field interval targets are CToSqlApproxIntervalFunctor's). One body serves every
    /// cell; a FLOAT is widened exactly to double before it is compared or formatted.
    class CToSqlApproxFunctorBase
    {
    public:
        CToSqlApproxFunctorBase(
            TDWType in_source,
            TDWType in_target,
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata);

        /// The bound fixed when the converter was made, whatever the source length.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The text of the value in at most in_capacity characters (7 significant digits for
        /// a FLOAT, 15 for a DOUBLE; exponents of three digits; "NaN", "INFINITY",
        /// "-INFINITY"). The sign and integer digits, an exponent text and a word fit whole or
        /// the value is refused (22003 kind 2, 0 returned); fraction digits beyond the
        /// capacity are cut with fractional truncation. Returns the characters written.
        static std::int32_t FormatApproxText(
            double in_value,
            bool in_isFloat,
            char* out_text,
            std::int32_t in_capacity,
            IConversionListener& in_listener);

    private:
        TDWType m_source;
        TDWType m_target;
        EncodingType m_targetEncoding;
        std::uint32_t m_maxTargetSize = 0;
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
    };

    template <TDWType C, TDWType S>
    class CToSqlFunctor<
        C,
        S,
        std::enable_if_t<((TDW_C_FLOAT == C) || (TDW_C_DOUBLE == C)) && CToSqlCells::IsFilled(C, S) && IsCToSqlApproxRowTarget(S)>>
        final : public CToSqlApproxFunctorBase
    {
    public:
        CToSqlFunctor(const SqlCTypeMetadata& in_sourceMetadata, const SqlTypeMetadata& in_targetMetadata, IConversionFlagsSource*) :
            CToSqlApproxFunctorBase(C, S, in_sourceMetadata, in_targetMetadata)
        {
        }
    };

    /// Writes the makers of the SQL_C_FLOAT and SQL_C_DOUBLE rows built so far.
    void FillCToSqlApproxCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
