/*
 * Converts one bound C interval structure into text, another interval, NUMERIC or DECIMAL, or an
 * integer. The constructor collects the precisions that its kind of target needs, from the source
 * metadata, the target metadata or both. Each call reads the structure into a common value, then
 * tests for text, then for an interval, and leaves the numeric targets to a switch. The formatting
 * and the range checks are done by the interval conversion helpers, which receive the listener;
 * the code here chooses the helper and its arguments.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlIntervalFunctor.h"

#include <cstdint>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalTypesConversion.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The seconds of an INTERVAL SECOND go into an integer column without their fraction,
        /// as a FLOAT's fraction does: the engine is handed the value without one.
        template <typename T>
        void CToSqlIntervalToInteger(
            IntervalTypesConversion::Value in_value,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            // The value was passed by copy, so clearing the fraction does not touch the caller's.
            // An interval of 12.75 seconds reaches the helper as exactly 12 seconds, leaving it no
            // fraction to act on.
            in_value.m_fraction = 0;
            IntervalToOtherTypesConversion::ConvertToInteger<T>(
                in_value, static_cast<std::int32_t>(sizeof(T)), in_target, io_targetLength, in_listener);
        }
    }

    // Integer targets enter none of the branches and keep the zero defaults, since their
    // conversion uses no precision. m_targetPrecision has two meanings: total digits for NUMERIC
    // and DECIMAL, but digits of the seconds' fraction for an interval target. Code that uses it
    // must know which kind of target it serves.
    CToSqlIntervalFunctorBase::CToSqlIntervalFunctorBase(
        TDWType in_source,
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource) :
        m_source(in_source),
        m_target(in_target),
        m_targetEncoding(in_targetMetadata.GetEncoding()),
        m_maxTargetSize(CToSqlCells::ComputeMaxTargetSize(in_source, in_target, in_sourceMetadata, in_targetMetadata))
    {
        // Fractional precisions are read only where a fraction is: 0 to 9 (HY104 otherwise).
        const bool sourceHasSeconds = IntervalToOtherTypesConversion::ShapeOfCType(in_source).m_hasFraction;
        if (CToSqlCells::IsCharacterTarget(in_target))
        {
            // For text the leading precision comes from the source, as a character column has no
            // interval precision of its own. For an interval target it comes from the column
            // instead.
            m_sourceLeadingPrecision = CToSqlCells::CheckLeadingPrecision(in_sourceMetadata.GetIntervalPrecision());
            m_sourcePrecision = sourceHasSeconds ? CToSqlCells::CheckFractionalPrecision(in_sourceMetadata.GetPrecision()) : std::int16_t{0};
            m_padLeadingField = CToSqlCells::ReadFlags(in_targetMetadata, in_flagsSource).m_padLeadingField;
        }
        else if ((TDW_SQL_NUMERIC == in_target) || (TDW_SQL_DECIMAL == in_target))
        {
            // A source without seconds gets 0 here, and its metadata precision is neither read nor
            // checked, so an odd value there cannot fail the conversion.
            m_sourcePrecision = sourceHasSeconds ? CToSqlCells::CheckFractionalPrecision(in_sourceMetadata.GetPrecision()) : std::int16_t{0};
            m_targetPrecision = in_targetMetadata.GetPrecision();
            m_targetScale = in_targetMetadata.GetScale();
        }
        else if (CToSqlCells::IsIntervalTarget(in_target))
        {
            const bool targetHasSeconds = IntervalToOtherTypesConversion::ShapeOfCType(in_target).m_hasFraction;
            m_sourcePrecision = sourceHasSeconds ? CToSqlCells::CheckFractionalPrecision(in_sourceMetadata.GetPrecision()) : std::int16_t{0};
            m_targetLeadingPrecision = CToSqlCells::CheckLeadingPrecision(in_targetMetadata.GetIntervalPrecision());
            // The source and the target each keep their own fractional precision, because the two
            // may differ and the helper takes both.
            m_targetPrecision = targetHasSeconds ? CToSqlCells::CheckFractionalPrecision(in_targetMetadata.GetPrecision()) : std::int16_t{0};
        }
    }

    // The C interval structure has a fixed size, so the source length has no bearing on the bound.
    std::uint32_t CToSqlIntervalFunctorBase::UpdateMaxTargetSize(std::int32_t) noexcept
    {
        return m_maxTargetSize;
    }

    void CToSqlIntervalFunctorBase::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        using I = IntervalTypesConversion;
        // m_source tells the reader which interval type the structure is bound as. All branches
        // below work on this one value and do not go back to in_source.
        const I::Value value = I::ReadCInterval(m_source, in_source);
        // Text and interval targets are recognised by group and return here, so the switch further
        // down needs cases only for the exact numeric and integer types.
        if (CToSqlCells::IsCharacterTarget(m_target))
        {
            if (CToSqlCells::IsWideTarget(m_target))
            {
                I::ConvertCIntervalToWChar(value, m_sourceLeadingPrecision, m_sourcePrecision, m_padLeadingField, m_targetEncoding,
                    in_target, io_targetLength, in_listener);
                return;
            }
            I::ConvertCIntervalToChar(
                value, m_sourceLeadingPrecision, m_sourcePrecision, m_padLeadingField, in_target, io_targetLength, in_listener);
            return;
        }
        if (CToSqlCells::IsIntervalTarget(m_target))
        {
            // Passes the fractional precision of both sides but the leading precision of the
            // target alone, since it is the column's leading field that must hold the result.
            I::ConvertCIntervalToInterval(value, m_target, m_sourcePrecision, m_targetLeadingPrecision, m_targetPrecision, in_target,
                io_targetLength, in_listener);
            return;
        }
        switch (m_target)
        {
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
                // INTERVAL SECOND is handled apart because it can carry a fraction into the
                // column's scale. Its helper therefore gets the source's fractional precision
                // along with the full precision and scale.
                if (TDW_C_INTERVAL_SECOND == m_source)
                {
                    I::ConvertCSecondIntervalToExactNumeric(
                        value, m_sourcePrecision, m_targetPrecision, m_targetScale, in_target, io_targetLength, in_listener);
                    return;
                }
                // The other intervals are limited only by the digits left of the point: 8 for a
                // DECIMAL(10,2). When the scale equals or exceeds the precision the limit is 0,
                // not a negative number.
                I::ConvertCIntervalToExactNumeric(value, (m_targetScale < m_targetPrecision) ? (m_targetPrecision - m_targetScale) : 0,
                    in_target, io_targetLength, in_listener);
                return;
            // Each integer case differs only in the type argument, which sets both the stored
            // width and the length passed to the helper.
            case TDW_SQL_STINYINT:
                CToSqlIntervalToInteger<std::int8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UTINYINT:
                CToSqlIntervalToInteger<std::uint8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SSMALLINT:
                CToSqlIntervalToInteger<std::int16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_USMALLINT:
                CToSqlIntervalToInteger<std::uint16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SINTEGER:
                CToSqlIntervalToInteger<std::int32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UINTEGER:
                CToSqlIntervalToInteger<std::uint32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SBIGINT:
                CToSqlIntervalToInteger<std::int64_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UBIGINT:
                CToSqlIntervalToInteger<std::uint64_t>(value, in_target, io_targetLength, in_listener);
                return;
            // Reached only by a target that is neither text, interval, exact numeric nor integer.
            // If execution continues past the assertion, the target and io_targetLength are left
            // as they were.
            default:
                KELVO_ASSERT_MSG(false, "no interval conversion into %d", m_target);
                return;
        }
    }

    // The predicate given to each call is constantly true, so it holds back no target of an
    // interval row. An interval C type left out of this list would get no makers from here.
    void FillCToSqlIntervalCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlRow<TDW_C_INTERVAL_DAY, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_DAY_TO_HOUR, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_DAY_TO_MINUTE, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_DAY_TO_SECOND, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_HOUR, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_HOUR_TO_MINUTE, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_HOUR_TO_SECOND, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_MINUTE, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_MINUTE_TO_SECOND, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_MONTH, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_SECOND, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_YEAR, &IsCToSqlIntervalRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_INTERVAL_YEAR_TO_MONTH, &IsCToSqlIntervalRowTarget>(io_firstCell);
    }
}
