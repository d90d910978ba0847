/*
 * Converts character parameters, narrow or wide, into the values of the SQL types. The constructor
 * reads the limits the target needs and sets a first size bound; UpdateMaxTargetSize renews that
 * bound for a value's length, and the call operator then converts the value. Wide text is first
 * made narrow, except for floating targets, and ConvertText picks the reader for the target. Most
 * readers fill a local value that is stored on success, so failed text leaves the target's bytes
 * alone. Intervals go through the C interval structure of the same kind. Text into text is left to
 * the encoding converter when the table is filled.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCharFunctor.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <sqlext.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlEncodingFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::Support
{
    using SqlToCSupport::RangeKind;
    using SqlToCSupport::Store;

    namespace
    {
        /// The distance between an SQL interval type and the C interval type of the same kind.
        constexpr std::int32_t CTOSQL_INTERVAL_C_OFFSET = TDW_SQL_INTERVAL_DAY - TDW_C_INTERVAL_DAY;

        /// The value of a hexadecimal digit, or -1.
        int HexDigitValue(char in_c) noexcept
        {
            // Letters of either case are accepted: 'b' and 'B' both give 11. The negative answer
            // for other characters is what ConvertHexCharsToBinary tests for before it decodes
            // anything.
            if ((in_c >= '0') && (in_c <= '9'))
            {
                return in_c - '0';
            }
            if ((in_c >= 'a') && (in_c <= 'f'))
            {
                return in_c - 'a' + 10;
            }
            if ((in_c >= 'A') && (in_c <= 'F'))
            {
                return in_c - 'A' + 10;
            }
            return -1;
        }

        /// Lets the fetch side's interval reading serve parameters: a value it cut (a remainder
        /// or fraction digits it dropped, which it reports as a fractional truncation) is held
        /// back, so that the caller can report it as the field overflow that parameters get;
        /// everything else passes on and means no value was made.
        class CToSqlIntervalCutListener final : public IConversionListener
        {
        public:
            explicit CToSqlIntervalCutListener(IConversionListener& in_next) : m_next(in_next)
            {
            }

            // The two flags are not exclusive: a reading may report a cut and then fail. The
            // caller therefore looks at m_failed first, and a held-back cut is dropped if there is
            // no value to go with it.
            void PostWarning(const ConversionResult& in_result) override
            {
                if (CONV_FRACTIONAL_TRUNCATION == in_result.GetConversionState())
                {
                    m_wasCut = true;
                    return;
                }
                m_failed = true;
                m_next.PostWarning(in_result);
            }

            // Both flags start false and are never reset, so a listener serves one reading.
            // ConvertCharToSqlInterval makes a new one for each call.
            bool m_wasCut = false;
            bool m_failed = false;

        private:
            // Borrowed, not owned: the listener behind it must outlive this object.
            IConversionListener& m_next;
        };

        /// Writes an interval value whose fields (largest unit first) are given; a zero is
        /// never negative.
        template <typename T, typename TSet>
        void StoreCToSqlInterval(void* in_target, bool in_isNegative, bool in_isZero, TSet in_set)
        {
            // The value is built locally and stored whole. The sign is set after in_set has run,
            // so in_set need not deal with it.
            T value;
            in_set(value);
            value.IsNegative = in_isNegative && !in_isZero;
            Store<T>(in_target, value);
        }

        /// The SQL interval value from the C interval structure of the same kind.
        void StoreSqlIntervalFromStruct(TDWType in_sqlType, const SQL_INTERVAL_STRUCT& in_struct, void* in_target)
        {
            const bool negative = (SQL_TRUE == in_struct.interval_sign);
            // Both views look at the same union, so a case must take its fields and its zero test
            // from the same half: ds for the day-time types, ym for the year-month types.
            const SQL_DAY_SECOND_STRUCT& ds = in_struct.intval.day_second;
            const SQL_YEAR_MONTH_STRUCT& ym = in_struct.intval.year_month;
            // The test covers the five fields even for a type that keeps one of them. It relies on
            // the fields outside the type being zero, which is why the caller starts from a zeroed
            // structure.
            const bool dsZero = (0 == ds.day) && (0 == ds.hour) && (0 == ds.minute) && (0 == ds.second) && (0 == ds.fraction);
            const bool ymZero = (0 == ym.year) && (0 == ym.month);
            switch (in_sqlType)
            {
                case TDW_SQL_INTERVAL_DAY:
                    // The lambda takes its argument as auto so that it works on whichever value
                    // type the template is given. MONTH and YEAR share this value type but pass
                    // ymZero.
                    StoreCToSqlInterval<TDWSingleFieldInterval>(in_target, negative, dsZero, [&](auto& v) { v.Value = ds.day; });
                    return;
                case TDW_SQL_INTERVAL_HOUR:
                    StoreCToSqlInterval<TDWSingleFieldInterval>(in_target, negative, dsZero, [&](auto& v) { v.Value = ds.hour; });
                    return;
                case TDW_SQL_INTERVAL_MINUTE:
                    StoreCToSqlInterval<TDWSingleFieldInterval>(in_target, negative, dsZero, [&](auto& v) { v.Value = ds.minute; });
                    return;
                case TDW_SQL_INTERVAL_MONTH:
                    StoreCToSqlInterval<TDWSingleFieldInterval>(in_target, negative, ymZero, [&](auto& v) { v.Value = ym.month; });
                    return;
                case TDW_SQL_INTERVAL_YEAR:
                    StoreCToSqlInterval<TDWSingleFieldInterval>(in_target, negative, ymZero, [&](auto& v) { v.Value = ym.year; });
                    return;
                case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                    StoreCToSqlInterval<TDWYearMonthInterval>(in_target, negative, ymZero, [&](auto& v) {
                        v.Year = ym.year;
                        v.Month = ym.month;
                    });
                    return;
                case TDW_SQL_INTERVAL_SECOND:
                    StoreCToSqlInterval<TDWSecondInterval>(in_target, negative, dsZero, [&](auto& v) {
                        v.Second = ds.second;
                        // The fraction is copied as it stands, without scaling, here and in the
                        // other types with seconds. Its digits were already fitted to the seconds
                        // precision when the text was read.
                        v.Fraction = ds.fraction;
                    });
                    return;
                case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                    StoreCToSqlInterval<TDWDayHourInterval>(in_target, negative, dsZero, [&](auto& v) {
                        v.Day = ds.day;
                        v.Hour = ds.hour;
                    });
                    return;
                case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                    StoreCToSqlInterval<TDWDayMinuteInterval>(in_target, negative, dsZero, [&](auto& v) {
                        v.Day = ds.day;
                        v.Hour = ds.hour;
                        v.Minute = ds.minute;
                    });
                    return;
                case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                    StoreCToSqlInterval<TDWDaySecondInterval>(in_target, negative, dsZero, [&](auto& v) {
                        v.Day = ds.day;
                        v.Hour = ds.hour;
                        v.Minute = ds.minute;
                        v.Second = ds.second;
                        v.Fraction = ds.fraction;
                    });
                    return;
                case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                    StoreCToSqlInterval<TDWHourMinuteInterval>(in_target, negative, dsZero, [&](auto& v) {
                        v.Hour = ds.hour;
                        v.Minute = ds.minute;
                    });
                    return;
                case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                    StoreCToSqlInterval<TDWHourSecondInterval>(in_target, negative, dsZero, [&](auto& v) {
                        v.Hour = ds.hour;
                        v.Minute = ds.minute;
                        v.Second = ds.second;
                        v.Fraction = ds.fraction;
                    });
                    return;
                case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                    StoreCToSqlInterval<TDWMinuteSecondInterval>(in_target, negative, dsZero, [&](auto& v) {
                        v.Minute = ds.minute;
                        v.Second = ds.second;
                        v.Fraction = ds.fraction;
                    });
                    return;
                default:
                    KELVO_ASSERT_MSG(false, "not an SQL interval type: %d", static_cast<int>(in_sqlType));
            }
        }

        /// Integer text into the SQL integer type T, with truncation of a fraction an error.
        template <typename T, bool (*READ)(const char*, std::int32_t, bool, T&, IConversionListener&)>
        void ConvertTextToSqlInteger(const char* in_text, std::int32_t in_length, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener)
        {
            // The length is set before the text is read, so it holds the type's size even when the
            // reading fails and nothing is stored.
            io_targetLength = static_cast<std::int32_t>(sizeof(T));
            T value{};
            if (READ(in_text, in_length, true, value, in_listener))
            {
                Store<T>(in_target, value);
            }
        }

        // The table is one flat array, row by row: the cell of (C, S) is at C * TDW_TYPE_COUNT +
        // S. io_firstCell must therefore point at the cell of the pair (0, 0), not at the start of
        // a row.
        template <TDWType C, TDWType S>
        void FillOneCToSqlTextCell(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
        {
            // The choice is made at compile time so that CreateVekCToSqlConverter is not
            // instantiated for a text target, for which the encoding converter is used instead.
            if constexpr (CToSqlCells::IsCharacterTarget(S))
            {
                io_firstCell[C * TDW_TYPE_COUNT + S] = &CreateVekCToSqlEncodingConverter;
            }
            else
            {
                io_firstCell[C * TDW_TYPE_COUNT + S] = &CreateVekCToSqlConverter<C, S>;
            }
        }

        // Unfolds into one call for each number in Ss, with 0 standing for TDW_SQL_CHAR, 1 for the
        // type index after it, and so on.
        template <TDWType C, int... Ss>
        void FillCToSqlTextRow(SqlConverterFactory::CToSqlConverterMaker* io_firstCell, std::integer_sequence<int, Ss...>)
        {
            (FillOneCToSqlTextCell<C, static_cast<TDWType>(TDW_SQL_CHAR + Ss)>(io_firstCell), ...);
        }
    }

    CToSqlTextFunctorBase::CToSqlTextFunctorBase(
        TDWType in_source,
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata) :
        m_source(in_source),
        m_target(in_target),
        m_sourceEncoding(in_sourceMetadata.GetEncoding())
    {
        // What is read here is fixed for the converter's life. Bad time, timestamp and interval
        // precisions throw now, before any value is converted, whereas the precision and scale of
        // NUMERIC and DECIMAL are judged with each value in FitExactNumeric.
        switch (in_target)
        {
            case TDW_SQL_BINARY:
            case TDW_SQL_VARBINARY:
            case TDW_SQL_LONGVARBINARY:
                // A negative column size becomes 0, which UpdateMaxTargetSize takes as no limit.
                // Cast without this, it would be a huge limit instead.
                m_columnSize = static_cast<std::uint64_t>(std::max<std::int64_t>(in_targetMetadata.GetLength(), 0));
                break;
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
                m_precision = in_targetMetadata.GetPrecision();
                m_scale = in_targetMetadata.GetScale();
                break;
            case TDW_SQL_TYPE_TIME:
            case TDW_SQL_TYPE_TIMESTAMP:
                m_precision = CToSqlCells::CheckFractionalPrecision(in_targetMetadata.GetPrecision());
                break;
            case TDW_SQL_INTERVAL_SECOND:
            case TDW_SQL_INTERVAL_DAY_TO_SECOND:
            case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
            case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                // For these types m_precision counts the digits of the seconds fraction and
                // m_leadingPrecision those of the first field. Both are handed to the interval
                // reader later.
                m_precision = CToSqlCells::CheckFractionalPrecision(in_targetMetadata.GetPrecision());
                m_leadingPrecision = CToSqlCells::CheckLeadingPrecision(in_targetMetadata.GetIntervalPrecision());
                break;
            default:
                // Types that are neither listed above nor intervals, such as DATE, GUID and the
                // integers, need nothing from the target metadata.
                if (CToSqlCells::IsIntervalTarget(in_target))
                {
                    m_leadingPrecision = CToSqlCells::CheckLeadingPrecision(in_targetMetadata.GetIntervalPrecision());
                }
                break;
        }
        // The first bound comes from the declared buffer length. The clamp brings the 64-bit
        // length into the 32-bit range, with a negative one counting as 0. This has to come last,
        // since the call reads the target, the encoding and the column size set above.
        const std::int64_t octetLength = in_sourceMetadata.GetOctetLength();
        UpdateMaxTargetSize(static_cast<std::int32_t>(std::clamp<std::int64_t>(octetLength, 0, std::numeric_limits<std::int32_t>::max())));
    }

    std::uint32_t CToSqlTextFunctorBase::UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept
    {
        // Fixed-size targets answer the same size for any source length.
        if (!CToSqlCells::IsBinaryTarget(m_target))
        {
            m_maxTargetSize = CToSqlCells::FixedTargetSize(m_target);
            return m_maxTargetSize;
        }
        const std::uint32_t codeUnit = EncodingInfo::GetNumBytesInCodeUnit(m_sourceEncoding);
        // Two characters make one byte: 12 bytes of text with two-byte code units give 12 / 4 = 3.
        // A "0x" prefix is counted too, so the bound may be one byte more than is written, never
        // less than the digits need.
        const std::uint64_t pairs = static_cast<std::uint64_t>(std::max<std::int32_t>(in_sourceLength, 0)) / (2U * codeUnit);
        const bool capped = (0 != m_columnSize) && (m_columnSize < pairs);
        // The bound is kept because ConvertText passes it on as the capacity for binary targets.
        // It has to be renewed before a longer value is converted, or that value is cut at the old
        // bound. With a column of 2 bytes and 3 pairs it is 2.
        m_maxTargetSize = static_cast<std::uint32_t>(capped ? m_columnSize : pairs);
        return m_maxTargetSize;
    }

    void CToSqlTextFunctorBase::operator()(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        if (TDW_C_CHAR == m_source)
        {
            ConvertText(static_cast<const char*>(in_source), in_sourceLength, in_target, io_targetLength, in_listener);
            return;
        }
        // Floating targets are read straight from the wide text, with the source encoding passed
        // along, so no narrow copy is made for them.
        if ((TDW_SQL_REAL == m_target) || (TDW_SQL_FLOAT == m_target) || (TDW_SQL_DOUBLE == m_target))
        {
            // REAL is the four-byte type; FLOAT shares the eight bytes of DOUBLE.
            const bool isDouble = TDW_SQL_REAL != m_target;
            io_targetLength = isDouble ? 8 : 4;
            CharToOtherTypesConversion::ConvertWCharToApproxNumeric(
                in_source, in_sourceLength, in_target, m_sourceEncoding, in_listener, isDouble);
            return;
        }
        const ConversionUtilities::EncodedBuffer narrow =
            ConversionUtilities::AllocateEncodedBuffer(in_source, in_sourceLength, m_sourceEncoding);
        // Text that cannot be made narrow is reported as an invalid character value, and neither
        // the target nor its length is touched.
        if (nullptr == narrow.m_buffer)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        // ConvertText wants the length of the text alone, so the one extra byte that m_size counts
        // is taken off. The buffer belongs to narrow, which must stay alive until the call
        // returns.
        ConvertText(narrow.m_buffer.get(), static_cast<std::int32_t>(narrow.m_size - 1), in_target, io_targetLength, in_listener);
    }

    void CToSqlTextFunctorBase::ConvertText(
        const char* in_text,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        using C = CharToOtherTypesConversion;
        switch (m_target)
        {
            case TDW_SQL_BINARY:
            case TDW_SQL_VARBINARY:
            case TDW_SQL_LONGVARBINARY:
                // The capacity is the bound last set by UpdateMaxTargetSize, so the column's limit
                // reaches the decoder through it.
                ConvertHexCharsToBinary(in_text, in_length, in_target, static_cast<std::int32_t>(m_maxTargetSize), io_targetLength, in_listener);
                return;
            case TDW_SQL_BIT:
            {
                io_targetLength = 1;
                std::uint8_t bit = 0;
                if (C::ConvertToBit(in_text, in_length, bit, in_listener))
                {
                    Store<std::uint8_t>(in_target, bit);
                }
                return;
            }
            case TDW_SQL_STINYINT:
                ConvertTextToSqlInteger<std::int8_t, &C::ConvertToInt8>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UTINYINT:
                ConvertTextToSqlInteger<std::uint8_t, &C::ConvertToUInt8>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SSMALLINT:
                ConvertTextToSqlInteger<std::int16_t, &C::ConvertToInt16>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_USMALLINT:
                ConvertTextToSqlInteger<std::uint16_t, &C::ConvertToUInt16>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SINTEGER:
                ConvertTextToSqlInteger<std::int32_t, &C::ConvertToInt32>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UINTEGER:
                ConvertTextToSqlInteger<std::uint32_t, &C::ConvertToUInt32>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SBIGINT:
                ConvertTextToSqlInteger<std::int64_t, &C::ConvertToInt64>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UBIGINT:
                ConvertTextToSqlInteger<std::uint64_t, &C::ConvertToUInt64>(in_text, in_length, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_REAL:
            case TDW_SQL_FLOAT:
            case TDW_SQL_DOUBLE:
            {
                const bool isDouble = TDW_SQL_REAL != m_target;
                io_targetLength = isDouble ? 8 : 4;
                // Unlike the other fixed types, this reader gets the target itself and not a local
                // value. Wide text does not come this way, as the call operator has already dealt
                // with it.
                C::ConvertToApproxNumeric(in_text, in_length, in_target, in_listener, isDouble);
                return;
            }
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
            {
                // DECIMAL is held to its precision as NUMERIC is: a value the column cannot
                // hold would otherwise reach the server.
                io_targetLength = static_cast<std::int32_t>(sizeof(TDWExactNumericType));
                TDWExactNumericType value;
                // The order matters: the fit check works on a value that was read successfully,
                // and it changes the scale of that value before it is stored.
                if (C::ConvertToExactNumeric(in_text, in_length, value, in_listener) &&
                    FitExactNumeric(value, m_precision, m_scale, in_listener))
                {
                    Store<TDWExactNumericType>(in_target, value);
                }
                return;
            }
            case TDW_SQL_TYPE_DATE:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(TDWDate));
                TDWDate date;
                if (C::ConvertToDate(in_text, in_length, true, date.Year, date.Month, date.Day, in_listener))
                {
                    Store<TDWDate>(in_target, date);
                }
                return;
            }
            case TDW_SQL_TYPE_TIME:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(TDWTime));
                TDWTime time;
                // m_precision is the number of fraction digits the column keeps, already checked
                // to be 0 to 9 by the constructor.
                if (C::ConvertToTime(in_text, in_length, true, m_precision, time.Hour, time.Minute, time.Second, time.Fraction, in_listener))
                {
                    Store<TDWTime>(in_target, time);
                }
                return;
            }
            case TDW_SQL_TYPE_TIMESTAMP:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(TDWTimestamp));
                TDWTimestamp timestamp;
                if (C::ConvertToTimestamp(in_text, in_length, true, m_precision, timestamp, in_listener))
                {
                    Store<TDWTimestamp>(in_target, timestamp);
                }
                return;
            }
            case TDW_SQL_GUID:
            {
                TDWGuid guid;
                if (C::ConvertToGuid(in_text, in_length, guid, in_listener))
                {
                    // Here the length is set on success alone, so after text that is no GUID the
                    // caller's length is as it was. The other fixed-size targets set it first.
                    io_targetLength = static_cast<std::int32_t>(sizeof(TDWGuid));
                    Store<TDWGuid>(in_target, guid);
                }
                return;
            }
            default:
                // The interval types are what is left here, since text targets never get this
                // converter. Passing m_parser gives the reader a holder that lives as long as the
                // functor instead of one made for each value.
                ConvertCharToSqlInterval(
                    m_target, in_text, in_length, in_target, io_targetLength, m_leadingPrecision, m_precision, in_listener, &m_parser);
                return;
        }
    }

    void CToSqlTextFunctorBase::ConvertHexCharsToBinary(
        const char* in_text,
        std::int32_t in_length,
        void* in_target,
        std::int32_t in_capacity,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const char* text = in_text;
        std::int32_t length = in_length;
        // The prefix needs something after it: a bare "0x" keeps its 'x', which the digit check
        // below refuses.
        if ((length >= 3) && ('0' == text[0]) && (('x' == text[1]) || ('X' == text[1])))
        {
            text += 2;
            length -= 2;
        }
        // Trailing blanks, as in padded CHAR data, are not part of the value. Leading ones are
        // kept and refused below. Empty or blank text ends with length 0 and gives a value of no
        // bytes.
        while ((length > 0) && (' ' == text[length - 1]))
        {
            --length;
        }
        // Every character is checked before a byte is written: a blank or any other
        // non-digit inside the text would leave bytes of an earlier value behind the
        // decoded ones.
        for (std::int32_t i = 0; i < length; ++i)
        {
            if (HexDigitValue(text[i]) < 0)
            {
                // With no target to describe, the length is left alone and the warning is the
                // whole answer.
                if (nullptr != in_target)
                {
                    io_targetLength = 0;
                }
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                return;
            }
        }
        // A null target means the text is checked but not decoded; io_targetLength keeps its
        // value.
        if (nullptr == in_target)
        {
            return;
        }
        const std::int32_t pairs = length / 2;
        // A negative capacity counts as 0, so the loop below cannot run past the target or give a
        // negative byte count.
        const std::int32_t written = std::min(pairs, std::max<std::int32_t>(in_capacity, 0));
        auto* target = static_cast<unsigned char*>(in_target);
        for (std::int32_t i = 0; i < written; ++i)
        {
            // The first digit of a pair is the high half: "4A" gives 4 * 16 + 10 = 74.
            target[i] = static_cast<unsigned char>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
        }
        io_targetLength = written;
        // The text "010203" with a capacity of 2 has 3 pairs: bytes 1 and 2 are written, the
        // truncation is reported and the length comes back as -2. With a capacity of 0 the length
        // is 0, so the warning alone tells that the value was cut.
        if (pairs > written)
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
            io_targetLength = -written;
        }
    }

    bool CToSqlTextFunctorBase::FitExactNumeric(
        TDWExactNumericType& io_value,
        std::int16_t in_precision,
        std::int16_t in_scale,
        IConversionListener& in_listener)
    {
        // The sign is taken before SetScale changes the value, so a report made after it still
        // describes the value as it was read.
        const std::int32_t kind = RangeKind(!io_value.IsPositive());
        // A scale above the precision is refused for every value, zero included, before the value
        // is changed.
        if (in_precision < in_scale)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(kind));
            return false;
        }
        bool overflow = false;
        // Digits lost to the column's scale are an error for a parameter, not something to round:
        // 12.345 into NUMERIC(5,2) is refused. The precision is compared after this step, so it is
        // that of the value the column would get.
        const bool dropped = io_value.SetScale(in_scale, overflow);
        // A negative precision is raised to 0 before the unsigned cast; otherwise -1 would become
        // 65535 and let any value through.
        if (overflow || dropped || (io_value.GetPrecision() > static_cast<std::uint16_t>(std::max<std::int16_t>(in_precision, 0))))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(kind));
            return false;
        }
        return true;
    }

    void CToSqlTextFunctorBase::ConvertCharToSqlInterval(
        TDWType in_sqlType,
        const char* in_text,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        std::int32_t in_leadingPrecision,
        std::int16_t in_secondsPrecision,
        IConversionListener& in_listener,
        IntervalParserHolder* io_holder)
    {
        // Set before the text is read, so the length is the type's size on a failed reading too.
        io_targetLength = static_cast<std::int32_t>(CToSqlCells::FixedTargetSize(in_sqlType));
        // Used when the caller has no holder of its own. It is declared at this level because the
        // pointer to it must stay valid during the call to FitIntervalText.
        IntervalParserHolder callHolder;
        IntervalParserHolder* holder = (nullptr != io_holder) ? io_holder : &callHolder;
        // Zeroed first, so that fields the interval type does not have stay 0 for the zero test in
        // StoreSqlIntervalFromStruct.
        SQL_INTERVAL_STRUCT value{};
        std::int32_t structLength = static_cast<std::int32_t>(sizeof(value));
        CToSqlIntervalCutListener cuts(in_listener);
        // Subtracting the offset turns the SQL type into the C type of the same kind:
        // TDW_SQL_INTERVAL_DAY becomes TDW_C_INTERVAL_DAY. This holds for the other kinds as long
        // as both groups list them in the same order in TDWType.
        CharToIntervalConversion::FitIntervalText(
            static_cast<TDWType>(in_sqlType - CTOSQL_INTERVAL_C_OFFSET), in_text, in_length, &value, structLength,
            in_leadingPrecision, in_secondsPrecision, cuts, holder);
        // The failure has already been passed on to in_listener, so nothing more is posted and
        // nothing is stored.
        if (cuts.m_failed)
        {
            return;
        }
        // A value with more fraction digits than the seconds precision keeps, such as 1.234
        // seconds at precision 2, is reported here as a field overflow. There is no return, so the
        // cut value is still stored below.
        if (cuts.m_wasCut)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(RangeKind(SQL_TRUE == value.interval_sign)));
        }
        // With a null target the text has been checked and its warnings posted, and there is
        // nothing to store.
        if (nullptr != in_target)
        {
            StoreSqlIntervalFromStruct(in_sqlType, value, in_target);
        }
    }

    void FillCToSqlCharacterCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        // Both ends count, hence the 1. The span is the one IsFilled accepts for these two C
        // types, so the rows filled here must change together with it.
        constexpr int rowWidth = TDW_SQL_GUID - TDW_SQL_CHAR + 1;
        FillCToSqlTextRow<TDW_C_CHAR>(io_firstCell, std::make_integer_sequence<int, rowWidth>());
        FillCToSqlTextRow<TDW_C_WCHAR>(io_firstCell, std::make_integer_sequence<int, rowWidth>());
    }
}
