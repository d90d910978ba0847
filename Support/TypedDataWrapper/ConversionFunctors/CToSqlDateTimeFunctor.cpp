/*
 * Converts the C date, time and timestamp structures into character, date, time and timestamp
 * targets. The constructor settles everything that depends on the metadata, and the call operator
 * then picks one of three routines by source type. Each routine deals with character targets
 * first, by handing the raw fields to the shared text routines; for the others it checks the
 * fields, sets the length and stores a value structure. Problems go to the listener rather than
 * into a return value, so a caller has to look there to learn whether the target holds a result.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlDateTimeFunctor.h"


#include <sqltypes.h>

#include "Support/TypedDataWrapper/ConversionFunctors/DateTimeTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlDateTimeConverters.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    using SqlToCSupport::Load;
    using SqlToCSupport::Store;

    namespace
    {
        /// Every cell of the three rows is built.
        constexpr bool IsCToSqlDateTimeRowTarget(std::int32_t) noexcept
        {
            return true;
        }

        // Indexed by the number of fraction digits to drop, 0 to 9. The largest entry, 1000000000,
        // still fits 32 bits.
        constexpr std::uint32_t CTOSQL_DATETIME_POWERS_OF_TEN[10] = {
            1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

        /// Whether nanoseconds stand below the first in_precision fraction digits.
        bool HasDigitsBeyond(std::uint32_t in_fraction, std::int16_t in_precision) noexcept
        {
            // With precision 3 the divisor is 1000000: 123000000 leaves 0 and passes, while
            // 123456789 leaves 456789 and is reported. Precision 9 divides by 1 and never reports;
            // precision 0 reports any fraction of a second. in_precision must lie in 0 to 9, or
            // the index leaves the table.
            return 0U != (in_fraction % CTOSQL_DATETIME_POWERS_OF_TEN[9 - in_precision]);
        }
    }

    std::time_t CToSqlDateTimeFunctorBase::SystemClock() noexcept
    {
        return std::time(nullptr);
    }

    // The size is computed here once, from both sets of metadata. The branches below fill only the
    // state that the given pair of types will read, so a new pair that needs a precision or the
    // current date must be added here as well as in its conversion routine.
    CToSqlDateTimeFunctorBase::CToSqlDateTimeFunctorBase(
        TDWType in_source,
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource,
        CToSqlClock in_clock) :
        m_source(in_source),
        m_target(in_target),
        m_targetEncoding(in_targetMetadata.GetEncoding()),
        m_maxTargetSize(CToSqlCells::ComputeMaxTargetSize(in_source, in_target, in_sourceMetadata, in_targetMetadata))
    {
        if (TDW_C_TYPE_TIMESTAMP == in_source)
        {
            if (CToSqlCells::IsCharacterTarget(in_target))
            {
                // Text has no fractional precision of its own to apply here, so the digit count
                // comes from the source's metadata; time and timestamp targets use the target's
                // instead.
                m_precision = CToSqlCells::CheckFractionalPrecision(in_sourceMetadata.GetPrecision());
                m_keepZeroFraction = CToSqlCells::ReadFlags(in_targetMetadata, in_flagsSource).m_keepTimestampFractionZero;
            }
            else if ((TDW_SQL_TYPE_TIME == in_target) || (TDW_SQL_TYPE_TIMESTAMP == in_target))
            {
                // DATE targets are left out because they refuse any non-zero fraction, whatever
                // the precision.
                m_precision = CToSqlCells::CheckFractionalPrecision(in_targetMetadata.GetPrecision());
            }
        }
        else if ((TDW_C_TYPE_TIME == in_source) && (TDW_SQL_TYPE_TIMESTAMP == in_target))
        {
            // The date is taken once, at construction, so all values converted by one functor get
            // the same day even when execution runs past midnight.
            m_today = SqlToSqlSupport::LocalDate(in_clock());
        }
    }

    // The source length is ignored because the C structures have a fixed size; the answer is the
    // one computed at construction.
    std::uint32_t CToSqlDateTimeFunctorBase::UpdateMaxTargetSize(std::int32_t) noexcept
    {
        return m_maxTargetSize;
    }

    void CToSqlDateTimeFunctorBase::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        switch (m_source)
        {
            case TDW_C_TYPE_DATE:
                FromDate(in_source, in_target, io_targetLength, in_listener);
                return;
            case TDW_C_TYPE_TIME:
                FromTime(in_source, in_target, io_targetLength, in_listener);
                return;
            // Everything that is not a date or a time is read as SQL_TIMESTAMP_STRUCT, so a
            // further source type needs its own case before this one.
            default:
                FromTimestamp(in_source, in_target, io_targetLength, in_listener);
                return;
        }
    }

    bool CToSqlDateTimeFunctorBase::Widen(
        const char* in_text,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        // A true result from this helper is the failure case, the reverse of what Widen itself
        // returns.
        if (ConversionUtilities::ConvertIntegerTextToWChar(in_text, in_length, in_target, io_targetLength, m_targetEncoding, false))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
            return false;
        }
        return true;
    }

    void CToSqlDateTimeFunctorBase::FromDate(
        const void* in_source,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const SQL_DATE_STRUCT date = Load<SQL_DATE_STRUCT>(in_source);
        if (CToSqlCells::IsCharacterTarget(m_target))
        {
            if (!CToSqlCells::IsWideTarget(m_target))
            {
                DateTimeTypesConversion::ConvertDateToChar(date.year, date.month, date.day, in_target, io_targetLength, in_listener, false);
                return;
            }
            char text[DateTimeTypesConversion::MAX_DATE_TEXT];
            // Goes in as the capacity of the local buffer and is afterwards passed to Widen as the
            // length of the text.
            std::int32_t length = DateTimeTypesConversion::MAX_DATE_TEXT;
            // When the narrow conversion fails, nothing is widened and the caller's target and
            // length stay as they were.
            if (DateTimeTypesConversion::ConvertDateToChar(date.year, date.month, date.day, text, length, in_listener, false))
            {
                Widen(text, length, in_target, io_targetLength, in_listener);
            }
            return;
        }
        // Checked before the length is set, so a refused date changes neither the target nor its
        // length.
        if (!TDWDate::IsValid(date.year, date.month, date.day))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_DATETIME_FORMAT());
            return;
        }
        TDWDate value;
        value.Year = date.year;
        value.Month = date.month;
        value.Day = date.day;
        if (TDW_SQL_TYPE_DATE == m_target)
        {
            io_targetLength = static_cast<std::int32_t>(sizeof(TDWDate));
            Store<TDWDate>(in_target, value);
            return;
        }
        // Any target not handled above is written as a timestamp, with the time half taken from a
        // default-constructed TDWTime.
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWTimestamp));
        Store<TDWTimestamp>(in_target, SqlToSqlSupport::Join(value, TDWTime()));
    }

    void CToSqlDateTimeFunctorBase::FromTime(
        const void* in_source,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const SQL_TIME_STRUCT source = Load<SQL_TIME_STRUCT>(in_source);
        // The fraction is passed as 0 because SQL_TIME_STRUCT has no such field. Only the
        // non-character targets use this result; the text routines receive the raw fields together
        // with the listener.
        const bool valid = TDWTime::IsValid(source.hour, source.minute, source.second, 0);
        if (CToSqlCells::IsCharacterTarget(m_target))
        {
            if (CToSqlCells::IsWideTarget(m_target))
            {
                DateTimeTypesConversion::ConvertCTimeToWChar(
                    source.hour, source.minute, source.second, in_target, io_targetLength, m_targetEncoding, in_listener);
                return;
            }
            DateTimeTypesConversion::ConvertCTimeToChar(source.hour, source.minute, source.second, in_target, io_targetLength, in_listener);
            return;
        }
        if (!valid)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_DATETIME_FORMAT());
            return;
        }
        TDWTime time;
        time.Hour = source.hour;
        time.Minute = source.minute;
        time.Second = source.second;
        time.Fraction = 0;
        if (TDW_SQL_TYPE_TIME == m_target)
        {
            // The whole time value, fraction included: a length of the three clock fields
            // alone would cut the fraction off the stored value.
            io_targetLength = static_cast<std::int32_t>(sizeof(TDWTime));
            Store<TDWTime>(in_target, time);
            return;
        }
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWTimestamp));
        // The source carries no date, so the day stored at construction fills that half.
        Store<TDWTimestamp>(in_target, SqlToSqlSupport::Join(m_today, time));
    }

    void CToSqlDateTimeFunctorBase::FromTimestamp(
        const void* in_source,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const SQL_TIMESTAMP_STRUCT source = Load<SQL_TIMESTAMP_STRUCT>(in_source);
        if (CToSqlCells::IsCharacterTarget(m_target))
        {
            if (CToSqlCells::IsWideTarget(m_target))
            {
                DateTimeTypesConversion::ConvertCTimestampToWChar(source.year, source.month, source.day, source.hour, source.minute,
                    source.second, source.fraction, m_precision, in_target, io_targetLength, m_targetEncoding, in_listener, m_keepZeroFraction);
                return;
            }
            DateTimeTypesConversion::ConvertCTimestampToChar(source.year, source.month, source.day, source.hour, source.minute,
                source.second, source.fraction, m_precision, in_target, io_targetLength, in_listener, m_keepZeroFraction);
            return;
        }
        if (!TDWTimestamp::IsValid(source.year, source.month, source.day, source.hour, source.minute, source.second, source.fraction))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_DATETIME_FORMAT());
            return;
        }
        if (TDW_SQL_TYPE_DATE == m_target)
        {
            // A time part is refused rather than dropped: even midnight plus one nanosecond posts
            // the overflow, and the target and length stay untouched.
            if ((0 != source.hour) || (0 != source.minute) || (0 != source.second) || (0U != source.fraction))
            {
                in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
                return;
            }
            TDWDate date;
            date.Year = source.year;
            date.Month = source.month;
            date.Day = source.day;
            io_targetLength = static_cast<std::int32_t>(sizeof(TDWDate));
            Store<TDWDate>(in_target, date);
            return;
        }
        // Shared by the TIME and TIMESTAMP targets; the fraction is carried over in nanoseconds,
        // unscaled.
        TDWTimestamp value;
        value.Year = source.year;
        value.Month = source.month;
        value.Day = source.day;
        value.Hour = source.hour;
        value.Minute = source.minute;
        value.Second = source.second;
        value.Fraction = source.fraction;
        if (TDW_SQL_TYPE_TIME == m_target)
        {
            io_targetLength = static_cast<std::int32_t>(sizeof(TDWTime));
            // Only surplus fraction digits are refused here. The date fields had to be valid to
            // get this far, but they are then dropped without a message.
            if (HasDigitsBeyond(source.fraction, m_precision))
            {
                in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
                return;
            }
            Store<TDWTime>(in_target, SqlToSqlSupport::TimeOf(value));
            return;
        }
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWTimestamp));
        Store<TDWTimestamp>(in_target, value);
        // With precision 6 the divisor is 1000, so 123456000 passes and 123456700 leaves 700 and
        // is reported. The test only posts; it does not shorten the fraction stored above.
        if (HasDigitsBeyond(source.fraction, m_precision))
        {
            in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
        }
    }

    // All three calls get the same pointer to the first cell, so the template's source type is
    // what tells the rows apart.
    void FillCToSqlDateTimeCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlRow<TDW_C_TYPE_DATE, &IsCToSqlDateTimeRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_TYPE_TIME, &IsCToSqlDateTimeRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_TYPE_TIMESTAMP, &IsCToSqlDateTimeRowTarget>(io_firstCell);
    }
}
