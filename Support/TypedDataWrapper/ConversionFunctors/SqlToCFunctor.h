/*
 * Converts one non-NULL SQL value into a C buffer, with the conversion body picked at compile time
 * from the type indexes S and C. IsSupported decides whether a pair may be instantiated, and the
 * other predicates steer the call operator to a static helper or to the private Convert method for
 * the kind of source, which then picks the helper for C. Precisions, encodings, flags and the
 * bound length are copied in at construction, while source, target, length and listener come with
 * each call. Character sources with character targets go through a partial specialization built on
 * SqlCharToCFunctor instead.
 */
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToIntervalConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/DateTimeTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SingleFieldIntervalStruct.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlApproxToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlBinaryToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlBitToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlCharToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlIntegerToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    // A forward declaration is enough, because the listener is only taken by reference and handed
    // on here.
    class IConversionListener;

    /// Which cells of the SQL-to-C table the functors serve, and the C++ types of the
    /// integer type indexes.
    namespace SqlToCCells
    {
        constexpr bool IsCharacterSql(TDWType in_type) noexcept
        {
            // The range tests rely on the order of the enumerators in TDWType. A type inserted
            // between two bounds joins the group silently, and moving a bound changes which
            // conversion body is compiled for the types around it.
            return (TDW_SQL_CHAR <= in_type) && (in_type <= TDW_SQL_WLONGVARCHAR);
        }

        constexpr bool IsBinarySql(TDWType in_type) noexcept
        {
            return (TDW_SQL_BINARY <= in_type) && (in_type <= TDW_SQL_LONGVARBINARY);
        }

        constexpr bool IsExactSql(TDWType in_type) noexcept
        {
            return (TDW_SQL_NUMERIC == in_type) || (TDW_SQL_DECIMAL == in_type);
        }

        constexpr bool IsIntegerSql(TDWType in_type) noexcept
        {
            // The eight types in this range each need an IntegerOf specialization below, since
            // ConvertInteger takes its source type from there.
            return (TDW_SQL_STINYINT <= in_type) && (in_type <= TDW_SQL_UBIGINT);
        }

        constexpr bool IsApproxSql(TDWType in_type) noexcept
        {
            // The range also takes in SQL FLOAT. ConvertApprox tells REAL apart and reads the
            // other approximate types as an 8-byte double.
            return (TDW_SQL_REAL <= in_type) && (in_type <= TDW_SQL_DOUBLE);
        }

        constexpr bool IsIntervalSql(TDWType in_type) noexcept
        {
            return (TDW_SQL_INTERVAL_DAY <= in_type) && (in_type <= TDW_SQL_INTERVAL_YEAR_TO_MONTH);
        }

        constexpr bool IsYearMonthInterval(TDWType in_type) noexcept
        {
            // SQL and C indexes are both accepted, so that one function can be asked about the
            // source and the target and the two answers compared. It also answers false for types
            // that are no interval at all, so a caller has to establish that both sides are
            // intervals before it trusts an equal answer.
            return (TDW_SQL_INTERVAL_MONTH == in_type) || (TDW_SQL_INTERVAL_YEAR == in_type) ||
                   (TDW_SQL_INTERVAL_YEAR_TO_MONTH == in_type) || (TDW_C_INTERVAL_MONTH == in_type) ||
                   (TDW_C_INTERVAL_YEAR == in_type) || (TDW_C_INTERVAL_YEAR_TO_MONTH == in_type);
        }

        /// The interval sources of one number: the single-field ones and SECOND.
        constexpr bool IsSingleFieldIntervalSql(TDWType in_type) noexcept
        {
            return (TDW_SQL_INTERVAL_DAY == in_type) || (TDW_SQL_INTERVAL_HOUR == in_type) ||
                   (TDW_SQL_INTERVAL_MINUTE == in_type) || (TDW_SQL_INTERVAL_MONTH == in_type) ||
                   (TDW_SQL_INTERVAL_SECOND == in_type) || (TDW_SQL_INTERVAL_YEAR == in_type);
        }

        constexpr bool IsIntegerC(TDWType in_type) noexcept
        {
            // Each index in this range needs an IntegerOf specialization, because the conversion
            // bodies name IntegerOf<C>::type as soon as this test holds.
            return (TDW_C_STINYINT <= in_type) && (in_type <= TDW_C_LONG);
        }

        constexpr bool IsSingleFieldIntervalC(TDWType in_type) noexcept
        {
            // An interval code of 0 stands for "not a single-field interval". The same
            // GetIntervalCode result is later passed to the ToInterval helpers, so this test and
            // those calls agree on which types count.
            return 0 != SingleFieldIntervalStruct::GetIntervalCode(in_type);
        }

        constexpr bool IsMultiFieldIntervalC(TDWType in_type) noexcept
        {
            // Single-field and multi-field intervals share one index range, so the multi-field
            // ones are found by taking the range and removing those with an interval code.
            return (TDW_C_INTERVAL_DAY <= in_type) && (in_type <= TDW_C_INTERVAL_YEAR_TO_MONTH) &&
                   !IsSingleFieldIntervalC(in_type);
        }

        /// The targets of the bit, exact, integer and approximate sources: every C type from
        /// SQL_C_CHAR to SQL_C_DOUBLE and the thirteen interval types.
        constexpr bool IsNumberTarget(TDWType in_type) noexcept
        {
            // There is no lower bound: the test expects a C type index. Multi-field intervals
            // count as targets although no number converts to them, because those cells exist and
            // report the refusal at run time through the listener.
            return (in_type <= TDW_C_DOUBLE) || IsSingleFieldIntervalC(in_type) || IsMultiFieldIntervalC(in_type);
        }

        constexpr bool IsTextOrBinaryC(TDWType in_type) noexcept
        {
            return (TDW_C_CHAR == in_type) || (TDW_C_WCHAR == in_type) || (TDW_C_BINARY == in_type);
        }

        /// Whether the functors of this family serve the cell.
        constexpr bool IsSupported(TDWType in_source, TDWType in_target) noexcept
        {
            // The groups are tested one after another and each returns its own answer, so a source
            // never falls through to a later rule. The answer is slightly wider than the recipe
            // grid: signed SQL INTEGER to SQL_C_INTERVAL_MINUTE_TO_SECOND passes here, while the
            // grid holds NO_CONVERTER for it. A pair that compiles is therefore no proof of a
            // filled cell.
            if (IsBinarySql(in_source))
            {
                return IsTextOrBinaryC(in_target);
            }
            if (IsCharacterSql(in_source))
            {
                // SQL_C_GUID is named separately because it lies outside the range that ends with
                // the interval types.
                return (in_target <= TDW_C_INTERVAL_YEAR_TO_MONTH) || (TDW_C_GUID == in_target);
            }
            if (IsIntervalSql(in_source))
            {
                // isInterval has to be checked before the two year-month answers are compared. For
                // a DAY source and a SQL_C_DOUBLE target both answers are false and so equal, and
                // without this check the pair would pass. With it, DAY to HOUR is accepted, DAY to
                // MONTH is refused, and DAY to DOUBLE is refused too.
                const bool isInterval = IsSingleFieldIntervalC(in_target) || IsMultiFieldIntervalC(in_target);
                return IsTextOrBinaryC(in_target) ||
                       (isInterval && (IsYearMonthInterval(in_source) == IsYearMonthInterval(in_target))) ||
                       (IsSingleFieldIntervalSql(in_source) && ((TDW_C_NUMERIC == in_target) || IsIntegerC(in_target)));
            }
            if ((TDW_SQL_BIT == in_source) || IsExactSql(in_source) || IsIntegerSql(in_source) || IsApproxSql(in_source))
            {
                return IsNumberTarget(in_target);
            }
            // The remaining sources convert within their own kind. A timestamp can be cut down to
            // a date or a time, and either can be extended to a timestamp, but DATE to TIME and
            // TIME to DATE have no cell.
            switch (in_source)
            {
                case TDW_SQL_TYPE_DATE:
                    return IsTextOrBinaryC(in_target) || (TDW_C_TYPE_DATE == in_target) ||
                           (TDW_C_TYPE_TIMESTAMP == in_target);
                case TDW_SQL_TYPE_TIME:
                    return IsTextOrBinaryC(in_target) || (TDW_C_TYPE_TIME == in_target) ||
                           (TDW_C_TYPE_TIMESTAMP == in_target);
                case TDW_SQL_TYPE_TIMESTAMP:
                    return IsTextOrBinaryC(in_target) || (TDW_C_TYPE_DATE == in_target) ||
                           (TDW_C_TYPE_TIME == in_target) || (TDW_C_TYPE_TIMESTAMP == in_target);
                case TDW_SQL_GUID:
                    return IsTextOrBinaryC(in_target) || (TDW_C_GUID == in_target);
                default:
                    return false;
            }
        }

        // The primary template is declared but not defined, so asking for the C++ type of a
        // non-integer index stops the build instead of yielding some default type.
        template <TDWType T>
        struct IntegerOf;

        template <> struct IntegerOf<TDW_SQL_STINYINT> { using type = std::int8_t; };
        template <> struct IntegerOf<TDW_SQL_UTINYINT> { using type = std::uint8_t; };
        template <> struct IntegerOf<TDW_SQL_SSMALLINT> { using type = std::int16_t; };
        template <> struct IntegerOf<TDW_SQL_USMALLINT> { using type = std::uint16_t; };
        template <> struct IntegerOf<TDW_SQL_SINTEGER> { using type = std::int32_t; };
        template <> struct IntegerOf<TDW_SQL_UINTEGER> { using type = std::uint32_t; };
        template <> struct IntegerOf<TDW_SQL_SBIGINT> { using type = std::int64_t; };
        template <> struct IntegerOf<TDW_SQL_UBIGINT> { using type = std::uint64_t; };
        template <> struct IntegerOf<TDW_C_STINYINT> { using type = std::int8_t; };
        template <> struct IntegerOf<TDW_C_UTINYINT> { using type = std::uint8_t; };
        // The C types without a sign in their name (TINYINT, SHORT, LONG) map to the signed types.
        template <> struct IntegerOf<TDW_C_TINYINT> { using type = std::int8_t; };
        template <> struct IntegerOf<TDW_C_SBIGINT> { using type = std::int64_t; };
        template <> struct IntegerOf<TDW_C_UBIGINT> { using type = std::uint64_t; };
        template <> struct IntegerOf<TDW_C_SSHORT> { using type = std::int16_t; };
        template <> struct IntegerOf<TDW_C_USHORT> { using type = std::uint16_t; };
        template <> struct IntegerOf<TDW_C_SHORT> { using type = std::int16_t; };
        template <> struct IntegerOf<TDW_C_SLONG> { using type = std::int32_t; };
        template <> struct IntegerOf<TDW_C_ULONG> { using type = std::uint32_t; };
        // SQL_C_LONG is fixed at 32 bits. The platform's long must not be used here, as it has 64
        // bits on many Unix systems and the store would then write 8 bytes instead of 4.
        template <> struct IntegerOf<TDW_C_LONG> { using type = std::int32_t; };

        /// Whether the C type is an integer of exactly the source's type (an identity cell).
        template <typename TSource, TDWType C>
        constexpr bool IsSameInteger() noexcept
        {
            // The outer test has to be an if constexpr of its own. IntegerOf<C> is undefined for a
            // non-integer C, so joining both conditions with && would still name the missing type
            // and fail to compile. For a std::int32_t source the result is true for both
            // SQL_C_SLONG and SQL_C_LONG, and false for SQL_C_ULONG.
            if constexpr (IsIntegerC(C))
            {
                return std::is_same_v<TSource, typename IntegerOf<C>::type>;
            }
            else
            {
                return false;
            }
        }
    }

    /// The conversion of one non-NULL SQL value of type index S into the C type of index C.
    /// One class per cell of the SQL-to-C table; cells that behave alike share their body.
    /// The call takes the source and its length, the target (null: only the length is
    /// worked out), the target length (in: the buffer's length; out: the bytes the whole
    /// converted value occupies) and the listener every outcome other than success is
    /// posted to. A body never throws for a value.
    template <TDWType S, TDWType C, typename = void>
    class SqlToCFunctor
    {
        // Naming an unsupported pair is a compile error, so code that maps run-time type indexes
        // to functors has to filter with IsSupported, or an equally strict rule, before it
        // instantiates the class.
        static_assert(SqlToCCells::IsSupported(S, C), "the SQL-to-C table has no cell for the pair");

    public:
        explicit SqlToCFunctor(const SqlToCFunctorSettings& in_settings) : m_settings(in_settings)
        {
        }

        // S and C are template parameters, so each instantiation keeps one branch of the chain and
        // drops the others. The first matching condition wins, which makes the order part of the
        // logic: later branches, and the closing else of the Convert methods, rely on earlier ones
        // having removed certain targets.
        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const
        {
            using namespace SqlToCCells;
            const SqlToCFunctorSettings& settings = m_settings;

            // Fixed-layout sources give their raw bytes to SQL_C_BINARY, and S is passed in place
            // of in_sourceLength. Binary and character sources are left out because their length
            // varies per value, and BIT because it has its own ToBinary. This must stay ahead of
            // the branches below: an integer source with a binary target would otherwise reach the
            // last else of ConvertInteger and be handled as an interval.
            if constexpr ((TDW_C_BINARY == C) && !IsBinarySql(S) && !IsCharacterSql(S) && (TDW_SQL_BIT != S))
            {
                SqlBinaryToCFunctor::RawCopy(S, in_source, settings.m_bufferLength, in_target, io_targetLength, in_listener);
            }
            else if constexpr (IsIntervalSql(S))
            {
                // Interval sources are taken before the multi-field refusal that follows, because
                // for them a multi-field target is a real conversion, for example DAY TO SECOND
                // into HOUR TO SECOND. The stored pad flag is used here; the other call operator
                // supplies its own.
                ConvertInterval(in_source, in_target, io_targetLength, in_listener, settings.m_padLeadingField);
            }
            else if constexpr (IsMultiFieldIntervalC(C) && !IsCharacterSql(S))
            {
                // BIT, exact, integer and approximate sources end here for a multi-field target.
                // Only the listener is passed, so neither the target buffer nor io_targetLength is
                // changed.
                SqlBinaryToCFunctor::RejectMultiFieldInterval(in_listener);
            }
            else if constexpr (IsCharacterSql(S) && (IsSingleFieldIntervalC(C) || IsMultiFieldIntervalC(C)))
            {
                // Up to TDW_SQL_LONGVARCHAR the source is narrow text, and the character types
                // after it are wide. Narrow text has its length normalized here and is passed as
                // char, while wide text goes on with its raw pointer and length.
                if constexpr (S <= TDW_SQL_LONGVARCHAR)
                {
                    // The parser holder is passed by address so that it can be reused for the next
                    // value. Calls on one functor therefore share this state even though the
                    // operator is const.
                    SqlCharToCFunctor::ToInterval(
                        C, static_cast<const char*>(in_source), ConversionUtilities::NormalizeTargetLength(in_sourceLength),
                        settings, in_target, io_targetLength, in_listener, &m_intervalParser);
                }
                else
                {
                    SqlCharToCFunctor::WideToValue(
                        C, in_source, in_sourceLength, settings, in_target, io_targetLength, in_listener, &m_intervalParser);
                }
            }
            else if constexpr (IsCharacterSql(S) && (TDW_C_BINARY != C))
            {
                // SQL_C_CHAR and SQL_C_WCHAR do not occur in this branch, since the partial
                // specialization at the end takes those pairs. What is left for character sources
                // is numbers, bits, dates, times, timestamps and GUIDs.
                if constexpr ((S <= TDW_SQL_LONGVARCHAR) && IsIntegerC(C))
                {
                    // Plain integer text goes straight in; anything else takes the general reading.
                    using T = typename IntegerOf<C>::type;
                    T value{};
                    // A result of 0 means that the text was read. On any other result the local
                    // value is dropped and control runs on to the general conversion below, which
                    // starts again from the untouched source, so the quick attempt leaves no trace
                    // in the target or the length.
                    if (0 == CharToOtherTypesConversion::ReadPlainInteger(
                                 static_cast<const char*>(in_source), ConversionUtilities::NormalizeTargetLength(in_sourceLength), value))
                    {
                        // The length is the size of the C type and not of the text: five digits
                        // bound to SQL_C_SLONG report 4. Nothing is posted to the listener on this
                        // path.
                        io_targetLength = static_cast<std::int32_t>(sizeof(T));
                        SqlToCSupport::Store<T>(in_target, value);
                        return;
                    }
                }
                if constexpr (S <= TDW_SQL_LONGVARCHAR)
                {
                    SqlCharToCFunctor::ToValue(
                        C, static_cast<const char*>(in_source), ConversionUtilities::NormalizeTargetLength(in_sourceLength),
                        settings, in_target, io_targetLength, in_listener);
                }
                else
                {
                    // No parser is passed here, because the interval targets were already handled
                    // by an earlier branch.
                    SqlCharToCFunctor::WideToValue(
                        C, in_source, in_sourceLength, settings, in_target, io_targetLength, in_listener);
                }
            }
            else if constexpr (IsBinarySql(S) || IsCharacterSql(S))
            {
                // A character source reaches this point for SQL_C_BINARY alone and has its bytes
                // copied like a binary one. The two hexadecimal branches therefore serve binary
                // sources.
                if constexpr (TDW_C_BINARY == C)
                {
                    SqlBinaryToCFunctor::CopyBytes(
                        in_source, in_sourceLength, settings.m_bufferLength, in_target, io_targetLength, in_listener);
                }
                else if constexpr (TDW_C_CHAR == C)
                {
                    SqlBinaryToCFunctor::ToHexChar(
                        in_source, in_sourceLength, settings.m_bufferLength, in_target, io_targetLength, in_listener);
                }
                else
                {
                    // Wide text is written in one of two encodings, depending on the source.
                    // Binary, BIT, GUID and interval sources use the driver manager's encoding;
                    // integer, exact, approximate, date, time and timestamp sources use
                    // m_targetEncoding. The recipe families in the grid make the same division, so
                    // a change on one side has to be matched on the other.
                    SqlBinaryToCFunctor::ToHexWChar(
                        in_source,
                        in_sourceLength,
                        settings.m_bufferLength,
                        settings.m_driverManagerEncoding,
                        in_target,
                        io_targetLength,
                        in_listener);
                }
            }
            else if constexpr (TDW_SQL_BIT == S)
            {
                ConvertBit(in_source, in_target, io_targetLength, in_listener);
            }
            else if constexpr (IsIntegerSql(S))
            {
                ConvertInteger(in_source, in_target, io_targetLength, in_listener);
            }
            else if constexpr (IsExactSql(S))
            {
                ConvertExact(in_source, in_target, io_targetLength, in_listener);
            }
            else if constexpr (IsApproxSql(S))
            {
                ConvertApprox(in_source, in_target, io_targetLength, in_listener);
            }
            else
            {
                // DATE, TIME, TIMESTAMP and GUID are what remains. The static_assert at the end of
                // ConvertDateTime guards this assumption.
                ConvertDateTime(in_source, in_target, io_targetLength, in_listener);
            }
        }

        /// Interval text (call form B): the pad-leading-interval-field flag comes with each
        /// call; the converter hands it the flag it kept when it was made.
        void operator()(
            const void* in_source,
            std::int32_t,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_padLeadingField) const
            requires(SqlToCCells::IsIntervalSql(S) && ((TDW_C_CHAR == C) || (TDW_C_WCHAR == C)))
        {
            // The source length stays unnamed because ConvertInterval reads the interval by its
            // type S. The flag passed in replaces the stored one for this call only, and
            // m_settings is left as it is.
            ConvertInterval(in_source, in_target, io_targetLength, in_listener, in_padLeadingField);
        }

        bool GetPadLeadingIntervalField() const noexcept
            requires(SqlToCCells::IsIntervalSql(S) && ((TDW_C_CHAR == C) || (TDW_C_WCHAR == C)))
        {
            // Passing this value to the six-argument call gives the same conversion as the
            // five-argument call, which reads the same setting itself.
            return m_settings.m_padLeadingField;
        }

        const SqlToCFunctorSettings& GetSettings() const noexcept
        {
            // The reference points into the functor and is valid only as long as the functor
            // exists.
            return m_settings;
        }

        static void AppendName(std::string& io_name)
        {
            // The text is appended, so what the string already holds is kept. The trailing ",void"
            // is written out literally and stands for the defaulted third template argument. The
            // method is static because AppendSqlToCFunctorName calls it on the type, without an
            // object.
            io_name += "class Kelvo::Support::SqlToCFunctor<" + std::to_string(static_cast<int>(S)) + "," +
                       std::to_string(static_cast<int>(C)) + ",void>";
        }

    private:
        void ConvertBit(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const
        {
            // For most BIT targets the helper receives the bound length in addition to
            // io_targetLength, as the grid's families 2 and 14 keep the target octet length.
            const std::int32_t bound = m_settings.m_bufferLength;
            if constexpr (TDW_C_CHAR == C)
            {
                SqlBitToCFunctor::ToChar(in_source, bound, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_WCHAR == C)
            {
                SqlBitToCFunctor::ToWChar(in_source, bound, m_settings.m_driverManagerEncoding, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_BINARY == C)
            {
                SqlBitToCFunctor::ToBinary(in_source, bound, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_BIT == C)
            {
                // A bit always fits a bit, so the byte that was read is stored directly, the
                // length is 1 and nothing can be posted.
                io_targetLength = 1;
                SqlToCSupport::Store<std::uint8_t>(in_target, SqlBitToCFunctor::Read(in_source));
            }
            else if constexpr (TDW_C_NUMERIC == C)
            {
                SqlBitToCFunctor::ToNumeric(in_source, bound, in_target, io_targetLength, in_listener);
            }
            else if constexpr (SqlToCCells::IsIntegerC(C))
            {
                SqlBitToCFunctor::ToValue<typename SqlToCCells::IntegerOf<C>::type>(in_source, bound, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_FLOAT == C)
            {
                SqlBitToCFunctor::ToValue<float>(in_source, bound, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_DOUBLE == C)
            {
                SqlBitToCFunctor::ToValue<double>(in_source, bound, in_target, io_targetLength, in_listener);
            }
            else
            {
                // Only single-field intervals arrive here, because the multi-field ones were
                // refused in the call operator. A bit has no fraction, so the leading precision is
                // passed without a seconds precision, unlike in the exact and approximate
                // conversions.
                SqlBitToCFunctor::ToInterval(
                    in_source, SingleFieldIntervalStruct::GetIntervalCode(C), m_settings.m_leadingPrecision, in_target, io_targetLength, in_listener);
            }
        }

        void ConvertInteger(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const
        {
            using TSource = typename SqlToCCells::IntegerOf<S>::type;
            // This test comes before IsSameInteger because an unsigned source differs in type from
            // SQL_C_TINYINT, which maps to std::int8_t, and would otherwise go through the
            // converting ToInteger. Here an unsigned 200 is copied as the byte 0xC8, which a
            // caller reading a signed char sees as -56. The explicitly signed SQL_C_STINYINT does
            // not get this treatment and converts an unsigned source through ToInteger.
            if constexpr ((TDW_C_TINYINT == C) && (sizeof(TSource) == 1))
            {
                // Both TINYINT sources copy their byte unchanged.
                SqlBinaryToCFunctor::IdentityCopy<1>(in_source, in_target, io_targetLength);
            }
            else if constexpr (SqlToCCells::IsSameInteger<TSource, C>())
            {
                // Equal types need no range check, so the bytes are copied and no listener is
                // involved.
                SqlBinaryToCFunctor::IdentityCopy<sizeof(TSource)>(in_source, in_target, io_targetLength);
            }
            else if constexpr (SqlToCCells::IsIntegerC(C))
            {
                // Widening and narrowing pairs both come here, for example 16 to 32 bits and 64 to
                // 32 bits. The listener is passed for values the target type cannot hold.
                SqlIntegerToCFunctor::ToInteger<TSource, typename SqlToCCells::IntegerOf<C>::type>(
                    in_source, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_BIT == C)
            {
                KELVO_ASSERT_MSG(nullptr != in_source, "%s", "in_source");
                SqlIntegerToCFunctor::ToBit(SqlIntegerToCFunctor::Read<TSource>(in_source), in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_FLOAT == C)
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(float));
                // The largest 64-bit integer is about 1.8e19, far below the float limit of about
                // 3.4e38, so no range check is needed. Rounding is silent: 16777217 becomes
                // 16777216.
                SqlToCSupport::Store<float>(in_target, static_cast<float>(SqlToCSupport::Load<TSource>(in_source)));
            }
            else if constexpr (TDW_C_DOUBLE == C)
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(double));
                // Integers up to 2^53 in magnitude are stored exactly. Larger ones may be rounded
                // without a message, as 9007199254740993 becomes 9007199254740992.
                SqlToCSupport::Store<double>(in_target, static_cast<double>(SqlToCSupport::Load<TSource>(in_source)));
            }
            else if constexpr (TDW_C_NUMERIC == C)
            {
                // The integer is wrapped in the exact numeric type first, and the precision and
                // scale of the bound SQL_C_NUMERIC are then applied to that value.
                SqlIntegerToCFunctor::ToNumeric(
                    TDWExactNumericType(SqlToCSupport::Load<TSource>(in_source)),
                    m_settings.m_targetPrecision,
                    m_settings.m_targetScale,
                    in_target,
                    io_targetLength,
                    in_listener);
            }
            else if constexpr (TDW_C_CHAR == C)
            {
                SqlIntegerToCFunctor::ToChar<TSource>(in_source, m_settings.m_bufferLength, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_WCHAR == C)
            {
                SqlIntegerToCFunctor::ToWChar(
                    SqlIntegerToCFunctor::Read<TSource>(in_source),
                    m_settings.m_bufferLength,
                    m_settings.m_targetEncoding,
                    in_target,
                    io_targetLength,
                    in_listener);
            }
            else
            {
                KELVO_ASSERT_MSG(nullptr != in_source, "%s", "in_source");
                // Whether TSource is signed is passed next to the value, so that the helper can
                // tell which kind of integer the value came from.
                SqlIntegerToCFunctor::ToInterval(
                    SqlIntegerToCFunctor::Read<TSource>(in_source),
                    std::is_signed_v<TSource>,
                    SingleFieldIntervalStruct::GetIntervalCode(C),
                    m_settings.m_leadingPrecision,
                    in_target,
                    io_targetLength,
                    in_listener);
            }
        }

        void ConvertExact(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const
        {
            // The source is a TDWExactNumericType in memory and not the ODBC numeric structure, so
            // it has to be loaded as that type before any target can be served.
            const TDWExactNumericType value = SqlToCSupport::Load<TDWExactNumericType>(in_source);
            if constexpr (TDW_C_CHAR == C)
            {
                // The buffer size reaches the text helpers through io_targetLength alone, since
                // m_bufferLength is not passed. The caller must have set it to the buffer's length
                // before each call, because the previous call left its output length there.
                // Families 23 and 25 of the grid accordingly keep no target octet length.
                NumericTypesConversion::ConvertExactNumericToChar(
                    value, 0, in_target, io_targetLength, in_listener, m_settings.m_keepLeadingZero, m_settings.m_truncateZero, true);
            }
            else if constexpr (TDW_C_WCHAR == C)
            {
                NumericTypesConversion::ConvertExactNumericToWChar(
                    value,
                    0,
                    in_target,
                    io_targetLength,
                    m_settings.m_targetEncoding,
                    in_listener,
                    m_settings.m_keepLeadingZero,
                    m_settings.m_truncateZero,
                    true);
            }
            else if constexpr (TDW_C_BIT == C)
            {
                // The length is fixed by the C type and is set before converting, so it is filled
                // in whatever the conversion posts to the listener.
                io_targetLength = 1;
                NumericTypesConversion::ConvertExactNumericToBit(value, in_target, in_listener);
            }
            else if constexpr (TDW_C_NUMERIC == C)
            {
                io_targetLength = NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE;
                NumericTypesConversion::ConvertExactNumericToSqlNumeric(
                    value, in_target, m_settings.m_targetPrecision, m_settings.m_targetScale, in_listener);
            }
            else if constexpr (SqlToCCells::IsIntegerC(C))
            {
                NumericTypesConversion::ToInteger<typename SqlToCCells::IntegerOf<C>::type>(value, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_FLOAT == C)
            {
                NumericTypesConversion::ToFloat(value, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_DOUBLE == C)
            {
                NumericTypesConversion::ToDouble(value, in_target, io_targetLength, in_listener);
            }
            else
            {
                // An exact number can carry a fraction, so the seconds precision is passed along
                // with the leading precision.
                NumericTypesConversion::ToInterval(
                    value,
                    SingleFieldIntervalStruct::GetIntervalCode(C),
                    m_settings.m_leadingPrecision,
                    m_settings.m_secondsPrecision,
                    in_target,
                    io_targetLength,
                    in_listener);
            }
        }

        void ConvertApprox(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const
        {
            constexpr bool isReal = (TDW_SQL_REAL == S);
            double value = 0.0;
            // The source is brought to double once, so that most branches below can share one
            // value. Widening a float is exact, but the result shows the float's own rounding:
            // 0.1f becomes about 0.10000000149.
            if constexpr (isReal)
            {
                value = static_cast<double>(SqlToCSupport::Load<float>(in_source));
            }
            else
            {
                value = SqlToCSupport::Load<double>(in_source);
            }
            // The number of text digits follows the source type and not the widened value. Printed
            // with the digits of a double, a REAL of 0.1 would show the extra 149 from the
            // widening.
            constexpr std::uint16_t digits =
                isReal ? SqlApproxToCFunctor::REAL_TEXT_DIGITS : SqlApproxToCFunctor::DOUBLE_TEXT_DIGITS;
            if constexpr (TDW_C_CHAR == C)
            {
                SqlApproxToCFunctor::ToChar(value, digits, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_WCHAR == C)
            {
                SqlApproxToCFunctor::ToWChar(value, digits, m_settings.m_targetEncoding, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_BIT == C)
            {
                SqlApproxToCFunctor::ToBit(value, in_target, io_targetLength, in_listener);
            }
            else if constexpr (TDW_C_NUMERIC == C)
            {
                SqlApproxToCFunctor::ToNumeric(
                    value, isReal, m_settings.m_targetPrecision, m_settings.m_targetScale, in_target, io_targetLength, in_listener);
            }
            else if constexpr (SqlToCCells::IsIntegerC(C))
            {
                SqlApproxToCFunctor::ToInteger<typename SqlToCCells::IntegerOf<C>::type>(value, in_target, io_targetLength, in_listener);
            }
            else if constexpr ((TDW_C_FLOAT == C) && isReal)
            {
                // The source bytes are copied instead of the widened value, so a REAL reaches
                // SQL_C_FLOAT bit for bit.
                SqlBinaryToCFunctor::IdentityCopy<4>(in_source, in_target, io_targetLength);
            }
            else if constexpr (TDW_C_FLOAT == C)
            {
                // Narrowing a double can exceed the float range, which is why this branch needs
                // the listener while the identity copies do not.
                SqlApproxToCFunctor::ToFloat(value, in_target, io_targetLength, in_listener);
            }
            else if constexpr ((TDW_C_DOUBLE == C) && isReal)
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(double));
                // Each float has an exact double, so the widened value is stored without any
                // check.
                SqlToCSupport::Store<double>(in_target, value);
            }
            else if constexpr (TDW_C_DOUBLE == C)
            {
                // The 8-byte copy serves both SQL FLOAT and SQL DOUBLE, as both are held as a
                // double.
                SqlBinaryToCFunctor::IdentityCopy<8>(in_source, in_target, io_targetLength);
            }
            else
            {
                SqlApproxToCFunctor::ToInterval(
                    value,
                    isReal,
                    SingleFieldIntervalStruct::GetIntervalCode(C),
                    m_settings.m_leadingPrecision,
                    m_settings.m_secondsPrecision,
                    in_target,
                    io_targetLength,
                    in_listener);
            }
        }

        void ConvertInterval(
            const void* in_source,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_padLeadingField) const
        {
            // A null source is a caller's error, since NULL values are not meant to reach a
            // functor. The check must come before Read, which turns the structure for S into one
            // common value that all the branches below work on.
            KELVO_ASSERT_MSG(nullptr != in_source, "%s", "in_source");
            const IntervalToOtherTypesConversion::Value value = IntervalToOtherTypesConversion::Read(S, in_source);
            const SqlToCFunctorSettings& settings = m_settings;
            if constexpr ((TDW_C_CHAR == C) || (TDW_C_WCHAR == C))
            {
                // One helper writes both kinds of text. ENC_INVALID is passed for SQL_C_CHAR,
                // where no wide encoding applies. The precisions here are those of the source,
                // because they describe the interval being written and not the buffer.
                IntervalToOtherTypesConversion::ConvertToChar(
                    value,
                    settings.m_sourceLeadingPrecision,
                    settings.m_sourcePrecision,
                    in_padLeadingField,
                    settings.m_bufferLength,
                    // Interval text reaches wide buffers in the driver manager's encoding.
                    (TDW_C_WCHAR == C) ? settings.m_driverManagerEncoding : ENC_INVALID,
                    in_target,
                    io_targetLength,
                    in_listener);
            }
            else if constexpr (TDW_C_NUMERIC == C)
            {
                IntervalToOtherTypesConversion::ConvertToNumeric(
                    value, settings.m_sourcePrecision, settings.m_targetPrecision, settings.m_targetScale, in_target, io_targetLength, in_listener);
            }
            else if constexpr (SqlToCCells::IsIntegerC(C))
            {
                IntervalToOtherTypesConversion::ConvertToInteger<typename SqlToCCells::IntegerOf<C>::type>(
                    value, settings.m_bufferLength, in_target, io_targetLength, in_listener);
            }
            else
            {
                // IsSupported has already ruled out mixing year-month with day-time intervals, so
                // both sides are of the same class here. m_sourcePrecision belongs to the SQL
                // side, while m_leadingPrecision and m_secondsPrecision describe the bound C
                // interval.
                IntervalToOtherTypesConversion::ConvertToInterval(
                    value,
                    C,
                    settings.m_sourcePrecision,
                    settings.m_leadingPrecision,
                    settings.m_secondsPrecision,
                    in_target,
                    io_targetLength,
                    in_listener);
            }
        }

        void ConvertDateTime(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const
        {
            const SqlToCFunctorSettings& settings = m_settings;
            if constexpr (TDW_SQL_TYPE_DATE == S)
            {
                if constexpr (TDW_C_CHAR == C)
                {
                    SqlDateTimeToCFunctor::DateToChar(in_source, in_target, io_targetLength, in_listener);
                }
                else if constexpr (TDW_C_WCHAR == C)
                {
                    SqlDateTimeToCFunctor::DateToWChar(in_source, settings.m_targetEncoding, in_target, io_targetLength, in_listener);
                }
                else if constexpr (TDW_C_TYPE_DATE == C)
                {
                    // Six bytes are the ODBC date structure: a 16-bit year, month and day.
                    SqlBinaryToCFunctor::IdentityCopy<6>(in_source, in_target, io_targetLength);
                }
                else
                {
                    // No listener is passed, so this conversion has no outcome to report. A
                    // timestamp can hold any date.
                    SqlDateTimeToCFunctor::DateToTimestamp(in_source, in_target, io_targetLength);
                }
            }
            else if constexpr (TDW_SQL_TYPE_TIME == S)
            {
                if constexpr (TDW_C_CHAR == C)
                {
                    // The single m_keepFractionZero serves TIME and TIMESTAMP, although the
                    // recipes have a separate flag for each. Whoever fills the settings has to put
                    // in the flag that belongs to the source type S.
                    SqlDateTimeToCFunctor::TimeToChar(
                        in_source, settings.m_sourcePrecision, settings.m_keepFractionZero, in_target, io_targetLength, in_listener);
                }
                else if constexpr (TDW_C_WCHAR == C)
                {
                    SqlDateTimeToCFunctor::TimeToWChar(
                        in_source,
                        settings.m_sourcePrecision,
                        settings.m_keepFractionZero,
                        settings.m_targetEncoding,
                        in_target,
                        io_targetLength,
                        in_listener);
                }
                else if constexpr (TDW_C_TYPE_TIME == C)
                {
                    // Even time to time is no plain copy. The SQL value can have fraction digits,
                    // while the ODBC time structure holds hour, minute and second only, so the
                    // listener is needed here.
                    SqlDateTimeToCFunctor::TimeToTime(in_source, in_target, io_targetLength, in_listener);
                }
                else
                {
                    // This conversion works with the precision of the target, whereas timestamp to
                    // timestamp further down takes the precision of the source. Family 15 of the
                    // grid keeps both values for these cells.
                    SqlDateTimeToCFunctor::TimeToTimestamp(
                        in_source, settings.m_targetPrecision, in_target, io_targetLength, in_listener);
                }
            }
            else if constexpr (TDW_SQL_TYPE_TIMESTAMP == S)
            {
                if constexpr (TDW_C_CHAR == C)
                {
                    SqlDateTimeToCFunctor::TimestampToChar(
                        in_source, settings.m_sourcePrecision, settings.m_keepFractionZero, in_target, io_targetLength, in_listener);
                }
                else if constexpr (TDW_C_WCHAR == C)
                {
                    // Here the fraction flag comes last, after the listener, unlike in the
                    // neighbouring calls, where it follows the precision.
                    DateTimeTypesConversion::ConvertTimestampToWChar(
                        in_source,
                        settings.m_sourcePrecision,
                        settings.m_targetEncoding,
                        in_target,
                        io_targetLength,
                        in_listener,
                        settings.m_keepFractionZero);
                }
                else if constexpr (TDW_C_TYPE_DATE == C)
                {
                    // A date has no room for the time of day and a time has none for the date, so
                    // the listener goes along to both of these reducing conversions.
                    SqlDateTimeToCFunctor::TimestampToDate(in_source, in_target, io_targetLength, in_listener);
                }
                else if constexpr (TDW_C_TYPE_TIME == C)
                {
                    SqlDateTimeToCFunctor::TimestampToTime(in_source, in_target, io_targetLength, in_listener);
                }
                else
                {
                    SqlDateTimeToCFunctor::TimestampToTimestamp(
                        in_source, settings.m_sourcePrecision, in_target, io_targetLength, in_listener);
                }
            }
            else
            {
                // If IsSupported is extended by a new source type that gets no branch of its own,
                // it ends up here and the build stops, instead of the value being converted as a
                // GUID.
                static_assert(TDW_SQL_GUID == S);
                if constexpr (TDW_C_CHAR == C)
                {
                    SqlDateTimeToCFunctor::GuidToChar(in_source, settings.m_bufferLength, in_target, io_targetLength, in_listener);
                }
                else if constexpr (TDW_C_WCHAR == C)
                {
                    SqlDateTimeToCFunctor::GuidToWChar(
                        in_source, settings.m_bufferLength, settings.m_driverManagerEncoding, in_target, io_targetLength, in_listener);
                }
                else
                {
                    SqlDateTimeToCFunctor::GuidToGuid(in_source, in_target, io_targetLength);
                }
            }
        }

        // The settings are held by value, so the object given to the constructor may change or go
        // away afterwards without affecting the converter.
        SqlToCFunctorSettings m_settings;

        /// The literal parser of text-to-interval cells, kept between calls.
        mutable IntervalParserHolder m_intervalParser;
    };

    /// Character data into character buffers: the way (copy, direct or general
    /// re-encoding) is chosen once from the two encodings.
    template <TDWType S, TDWType C>
    class SqlToCFunctor<S, C, std::enable_if_t<SqlToCCells::IsCharacterSql(S) && ((TDW_C_CHAR == C) || (TDW_C_WCHAR == C))>>
        : public SqlCharToCFunctor
    {
    public:
        explicit SqlToCFunctor(const SqlToCFunctorSettings& in_settings) :
            SqlCharToCFunctor(in_settings.m_sourceEncoding, in_settings.m_targetEncoding, in_settings.m_bufferLength),
            m_settings(in_settings)
        {
        }

        const SqlToCFunctorSettings& GetSettings() const noexcept
        {
            // Within this specialization the copy serves this getter alone. The base class
            // received the two encodings and the bound length through its own constructor.
            return m_settings;
        }

        static void AppendName(std::string& io_name)
        {
            // A partial specialization inherits nothing from the primary template, so the name is
            // built again here. Both versions must keep the same format, so that a functor's name
            // does not depend on which of them was chosen.
            io_name += "class Kelvo::Support::SqlToCFunctor<" + std::to_string(static_cast<int>(S)) + "," +
                       std::to_string(static_cast<int>(C)) + ",void>";
        }

    private:
        SqlToCFunctorSettings m_settings;
    };

    /// Appends the class text of a functor as the assertion texts name it ("class
    /// Kelvo::Support::SqlToCFunctor<41,1,void>"); a functor without a name of its own is
    /// named by its run-time type.
    template <typename F>
    void AppendSqlToCFunctorName(std::string& io_name)
    {
        // The requires expression checks at compile time whether F has a callable static
        // AppendName. Both forms of SqlToCFunctor have one, and a functor class without it still
        // compiles and takes the other branch.
        if constexpr (requires { F::AppendName(io_name); })
        {
            F::AppendName(io_name);
        }
        else
        {
            io_name += "class ";
            // typeid is applied to the type F itself, so no functor object is needed to obtain the
            // name.
            io_name += Impl::GetTypeName(typeid(F));
        }
    }
}
