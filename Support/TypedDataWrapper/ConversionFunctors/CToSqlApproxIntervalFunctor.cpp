#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlApproxIntervalFunctor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

namespace Kelvo::Support
{
    using SqlToCSupport::KIND_ABOVE;
    using SqlToCSupport::KIND_BUFFER;
    using SqlToCSupport::Load;
    using SqlToCSupport::Store;
    using SqlToCSupport::TruncationKind;

    namespace
    {
        /// The fraction of the magnitude in_magnitude (integer part in_whole) as a count of
        /// 10^-in_precision seconds, cut toward zero and computed in the source's precision
        /// (a FLOAT in single precision); out_cut when digits below that were dropped.
        std::uint32_t CToSqlApproxSecondsFraction(
            double in_magnitude,
            double in_whole,
            bool in_isFloat,
            std::int16_t in_precision,
            bool& out_cut)
        {
            const std::uint64_t scale = NumberConverter::PowerOfTen(static_cast<std::uint32_t>(in_precision));
            double product = 0;
            if (in_isFloat)
            {
                // Every power of ten up to 10^9 is exact in single precision; the product of
                // two singles is rounded once to single.
                product = static_cast<double>(static_cast<float>(in_magnitude - in_whole) * static_cast<float>(scale));
            }
            else
            {
                product = (in_magnitude - in_whole) * static_cast<double>(scale);
            }
            const double whole = std::floor(product);
            out_cut = whole != product;
            // A product rounded up to a whole second stays below it.
            return static_cast<std::uint32_t>(std::min(whole, static_cast<double>(scale - 1)));
        }
    }

    bool CheckApproxToExactTruncation(double in_value, IConversionListener& in_listener)
    {
        if (in_value == std::floor(in_value))
        {
            return false;
        }
        in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value < 0)));
        return true;
    }

    CToSqlApproxIntervalFunctorBase::CToSqlApproxIntervalFunctorBase(
        TDWType in_source,
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata) :
        m_source(in_source),
        m_target(in_target),
        m_maxTargetSize(CToSqlCells::ComputeMaxTargetSize(in_source, in_target, in_sourceMetadata, in_targetMetadata)),
        m_leadingPrecision(CToSqlCells::CheckLeadingPrecision(in_targetMetadata.GetIntervalPrecision()))
    {
        if (TDW_SQL_INTERVAL_SECOND == in_target)
        {
            m_precision = CToSqlCells::CheckFractionalPrecision(in_targetMetadata.GetPrecision());
        }
    }

    std::uint32_t CToSqlApproxIntervalFunctorBase::UpdateMaxTargetSize(std::int32_t) noexcept
    {
        return m_maxTargetSize;
    }

    void CToSqlApproxIntervalFunctorBase::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const bool isFloat = TDW_C_FLOAT == m_source;
        const double value = isFloat ? static_cast<double>(Load<float>(in_source)) : Load<double>(in_source);
        io_targetLength = static_cast<std::int32_t>(m_maxTargetSize);
        // A NaN is on no side of the range, and is never cast.
        if (std::isnan(value))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        // Minus zero is not negative.
        const bool isNegative = value < 0;
        const double magnitude = std::fabs(value);
        // The largest field is 999,999,999 for both sources: a FLOAT of 1e9 is not one
        // (compared as the exact double it widens to; an infinity fails here too).
        if ((magnitude > static_cast<double>(TDW_INTERVAL_MAX_LEADING_VALUE)) ||
            (NumberConverter::CountDigitsUInt32(static_cast<std::uint32_t>(magnitude)) > m_leadingPrecision))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_ABOVE));
            return;
        }
        const double whole = std::trunc(magnitude);
        const std::uint32_t field = static_cast<std::uint32_t>(whole);
        if (TDW_SQL_INTERVAL_SECOND == m_target)
        {
            bool cut = false;
            const std::uint32_t fraction = CToSqlApproxSecondsFraction(magnitude, whole, isFloat, m_precision, cut);
            TDWSecondInterval seconds;
            seconds.Second = field;
            seconds.Fraction = fraction;
            seconds.IsNegative = isNegative && ((0U != field) || (0U != fraction));
            Store<TDWSecondInterval>(in_target, seconds);
            // Digits below the seconds precision are dropped as any other field's fraction is.
            if (cut)
            {
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(false)));
            }
            return;
        }
        TDWSingleFieldInterval single;
        single.Value = field;
        single.IsNegative = isNegative && (0U != field);
        Store<TDWSingleFieldInterval>(in_target, single);
        CheckApproxToExactTruncation(magnitude, in_listener);
    }

    void FillCToSqlApproxIntervalCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlRow<TDW_C_FLOAT, &IsCToSqlApproxIntervalTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_DOUBLE, &IsCToSqlApproxIntervalTarget>(io_firstCell);
    }
}
