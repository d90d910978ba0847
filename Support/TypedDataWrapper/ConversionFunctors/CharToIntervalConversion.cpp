/*
 * Turns character text, plain or an interval literal, into an interval C structure and reports
 * problems to a conversion listener. FitIntervalText runs the whole path: the text is read into a
 * Record, its numbers are regrouped into the target's units in 64-bit fields, and these are
 * checked against precisions and ranges before the structure is written. Reading posts nothing; it
 * returns a status that is reported later. The literal kind links the stages, since it picks the
 * plain reader, the mask a literal must have and the ranges of its fields.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CharToIntervalConversion.h"

#include <algorithm>
#include <cstring>

#include "Support/ErrorException.h"
#include "Support/IntervalParser/IntervalData.h"
#include "Support/IntervalParser/IntervalParser.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SingleFieldIntervalStruct.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        using Record = CharToIntervalConversion::Record;
        using Value = IntervalToOtherTypesConversion::Value;

        // Bit n of a mask stands for m_fields[n], so a reader can set it with 1 << unit. The
        // year-month masks reuse the two lowest bits: a mask of 1 means days or years, and only
        // the kind tells which.
        constexpr std::int32_t MASK_DAY = 1;
        constexpr std::int32_t MASK_HOUR = 2;
        constexpr std::int32_t MASK_MINUTE = 4;
        constexpr std::int32_t MASK_SECOND = 8;
        constexpr std::int32_t MASK_YEAR = 1;
        constexpr std::int32_t MASK_MONTH = 2;

        // Powers of ten by exponent, 0 to 9. The 64-bit elements make the products and divisions
        // with a 32-bit fraction run in 64 bits.
        constexpr std::uint64_t INTERVAL_TEXT_POWERS[] = {
            1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

        /// The field mask each kind (literal numbering) requires.
        constexpr std::int32_t REQUIRED_MASKS[] = {
            MASK_MONTH, MASK_YEAR, MASK_YEAR | MASK_MONTH, MASK_DAY, MASK_HOUR, MASK_MINUTE, MASK_SECOND,
            MASK_DAY | MASK_HOUR, MASK_DAY | MASK_HOUR | MASK_MINUTE, 15, MASK_HOUR | MASK_MINUTE, 14, 12};

        bool IsYearMonthKind(std::int32_t in_kind) noexcept
        {
            // Relies on the three year-month kinds being neighbours in the literal numbering.
            return (INTERVAL_LITERAL_MONTH <= in_kind) && (in_kind <= INTERVAL_LITERAL_YEAR_TO_MONTH);
        }

        /// The literal kind of an interval C type.
        std::int32_t KindOf(TDWType in_cType) noexcept
        {
            switch (in_cType)
            {
                case TDW_C_INTERVAL_MONTH: return INTERVAL_LITERAL_MONTH;
                case TDW_C_INTERVAL_YEAR: return INTERVAL_LITERAL_YEAR;
                case TDW_C_INTERVAL_YEAR_TO_MONTH: return INTERVAL_LITERAL_YEAR_TO_MONTH;
                case TDW_C_INTERVAL_DAY: return INTERVAL_LITERAL_DAY;
                case TDW_C_INTERVAL_HOUR: return INTERVAL_LITERAL_HOUR;
                case TDW_C_INTERVAL_MINUTE: return INTERVAL_LITERAL_MINUTE;
                case TDW_C_INTERVAL_SECOND: return INTERVAL_LITERAL_SECOND;
                case TDW_C_INTERVAL_DAY_TO_HOUR: return INTERVAL_LITERAL_DAY_TO_HOUR;
                case TDW_C_INTERVAL_DAY_TO_MINUTE: return INTERVAL_LITERAL_DAY_TO_MINUTE;
                case TDW_C_INTERVAL_DAY_TO_SECOND: return INTERVAL_LITERAL_DAY_TO_SECOND;
                case TDW_C_INTERVAL_HOUR_TO_MINUTE: return INTERVAL_LITERAL_HOUR_TO_MINUTE;
                case TDW_C_INTERVAL_HOUR_TO_SECOND: return INTERVAL_LITERAL_HOUR_TO_SECOND;
                // Takes in whatever is not listed above, so the function must be given an interval
                // C type; another type would also read as minute to second.
                default: return INTERVAL_LITERAL_MINUTE_TO_SECOND;
            }
        }

        bool IsDigit(char in_c) noexcept
        {
            return (in_c >= '0') && (in_c <= '9');
        }

        /// Leading spaces, one sign, trailing spaces.
        void SkipSignAndSpaces(const char*& io_text, std::int32_t& io_length, bool& out_isNegative) noexcept
        {
            // A negative length counts as an empty text.
            std::size_t length = static_cast<std::size_t>(std::max(io_length, 0));
            // ParseSign returns true for a non-negative value, hence the negation.
            out_isNegative = !ConversionUtilities::ParseSign(io_text, length);
            io_length = static_cast<std::int32_t>(length);
            // Runs after the sign is gone, so "- " ends at length 0, which both plain readers
            // refuse.
            while ((io_length > 0) && (' ' == io_text[io_length - 1]))
            {
                --io_length;
            }
        }

        /// Reads up to in_maxDigits digits; returns the count (0: none).
        std::int32_t ReadDigits(const char* in_text, std::int32_t in_length, std::int32_t& io_position, std::int32_t in_maxDigits, std::uint64_t& out_value) noexcept
        {
            out_value = 0;
            std::int32_t count = 0;
            // The count may reach in_maxDigits + 1. The extra digit lets callers tell a field that
            // is too long from one that is followed by something else: with a limit of 9,
            // "1234567890" returns 10.
            while ((io_position < in_length) && IsDigit(in_text[io_position]) && (count <= in_maxDigits))
            {
                out_value = out_value * 10 + static_cast<std::uint64_t>(in_text[io_position] - '0');
                ++io_position;
                ++count;
            }
            return count;
        }

        // Finds the unit of the first number by looking ahead at the separators, then reads
        // downwards from that unit until the text ends. "5 10:20" starts at days, "10:20:30" at
        // hours, "10:20.5" at minutes and "10.5" at seconds. The kind matters only at the end, for
        // texts whose separators leave the unit open.
        std::int32_t ReadPlainDayTime(const char* in_text, std::int32_t in_length, std::int32_t in_kind, Record& io_record)
        {
            bool negative = false;
            SkipSignAndSpaces(in_text, in_length, negative);
            io_record.m_isNegative = negative;
            if (0 == in_length)
            {
                return CharToIntervalConversion::STATUS_INVALID;
            }

            // Which field the text starts with.
            std::int32_t scan = 0;
            while ((scan < in_length) && IsDigit(in_text[scan]))
            {
                ++scan;
            }
            // A first number followed by a space or by the end of the text counts as days for now;
            // a bare number may move to the kind's own unit further down.
            std::int32_t unit = IntervalToOtherTypesConversion::UNIT_DAY;
            if ((scan < in_length) && ('.' == in_text[scan]))
            {
                unit = IntervalToOtherTypesConversion::UNIT_SECOND;
            }
            else if ((scan < in_length) && (':' == in_text[scan]))
            {
                // One colon is ambiguous, so the character after the second number decides:
                // "12:30.5" is minutes and seconds, while "12:30" and "12:30:15" start with hours.
                std::int32_t after = scan + 1;
                while ((after < in_length) && IsDigit(in_text[after]))
                {
                    ++after;
                }
                unit = ((after < in_length) && ('.' == in_text[after])) ? IntervalToOtherTypesConversion::UNIT_MINUTE
                                                                       : IntervalToOtherTypesConversion::UNIT_HOUR;
            }
            else if ((scan < in_length) && (' ' != in_text[scan]))
            {
                return CharToIntervalConversion::STATUS_INVALID;
            }

            // Indexed by unit: the character that must follow a day, hour, minute or second when
            // the text goes on.
            static const char SEPARATORS[] = {' ', ':', ':', '.'};
            std::int32_t position = 0;
            bool first = true;
            for (; unit <= IntervalToOtherTypesConversion::UNIT_SECOND; ++unit)
            {
                std::uint64_t value = 0;
                // The leading number may have nine digits, the later ones two. The limit is on
                // digits and not on the value, so "5:007" is refused.
                const std::int32_t digits = ReadDigits(in_text, in_length, position, first ? 9 : 2, value);
                if (0 == digits)
                {
                    return CharToIntervalConversion::STATUS_INVALID;
                }
                // A leading number of ten or more digits gets a status of its own with the sign in
                // it, so that it is told apart from unreadable text.
                if (first && (digits > 9))
                {
                    return negative ? CharToIntervalConversion::STATUS_LEADING_NEGATIVE : CharToIntervalConversion::STATUS_LEADING_POSITIVE;
                }
                if (!first && (digits > 2))
                {
                    return CharToIntervalConversion::STATUS_INVALID;
                }
                first = false;
                io_record.m_fields[unit] = static_cast<std::uint32_t>(value);
                io_record.m_mask |= 1 << unit;
                // The text may stop after any unit: "5 10" sets days and hours, mask 3, and leaves
                // the rest 0.
                if (position == in_length)
                {
                    break;
                }
                if (in_text[position] != SEPARATORS[unit])
                {
                    return CharToIntervalConversion::STATUS_INVALID;
                }
                // A separator at the very end leaves no digits to read: "10:" fails in the next
                // round and "10." in the fraction test below.
                ++position;
                if (IntervalToOtherTypesConversion::UNIT_SECOND == unit)
                {
                    std::uint64_t fraction = 0;
                    const std::int32_t fractionDigits = ReadDigits(in_text, in_length, position, 9, fraction);
                    if (fractionDigits > 9)
                    {
                        return CharToIntervalConversion::STATUS_FRACTION_TOO_LONG;
                    }
                    if ((0 == fractionDigits) || (position != in_length))
                    {
                        return CharToIntervalConversion::STATUS_INVALID;
                    }
                    // Kept as written: ".050" gives 50 with 3 digits, so the digit count is needed
                    // to know its size.
                    io_record.m_fraction = static_cast<std::uint32_t>(fraction);
                    io_record.m_fractionDigits = fractionDigits;
                }
            }

            // One number, or hour and minute, counted in the kind's own units.
            std::uint32_t* const fields = io_record.m_fields;
            if (MASK_DAY == io_record.m_mask)
            {
                std::int32_t target = -1;
                if ((INTERVAL_LITERAL_HOUR == in_kind) || (INTERVAL_LITERAL_HOUR_TO_MINUTE == in_kind) || (INTERVAL_LITERAL_HOUR_TO_SECOND == in_kind))
                {
                    target = IntervalToOtherTypesConversion::UNIT_HOUR;
                }
                else if ((INTERVAL_LITERAL_MINUTE == in_kind) || (INTERVAL_LITERAL_MINUTE_TO_SECOND == in_kind))
                {
                    target = IntervalToOtherTypesConversion::UNIT_MINUTE;
                }
                else if (INTERVAL_LITERAL_SECOND == in_kind)
                {
                    target = IntervalToOtherTypesConversion::UNIT_SECOND;
                }
                // The target stays -1 for kinds that lead with days, and the number then remains
                // days.
                if (target > 0)
                {
                    // "45" read for a minute kind moves from fields[0] to fields[2] and the mask
                    // changes from 1 to 4, which is the mask a minute literal requires.
                    fields[target] = fields[0];
                    fields[0] = 0;
                    io_record.m_mask = 1 << target;
                }
            }
            else if (((MASK_HOUR | MASK_MINUTE) == io_record.m_mask) &&
                     ((INTERVAL_LITERAL_SECOND == in_kind) || (INTERVAL_LITERAL_MINUTE_TO_SECOND == in_kind)))
            {
                // "12:30" was read as hours and minutes, {0, 12, 30, 0}; for these kinds it means
                // 12 minutes 30 seconds and becomes {0, 0, 12, 30}. The seconds are filled first,
                // so that no value is overwritten before it is copied.
                fields[3] = fields[2];
                fields[2] = fields[1];
                fields[1] = 0;
                io_record.m_mask = MASK_MINUTE | MASK_SECOND;
            }
            return CharToIntervalConversion::STATUS_OK;
        }

        // Accepts one number, or years and months such as "3-5". An empty text needs no test of
        // its own: it has no digits and fails at the first count.
        std::int32_t ReadPlainYearMonth(const char* in_text, std::int32_t in_length, std::int32_t in_kind, Record& io_record)
        {
            bool negative = false;
            SkipSignAndSpaces(in_text, in_length, negative);
            io_record.m_isNegative = negative;
            std::int32_t position = 0;
            std::uint64_t first = 0;
            const std::int32_t digits = ReadDigits(in_text, in_length, position, 9, first);
            if (0 == digits)
            {
                return CharToIntervalConversion::STATUS_INVALID;
            }
            if (digits > 9)
            {
                return negative ? CharToIntervalConversion::STATUS_LEADING_NEGATIVE : CharToIntervalConversion::STATUS_LEADING_POSITIVE;
            }
            io_record.m_fields[0] = static_cast<std::uint32_t>(first);
            if (position == in_length)
            {
                // A lone number stays in fields[0] even when it counts months; this flag and the
                // kind tell FitIntervalText to move it. For the year-to-month kind a lone number
                // is years.
                io_record.m_isSingleNumber = true;
                io_record.m_mask = (INTERVAL_LITERAL_MONTH == in_kind) ? MASK_MONTH : MASK_YEAR;
                return CharToIntervalConversion::STATUS_OK;
            }
            // The position is still below in_length here, since the equal case has returned.
            if ('-' != in_text[position++])
            {
                return CharToIntervalConversion::STATUS_INVALID;
            }
            std::uint64_t month = 0;
            const std::int32_t monthDigits = ReadDigits(in_text, in_length, position, 2, month);
            // Months are limited to 11 for plain text too: "3-12" is invalid and is not carried
            // into a fourth year.
            if ((0 == monthDigits) || (monthDigits > 2) || (position != in_length) || (month > 11))
            {
                return CharToIntervalConversion::STATUS_INVALID;
            }
            io_record.m_fields[1] = static_cast<std::uint32_t>(month);
            io_record.m_mask = MASK_YEAR | MASK_MONTH;
            return CharToIntervalConversion::STATUS_OK;
        }

        std::int32_t ReadPlain(const char* in_text, std::int32_t in_length, std::int32_t in_kind, Record& io_record)
        {
            // Neither reader clears the record, and the day-time one adds bits to the mask, so
            // io_record must come in fresh.
            return IsYearMonthKind(in_kind) ? ReadPlainYearMonth(in_text, in_length, in_kind, io_record)
                                            : ReadPlainDayTime(in_text, in_length, in_kind, io_record);
        }

        /// A non-leading field of a literal out of its range.
        bool LiteralFieldsOutOfRange(std::int32_t in_kind, const Record& in_record) noexcept
        {
            // Only fields below the leading one are tested: "99:30" passes as hour to minute,
            // "10:75" does not.
            const std::uint32_t* fields = in_record.m_fields;
            switch (in_kind)
            {
                case INTERVAL_LITERAL_DAY_TO_HOUR:
                    return fields[1] > 23;
                case INTERVAL_LITERAL_DAY_TO_MINUTE:
                    return (fields[1] > 23) || (fields[2] > 59);
                case INTERVAL_LITERAL_DAY_TO_SECOND:
                    return (fields[1] > 23) || (fields[2] > 59) || (fields[3] > 59);
                case INTERVAL_LITERAL_HOUR_TO_MINUTE:
                    return fields[2] > 59;
                case INTERVAL_LITERAL_HOUR_TO_SECOND:
                    return (fields[2] > 59) || (fields[3] > 59);
                case INTERVAL_LITERAL_MINUTE_TO_SECOND:
                    return fields[3] > 59;
                // Single-field kinds have nothing below the leading field, and ReadPlainYearMonth
                // has already limited the months of a year-to-month text.
                default:
                    return false;
            }
        }

        /// The fraction of in_digits written digits in units of 10^-in_precision; out_cut when
        /// non-zero digits were dropped.
        std::uint32_t ScaleFraction(std::uint32_t in_fraction, std::int32_t in_digits, std::int32_t in_precision, bool& out_cut) noexcept
        {
            // Both in_digits and in_precision must lie in 0 to 9, since their difference indexes
            // the table of powers.
            out_cut = false;
            if (in_digits <= in_precision)
            {
                // ".5" at precision 3 is 5 * 10^2 = 500. The product stays below 10^in_precision,
                // so narrowing to 32 bits loses nothing.
                return static_cast<std::uint32_t>(in_fraction * INTERVAL_TEXT_POWERS[in_precision - in_digits]);
            }
            const std::uint64_t divisor = INTERVAL_TEXT_POWERS[in_digits - in_precision];
            // 123456 with 6 digits at precision 3 is divided by 1000: 123 is kept and the
            // remainder 456 sets out_cut. 120000 gives 120 without a cut.
            out_cut = 0 != (in_fraction % divisor);
            return static_cast<std::uint32_t>(in_fraction / divisor);
        }
    }

    namespace
    {
        /// The validity test of the interval classes: a leading field below 10^9, hours up to
        /// 23, minutes and seconds up to 59, months up to 11 below the leading field.
        bool AreFieldsValid(const Value& in_shape, const std::uint64_t (&in_fields)[4]) noexcept
        {
            if (in_fields[in_shape.m_leadingUnit] > 999999999u)
            {
                return false;
            }
            // Fields above the leading unit or below the finest one are not looked at.
            for (std::int32_t unit = in_shape.m_leadingUnit + 1; unit <= in_shape.m_finestUnit; ++unit)
            {
                // Unit 1 is hours in a day-time shape but months in a year-month shape, so the
                // shape is asked before the unit.
                const std::uint64_t limit = in_shape.m_isYearMonth ? 11u : ((IntervalToOtherTypesConversion::UNIT_HOUR == unit) ? 23u : 59u);
                if (in_fields[unit] > limit)
                {
                    return false;
                }
            }
            return true;
        }
    }

    // Defined here because the header only forward-declares IntervalParser, and unique_ptr needs
    // the complete type to destroy it.
    IntervalParserHolder::IntervalParserHolder() = default;
    IntervalParserHolder::~IntervalParserHolder() = default;
    IntervalParserHolder::IntervalParserHolder(IntervalParserHolder&&) noexcept = default;

    bool IntervalParserHolder::Parse(const char* in_text, std::int32_t in_length, IntervalData& out_data)
    {
        // A holder that was moved from is empty again and makes a new parser on its next text.
        if (!m_parser)
        {
            m_parser = std::make_unique<IntervalParser>();
        }
        try
        {
            return m_parser->Parse(in_text, static_cast<std::size_t>(std::max(in_length, 0)), out_data);
        }
        catch (const ErrorException&)
        {
            // A precision too large for the literal grammar: not a literal.
            return false;
        }
    }

    // Literal grammar first, but only for text with an apostrophe; otherwise the plain readers.
    // in_kind must be 0 to 12, since it indexes REQUIRED_MASKS.
    std::int32_t CharToIntervalConversion::ReadInterval(
        const char* in_text,
        std::int32_t in_length,
        std::int32_t in_kind,
        IntervalParserHolder* io_holder,
        Record& out_record)
    {
        // Clears what an earlier call left, which the plain readers rely on.
        out_record = Record();
        if ((in_length > 0) && (nullptr != std::memchr(in_text, '\'', static_cast<std::size_t>(in_length))))
        {
            IntervalParserHolder temporary;
            // Without a holder from the caller, a parser is built and dropped within this call.
            IntervalParserHolder& holder = (nullptr != io_holder) ? *io_holder : temporary;
            IntervalData literal;
            // Text with an apostrophe that is no literal falls through to the plain readers, which
            // have no place for that character and so return an error.
            if (holder.Parse(in_text, in_length, literal) && literal.m_intervalString)
            {
                // A literal must name exactly the target's kind: an hour literal is refused for a
                // day target, although plain text in hours is regrouped.
                if (literal.m_intervalType != in_kind)
                {
                    return STATUS_INVALID;
                }
                const std::string_view inner = *literal.m_intervalString;
                const std::int32_t status = ReadPlain(inner.data(), static_cast<std::int32_t>(inner.size()), in_kind, out_record);
                // On two bools != is an exclusive or: a minus before the quotes and one inside
                // them cancel out.
                out_record.m_isNegative = out_record.m_isNegative != literal.m_isNegative;
                out_record.m_leadingPrecision = literal.m_leadingPrecision;
                out_record.m_leadingPrecisionGiven = literal.m_isLeadingPrecisionSet;
                out_record.m_secondsPrecision = literal.m_fractionalPrecision;
                out_record.m_secondsPrecisionGiven = literal.m_isFractionalPrecisionSet;
                // A literal must fill exactly the units it names: '10:20' as day to second has
                // mask 6 where 15 is required. Plain text may leave units out.
                if ((STATUS_OK == status) &&
                    ((out_record.m_mask != REQUIRED_MASKS[in_kind]) || LiteralFieldsOutOfRange(in_kind, out_record)))
                {
                    return STATUS_INVALID;
                }
                return status;
            }
        }
        return ReadPlain(in_text, in_length, in_kind, out_record);
    }

    std::int32_t CharToIntervalConversion::ReduceIntervalFraction(
        std::uint32_t& io_fraction,
        bool in_isNegative,
        std::int16_t in_precision) noexcept
    {
        const std::int32_t precision = std::clamp<std::int32_t>(in_precision, 0, 9);
        const std::int32_t digits = NumberConverter::CountDigitsUInt32(io_fraction);
        if ((0 == io_fraction) || (digits <= precision))
        {
            return STATUS_OK;
        }
        // 123456 at precision 3 has six digits, is divided by 10^3 and leaves 123. Unlike in
        // ScaleFraction, a cut is returned even when the dropped digits are zeros.
        io_fraction = static_cast<std::uint32_t>(io_fraction / INTERVAL_TEXT_POWERS[digits - precision]);
        return in_isNegative ? STATUS_CUT_NEGATIVE : STATUS_CUT_POSITIVE;
    }

    void CharToIntervalConversion::FitIntervalText(
        TDWType in_cType,
        const char* in_text,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        std::int32_t in_leadingPrecision,
        std::int16_t in_secondsPrecision,
        IConversionListener& in_listener,
        IntervalParserHolder* io_holder)
    {
        // Set before anything can fail, so the caller gets the size whichever way the conversion
        // ends.
        io_targetLength = SingleFieldIntervalStruct::SIZE;
        if (nullptr != in_target)
        {
            // The early returns below write nothing more, so a value refused there leaves a zeroed
            // structure.
            std::memset(in_target, 0, SingleFieldIntervalStruct::SIZE);
        }
        const std::int32_t kind = KindOf(in_cType);
        const Value shape = IntervalToOtherTypesConversion::ShapeOfCType(in_cType);
        Record record;
        std::int32_t status = ReadInterval(in_text, in_length, kind, io_holder, record);
        const bool negative = record.m_isNegative;
        const std::int32_t cut = negative ? STATUS_CUT_NEGATIVE : STATUS_CUT_POSITIVE;
        const std::int32_t tooLong = negative ? STATUS_LEADING_NEGATIVE : STATUS_LEADING_POSITIVE;

        // Fold what was read into the target's fields.
        std::uint64_t fields[4] = {};
        // After a failed read the fields stay 0, and the checks further down work on those zeros.
        if (STATUS_OK == status)
        {
            Value source;
            source.m_isYearMonth = shape.m_isYearMonth;
            if (shape.m_isYearMonth)
            {
                // The reader left a lone month count in fields[0]. "14" for a month target becomes
                // {0, 14} with unit 1 as both leading and finest; "14" for a year target stays
                // {14, 0} with unit 0 as both.
                const bool onlyMonths = record.m_isSingleNumber && (INTERVAL_LITERAL_MONTH == kind);
                source.m_leadingUnit = onlyMonths ? 1 : 0;
                source.m_finestUnit = (record.m_isSingleNumber && !onlyMonths) ? 0 : 1;
                source.m_fields[0] = onlyMonths ? 0 : record.m_fields[0];
                source.m_fields[1] = onlyMonths ? record.m_fields[0] : record.m_fields[1];
            }
            else
            {
                // Units the text did not name are 0 in the record, so the source can span days to
                // seconds whatever was written.
                source.m_leadingUnit = 0;
                source.m_finestUnit = 3;
                std::copy(std::begin(record.m_fields), std::end(record.m_fields), source.m_fields);
            }
            bool dropped = false;
            IntervalToOtherTypesConversion::Regroup(source, shape, fields, dropped);
            // Years and months read for a year target count as cut whatever the month is, so "3-0"
            // is reported as well.
            const bool yearFromYearMonth = (INTERVAL_LITERAL_YEAR == kind) && ((MASK_YEAR | MASK_MONTH) == record.m_mask);
            if (dropped || yearFromYearMonth || (!shape.m_hasFraction && (0 != record.m_fraction)))
            {
                // A cut value is still converted; the status only changes what is reported.
                status = cut;
            }
        }

        // Leading precision: a literal's own, then the target's.
        const std::uint64_t leading = fields[shape.m_leadingUnit];
        const std::int32_t leadingDigits = NumberConverter::CountDigitsUInt64(leading);
        // A literal's own precision comes first: '123' with a leading precision of 2 has three
        // digits and is too long, even if the target would take it.
        if ((STATUS_OK == status) && record.m_leadingPrecisionGiven && (leadingDigits > record.m_leadingPrecision))
        {
            status = tooLong;
            if (shape.m_hasFraction)
            {
                ConversionUtilities::ReportIntervalFitResult(status, in_listener);
                return;
            }
        }

        // Types without seconds reach WriteStruct even with an error status from reading: the
        // report is posted and the structure is then written, with zero fields if the text was
        // unreadable.
        if (!shape.m_hasFraction)
        {
            if ((STATUS_OK == status) && (leadingDigits > in_leadingPrecision))
            {
                ConversionUtilities::ReportIntervalFieldResult(tooLong, in_listener);
                return;
            }
            if (!AreFieldsValid(shape, fields))
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                return;
            }
            ConversionUtilities::ReportIntervalFitResult(status, in_listener);
            // A year-month value keeps its sign whatever the status. A day-time value keeps it
            // only when the status is OK or one of the two cuts, so an unreadable "-x" is written
            // as non-negative.
            const bool sign = shape.m_isYearMonth ? negative : ((STATUS_OK == status) || (status >= STATUS_CUT_NEGATIVE)) && negative;
            IntervalToOtherTypesConversion::WriteStruct(in_cType, sign, fields, 0, in_target);
            return;
        }

        // Types with seconds.
        if ((STATUS_OK != status) && (STATUS_CUT_NEGATIVE != status) && (STATUS_CUT_POSITIVE != status))
        {
            // With seconds, only a good or a cut value goes on; other statuses are reported and
            // the target stays zeroed.
            ConversionUtilities::ReportIntervalFitResult(status, in_listener);
            return;
        }
        const std::int32_t precision = std::clamp<std::int32_t>(in_secondsPrecision, 0, 9);
        std::uint32_t fraction = record.m_fraction;
        std::int32_t digits = record.m_fractionDigits;
        if (record.m_secondsPrecisionGiven)
        {
            const std::int32_t given = std::clamp<std::int32_t>(record.m_secondsPrecision, 0, 9);
            bool literalCut = false;
            // A literal is first cut to the precision it names: 123456 with 6 digits and a given
            // precision of 3 becomes 123 with 3 digits and status cut. A shorter fraction is left
            // alone.
            if (digits > given)
            {
                fraction = ScaleFraction(fraction, digits, given, literalCut);
                digits = given;
                if (literalCut)
                {
                    status = cut;
                }
            }
        }
        // The leading field and the ranges are tested before any truncation is posted, so a
        // refused value gets one report, not two.
        if (leadingDigits > in_leadingPrecision)
        {
            ConversionUtilities::ReportIntervalFieldResult(tooLong, in_listener);
            return;
        }
        if (!AreFieldsValid(shape, fields))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        bool fractionCut = false;
        // Brings the fraction to the target's precision in either direction: 123 with 3 digits
        // becomes 123000 at precision 6 and 12 at precision 2.
        fraction = ScaleFraction(fraction, digits, precision, fractionCut);
        // At most one report: an earlier cut takes the place of the truncation found just above.
        // The value is written in both cases.
        if (STATUS_OK != status)
        {
            ConversionUtilities::ReportIntervalFitResult(status, in_listener);
        }
        else if (fractionCut)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(negative)));
        }
        IntervalToOtherTypesConversion::WriteStruct(in_cType, negative, fields, fraction, in_target);
    }
}
