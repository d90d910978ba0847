/*
 * Works out the types of a built-in scalar function call (its result, its arguments and its column
 * metadata) and refuses calls whose arguments do not fit. Both public paths look up the function's
 * row first: MakeNodeMetadata then picks a maker by the row's result rule, while ValidateMetadata
 * picks special checks by function id and mostly ends in shared checks of count, argument class
 * and literal text. A maker may leave argument types as notes in m_unmadeArguments, which
 * MakeNewMetadata turns into real types. The helpers look through one negation and give a
 * parameter marker assumed types. DIV needs its types made before it is validated, because its
 * operand refusals are raised while they are made.
 */
#include "SQLEngine/AEProcessor/AEBuilder/AEBuiltInScalarFnCatalog.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include <sqlext.h>
#include <sqlucode.h>

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEMetadataContext.h"
#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEServerDatePattern.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/ISupportedConversions.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/KelvoStringUtils.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;
    using MetadataPtr = std::unique_ptr<SqlTypeMetadata>;

    namespace
    {
        // The ceiling that AddLengths and MakeCharacterMetadata hold lengths to. It is the largest
        // signed 32-bit value and is kept in 64 bits here, so sums and products can be compared
        // with it before they are cut.
        constexpr std::int64_t MAX_RESULT_LENGTH = 2147483647;
        // The limit is inclusive: a length of 4097 still gives a VARCHAR or WVARCHAR, and 4098
        // gives the long type.
        constexpr std::uint64_t VARCHAR_LIMIT = 4097;
        // Used both as the precision of timestamps whose fraction is unknown and as the upper
        // bound for counted or declared fraction digits.
        constexpr std::uint16_t MAX_FRACTION_DIGITS = 9;
        /// The lookup code of the string functions' common type.
        constexpr std::int32_t STRING_LOOKUP = 4;

        // The words accepted as the first argument of TIMESTAMPADD and TIMESTAMPDIFF.
        // CheckIntervalKeyword compares them without regard to case, and the call is refused when
        // none matches.
        constexpr const char* INTERVAL_KEYWORDS[] = {
            "SQL_TSI_FRAC_SECOND", "SQL_TSI_SECOND", "SQL_TSI_MINUTE", "SQL_TSI_HOUR", "SQL_TSI_DAY",
            "SQL_TSI_WEEK", "SQL_TSI_MONTH", "SQL_TSI_QUARTER", "SQL_TSI_YEAR"};

        // The second argument is the unsigned flag, which MakeMod computes for itself, so types
        // made through this helper are signed. Length, precision and scale stay at the defaults of
        // MakeMetadata until the caller sets them.
        MetadataPtr New(std::int16_t in_type)
        {
            return AEMetadataUtils::MakeMetadata(in_type, false);
        }

        kelvo_wstring TypeName(std::int16_t in_type)
        {
            return kelvo_wstring(Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_type));
        }

        // A null string is compared as an empty one, so it matches no keyword instead of being
        // converted. The comparison ignores case: "sql_tsi_day" matches "SQL_TSI_DAY".
        bool IsKeyword(const kelvo_wstring& in_text, const char* in_keyword)
        {
            const std::string text = in_text.IsNull() ? std::string() : in_text.GetAsUTF8();
            return Support::EqualsNoCase(text.data(), text.size(), in_keyword, std::char_traits<char>::length(in_keyword));
        }

        // The same error serves too few and too many arguments and carries just the function's
        // name. The noreturn mark tells the compiler that code after a failed count check is not
        // reached.
        [[noreturn]] void ThrowArgCount(const kelvo_wstring& in_function)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SCALAR_FN_ARG_COUNT), AEMakeTextParams({in_function}));
        }

        // A null list stands for a call written without arguments and counts as 0, so the count
        // checks need no null test of their own.
        std::size_t ArgCount(const AEValueList* in_arguments)
        {
            return (nullptr == in_arguments) ? 0 : in_arguments->GetChildCount();
        }

        void CheckNumArgs(const AEValueList* in_arguments, std::size_t in_count, const kelvo_wstring& in_func)
        {
            if (ArgCount(in_arguments) != in_count)
            {
                ThrowArgCount(in_func);
            }
        }

        void CheckMinNumArgs(const AEValueList* in_arguments, std::size_t in_count, const kelvo_wstring& in_func)
        {
            if (ArgCount(in_arguments) < in_count)
            {
                ThrowArgCount(in_func);
            }
        }

        void CheckMaxNumArgs(const AEValueList* in_arguments, std::size_t in_count, const kelvo_wstring& in_func)
        {
            // A null list counts as 0 and would pass the comparison below, yet here it is refused
            // whenever the maximum is not 0. A maximum of 0 accepts it.
            if ((0 != in_count) && (nullptr == in_arguments))
            {
                ThrowArgCount(in_func);
            }
            if (ArgCount(in_arguments) > in_count)
            {
                ThrowArgCount(in_func);
            }
        }

        // The index is zero-based and is merely asserted, so the argument count has to be checked
        // before this is called. That is why the count checks stand ahead of the makers.
        const AEValueExpr* Arg(const AEValueList* in_arguments, std::size_t in_index)
        {
            KELVO_ASSERT(nullptr != in_arguments && in_index < in_arguments->GetChildCount());
            return in_arguments->GetChild(static_cast<std::uint32_t>(in_index))->GetAsValueExpr();
        }

        // Looks at the node itself and not through a negation: for "-?" the node is the negation,
        // so this answers false and the operand is treated as a typed expression.
        bool IsParameter(const AEValueExpr* in_operand)
        {
            return AE_NT_VX_PARAMETER == in_operand->GetNodeType();
        }

        /// The operand, or the child of a negation.
        const AEValueExpr* Unnegated(const AEValueExpr* in_operand)
        {
            KELVO_ASSERT(nullptr != in_operand);
            // One level is removed, no more. For -5 the literal 5 comes back; for -(-5) the inner
            // negation comes back, which DirectLiteral then does not take for a literal.
            if (AE_NT_VX_NEGATE == in_operand->GetNodeType())
            {
                return in_operand->GetAsUnaryValueExpr()->GetOperand();
            }
            return in_operand;
        }

        // For a negated operand this is the type of the value under the minus sign. The pointer is
        // borrowed from the node, so makers that keep the type take a Clone of it.
        SqlTypeMetadata* GetOperandMetadata(const AEValueExpr* in_operand)
        {
            return Unnegated(in_operand)->GetMetadata();
        }

        /// The operand's type where only read: a literal's from the record it shares with the
        /// literals of its shape (see AELiteral::ReadTypeRecord), so it makes none of its own.
        const SqlTypeMetadata* ReadOperandMetadata(const AEValueExpr* in_operand)
        {
            const AEValueExpr* const operand = Unnegated(in_operand);
            return (AE_NT_VX_LITERAL == operand->GetNodeType()) ? &operand->GetAsLiteral()->ReadTypeRecord() : operand->GetMetadata();
        }

        // May be null, for an operand that carries no column metadata; CopyColumn and MergedColumn
        // both test for that.
        DSI::DSIColumnMetadata* GetOperandColumnMetadata(const AEValueExpr* in_operand)
        {
            return Unnegated(in_operand)->GetColumnMetadata();
        }

        // An operand reduced to the two facts the text makers need. The length is unsigned, so a
        // negative length in the metadata has to be raised to 0 before it is stored here.
        struct TypeAndLength
        {
            std::int16_t m_type;
            std::uint64_t m_length;
        };

        TypeAndLength GetTypeAndLength(const AEValueExpr* in_operand)
        {
            if (IsParameter(in_operand))
            {
                // A parameter marker is taken as CHAR(255), so a function over a marker gets the
                // text shape of a 255-character operand. Its metadata is not consulted.
                return {SQL_CHAR, 255};
            }
            const SqlTypeMetadata* metadata = GetOperandMetadata(in_operand);
            KELVO_ASSERT(nullptr != metadata);
            // Without the lower bound of 0, a negative length such as -1 would turn into
            // 18446744073709551615 in the unsigned field, and results sized from it would be cut
            // to the largest length.
            return {metadata->GetSqlType(), static_cast<std::uint64_t>(std::max<std::int64_t>(0, metadata->GetLength()))};
        }

        /// The literal an argument is written as (a negated one included), or none.
        const AELiteral* DirectLiteral(const AEValueExpr* in_operand, bool* out_negated = nullptr)
        {
            const AEValueExpr* operand = Unnegated(in_operand);
            if (AE_NT_VX_LITERAL != operand->GetNodeType())
            {
                return nullptr;
            }
            // The flag is written only once a literal has been found. When the function returns
            // null the flag keeps the value the caller gave it, which is why callers start it at
            // false.
            if (nullptr != out_negated)
            {
                *out_negated = (operand != in_operand);
            }
            return operand->GetAsLiteral();
        }

        /// Runs a conversion of a literal's text; a failure of the conversion becomes the
        /// function's literal error carrying in_text.
        template <typename TRead>
        auto ReadLiteral(SESqlErrorType in_error, const kelvo_wstring& in_text, TRead in_read)
        {
            // The value comes from the callback, and the return type is deduced from it. Two
            // exception types are turned into the function's own error with the offending text; an
            // exception of another type passes through unchanged.
            try
            {
                return in_read();
            }
            catch (const Support::ProductException&)
            {
                SETHROW_SQL_ERROR(SESqlError(in_error), AEMakeTextParams({in_text}));
            }
            catch (const Support::SupportException&)
            {
                SETHROW_SQL_ERROR(SESqlError(in_error), AEMakeTextParams({in_text}));
            }
        }

        // The operand must be a literal, possibly negated; callers test with DirectLiteral first.
        // Three readers are tried from cheapest to most general: plain integer digits, floating
        // point over the literal's short bytes, then the wide text. The last one alone reports a
        // failure as an error. The minus sign is applied after the reading.
        double GetDoubleLiteralValue(const AEValueExpr* in_operand)
        {
            bool negated = false;
            const AELiteral* literal = DirectLiteral(in_operand, &negated);
            KELVO_ASSERT(nullptr != literal);
            std::string_view shortText;
            if (literal->ReadShortText(shortText))
            {
                // An unsigned integer a double holds exactly is read as the integer it is: the
                // same value, without the floating-point reader.
                constexpr std::size_t EXACT_DIGITS = 15;
                // Fifteen digits reach at most 999999999999999, which is below 2^53
                // (9007199254740992), so the conversion to double loses nothing. Longer digit
                // strings go to the floating-point reader.
                if ((PS_LITERAL_USINT == literal->GetLiteralType()) && (shortText.size() <= EXACT_DIGITS))
                {
                    std::uint64_t digits = 0;
                    const char* const last = shortText.data() + shortText.size();
                    const std::from_chars_result read = std::from_chars(shortText.data(), last, digits);
                    // The reader must have consumed the whole text. A parse that stops early, or
                    // finds no digits, is not taken here and falls through to the floating-point
                    // reader.
                    if ((std::errc() == read.ec) && (last == read.ptr))
                    {
                        const double value = static_cast<double>(digits);
                        return negated ? -value : value;
                    }
                }
                // Read from the bytes the literal keeps by the same reader, without a string of
                // the text: a short text is ASCII, its UTF-8 is itself. Blanks around a number
                // in text are no part of it, as the value is read when the function runs.
                while (!shortText.empty() && (static_cast<unsigned char>(shortText.front()) <= ' '))
                {
                    // Trimming moves the ends of the view and leaves the literal's own bytes
                    // untouched. The test for an empty view comes first in the loop condition, so
                    // a text made of blanks ends as an empty view instead of being read past its
                    // end.
                    shortText.remove_prefix(1);
                }
                while (!shortText.empty() && (static_cast<unsigned char>(shortText.back()) <= ' '))
                {
                    shortText.remove_suffix(1);
                }
                // A failure at this stage is no error yet. The wide-text reader below tries the
                // same literal again, and it is the one that raises the literal error with the
                // full text.
                bool failed = false;
                const double value = Support::NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(
                    shortText.data(), shortText.size(), false, &failed);
                if (!failed)
                {
                    return negated ? -value : value;
                }
            }
            const kelvo_wstring& text = literal->GetLiteralValue();
            // Reached when the literal gives no short text, or when the short text was not
            // accepted as a number. The wrapper turns a conversion failure into
            // SE_ERR_SCALAR_FN_LITERAL_ERROR.
            const double value = ReadLiteral(
                SE_ERR_SCALAR_FN_LITERAL_ERROR, text, [&] { return Support::NumberConverter::ConvertWStringToDouble(text, true); });
            return negated ? -value : value;
        }

        // The operand must be a literal. The digits are read first and the sign applied
        // afterwards, so -3 is read as 3 and then negated. Some callers, such as ValidateLiterals,
        // drop the value and call this for the error a bad literal raises.
        std::int32_t GetIntegerLiteralValue(const AEValueExpr* in_operand)
        {
            bool negated = false;
            const AELiteral* literal = DirectLiteral(in_operand, &negated);
            KELVO_ASSERT(nullptr != literal);
            const kelvo_wstring& text = literal->GetLiteralValue();
            const std::int32_t value = ReadLiteral(
                SE_ERR_SCALAR_FN_INTEGER_LITERAL_ERROR, text, [&] { return Support::NumberConverter::ConvertWStringToInt32(text, true); });
            // The most negative value has no positive counterpart; it stays as it is.
            return (negated && value != std::numeric_limits<std::int32_t>::min()) ? -value : value;
        }

        /// REPEAT's result length. With a literal count, the operand's length that many times,
        /// as long as the server's text (any number of repetitions); otherwise 4096, or the
        /// longest text for an operand longer than that.
        std::uint64_t RepeatLength(std::uint64_t in_operandLength, const AEValueExpr* in_count)
        {
            // The count may be null or may be no literal. DirectLiteral looks through a minus
            // sign, so REPEAT(x, -3) also takes the literal branch.
            const AELiteral* count = (nullptr == in_count) ? nullptr : DirectLiteral(in_count);
            if ((nullptr != count) && (PS_LITERAL_USINT == count->GetLiteralType()) && (SQL_INTEGER == count->GetSqlType()))
            {
                // A negative count repeats nothing and is raised to 0; otherwise the cast to
                // unsigned would turn it into a huge multiplier.
                const std::int64_t times = std::max<std::int32_t>(0, GetIntegerLiteralValue(in_count));
                // An operand of length 10 repeated 3 times gives 30. A count of 0 gives 1, so the
                // result type does not get length 0. For operand lengths up to MAX_RESULT_LENGTH
                // the product stays below 2^62 and cannot wrap; MakeCharacterMetadata cuts it to
                // the ceiling later.
                return std::max<std::uint64_t>(1, in_operandLength * static_cast<std::uint64_t>(times));
            }
            return (in_operandLength > 4096) ? MAX_RESULT_LENGTH : 4096;
        }

        // The operand must be a literal. The timestamp built from its text is dropped at once: the
        // function is called for the exception a malformed text raises.
        void CheckTimestampLiteral(const AEValueExpr* in_operand)
        {
            bool negated = false;
            const AELiteral* literal = DirectLiteral(in_operand, &negated);
            KELVO_ASSERT(nullptr != literal);
            // The minus sign is put back for the error message, so the message shows the argument
            // as it was written. The conversion itself reads the literal's own text.
            const kelvo_wstring text = negated ? kelvo_wstring(u"-") + literal->GetLiteralValue() : literal->GetLiteralValue();
            ReadLiteral(SE_ERR_SCALAR_FN_LITERAL_ERROR, text, [&] { return Support::TDWTimestamp(literal->GetLiteralValue(), true); });
        }

        /// The number of characters after the first "." of a literal's text, at most the
        /// nine fractional-second digits any type holds.
        std::int16_t FractionDigits(const kelvo_wstring& in_text)
        {
            // Blanks are trimmed before counting, since trailing ones would otherwise count as
            // digits: "1.25 " must give 2, not 3. A null string is read as empty and gives 0.
            std::string text = in_text.IsNull() ? std::string() : in_text.GetAsUTF8();
            Support::TrimLeft(text);
            Support::TrimRight(text);
            const std::size_t point = text.find('.');
            if (std::string::npos == point)
            {
                return 0;
            }
            // For "12:30:45.123" the size is 12 and the point is at index 8, so 12 - 8 - 1 = 3.
            // Whatever follows the point is counted without testing that it is a digit. A longer
            // fraction, such as twelve characters, is held to 9.
            return static_cast<std::int16_t>(std::min<std::size_t>(text.size() - point - 1, MAX_FRACTION_DIGITS));
        }

        // The column metadata for a result that takes none from an operand. The coercibility is
        // set explicitly to 0, which a column made by CopyColumn for an operand without metadata
        // does not get.
        std::unique_ptr<DSI::DSIColumnMetadata> FreshColumn()
        {
            auto column = std::make_unique<DSI::DSIColumnMetadata>();
            column->m_collatingCoercibility = 0;
            return column;
        }

        // The result is not null: an operand without column metadata gives a default-built one. A
        // present one is cloned, so later changes to the result's column do not reach the operand.
        std::unique_ptr<DSI::DSIColumnMetadata> CopyColumn(const AEValueExpr* in_operand)
        {
            const DSI::DSIColumnMetadata* column = GetOperandColumnMetadata(in_operand);
            return (nullptr == column) ? std::make_unique<DSI::DSIColumnMetadata>() : column->Clone();
        }

        bool IsNarrowCharacter(std::int16_t in_type)
        {
            return SQL_CHAR == in_type || SQL_VARCHAR == in_type || SQL_LONGVARCHAR == in_type;
        }

        bool IsWideCharacter(std::int16_t in_type)
        {
            return SQL_WCHAR == in_type || SQL_WVARCHAR == in_type || SQL_WLONGVARCHAR == in_type;
        }

        // The result is a varying type, whichever character type comes in: CHAR with 10 gives
        // VARCHAR(10), and WCHAR with 5000 gives WLONGVARCHAR(5000). A type that is no character
        // type gives wide text of length 256.
        MetadataPtr MakeCharacterMetadata(std::int16_t in_type, std::uint64_t in_length)
        {
            // The stored length is cut to the ceiling, while the choice between the short and the
            // long type below uses the uncut length. Both agree, as the ceiling lies far above
            // VARCHAR_LIMIT.
            const std::int64_t length = static_cast<std::int64_t>(std::min<std::uint64_t>(in_length, MAX_RESULT_LENGTH));
            if (IsNarrowCharacter(in_type))
            {
                MetadataPtr result = New((in_length <= VARCHAR_LIMIT) ? SQL_VARCHAR : SQL_LONGVARCHAR);
                result->SetLength(length);
                return result;
            }
            MetadataPtr result = New((in_length <= VARCHAR_LIMIT) ? SQL_WVARCHAR : SQL_WLONGVARCHAR);
            if (IsWideCharacter(in_type))
            {
                result->SetLength(length);
            }
            else
            {
                // For a number or a date the length passed in is not a count of characters, so a
                // fixed 256 is used. The passed length still decides between the short and the
                // long wide type.
                result->SetLength(256);
            }
            // A number or a date-time value is written as wide text in UTF-16, as a wide
            // operand is read: read as another encoding, "12345" was two characters.
            result->SetEncoding(Support::ENC_UTF16_LE);
            return result;
        }

        // Text and other types that are not numeric are computed on as DOUBLE. A numeric type is
        // cloned, so the caller may change precision and scale without touching the operand's own
        // type.
        MetadataPtr MakeNumericOrDoubleMetadata(const SqlTypeMetadata* in_metadata)
        {
            if (AEUtils::IsTypeNumeric(in_metadata))
            {
                return in_metadata->Clone();
            }
            return New(SQL_DOUBLE);
        }

        /// The type an operand is read in where only read: its own where numeric, else a
        /// DOUBLE made into io_made (a parameter's too), instead of a copy of the operand's.
        const SqlTypeMetadata& NumericOrDoubleOf(const AEValueExpr* in_operand, MetadataPtr& io_made)
        {
            if (!IsParameter(in_operand))
            {
                const SqlTypeMetadata* const metadata = ReadOperandMetadata(in_operand);
                if (AEUtils::IsTypeNumeric(metadata))
                {
                    return *metadata;
                }
            }
            // The returned reference points either into the operand's type or into io_made. The
            // caller's pointer must therefore outlive its use of the reference, and each operand
            // needs a pointer of its own.
            io_made = New(SQL_DOUBLE);
            return *io_made;
        }

        /// The sum of two lengths, at most the largest result length.
        std::uint64_t AddLengths(std::uint64_t in_left, std::uint64_t in_right)
        {
            // The second test is written as a subtraction so that no sum is formed that could
            // wrap, and the first test keeps that subtraction from going below zero. For
            // 2147483600 and 100, the room left is 47, so the result is 2147483647.
            if (in_left > static_cast<std::uint64_t>(MAX_RESULT_LENGTH) || in_right > static_cast<std::uint64_t>(MAX_RESULT_LENGTH) - in_left)
            {
                return MAX_RESULT_LENGTH;
            }
            return in_left + in_right;
        }

        // Finds the type in which two arguments of a text function can be read together. A
        // parameter takes part as a signed CHAR, since it has no type of its own to ask for.
        std::int16_t StringCommonType(const AEValueExpr* in_left, const AEValueExpr* in_right)
        {
            const TypeAndLength left = GetTypeAndLength(in_left);
            const TypeAndLength right = GetTypeAndLength(in_right);
            const SqlTypeMetadata* leftMeta = IsParameter(in_left) ? nullptr : GetOperandMetadata(in_left);
            const SqlTypeMetadata* rightMeta = IsParameter(in_right) ? nullptr : GetOperandMetadata(in_right);
            return AESqlTypesLookupTable::GetEntry(
                STRING_LOOKUP, left.m_type, (nullptr != leftMeta) && leftMeta->IsUnsigned(), right.m_type,
                (nullptr != rightMeta) && rightMeta->IsUnsigned());
        }

        /// The target keyword of a CAST or CONVERT after the count checks.
        kelvo_wstring CastKeyword(const AEValueList* in_arguments, bool in_isConvert)
        {
            // The name is chosen by how the call was written, because CAST and CONVERT share this
            // code and the count error reports one of them. Two to four arguments are accepted:
            // value, type keyword, then length or precision, then scale.
            const kelvo_wstring name(in_isConvert ? u"CONVERT" : u"CAST");
            CheckMinNumArgs(in_arguments, 2, name);
            CheckMaxNumArgs(in_arguments, 4, name);
            const AEValueExpr* keywordArg = Arg(in_arguments, 1);
            // The keyword must be the literal node itself; a negated literal is not accepted here.
            // A different node is an invalid argument to the engine and not an error about the
            // user's SQL.
            if (AE_NT_VX_LITERAL != keywordArg->GetNodeType())
            {
                SETHROW_INVALID_ARG();
            }
            return keywordArg->GetAsLiteral()->GetLiteralValue();
        }

        // Builds the result from the target keyword, then refines it in stages: length from the
        // source, digits from a literal or the source, and finally the explicit third and fourth
        // arguments, which override the earlier guesses. The order matters, because later stages
        // read or replace what earlier ones set.
        AEScalarFnTypes MakeCast(AEMetadataContext& in_context, const AEValueList* in_arguments, bool in_isConvert)
        {
            const std::int16_t target =
                AEScalarFnMetadataFactory::GetCastTargetType(in_context, CastKeyword(in_arguments, in_isConvert), in_isConvert);

            AEScalarFnTypes types;
            types.m_result = New(target);
            SqlTypeMetadata& result = *types.m_result;
            const std::size_t count = ArgCount(in_arguments);
            // These are the interval types that end in seconds. Their precision counts fraction
            // digits, as it does for date-time types, so both kinds are handled through
            // fractionalTarget below.
            const bool secondBearing = (SQL_INTERVAL_SECOND == target) || (SQL_INTERVAL_DAY_TO_SECOND == target) ||
                                       (SQL_INTERVAL_HOUR_TO_SECOND == target) || (SQL_INTERVAL_MINUTE_TO_SECOND == target);
            const bool fractionalTarget = result.IsDateTimeType() || secondBearing;
            // A floating-point target without a custom type flag skips the whole block and keeps
            // the defaults New gave it, even when a precision argument was written.
            if (!(0 == result.GetCustomTypeFlag() && result.IsApproximateNumericType()))
            {
                const AEValueExpr* sourceArg = Arg(in_arguments, 0);
                // A parameter has no source type, so the pointer stays null and the tests below
                // fall back to fixed sizes.
                const SqlTypeMetadata* source = IsParameter(sourceArg) ? nullptr : GetOperandMetadata(sourceArg);
                if (nullptr != source && result.IsAnyCharacterType() && source->IsAnyCharacterType())
                {
                    // Text cast to text starts with the source's length, so VARCHAR(40) to another
                    // text type begins at 40. The binary branch does the same for bytes.
                    result.SetLength(source->GetLength());
                }
                else if (nullptr != source && result.IsBinaryType() && source->IsBinaryType())
                {
                    result.SetLength(source->GetLength());
                }
                else if (result.IsIntervalType())
                {
                    // An interval result gets a leading precision of 9, since the source's own
                    // leading field may be wide.
                    result.SetIntervalPrecision(9);
                }
                else
                {
                    // The fallback when source and target are of different kinds or the source is
                    // a parameter: an INTEGER cast to VARCHAR without a length gets 256.
                    result.SetLength(256);
                }

                const AELiteral* literal = DirectLiteral(sourceArg);
                if (nullptr != literal && nullptr != source && source->IsAnyCharacterType())
                {
                    // A text literal shows its own digits, so they are counted instead of assumed:
                    // '12.345' cast to a DECIMAL gives scale 3, and a timestamp text ending in
                    // ".123" cast to TIMESTAMP gives precision 3.
                    const std::int16_t digits = FractionDigits(literal->GetLiteralValue());
                    if (fractionalTarget)
                    {
                        result.SetPrecision(digits);
                    }
                    else
                    {
                        result.SetScale(digits);
                    }
                }
                else if (fractionalTarget)
                {
                    // The digits of the source are not counted in this case, so the nine digits a
                    // fraction can hold are kept and nothing is cut.
                    result.SetPrecision(9);
                }
                else if (!result.IsIntervalType() && nullptr != source)
                {
                    // A typed source passes its scale on: a DECIMAL(10,2) column cast to an exact
                    // type without further arguments keeps scale 2.
                    result.SetScale(source->GetScale());
                }

                if (result.IsAnyCharacterType() || result.IsBinaryType())
                {
                    if (count >= 3)
                    {
                        // The server does not cut a text to a declared length: the result
                        // holds the whole of a longer character operand, whatever reads it.
                        const auto declared =
                            AEScalarFnMetadataFactory::ReadCastLength(Arg(in_arguments, 2)->GetAsLiteral()->GetLiteralValue());
                        const bool wholeText = result.IsAnyCharacterType() && (nullptr != source) && source->IsAnyCharacterType();
                        // A VARCHAR(20) cast to VARCHAR(5) keeps length 20, while a number cast to
                        // VARCHAR(5) gets 5.
                        result.SetLength(wholeText ? std::max<std::int64_t>(declared, source->GetLength()) : declared);
                    }
                    if (result.IsAnyCharacterType())
                    {
                        // A text source passes on its column metadata. Any other source has no
                        // text column to describe, so the result begins with a fresh one.
                        types.m_column = (nullptr != source && source->IsAnyCharacterType()) ? CopyColumn(sourceArg) : FreshColumn();
                    }
                }
                else if (result.IsExactNumericType())
                {
                    if (count >= 3)
                    {
                        const std::int16_t precision = AEScalarFnMetadataFactory::ReadCastPrecision(
                            Arg(in_arguments, 2)->GetAsLiteral()->GetLiteralValue(), Support::TDWExactNumericType::MAX_NUMERIC_DIGITS);
                        result.SetPrecision(precision);
                        // The scale may still be the one taken from the source or the literal, and
                        // it must not exceed the new precision: a source scale of 4 with a
                        // declared precision of 3 is cut to 3.
                        result.SetScale(std::min(result.GetScale(), precision));
                    }
                    if (count >= 4)
                    {
                        // The precision has already been replaced by the third argument at this
                        // point, and it is passed as the bound for the scale. Reading the scale
                        // earlier would check it against the wrong precision.
                        result.SetScale(AEScalarFnMetadataFactory::ReadCastScale(Arg(in_arguments, 3)->GetAsLiteral()->GetLiteralValue(), result.GetPrecision()));
                    }
                }
                else if ((SQL_TYPE_TIME == target || SQL_TYPE_TIMESTAMP == target) && count >= 3)
                {
                    // For TIME and TIMESTAMP the third argument is the number of fraction digits,
                    // held to 9. It replaces the precision set above from the literal or the
                    // default.
                    result.SetPrecision(AEScalarFnMetadataFactory::ReadCastPrecision(
                        Arg(in_arguments, 2)->GetAsLiteral()->GetLiteralValue(), MAX_FRACTION_DIGITS));
                }
            }
            // The value is read in the result's own type, so the conversion takes place as the
            // argument is read. The copy must come last, after length, precision and scale have
            // settled. Two argument types are given however many arguments were written.
            types.m_arguments.push_back(result.Clone());
            types.m_arguments.push_back(MakeCharacterMetadata(SQL_CHAR, 256));
            return types;
        }

        AEScalarFnTypes MakeExtract(const AEValueList* in_arguments);
        void ValidateExtractField(const kelvo_wstring& in_keyword, const SqlTypeMetadata& in_source);

        // Shared by type making and validation, so both refuse the same sources with the same
        // message. Intervals, date-time values and text pass; the "2" in the message is the
        // source's position in the call.
        void CheckExtractSource(const SqlTypeMetadata& in_source)
        {
            if (!in_source.IsIntervalType() && !in_source.IsDateTimeType() && !in_source.IsAnyCharacterType())
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_INCOMP_ARG_TYPE_FOR_SCALAR_FN),
                    AEMakeTextParams({TypeName(in_source.GetSqlType()), kelvo_wstring(u"2"), kelvo_wstring(u"EXTRACT")}));
            }
        }

        AEScalarFnTypes MakeExtract(const AEValueList* in_arguments)
        {
            CheckNumArgs(in_arguments, 2, kelvo_wstring(u"EXTRACT"));
            const AEValueExpr* field = Arg(in_arguments, 0);
            if (AE_NT_VX_LITERAL != field->GetNodeType())
            {
                SETHROW_INVALID_ARG();
            }
            const kelvo_wstring& keyword = field->GetAsLiteral()->GetLiteralValue();
            // Seconds are singled out because they may carry a fraction. The result is then a
            // NUMERIC, while the other fields are whole numbers and give an INTEGER.
            const bool second = (SE_DATEPART_SECOND == SEGetDatePartFromString(keyword));
            AEScalarFnTypes types;
            types.m_result = New(second ? SQL_NUMERIC : SQL_INTEGER);
            const AEValueExpr* sourceArg = Arg(in_arguments, 1);
            const SqlTypeMetadata* source = GetOperandMetadata(sourceArg);
            KELVO_ASSERT(nullptr != source);
            CheckExtractSource(*source);
            types.m_arguments.push_back(MakeCharacterMetadata(SQL_CHAR, 256));
            // The field is checked against the source's type here, during type making, so asking a
            // DATE for its hour fails before the result's digits are worked out.
            ValidateExtractField(keyword, *source);
            if (source->IsIntervalType() || source->IsDateTimeType())
            {
                types.m_arguments.push_back(source->Clone());
                if (second)
                {
                    // The fraction digits of the source become the scale of the seconds. A
                    // TIMESTAMP of precision 6 gives scale 6 and precision 6 + 2 = 8.
                    const std::int16_t scale = source->GetPrecision();
                    types.m_result->SetScale(scale);
                    // Seconds inside a larger value run to two digits. An INTERVAL SECOND has no
                    // larger field to carry into, so its leading precision counts instead: leading
                    // precision 4 and fraction precision 3 give precision 7, scale 3.
                    const std::int16_t leading =
                        (SQL_INTERVAL_SECOND == source->GetSqlType()) ? static_cast<std::int16_t>(source->GetIntervalPrecision()) : 2;
                    types.m_result->SetPrecision(static_cast<std::int16_t>(scale + leading));
                }
                return types;
            }
            // Text is read as a timestamp before the field is taken. Nine fraction digits are
            // assumed until a literal shows its own count.
            MetadataPtr expected = New(SQL_TYPE_TIMESTAMP);
            expected->SetPrecision(MAX_FRACTION_DIGITS);
            if (second)
            {
                std::int16_t digits = MAX_FRACTION_DIGITS;
                const AELiteral* literal = DirectLiteral(sourceArg);
                if (nullptr != literal)
                {
                    // The literal '10:20:30.25' has two fraction digits, so the result is NUMERIC
                    // with precision 4 and scale 2 and the argument is read with precision 2. Text
                    // that is no literal gives precision 11, scale 9.
                    digits = FractionDigits(literal->GetLiteralValue());
                    expected->SetPrecision(digits);
                }
                types.m_result->SetScale(digits);
                types.m_result->SetPrecision(static_cast<std::int16_t>(digits + 2));
            }
            types.m_arguments.push_back(std::move(expected));
            return types;
        }

        void ValidateExtractField(const kelvo_wstring& in_keyword, const SqlTypeMetadata& in_source)
        {
            // Each source type lists the fields it can answer as a set of bits, and the requested
            // field must be in that set. An unknown keyword gives SE_DATEPART_NONE and is refused.
            const SEDatePart part = SEGetDatePartFromString(in_keyword);
            auto bit = [](SEDatePart in_part) { return 1u << static_cast<unsigned>(in_part); };
            const unsigned Y = bit(SE_DATEPART_YEAR), MO = bit(SE_DATEPART_MONTH), D = bit(SE_DATEPART_DAY),
                           H = bit(SE_DATEPART_HOUR), MI = bit(SE_DATEPART_MINUTE), S = bit(SE_DATEPART_SECOND),
                           W = bit(SE_DATEPART_WEEK), Q = bit(SE_DATEPART_QUARTER), DW = bit(SE_DATEPART_DAYOFWEEK);
            // The set starts empty, so a type that matches no case and is neither a timestamp nor
            // text refuses the whole range of fields.
            unsigned allowed = 0;
            switch (in_source.GetSqlType())
            {
                case SQL_TYPE_DATE: allowed = Y | MO | D | W | Q | DW; break;
                case SQL_TYPE_TIME: allowed = H | MI | S; break;
                case SQL_INTERVAL_YEAR: allowed = Y; break;
                case SQL_INTERVAL_MONTH: allowed = MO; break;
                case SQL_INTERVAL_YEAR_TO_MONTH: allowed = Y | MO; break;
                case SQL_INTERVAL_DAY: allowed = D; break;
                case SQL_INTERVAL_DAY_TO_HOUR: allowed = D | H; break;
                case SQL_INTERVAL_DAY_TO_MINUTE: allowed = D | H | MI; break;
                case SQL_INTERVAL_DAY_TO_SECOND: allowed = D | H | MI | S; break;
                case SQL_INTERVAL_HOUR: allowed = H; break;
                case SQL_INTERVAL_HOUR_TO_MINUTE: allowed = H | MI; break;
                case SQL_INTERVAL_HOUR_TO_SECOND: allowed = H | MI | S; break;
                case SQL_INTERVAL_MINUTE: allowed = MI; break;
                case SQL_INTERVAL_MINUTE_TO_SECOND: allowed = MI | S; break;
                case SQL_INTERVAL_SECOND: allowed = S; break;
                default:
                    if (SQL_TYPE_TIMESTAMP == in_source.GetSqlType() || in_source.IsAnyCharacterType())
                    {
                        // A text may hold any date and time, so it is allowed the same fields as a
                        // timestamp. Whether a given text really holds the field is decided by its
                        // content, not here.
                        allowed = Y | MO | D | H | MI | S | W | Q | DW;
                    }
                    break;
            }
            // The test for SE_DATEPART_NONE stands first, so no bit is looked up for an unknown
            // keyword.
            if (SE_DATEPART_NONE == part || 0 == (allowed & bit(part)))
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_INVALID_EXTRACT_TYPE), AEMakeTextParams({TypeName(in_source.GetSqlType()), in_keyword}));
            }
        }

        // The keyword must be a literal node, since the unit decides the result type and has to be
        // known when the statement is prepared. The error code is passed in because TIMESTAMPADD
        // and TIMESTAMPDIFF report different ones.
        void CheckIntervalKeyword(const AEValueList* in_arguments, SESqlErrorType in_error)
        {
            const AEValueExpr* keywordArg = Arg(in_arguments, 0);
            if (AE_NT_VX_LITERAL != keywordArg->GetNodeType())
            {
                SETHROW_INVALID_ARG();
            }
            const kelvo_wstring& keyword = keywordArg->GetAsLiteral()->GetLiteralValue();
            for (const char* known : INTERVAL_KEYWORDS)
            {
                if (IsKeyword(keyword, known))
                {
                    return;
                }
            }
            SETHROW_SQL_ERROR(SESqlError(in_error));
        }

        // An id without a row is refused under the name as written in the statement. Callers can
        // then use the reference without a null test.
        const AEScalarFnInfo& Row(std::int32_t in_id, const kelvo_wstring& in_name)
        {
            const AEScalarFnInfo* row = AEFindScalarFn(in_id);
            if (nullptr == row)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SCALAR_FN_NAME), AEMakeTextParams({in_name}));
            }
            return *row;
        }

        /// The name a count error carries: the name as written for the case functions, else
        /// the function's own.
        kelvo_wstring CountName(const AEScalarFnInfo& in_row, const kelvo_wstring& in_name)
        {
            const bool asWritten = (SE_FN_LCASE == in_row.m_id) || (SE_FN_UCASE == in_row.m_id) || (SE_FN_LOWER == in_row.m_id) || (SE_FN_UPPER == in_row.m_id);
            return asWritten ? in_name : kelvo_wstring(std::string(in_row.m_name));
        }

        /// CheckNumArgs for a row of the catalogue: the name its refusal reports is made only
        /// for the refusal.
        void CheckRowArgs(const AEValueList* in_arguments, std::size_t in_count, const AEScalarFnInfo& in_row, const kelvo_wstring& in_name)
        {
            if (ArgCount(in_arguments) != in_count)
            {
                ThrowArgCount(CountName(in_row, in_name));
            }
        }

        /// The plain engine's answers, made before any code runs: it has no state.
        constinit AEMetadataContext s_defaultContext;

        // Callers may pass null for an engine without special settings. The code below works with
        // a reference and needs no further null test.
        AEMetadataContext& ContextOrDefault(AEMetadataContext* in_context)
        {
            return (nullptr == in_context) ? s_defaultContext : *in_context;
        }

        /// The server's type of FLOOR and CEILING, and of ROUND, BROUND and TRUNCATE to a literal
        /// number of places, over an exact operand of precision p and scale s: a whole number
        /// of p - s + 1 digits (FLOOR and CEILING keep a scale of 0 as it is), or that many
        /// integral digits and the places kept (at most s), bounded to 38 digits. Null for
        /// another call, which keeps its operand's type.
        MetadataPtr ServerRoundedExactType(const AEScalarFnInfo& in_row, const AEValueList* in_arguments, const SqlTypeMetadata& in_operand)
        {
            const bool whole = (SE_FN_FLOOR == in_row.m_id) || (SE_FN_CEILING == in_row.m_id);
            const bool rounding = (SE_FN_ROUND == in_row.m_id) || (SE_FN_BROUND == in_row.m_id) || (SE_FN_TRUNCATE == in_row.m_id);
            if (!in_operand.IsExactNumericType() || (!whole && !rounding))
            {
                return nullptr;
            }
            const std::int32_t precision = in_operand.GetPrecision();
            const std::int32_t scale = in_operand.GetScale();
            // The extra digit makes room for a carry. DECIMAL(3,1) gives 3 - 1 + 1 = 3, and
            // FLOOR(-99.9) is -100, which needs those three digits.
            const std::int32_t integral = precision - scale + 1;
            std::int32_t resultPrecision = integral;
            std::int32_t resultScale = 0;
            if (whole)
            {
                // An operand without fraction digits is already whole, so FLOOR and CEILING hand
                // it back to the caller, which keeps its type.
                if (0 == scale)
                {
                    return nullptr;
                }
            }
            else
            {
                const AEValueExpr* places = Arg(in_arguments, 1);
                // NULL places give a NULL typed as the places 0 would.
                const bool nullPlaces = (nullptr != places) && (AE_NT_VX_NULL == Unnegated(places)->GetNodeType());
                // Places computed from a column or a parameter are not known yet, so the type
                // cannot be narrowed. A negative literal is still seen as a literal, as
                // DirectLiteral looks through the minus sign.
                if ((nullptr == places) || (!nullPlaces && (nullptr == DirectLiteral(places))))
                {
                    return nullptr;
                }
                const std::int32_t count = nullPlaces ? 0 : GetIntegerLiteralValue(places);
                if (count < 0)
                {
                    // Negative places round to tens, hundreds and so on, which can give more
                    // digits than the operand had. For DECIMAL(5,2) and places -4, integral is 4
                    // but 1 + 4 = 5, since 9999 rounds to 10000. Bounding the count first keeps
                    // the subtraction from overflowing for a very negative literal.
                    resultPrecision = std::max(integral, 1 - std::max(count, -AE_SERVER_MAX_PRECISION));
                }
                else
                {
                    // For DECIMAL(5,2), integral is 4. One place gives scale 1 and precision 5;
                    // five places give scale 2, as no digits can be added, and precision 6.
                    resultScale = std::min(scale, count);
                    resultPrecision = integral + resultScale;
                }
            }
            // The clone keeps the operand's SQL type and the rest of its metadata, and precision
            // and scale are then replaced. The precision is bounded because the carry digit can
            // take it past the limit: a DECIMAL(38,0) rounded to 0 places would come to 39.
            MetadataPtr result = in_operand.Clone();
            result->SetPrecision(static_cast<std::int16_t>(std::min<std::int32_t>(resultPrecision, AE_SERVER_MAX_PRECISION)));
            result->SetScale(static_cast<std::int16_t>(std::min<std::int32_t>(resultScale, AE_SERVER_MAX_PRECISION)));
            return result;
        }

        // Tries the specific rules first and returns from the one that applies: exact rounding,
        // TRUNCATE of a REAL, then FLOOR and CEILING to a BIGINT. What is left gets the argument's
        // numeric type, or DOUBLE. Moving a later rule forward would take calls from an earlier
        // one.
        AEScalarFnTypes MakeNumericOfArgument(const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const AEValueExpr* operand = Arg(in_arguments, 0);
            const bool parameter = IsParameter(operand);
            if (!parameter)
            {
                const SqlTypeMetadata* metadata = GetOperandMetadata(operand);
                KELVO_ASSERT(nullptr != metadata);
                // A null answer means the call is none of the rounding cases over an exact
                // operand, and the rules below decide.
                if (MetadataPtr rounded = ServerRoundedExactType(in_row, in_arguments, *metadata))
                {
                    // The operand is read in its own type; the result is cut to the narrower one.
                    types.m_result = std::move(rounded);
                    types.m_arguments.push_back(metadata->Clone());
                    // A row with two required arguments has a number of places behind the operand,
                    // which is read as an INTEGER.
                    if (2 == in_row.m_minArgs)
                    {
                        types.m_arguments.push_back(New(SQL_INTEGER));
                    }
                    return types;
                }
                if ((SE_FN_TRUNCATE == in_row.m_id) && (SQL_REAL == metadata->GetSqlType()))
                {
                    // The server cuts a REAL through a decimal and answers a DOUBLE; the
                    // operand is read as the REAL it is.
                    types.m_result = New(SQL_DOUBLE);
                    types.m_arguments.push_back(metadata->Clone());
                    types.m_arguments.push_back(New(SQL_INTEGER));
                    return types;
                }
            }
            if ((SE_FN_FLOOR == in_row.m_id) || (SE_FN_CEILING == in_row.m_id))
            {
                // The server's whole number of anything but a DECIMAL is a BIGINT: an integer
                // read as one, any other operand (a parameter too) as a DOUBLE.
                const SqlTypeMetadata* metadata = parameter ? nullptr : GetOperandMetadata(operand);
                KELVO_ASSERT(parameter || (nullptr != metadata));
                const bool exact = !parameter && metadata->IsExactNumericType();
                // An exact operand that is no integer gets here when its scale is 0, since
                // ServerRoundedExactType has taken the others. It is left alone and keeps its own
                // type through the last rule.
                if (!exact || metadata->IsIntegerType())
                {
                    types.m_result = New(SQL_BIGINT);
                    // Notes the type code only. The metadata object is made when a caller asks for
                    // it through MakeNewMetadata, so a caller of MakeNodeMetadata does not pay for
                    // it.
                    types.m_unmadeArguments.Add(exact ? SQL_BIGINT : SQL_DOUBLE);
                    return types;
                }
            }
            if (parameter)
            {
                types.m_result = New(SQL_DOUBLE);
            }
            else
            {
                const SqlTypeMetadata* metadata = GetOperandMetadata(operand);
                KELVO_ASSERT(nullptr != metadata);
                types.m_result = MakeNumericOrDoubleMetadata(metadata);
            }
            // The first argument is read as the result is typed, a parameter as a DOUBLE.
            types.m_unmadeArguments.Add(parameter ? SQL_DOUBLE : AEScalarFnUnmadeArguments::COPY_OF_RESULT);
            if (2 == in_row.m_minArgs)
            {
                // Notes are turned into types in the order they are added, so the places follow
                // the operand here as they do in the call.
                types.m_unmadeArguments.Add(SQL_INTEGER);
            }
            return types;
        }

        // The types of one-text functions, some with integer arguments after the text. The count
        // must have been checked, since REPEAT reads its second argument.
        AEScalarFnTypes MakeCharacterFunction(const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const AEValueExpr* operand = Arg(in_arguments, 0);
            const TypeAndLength tl = GetTypeAndLength(operand);
            switch (in_row.m_result)
            {
                case AEScalarFnResultRule::Repeat:
                    // The result grows with the repetition count, while the argument type below
                    // keeps the operand's own length.
                    types.m_result = MakeCharacterMetadata(tl.m_type, RepeatLength(tl.m_length, Arg(in_arguments, 1)));
                    break;
                case AEScalarFnResultRule::Integer:
                    types.m_result = New(SQL_INTEGER);
                    break;
                default:
                    types.m_result = MakeCharacterMetadata(tl.m_type, tl.m_length);
                    break;
            }
            if (AEScalarFnResultRule::Integer != in_row.m_result)
            {
                // An integer result has no text column to describe, so none is made for it. A
                // parameter has no column to copy and gets a default one.
                types.m_column = IsParameter(operand) ? std::make_unique<DSI::DSIColumnMetadata>() : CopyColumn(operand);
            }
            types.m_arguments.push_back(MakeCharacterMetadata(tl.m_type, tl.m_length));
            // Starts at 1 because the text argument is already in place. The row's argument count
            // decides how many integers follow it.
            for (std::size_t i = 1; i < in_row.m_minArgs; ++i)
            {
                types.m_arguments.push_back(New(SQL_INTEGER));
            }
            return types;
        }

        AEScalarFnTypes MakeLowerCase(const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const AEValueExpr* operand = Arg(in_arguments, 0);
            if (IsParameter(operand))
            {
                // A parameter is sized as a text of 255 characters for both the result and the
                // argument, the same assumption GetTypeAndLength makes.
                types.m_result = MakeCharacterMetadata(SQL_CHAR, 255);
                types.m_column = FreshColumn();
                types.m_arguments.push_back(MakeCharacterMetadata(SQL_CHAR, 255));
                return types;
            }
            const SqlTypeMetadata* metadata = GetOperandMetadata(operand);
            KELVO_ASSERT(nullptr != metadata);
            // The display size is used here, not the length, because for a value that is no text
            // the length does not tell how many characters it prints as. It is raised to 0 before
            // the unsigned cast, as a negative value would become huge.
            types.m_result = MakeCharacterMetadata(metadata->GetSqlType(), static_cast<std::uint64_t>(std::max<std::int64_t>(0, metadata->GetDisplaySize())));
            types.m_column = CopyColumn(operand);
            types.m_arguments.push_back(MakeCharacterMetadata(metadata->GetSqlType(), 256));
            return types;
        }

        /// Whether an operand is bytes (a parameter never is: it is bound as text).
        bool IsBinaryOperand(const AEValueExpr* in_operand)
        {
            const SqlTypeMetadata* metadata = IsParameter(in_operand) ? nullptr : GetOperandMetadata(in_operand);
            return (nullptr != metadata) && metadata->IsBinaryType();
        }

        // The characters an operand adds to a concatenation. Text and bytes add their length; a
        // number or a date adds its display size, since it is written out as text first. A
        // parameter adds the assumed 255.
        std::uint64_t ConcatLength(const AEValueExpr* in_operand)
        {
            const TypeAndLength tl = GetTypeAndLength(in_operand);
            if (IsParameter(in_operand))
            {
                return tl.m_length;
            }
            const SqlTypeMetadata* metadata = GetOperandMetadata(in_operand);
            if (metadata->IsCharacterOrBinaryType())
            {
                return tl.m_length;
            }
            return static_cast<std::uint64_t>(std::max<std::int64_t>(0, metadata->GetDisplaySize()));
        }

        std::unique_ptr<DSI::DSIColumnMetadata> MergedColumn(
            const AEValueExpr* in_left,
            const AEValueExpr* in_right,
            std::int32_t in_tag,
            const SqlTypeMetadata& in_result)
        {
            auto column = std::make_unique<DSI::DSIColumnMetadata>();
            const DSI::DSIColumnMetadata* left = IsParameter(in_left) ? nullptr : GetOperandColumnMetadata(in_left);
            const DSI::DSIColumnMetadata* right = IsParameter(in_right) ? nullptr : GetOperandColumnMetadata(in_right);
            // Both sides are needed for a merge. If one is a parameter or has no column metadata,
            // the default-built column is returned as it is.
            if (nullptr != left && nullptr != right)
            {
                AEMetadataUtils::CoerceColumnMetadata(in_tag, in_result.GetSqlType(), !in_result.IsUnsigned(), *left, *right, *column);
            }
            return column;
        }

        // CONCAT and INSERT share this because both join two texts: the first argument and the
        // second, or for INSERT the fourth. Bytes joined to bytes leave early with a binary
        // result.
        AEScalarFnTypes MakeConcatLike(const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const bool insert = (AEScalarFnResultRule::Insert == in_row.m_result);
            const AEValueExpr* left = Arg(in_arguments, 0);
            // INSERT takes the text, a start, a length and the inserted text, so its second text
            // is at index 3.
            const AEValueExpr* right = Arg(in_arguments, insert ? 3 : 1);
            const TypeAndLength lt = GetTypeAndLength(left);
            const TypeAndLength rt = GetTypeAndLength(right);
            std::int16_t type = 0;
            std::uint64_t leftLength = lt.m_length;
            std::uint64_t rightLength = rt.m_length;
            if (insert)
            {
                type = StringCommonType(left, right);
            }
            else if (IsBinaryOperand(left) && IsBinaryOperand(right))
            {
                // Bytes joined to bytes are bytes, as the server joins them; with text, text.
                types.m_result = New(SQL_VARBINARY);
                // A result of two VARBINARY operands of 10 and 20 bytes is VARBINARY(30).
                // AddLengths stops at the ceiling, so very long operands do not wrap.
                types.m_result->SetLength(static_cast<std::int64_t>(std::min<std::uint64_t>(AddLengths(leftLength, rightLength), MAX_RESULT_LENGTH)));
                types.m_column = FreshColumn();
                for (const std::uint64_t length : {leftLength, rightLength})
                {
                    types.m_arguments.push_back(New(SQL_VARBINARY));
                    // An argument of length 0 is given length 1, so that its type can hold a
                    // value; the result's length is still the plain sum.
                    types.m_arguments.back()->SetLength(static_cast<std::int64_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(1, length), MAX_RESULT_LENGTH)));
                }
                return types;
            }
            else
            {
                // The lengths read earlier are replaced here, because a number's stored length is
                // not the number of characters it prints as.
                leftLength = ConcatLength(left);
                rightLength = ConcatLength(right);
                const std::uint64_t sum = AddLengths(leftLength, rightLength);
                const bool wide = IsWideCharacter(lt.m_type) || IsWideCharacter(rt.m_type);
                // One wide operand makes the result wide. A VARCHAR(4000) joined to a VARCHAR(200)
                // has a sum of 4200 and becomes a LONGVARCHAR.
                type = wide ? ((sum > 4096) ? SQL_WLONGVARCHAR : SQL_WVARCHAR) : ((sum > 4096) ? SQL_LONGVARCHAR : SQL_VARCHAR);
            }
            // The sum is clamped: lengths near the limit (an overflowing concatenation gives
            // the largest one) would otherwise wrap.
            types.m_result = MakeCharacterMetadata(type, AddLengths(leftLength, rightLength));
            // Merging needs the finished result type, so this comes after it. The numbers 5 and 4
            // are the tags handed to CoerceColumnMetadata for INSERT and for concatenation.
            types.m_column = MergedColumn(left, right, insert ? 5 : 4, *types.m_result);
            types.m_arguments.push_back(MakeCharacterMetadata(type, leftLength));
            if (insert)
            {
                // The start and the length sit between the two texts, so these types must be added
                // before the second text's type to keep the call's order.
                types.m_arguments.push_back(New(SQL_INTEGER));
                types.m_arguments.push_back(New(SQL_INTEGER));
            }
            types.m_arguments.push_back(MakeCharacterMetadata(type, rightLength));
            return types;
        }

        AEScalarFnTypes MakeReplace(const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const AEValueExpr* a0 = Arg(in_arguments, 0);
            const AEValueExpr* a1 = Arg(in_arguments, 1);
            const AEValueExpr* a2 = Arg(in_arguments, 2);
            const TypeAndLength t0 = GetTypeAndLength(a0);
            const TypeAndLength t1 = GetTypeAndLength(a1);
            const TypeAndLength t2 = GetTypeAndLength(a2);
            // The common type is found in two steps: of the first two arguments, then of that type
            // and the third. In the second step both sides are taken as signed.
            const std::int16_t first = StringCommonType(a0, a1);
            const std::int16_t type = AESqlTypesLookupTable::GetEntry(STRING_LOOKUP, first, false, t2.m_type, false);
            const bool wide = IsWideCharacter(type);
            // Replacing can make a text longer than its source, so the result is not sized from
            // the operands. One argument above 4096 gives the long type at the ceiling; otherwise
            // the result is 4096.
            if (t0.m_length > 4096 || t1.m_length > 4096 || t2.m_length > 4096)
            {
                types.m_result = MakeCharacterMetadata(wide ? SQL_WLONGVARCHAR : SQL_LONGVARCHAR, MAX_RESULT_LENGTH);
            }
            else
            {
                types.m_result = MakeCharacterMetadata(wide ? SQL_WVARCHAR : SQL_VARCHAR, 4096);
            }
            // The column comes from the searched text and the search text; the replacement does
            // not take part.
            types.m_column = MergedColumn(a0, a1, -1, *types.m_result);
            // The three arguments are read in one common type, so they can be compared and
            // spliced, but each keeps its own length.
            types.m_arguments.push_back(MakeCharacterMetadata(type, t0.m_length));
            types.m_arguments.push_back(MakeCharacterMetadata(type, t1.m_length));
            types.m_arguments.push_back(MakeCharacterMetadata(type, t2.m_length));
            return types;
        }

        AEScalarFnTypes MakeMod(const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const AEValueExpr* a0 = Arg(in_arguments, 0);
            const AEValueExpr* a1 = Arg(in_arguments, 1);
            // With two parameters there is nothing to derive a type from, so the remainder is a
            // BIGINT. With a single parameter, that side is read as a DOUBLE and the other side
            // has its say.
            if (IsParameter(a0) && IsParameter(a1))
            {
                types.m_result = New(SQL_BIGINT);
            }
            else
            {
                // These hold a DOUBLE made for an operand that is not numeric. They are declared
                // ahead of the references that may point into them and must live as long as those
                // do.
                MetadataPtr madeA;
                MetadataPtr madeB;
                const SqlTypeMetadata& a = NumericOrDoubleOf(a0, madeA);
                const SqlTypeMetadata& b = NumericOrDoubleOf(a1, madeB);
                const std::int16_t type = AESqlTypesLookupTable::GetEntry(STRING_LOOKUP, a, b);
                // The result is unsigned only when both operands are; one signed operand can make
                // the remainder negative.
                types.m_result = AEMetadataUtils::MakeMetadata(type, a.IsUnsigned() && b.IsUnsigned());
                if (SQL_NUMERIC == type || SQL_DECIMAL == type)
                {
                    // Both arguments are read in a type that holds either one whole; the
                    // remainder, no larger than either, takes the server's type: the fewer
                    // integral digits of the two, the larger scale. An integer written as a
                    // literal counts its own digits, an integer column its type's (twenty
                    // for a BIGINT).
                    const auto isDecimal = [](const SqlTypeMetadata& in_type) {
                        return (SQL_DECIMAL == in_type.GetSqlType()) || (SQL_NUMERIC == in_type.GetSqlType());
                    };
                    const auto digits = [&](const AEValueExpr* in_operand, const SqlTypeMetadata& in_type, const SqlTypeMetadata& in_other) {
                        const AELiteral* literal = DirectLiteral(in_operand);
                        // Digits are counted from the text only for an integer literal beside a
                        // decimal. Other operands use the precision of their type.
                        if ((nullptr == literal) || !in_type.IsIntegerType() || !isDecimal(in_other))
                        {
                            return AEMetadataUtils::ExactOperandPrecision(in_type);
                        }
                        std::int16_t count = 0;
                        for (const char16_t c : literal->GetLiteralValue().GetAsPlatformWString())
                        {
                            // Leading zeros are skipped until the first other digit: "007" counts
                            // 1 and "100" counts 3. Characters that are no digits are passed over.
                            if ((u'0' <= c) && (c <= u'9') && ((0 != count) || (u'0' != c)))
                            {
                                ++count;
                            }
                        }
                        // The literal 0 has no digit left after the skipping and still counts as
                        // one.
                        return std::max<std::int16_t>(count, 1);
                    };
                    const std::int16_t pa = digits(a0, a, b);
                    const std::int16_t pb = digits(a1, b, a);
                    const std::int16_t scale = std::max(a.GetScale(), b.GetScale());
                    // For a DECIMAL(10,2) and the literal 7, pa is 10 and pb is 1 and the scale is
                    // 2, so the precision is min(10 - 2, 1 - 0) + 2 = 3. The remainder is below 7,
                    // and a value such as 6.99 fits in three digits with two of them after the
                    // point.
                    types.m_result->SetPrecision(static_cast<std::int16_t>(std::min(pa - a.GetScale(), pb - b.GetScale()) + scale));
                    types.m_result->SetScale(scale);
                    // Each argument is read whole in its own digits and scale: one type holding
                    // both would need more than 38 digits for a DECIMAL(38,0) beside a
                    // DECIMAL(38,38), and the remainder is computed exactly whatever the scales.
                    for (const SqlTypeMetadata* operand : {&a, &b})
                    {
                        MetadataPtr own = AEMetadataUtils::MakeMetadata(type, false);
                        // The argument type uses the precision of the operand's type, not the
                        // digits counted from a literal. The shorter count narrows the result
                        // alone.
                        own->SetPrecision(AEMetadataUtils::ExactOperandPrecision(*operand));
                        own->SetScale(operand->GetScale());
                        types.m_arguments.push_back(std::move(own));
                    }
                    return types;
                }
            }
            // For the remaining types both operands are read in the result's type. Two notes are
            // added because the two arguments each need a type object of their own.
            types.m_unmadeArguments.Add(AEScalarFnUnmadeArguments::COPY_OF_RESULT);
            types.m_unmadeArguments.Add(AEScalarFnUnmadeArguments::COPY_OF_RESULT);
            return types;
        }

        // Types that follow from the table row, with few looks at the arguments: the result from
        // the row's rule, the arguments from their classes. The functions whose types depend on
        // operand types have been taken by other makers before this is called.
        AEScalarFnTypes MakeFixed(AEMetadataContext& in_context, const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            switch (in_row.m_result)
            {
                case AEScalarFnResultRule::Char:
                    types.m_result = New(SQL_CHAR);
                    types.m_result->SetLength(1);
                    break;
                case AEScalarFnResultRule::WideName:
                {
                    // The widths are 256 for SPACE, 128 for USER and 64 for the other functions
                    // under this rule.
                    const std::uint64_t length = (SE_FN_SPACE == in_row.m_id) ? 256 : ((SE_FN_USER == in_row.m_id) ? 128 : 64);
                    types.m_result = MakeCharacterMetadata(SQL_WCHAR, length);
                    types.m_column = FreshColumn();
                    break;
                }
                case AEScalarFnResultRule::Database:
                {
                    const std::uint16_t length = in_context.GetMaxCatalogNameLength();
                    // A reported name length of 0 gives no usable width, so 128 is used in its
                    // place.
                    types.m_result = MakeCharacterMetadata(SQL_WCHAR, (0 == length) ? 128 : length);
                    types.m_column = FreshColumn();
                    break;
                }
                case AEScalarFnResultRule::Null:
                {
                    types.m_result = New(SQL_WCHAR);
                    types.m_result->SetLength(1);
                    const Support::EncodingType encoding = types.m_result->GetEncoding();
                    const bool utf16 = (Support::ENC_UTF16_LE == encoding) || (Support::ENC_UTF16_BE == encoding);
                    const bool utf32 = (static_cast<int>(encoding) == 3) || (static_cast<int>(encoding) == 4);
                    // The size in bytes of the single character: 2 in a UTF-16 encoding, 4 in a
                    // UTF-32 one and 1 otherwise. It is set by hand because it depends on the
                    // encoding New chose.
                    types.m_result->SetOctetLength(utf16 ? 2 : (utf32 ? 4 : 1));
                    types.m_column = FreshColumn();
                    break;
                }
                case AEScalarFnResultRule::Integer: types.m_result = New(SQL_INTEGER); break;
                case AEScalarFnResultRule::BigInt: types.m_result = New(SQL_BIGINT); break;
                case AEScalarFnResultRule::Double: types.m_result = New(SQL_DOUBLE); break;
                case AEScalarFnResultRule::Date: types.m_result = New(SQL_TYPE_DATE); break;
                case AEScalarFnResultRule::Time: types.m_result = New(SQL_TYPE_TIME); break;
                case AEScalarFnResultRule::Timestamp: types.m_result = New(SQL_TYPE_TIMESTAMP); break;
                case AEScalarFnResultRule::TimeWithPrecision:
                case AEScalarFnResultRule::TimestampWithPrecision:
                {
                    types.m_result = New((AEScalarFnResultRule::TimeWithPrecision == in_row.m_result) ? SQL_TYPE_TIME : SQL_TYPE_TIMESTAMP);
                    const AEValueExpr* operand = Arg(in_arguments, 0);
                    // A literal argument gives the number of fraction digits, so 3 gives precision
                    // 3. Anything else is not known until the statement runs, and the full nine
                    // digits are kept.
                    const std::int32_t precision = (nullptr != DirectLiteral(operand)) ? GetIntegerLiteralValue(operand) : MAX_FRACTION_DIGITS;
                    if (precision < 0 || precision > MAX_FRACTION_DIGITS)
                    {
                        // The value is clamped to -1 or 10 before it is narrowed to 16 bits.
                        // Without this, 65539 would narrow to 3 and look like a valid precision;
                        // this way SetPrecision is handed a number that is still out of range.
                        types.m_result->SetPrecision(static_cast<std::int16_t>(std::clamp<std::int32_t>(precision, -1, MAX_FRACTION_DIGITS + 1)));
                    }
                    types.m_result->SetPrecision(static_cast<std::int16_t>(precision));
                    break;
                }
                default:
                    // Reached by a result rule that has no case in MakeNodeMetadata or here. A
                    // rule added to the table needs one in either place.
                    KELVO_ASSERT(false);
            }
            // The argument types by class.
            for (std::size_t i = 0; i < std::min<std::size_t>(ArgCount(in_arguments), in_row.m_classes.size()); ++i)
            {
                switch (in_row.m_classes[i])
                {
                    case AEScalarFnArgClass::Integer:
                    case AEScalarFnArgClass::SmallExact: types.m_arguments.push_back(New(SQL_INTEGER)); break;
                    // Dates and times are read as timestamps, a type that can hold either, so one
                    // reading serves both classes.
                    case AEScalarFnArgClass::Date:
                    case AEScalarFnArgClass::Time: types.m_arguments.push_back(New(SQL_TYPE_TIMESTAMP)); break;
                    case AEScalarFnArgClass::ApproximateNumeric:
                    case AEScalarFnArgClass::ExactNumeric: types.m_arguments.push_back(New(SQL_DOUBLE)); break;
                    case AEScalarFnArgClass::PowerExponent:
                        // Whether an exponent is read as a DOUBLE or as an INTEGER is the
                        // context's choice. ValidateArgumentType and ValidateLiterals ask the same
                        // question, and the three answers must agree.
                        types.m_arguments.push_back(New(in_context.IsPowerDoubleExponent() ? SQL_DOUBLE : SQL_INTEGER));
                        break;
                    default: break;
                }
            }
            return types;
        }

        AEScalarFnTypes MakeTimestampAdd(const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            // One maker serves both functions. TIMESTAMPDIFF returns from the middle with a count,
            // and the rest is for TIMESTAMPADD, which gives a timestamp. The count and keyword
            // checks come first because the code below reads the keyword as a literal.
            const bool add = (SE_FN_TIMESTAMPADD == in_row.m_id);
            CheckNumArgs(in_arguments, 3, kelvo_wstring(add ? u"TIMESTAMPADD" : u"TIMESTAMPDIFF"));
            CheckIntervalKeyword(in_arguments, add ? SE_ERR_INVALID_FIRST_ARG_FOR_TSADD : SE_ERR_INVALID_FIRST_ARG_FOR_TSDIFF);
            AEScalarFnTypes types;
            types.m_arguments.push_back(MakeCharacterMetadata(SQL_CHAR, 256));
            if (!add)
            {
                // As the server types the difference it is sent: a count of calendar units
                // (days and longer) is an INTEGER, one of hours and shorter a BIGINT.
                const kelvo_wstring& unit = Arg(in_arguments, 0)->GetAsLiteral()->GetLiteralValue();
                const bool isCalendar = IsKeyword(unit, "SQL_TSI_DAY") || IsKeyword(unit, "SQL_TSI_WEEK") ||
                                        IsKeyword(unit, "SQL_TSI_MONTH") || IsKeyword(unit, "SQL_TSI_QUARTER") ||
                                        IsKeyword(unit, "SQL_TSI_YEAR");
                types.m_result = New(isCalendar ? SQL_INTEGER : SQL_BIGINT);
                for (int i = 0; i < 2; ++i)
                {
                    types.m_arguments.push_back(New(SQL_TYPE_TIMESTAMP));
                    // Both timestamps are read with nine fraction digits, so that a difference in
                    // fractions of a second is not lost before it is taken.
                    types.m_arguments.back()->SetPrecision(MAX_FRACTION_DIGITS);
                }
                return types;
            }
            types.m_result = New(SQL_TYPE_TIMESTAMP);
            const AEValueExpr* timestamp = Arg(in_arguments, 2);
            const SqlTypeMetadata* metadata = IsParameter(timestamp) ? nullptr : GetOperandMetadata(timestamp);
            // The result starts from the operand's own fraction digits, or from nine when the
            // operand is a parameter.
            std::int16_t precision = (nullptr != metadata) ? metadata->GetPrecision() : MAX_FRACTION_DIGITS;
            if (IsKeyword(Arg(in_arguments, 0)->GetAsLiteral()->GetLiteralValue(), "SQL_TSI_FRAC_SECOND"))
            {
                // Adding fractions of a second can produce digits the operand did not have, so the
                // result gets all nine whatever the operand's precision.
                types.m_result->SetPrecision(MAX_FRACTION_DIGITS);
            }
            else
            {
                const AELiteral* literal = DirectLiteral(timestamp);
                if (nullptr != literal)
                {
                    // The text is checked as a timestamp before its digits are counted, so a
                    // malformed literal is reported as such and does not yield a precision.
                    CheckTimestampLiteral(timestamp);
                    if (literal->GetLiteralValue().GetAsUTF8().find('.') != std::string::npos)
                    {
                        const std::string text = literal->GetLiteralValue().GetAsUTF8();
                        // For '2024-01-01 10:00:00.25' the size is 22 and the last point is at
                        // index 19, so 22 - 19 - 1 = 2. A literal without a point keeps the
                        // precision its metadata gave.
                        precision = static_cast<std::int16_t>(std::min<std::size_t>(text.size() - text.rfind('.') - 1, MAX_FRACTION_DIGITS));
                    }
                }
                // A precision taken from the metadata may belong to a type that is no timestamp,
                // so it is brought into 0 to 9 before it is used as fraction digits.
                precision = std::clamp<std::int16_t>(precision, 0, MAX_FRACTION_DIGITS);
                types.m_result->SetPrecision(precision);
            }
            // The number of units is read as a BIGINT. It stands between the keyword and the
            // timestamp, in the order of the call.
            types.m_arguments.push_back(New(SQL_BIGINT));
            types.m_arguments.push_back(New(SQL_TYPE_TIMESTAMP));
            // The clamp is repeated because the fractional-second branch does not pass through the
            // one above. In that branch the argument keeps the operand's own precision although
            // the result has nine digits.
            types.m_arguments.back()->SetPrecision(std::clamp<std::int16_t>(precision, 0, MAX_FRACTION_DIGITS));
            return types;
        }

        /// IFNULL(a, b) gives the value of COALESCE(a, b), so it takes the type COALESCE takes:
        /// the common type of both (INT and DECIMAL(2,1) give DECIMAL(11,1), DATE and TIMESTAMP
        /// a TIMESTAMP), a bare NULL taking the other's. Null when that is not for the types
        /// to decide (a parameter) or when the pair has no common type.
        std::unique_ptr<SqlTypeMetadata> IfNullCommonType(const AEValueExpr* in_first, const AEValueExpr* in_second)
        {
            if (IsParameter(in_first) || IsParameter(in_second))
            {
                return nullptr;
            }
            const bool firstNull = AE_NT_VX_NULL == in_first->GetNodeType();
            const bool secondNull = AE_NT_VX_NULL == in_second->GetNodeType();
            if (firstNull || secondNull)
            {
                // With one bare NULL the other argument's type is taken. With two, the first one's
                // is, so the function still gives a type.
                return GetOperandMetadata((firstNull && !secondNull) ? in_second : in_first)->Clone();
            }
            // A pair without a common type is an answer here, not a failure: the exception is
            // turned into null and MakeIfNull falls back to the first argument's type. Other kinds
            // of exception pass through.
            try
            {
                return AEMetadataUtils::CoerceTypeMetadataSetOp(
                    *GetOperandMetadata(in_first), *GetOperandMetadata(in_second), AE_LTC_UNION);
            }
            catch (const SESqlErrorException&)
            {
                return nullptr;
            }
        }

        AEScalarFnTypes MakeIfNull(const AEValueList* in_arguments)
        {
            CheckNumArgs(in_arguments, 2, kelvo_wstring(u"IFNULL"));
            const SqlTypeMetadata* m0 = GetOperandMetadata(Arg(in_arguments, 0));
            const SqlTypeMetadata* m1 = GetOperandMetadata(Arg(in_arguments, 1));
            KELVO_ASSERT(nullptr != m0 && nullptr != m1);
            AEScalarFnTypes types;
            types.m_result = IfNullCommonType(Arg(in_arguments, 0), Arg(in_arguments, 1));
            // The fallback for a parameter or a pair without a common type. The first argument's
            // type is used, and two text or binary arguments take the longer length: 5 and 9 give
            // 9, so that either value fits.
            if (!types.m_result)
            {
                types.m_result = m0->Clone();
                if (m0->IsCharacterOrBinaryType() && m1->IsCharacterOrBinaryType())
                {
                    types.m_result->SetLength(std::max(m0->GetLength(), m1->GetLength()));
                }
            }
            // Both arguments are read in the result's type, so whichever is chosen can be returned
            // without another conversion.
            types.m_arguments.push_back(types.m_result->Clone());
            types.m_arguments.push_back(types.m_result->Clone());
            return types;
        }

        // DIV ------------------------------------------------------------------------------

        /// a DIV b: a BIGINT. Integers (and text, read as a BIGINT, as the server casts it)
        /// are both read as BIGINTs; beside a decimal each operand is read whole in its own
        /// digits and scale, an integer in its type's digits. Any other operand (a floating
        /// number, a date, a truth value, bytes), or text beside a decimal, the server refuses.
        AEScalarFnTypes MakeIntegralQuotient(const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            types.m_result = New(SQL_BIGINT);
            // An entry stays null for a parameter, a NULL or a text. The second loop reads null as
            // an operand without digits of its own.
            const SqlTypeMetadata* operands[2] = {};
            bool decimal = false;
            bool text = false;
            for (std::size_t i = 0; i < 2; ++i)
            {
                const AEValueExpr* argument = Arg(in_arguments, i);
                // A parameter or a NULL, negated or not, gives no evidence about the types and is
                // accepted beside anything.
                if (IsParameter(argument) || (AE_NT_VX_NULL == Unnegated(argument)->GetNodeType()))
                {
                    continue;
                }
                const SqlTypeMetadata* type = GetOperandMetadata(argument);
                if (type->IsAnyCharacterType())
                {
                    text = true;
                }
                else if (type->IsExactNumericType() && !type->IsIntegerType())
                {
                    // The flag is set for an exact type that is no integer. The integer test must
                    // follow this one and not replace it, because integers beside a decimal have
                    // to record their type as well.
                    decimal = true;
                    operands[i] = type;
                }
                else if (type->IsIntegerType())
                {
                    operands[i] = type;
                }
                else
                {
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_OPERAND_TYPE_FOR_DIV));
                }
            }
            // Tested after both operands have been seen, so the order in which the text and the
            // decimal were written does not matter.
            if (decimal && text)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_OPERAND_TYPE_FOR_DIV));
            }
            for (const SqlTypeMetadata* operand : operands)
            {
                // Without a decimal on either side both operands are read as BIGINTs, whatever was
                // recorded for them.
                if (!decimal)
                {
                    types.m_arguments.push_back(New(SQL_BIGINT));
                    continue;
                }
                MetadataPtr own = New(SQL_DECIMAL);
                // A null entry at this point is a parameter or a NULL, since text beside a decimal
                // has been refused. It is read as DECIMAL(38,0); the other operand keeps its own
                // digits and scale.
                own->SetPrecision((nullptr == operand) ? 38 : AEMetadataUtils::ExactOperandPrecision(*operand));
                own->SetScale((nullptr == operand) ? 0 : operand->GetScale());
                types.m_arguments.push_back(std::move(own));
            }
            return types;
        }

        // The server's own text functions -------------------------------------------------

        /// HEX as the server reads its argument: an integer (any number, cut to a BIGINT) in
        /// sixteen's digits of its 64-bit two's complement, bytes and text (as its UTF-8 bytes)
        /// two digits a byte; any other value as its text.
        AEScalarFnTypes MakeHex(const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const AEValueExpr* operand = Arg(in_arguments, 0);
            const SqlTypeMetadata* metadata = IsParameter(operand) ? nullptr : GetOperandMetadata(operand);
            const TypeAndLength tl = GetTypeAndLength(operand);
            MetadataPtr argument;
            // A 64-bit number has 16 hexadecimal digits, as each digit holds 4 bits. The branches
            // for bytes and text replace this number; the one for numbers keeps it.
            std::uint64_t digits = 16;
            // A length of 0 would hold no value: an empty argument is one of 1.
            const std::uint64_t length = std::max<std::uint64_t>(1, tl.m_length);
            // A BIT is tested ahead of the numbers so that it is not read as a BIGINT. The 16
            // digits suffice, since the longer word, "false", has five bytes and so ten digits.
            if ((nullptr != metadata) && (SQL_BIT == tl.m_type))
            {
                // A truth value as its word.
                argument = New(SQL_BIT);
            }
            else if ((nullptr != metadata) && AEUtils::IsTypeNumeric(metadata))
            {
                argument = New(SQL_BIGINT);
            }
            else if ((nullptr != metadata) && metadata->IsBinaryType())
            {
                argument = New(SQL_VARBINARY);
                argument->SetLength(static_cast<std::int64_t>(std::min<std::uint64_t>(length, MAX_RESULT_LENGTH)));
                // Adding the length to itself doubles it: 10 bytes give 20 digits. AddLengths
                // holds the sum to the ceiling, which a plain multiplication would not.
                digits = AddLengths(length, length);
            }
            else
            {
                // Narrow text is the server's UTF-8: up to four bytes a character.
                argument = MakeCharacterMetadata(SQL_VARCHAR, (nullptr == metadata) || metadata->IsAnyCharacterType() ? length : 256);
                const auto characters = static_cast<std::uint64_t>(argument->GetLength());
                // Four times the characters, then doubled for the digits: 10 characters give up to
                // 40 bytes and 80 digits. The nested additions each stop at the ceiling, so a very
                // long text does not overflow.
                const std::uint64_t bytes = AddLengths(AddLengths(characters, characters), AddLengths(characters, characters));
                digits = AddLengths(bytes, bytes);
            }
            types.m_result = MakeCharacterMetadata(SQL_VARCHAR, digits);
            types.m_column = FreshColumn();
            types.m_arguments.push_back(std::move(argument));
            return types;
        }

        /// UNHEX: the server's BINARY of the argument read as text (bytes as their text).
        AEScalarFnTypes MakeServerBytes(const AEValueList* in_arguments)
        {
            AEScalarFnTypes types;
            const AEValueExpr* operand = Arg(in_arguments, 0);
            const SqlTypeMetadata* metadata = IsParameter(operand) ? nullptr : GetOperandMetadata(operand);
            const TypeAndLength tl = GetTypeAndLength(operand);
            // A null type means a parameter, which is bound as text. A value that is neither text
            // nor bytes is written out and gets the fixed length 256.
            const bool text = (nullptr == metadata) || metadata->IsCharacterOrBinaryType();
            MetadataPtr argument = MakeCharacterMetadata(SQL_VARCHAR, text ? std::max<std::uint64_t>(1, tl.m_length) : 256);
            types.m_result = New(SQL_VARBINARY);
            // Two digits make one byte, and an odd count is rounded up: 5 characters give (5 + 1)
            // / 2 = 3 bytes. The lower bound keeps the type from having length 0.
            types.m_result->SetLength(std::max<std::int64_t>(1, (argument->GetLength() + 1) / 2));
            types.m_column = FreshColumn();
            types.m_arguments.push_back(std::move(argument));
            return types;
        }

        /// DATE_FORMAT: the server's STRING, the value read as a timestamp and the pattern as
        /// text. SOUNDEX (either spelling: the server answers both): four characters, or a text
        /// that begins with no letter as it is.
        AEScalarFnTypes MakeServerText(const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            if ((SE_FN_SOUNDEX == in_row.m_id) || (SE_FN_SERVER_SOUNDEX == in_row.m_id))
            {
                AEScalarFnTypes types;
                const TypeAndLength text = GetTypeAndLength(Arg(in_arguments, 0));
                // The code itself takes four characters, but a text that is returned unchanged
                // needs its own length: an operand of length 2 gives 4, and one of length 20 gives
                // 20.
                types.m_result = MakeCharacterMetadata(text.m_type, std::max<std::uint64_t>(4, text.m_length));
                types.m_column = FreshColumn();
                types.m_arguments.push_back(MakeCharacterMetadata(text.m_type, text.m_length));
                return types;
            }
            if (SE_FN_HEX == in_row.m_id)
            {
                return MakeHex(in_arguments);
            }
            KELVO_ASSERT(SE_FN_DATE_FORMAT == in_row.m_id);
            AEScalarFnTypes types;
            // The length of the output depends on the pattern, so a fixed length of 4096 is used
            // and the pattern's length is not consulted.
            types.m_result = MakeCharacterMetadata(SQL_VARCHAR, 4096);
            types.m_column = FreshColumn();
            MetadataPtr value = New(SQL_TYPE_TIMESTAMP);
            value->SetPrecision(MAX_FRACTION_DIGITS);
            types.m_arguments.push_back(std::move(value));
            const TypeAndLength pattern = GetTypeAndLength(Arg(in_arguments, 1));
            // A pattern that is not text is read as a VARCHAR of 255. Otherwise its own type and
            // length are kept, with a parameter counting as CHAR(255).
            const bool text = IsNarrowCharacter(pattern.m_type) || IsWideCharacter(pattern.m_type);
            types.m_arguments.push_back(MakeCharacterMetadata(text ? pattern.m_type : SQL_VARCHAR, text ? pattern.m_length : 255));
            return types;
        }

        /// A literal DATE_FORMAT pattern is read when the statement is prepared: a letter the
        /// driver does not format is refused by name then, not at the first row.
        void ValidateServerDatePattern(const AEValueList* in_arguments)
        {
            const AELiteral* literal = DirectLiteral(Arg(in_arguments, 1));
            // A pattern from a column or a parameter has no text to read yet, and a literal that
            // is no character string is not read as a pattern. Both are left to the later checks.
            if ((nullptr == literal) || (PS_LITERAL_CHARSTR != literal->GetLiteralType()))
            {
                return;
            }
            const kelvo_wstring& text = literal->GetLiteralValue();
            // The pattern that was read is dropped: the call is made for the exception an
            // unsupported letter raises. A null text is read as an empty pattern.
            SEReadServerDatePattern(text.IsNull() ? std::string() : text.GetAsUTF8());
        }

        // Validation -----------------------------------------------------------------------

        /// The types of each class, in the order they are tried.
        const std::vector<std::int16_t>& ClassTypes(AEScalarFnArgClass in_class)
        {
            // The rows are found by the numeric value of the class, so their order must match the
            // order of AEScalarFnArgClass. A row inserted in the middle would shift the types of
            // the classes after it. The table is built on first use and shared by later calls.
            static const std::vector<std::int16_t> s_classes[] = {
                {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_WCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR},
                {SQL_NUMERIC, SQL_DECIMAL},
                {SQL_FLOAT, SQL_REAL},
                {SQL_INTEGER, SQL_TINYINT, SQL_SMALLINT, SQL_BIGINT},
                {SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, SQL_DATE, SQL_TIMESTAMP, SQL_CHAR, SQL_VARCHAR, SQL_WCHAR, SQL_WVARCHAR},
                {SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_TIME, SQL_TIMESTAMP, SQL_CHAR, SQL_VARCHAR, SQL_WCHAR, SQL_WVARCHAR},
                {SQL_TYPE_TIMESTAMP, SQL_TYPE_TIME, SQL_TYPE_DATE, SQL_TIMESTAMP, SQL_TIME, SQL_DATE, SQL_CHAR, SQL_VARCHAR, SQL_WCHAR, SQL_WVARCHAR},
                {SQL_INTERVAL_DAY, SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_DAY_TO_MINUTE, SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_HOUR,
                 SQL_INTERVAL_HOUR_TO_MINUTE, SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE, SQL_INTERVAL_MINUTE_TO_SECOND,
                 SQL_INTERVAL_MONTH, SQL_INTERVAL_SECOND, SQL_INTERVAL_YEAR, SQL_INTERVAL_YEAR_TO_MONTH, SQL_CHAR, SQL_VARCHAR,
                 SQL_WCHAR, SQL_WVARCHAR},
                {SQL_NUMERIC, SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER},
            };
            const auto index = static_cast<std::size_t>(in_class);
            // A class whose value lies past the last row has no list of types. It is refused as an
            // invalid argument, so no memory beyond the table is read.
            if (index >= std::size(s_classes))
            {
                SETHROW_INVALID_ARG();
            }
            return s_classes[index];
        }

        void ValidateArgumentType(
            AEMetadataContext& in_context,
            std::int32_t in_id,
            std::int16_t in_actualArgType,
            AEScalarFnArgClass in_class,
            std::uint16_t in_argNumber)
        {
            // These two classes put no condition on the argument's type, so the function returns
            // before the table is consulted.
            if (AEScalarFnArgClass::Any == in_class || AEScalarFnArgClass::None == in_class)
            {
                return;
            }
            if (AEScalarFnArgClass::PowerExponent == in_class)
            {
                // The class of an exponent depends on the context and is replaced by a concrete
                // one before the lookup. The choice matches the argument type MakeFixed gives it.
                in_class = in_context.IsPowerDoubleExponent() ? AEScalarFnArgClass::ApproximateNumeric : AEScalarFnArgClass::Integer;
            }
            ISupportedConversions& conversions = in_context.GetSupportedConversions();
            for (const std::int16_t target : ClassTypes(in_class))
            {
                // One supported conversion is enough: the argument is accepted as soon as its type
                // converts to a member of the class, so a listed type does not have to match
                // exactly.
                if (conversions.IsSupportedConversion(in_actualArgType, target))
                {
                    return;
                }
            }
            // Reached when no type of the class can be converted to. The argument number is
            // counted from 1, as callers add 1 to their index.
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INCOMP_ARG_TYPE_FOR_SCALAR_FN),
                AEMakeTextParams({TypeName(in_actualArgType), kelvo_wstring(std::to_string(in_argNumber)), SEGetStringForScalarFn(in_id)}));
        }

        /// Whether a value is read from rows: a column, an aggregate or a subquery within it.
        bool ReadsRows(const AENode* in_node)
        {
            // These node kinds answer at once, without a look at their children. A subquery
            // therefore counts as reading rows as a whole, even one that selects a constant.
            switch (in_node->GetNodeType())
            {
                case AE_NT_VX_COLUMN:
                case AE_NT_VX_PROXY_COLUMN:
                case AE_NT_VX_AGGR_FN:
                case AE_NT_VX_COUNTSTAR:
                case AE_NT_VX_VALUE_SUBQUERY:
                    return true;
                default:
                    break;
            }
            // The search goes down through the operands and stops at the first hit, so "1 + a" is
            // found by its column. An expression of literals and parameters is searched to the end
            // and gives false.
            for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
            {
                if (ReadsRows(in_node->GetChild(i)))
                {
                    return true;
                }
            }
            return false;
        }

        /// ROUND and BROUND, as the server takes them: a number or text (a truth value, a date
        /// or bytes it refuses), to places that are a constant, not read from rows.
        void CheckRoundingArguments(const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            const AEValueExpr* operand = Arg(in_arguments, 0);
            bool refused = false;
            // A parameter has no type yet and a NULL fits anywhere, so neither is tested for its
            // type.
            if (!IsParameter(operand) && (AE_NT_VX_NULL != Unnegated(operand)->GetNodeType()))
            {
                const SqlTypeMetadata* type = GetOperandMetadata(operand);
                refused = (nullptr != type) && !type->IsExactNumericType() && !type->IsIntegerType() && !type->IsApproximateNumericType() &&
                          !type->IsAnyCharacterType();
            }
            const AEValueExpr* places = Arg(in_arguments, 1);
            // Constant expressions and parameters pass as places, since the test looks for values
            // read from rows and not for a literal. Both refusals share one error that names the
            // function.
            if (refused || ((nullptr != places) && ReadsRows(places)))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ROUNDING_ARGUMENT), AEMakeTextParams({kelvo_wstring(std::string(in_row.m_name))}));
            }
        }

        // The values read here are dropped: reading them early makes a malformed literal fail when
        // the statement is prepared and not at a row. Arguments that are no literals are skipped,
        // as their values are unknown.
        void ValidateLiterals(AEMetadataContext& in_context, const AEScalarFnInfo& in_row, const AEValueList* in_arguments)
        {
            const std::size_t count = ArgCount(in_arguments);
            switch (in_row.m_literal)
            {
                case AEScalarFnLiteralCheck::Integer:
                case AEScalarFnLiteralCheck::Double:
                case AEScalarFnLiteralCheck::Timestamp:
                    for (std::size_t i = 0; i < count; ++i)
                    {
                        const AEValueExpr* operand = Arg(in_arguments, i);
                        if (nullptr == DirectLiteral(operand))
                        {
                            continue;
                        }
                        if (AEScalarFnLiteralCheck::Integer == in_row.m_literal)
                        {
                            GetIntegerLiteralValue(operand);
                        }
                        else if (AEScalarFnLiteralCheck::Timestamp == in_row.m_literal)
                        {
                            CheckTimestampLiteral(operand);
                        }
                        else
                        {
                            // The comparison with 0.0 below also holds for a negated zero, because
                            // -0.0 equals 0.0. MOD(a, -0) is therefore refused like MOD(a, 0).
                            const double value = GetDoubleLiteralValue(operand);
                            // Only a zero divisor is refused: the check is called for it alone.
                            if ((AEScalarFnDomain::NonZeroDivisor == in_row.m_domain) && (1 == i) && (0.0 == value))
                            {
                                AEScalarFnMetadataFactory::ValidateModArgs(value);
                            }
                        }
                    }
                    break;
                case AEScalarFnLiteralCheck::IntegerSecond:
                    // Just the second argument must be an integer here; the first is left to the
                    // class check.
                    if (nullptr != DirectLiteral(Arg(in_arguments, 1)))
                    {
                        GetIntegerLiteralValue(Arg(in_arguments, 1));
                    }
                    break;
                case AEScalarFnLiteralCheck::DoubleThenInteger:
                    // The two literals are tested separately, so a literal beside a column is
                    // still read.
                    if (nullptr != DirectLiteral(Arg(in_arguments, 0)))
                    {
                        GetDoubleLiteralValue(Arg(in_arguments, 0));
                    }
                    if (nullptr != DirectLiteral(Arg(in_arguments, 1)))
                    {
                        GetIntegerLiteralValue(Arg(in_arguments, 1));
                    }
                    break;
                case AEScalarFnLiteralCheck::BothLiterals:
                {
                    const AEValueExpr* a0 = Arg(in_arguments, 0);
                    const AEValueExpr* a1 = Arg(in_arguments, 1);
                    // Unlike the case above, nothing is read unless both arguments are literals: a
                    // single one beside a column is left to run time.
                    if (nullptr == DirectLiteral(a0) || nullptr == DirectLiteral(a1))
                    {
                        break;
                    }
                    // Each is read as its type; any values are the server's to answer (NaN,
                    // an infinity), as of a column's.
                    GetDoubleLiteralValue(a0);
                    // POWER with an integer exponent has its second literal read as an integer, so
                    // a fraction there is an error. With a DOUBLE exponent it is read like the
                    // first.
                    if ((SE_FN_POWER == in_row.m_id) && !in_context.IsPowerDoubleExponent())
                    {
                        GetIntegerLiteralValue(a1);
                    }
                    else
                    {
                        GetDoubleLiteralValue(a1);
                    }
                    break;
                }
                default:
                    break;
            }
        }

        void ValidateCastCall(AEMetadataContext& in_context, const AEValueList* in_arguments, bool in_isConvert)
        {
            // CastKeyword returns its string by value, and the reference keeps that temporary
            // alive until the end of the function, so the keyword can still be passed to
            // ValidateConvert. The call also checks the number of arguments.
            const kelvo_wstring& keyword = CastKeyword(in_arguments, in_isConvert);
            const std::int16_t target = AEScalarFnMetadataFactory::GetCastTargetType(in_context, keyword, in_isConvert);
            const AEValueExpr* source = Arg(in_arguments, 0);
            // A parameter has no type from which a conversion could be judged. The keyword has
            // already been resolved by now, so an unknown target is still refused.
            if (IsParameter(source))
            {
                return;
            }
            const SqlTypeMetadata* metadata = GetOperandMetadata(source);
            KELVO_ASSERT(nullptr != metadata);
            AEScalarFnMetadataFactory::ValidateConvert(in_context, *metadata, target, keyword, in_isConvert);
        }

        /// The type an argument is checked by: a parameter takes whatever it is given.
        bool ArgumentType(const AEValueExpr* in_operand, std::int16_t& out_type)
        {
            if (IsParameter(in_operand))
            {
                // The output is left as it was, so callers may use it only after a true result.
                return false;
            }
            const SqlTypeMetadata* metadata = ReadOperandMetadata(in_operand);
            KELVO_ASSERT(nullptr != metadata);
            out_type = metadata->GetSqlType();
            return true;
        }
    }

    // The complete form of the types: an argument type object exists for whatever the maker noted.
    // It wraps MakeNodeMetadata, so both give the same result type for the same call.
    AEScalarFnTypes AEBuiltInScalarFnCatalog::MakeNewMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        AEScalarFnTypes types = MakeNodeMetadata(in_context, in_name, in_functionId, in_arguments);
        if (0 != types.m_unmadeArguments.m_count)
        {
            // A note may ask for a copy of the result, so the result must exist before the notes
            // are turned into types. When there are no notes, the maker has filled the list itself
            // and it is returned unchanged.
            KELVO_ASSERT(types.m_result);
            types.m_unmadeArguments.MakeAll(*types.m_result, types.m_arguments);
        }
        return types;
    }

    // Makes the types but may leave arguments as notes in m_unmadeArguments; a caller that reads
    // m_arguments has to allow for that. Arguments are counted before a maker that does not count
    // them itself, since makers fetch them by position.
    AEScalarFnTypes AEBuiltInScalarFnCatalog::MakeNodeMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        AEMetadataContext& context = ContextOrDefault(in_context);
        const AEScalarFnInfo& row = Row(in_functionId, in_name);
        switch (row.m_result)
        {
            case AEScalarFnResultRule::NumericOfArgument:
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                return MakeNumericOfArgument(row, in_arguments);
            case AEScalarFnResultRule::CharacterOfArgument:
            case AEScalarFnResultRule::Repeat:
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                return MakeCharacterFunction(row, in_arguments);
            case AEScalarFnResultRule::LowerCase:
                CheckRowArgs(in_arguments, 1, row, in_name);
                return MakeLowerCase(in_arguments);
            case AEScalarFnResultRule::Concat:
            case AEScalarFnResultRule::Insert:
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                return MakeConcatLike(row, in_arguments);
            case AEScalarFnResultRule::Replace:
                CheckRowArgs(in_arguments, 3, row, in_name);
                return MakeReplace(in_arguments);
            case AEScalarFnResultRule::Mod:
                CheckRowArgs(in_arguments, 2, row, in_name);
                return MakeMod(in_arguments);
            case AEScalarFnResultRule::IntegralQuotient:
                CheckRowArgs(in_arguments, 2, row, in_name);
                return MakeIntegralQuotient(in_arguments);
            // IFNULL, EXTRACT, the timestamp functions and CAST check their argument counts inside
            // their makers, so no count check stands here.
            case AEScalarFnResultRule::Common:
                return MakeIfNull(in_arguments);
            case AEScalarFnResultRule::Extract:
                return MakeExtract(in_arguments);
            case AEScalarFnResultRule::TimestampAdd:
            case AEScalarFnResultRule::BigInt:
                // The BIGINT rule is shared with functions that have a plain fixed type, so the id
                // decides. The two timestamp functions go to their own maker, and the others
                // continue to MakeFixed.
                if (SE_FN_TIMESTAMPADD == row.m_id || SE_FN_TIMESTAMPDIFF == row.m_id)
                {
                    return MakeTimestampAdd(row, in_arguments);
                }
                break;
            case AEScalarFnResultRule::Cast:
                return MakeCast(context, in_arguments, SE_FN_CONVERT == row.m_id);
            case AEScalarFnResultRule::ServerText:
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                return MakeServerText(row, in_arguments);
            case AEScalarFnResultRule::ServerBytes:
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                return MakeServerBytes(in_arguments);
            case AEScalarFnResultRule::Integer:
                // An INTEGER result covers text functions and others. The class of the first
                // argument tells them apart: a text goes to the makers here, the rest to
                // MakeFixed.
                if (AEScalarFnArgClass::Character == row.m_classes[0])
                {
                    // ASCII, LENGTH, LOCATE
                    CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                    if (SE_FN_LOCATE == row.m_id || SE_FN_LOCATE3 == row.m_id || SE_FN_SERVER_LOCATE == row.m_id ||
                        SE_FN_SERVER_LOCATE3 == row.m_id)
                    {
                        AEScalarFnTypes types;
                        types.m_result = New(SQL_INTEGER);
                        // Both texts are read in one common type so they can be compared, each
                        // with its own length. The other functions in this group have a single
                        // text and use MakeCharacterFunction.
                        const std::int16_t common = StringCommonType(Arg(in_arguments, 0), Arg(in_arguments, 1));
                        types.m_arguments.push_back(MakeCharacterMetadata(common, GetTypeAndLength(Arg(in_arguments, 0)).m_length));
                        types.m_arguments.push_back(MakeCharacterMetadata(common, GetTypeAndLength(Arg(in_arguments, 1)).m_length));
                        // The form with three arguments adds the position to start from, read as
                        // an INTEGER.
                        if (3 == row.m_minArgs)
                        {
                            types.m_arguments.push_back(New(SQL_INTEGER));
                        }
                        return types;
                    }
                    return MakeCharacterFunction(row, in_arguments);
                }
                break;
            default:
                break;
        }
        return MakeFixed(context, row, in_arguments);
    }

    // Returns quietly for an acceptable call and throws otherwise. Cases that return have done
    // their whole check; cases that break add their own test and then go on to the shared checks
    // of count, argument class and literals below.
    void AEBuiltInScalarFnCatalog::ValidateMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        AEMetadataContext& context = ContextOrDefault(in_context);
        const AEScalarFnInfo& row = Row(in_functionId, in_name);
        switch (row.m_id)
        {
            case SE_FN_EXTRACT:
            {
                CheckNumArgs(in_arguments, 2, kelvo_wstring(u"EXTRACT"));
                const AEValueExpr* source = Arg(in_arguments, 1);
                const SqlTypeMetadata* metadata = GetOperandMetadata(source);
                KELVO_ASSERT(nullptr != metadata);
                CheckExtractSource(*metadata);
                // A text literal must read as a timestamp now. Text from a column passes here, as
                // its content is not known before it is read.
                if (metadata->IsAnyCharacterType() && nullptr != DirectLiteral(source))
                {
                    CheckTimestampLiteral(source);
                }
                return;
            }
            case SE_FN_TIMESTAMPADD:
            case SE_FN_TIMESTAMPDIFF:
            {
                const bool add = (SE_FN_TIMESTAMPADD == row.m_id);
                CheckNumArgs(in_arguments, 3, kelvo_wstring(add ? u"TIMESTAMPADD" : u"TIMESTAMPDIFF"));
                CheckIntervalKeyword(in_arguments, add ? SE_ERR_INVALID_FIRST_ARG_FOR_TSADD : SE_ERR_INVALID_FIRST_ARG_FOR_TSDIFF);
                // The classes of the second and third arguments, which is why the loop reads them
                // at i - 1. The first argument is the unit keyword and has been checked by name.
                const AEScalarFnArgClass classes[] = {add ? AEScalarFnArgClass::Integer : AEScalarFnArgClass::DateTime, AEScalarFnArgClass::DateTime};
                for (std::size_t i = 1; i < 3; ++i)
                {
                    std::int16_t type = 0;
                    if (ArgumentType(Arg(in_arguments, i), type))
                    {
                        ValidateArgumentType(context, row.m_id, type, classes[i - 1], static_cast<std::uint16_t>(i + 1));
                    }
                }
                // A literal number of units must fit a 32-bit integer, as GetIntegerLiteralValue
                // reads it, although the argument itself is typed as a BIGINT.
                if (add && nullptr != DirectLiteral(Arg(in_arguments, 1)))
                {
                    GetIntegerLiteralValue(Arg(in_arguments, 1));
                }
                // TIMESTAMPADD has its single timestamp at index 2, because index 1 is the number
                // of units. TIMESTAMPDIFF has timestamps at both places.
                for (std::size_t i = add ? 2 : 1; i < 3; ++i)
                {
                    if (nullptr != DirectLiteral(Arg(in_arguments, i)))
                    {
                        CheckTimestampLiteral(Arg(in_arguments, i));
                    }
                }
                return;
            }
            case SE_FN_IFNULL:
            {
                CheckNumArgs(in_arguments, 2, kelvo_wstring(u"IFNULL"));
                const SqlTypeMetadata* m0 = GetOperandMetadata(Arg(in_arguments, 0));
                const SqlTypeMetadata* m1 = GetOperandMetadata(Arg(in_arguments, 1));
                KELVO_ASSERT(nullptr != m0 && nullptr != m1);
                // The question is asked in one direction, from the first argument's type to the
                // second's, and the message then names the second argument's type.
                if (!context.GetSupportedConversions().IsSupportedConversion(m0->GetSqlType(), m1->GetSqlType()))
                {
                    SETHROW_SQL_ERROR(
                        SESqlError(SE_ERR_INCOMP_ARG_TYPE_FOR_SCALAR_FN),
                        AEMakeTextParams({TypeName(m1->GetSqlType()), kelvo_wstring(u"2"), SEGetStringForScalarFn(69)}));
                }
                return;
            }
            case SE_FN_CONVERT:
            case SE_FN_CAST:
                ValidateCastCall(context, in_arguments, SE_FN_CONVERT == row.m_id);
                return;
            case SE_FN_DATE_FORMAT:
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                // The pattern is checked first and the shared checks follow, so a bad pattern
                // letter is reported ahead of an unsuitable first argument.
                ValidateServerDatePattern(in_arguments);
                break;
            case SE_FN_SOUNDEX:
            case SE_FN_SERVER_SOUNDEX:
            {
                // The server takes text alone (a NULL or a parameter too): a number, a date,
                // a truth value or bytes are refused, as the server refuses them.
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                const AEValueExpr* operand = Arg(in_arguments, 0);
                std::int16_t type = 0;
                // The order of the tests matters: a NULL is let through first, then ArgumentType
                // answers false for a parameter, and the type is looked at only after it has been
                // filled in.
                if ((AE_NT_VX_NULL != Unnegated(operand)->GetNodeType()) && ArgumentType(operand, type) &&
                    !Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->IsAnyCharacterType(type))
                {
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ARG_FOR_SOUNDEX));
                }
                break;
            }
            case SE_FN_DIV:
                // The operands were told apart as the types were made.
                CheckRowArgs(in_arguments, 2, row, in_name);
                return;
            case SE_FN_ROUND:
            case SE_FN_BROUND:
                CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
                // Stricter than the class check that follows: here the kind of operand and the
                // constancy of the places are tested, and the shared checks then deal with
                // conversions and literal text.
                CheckRoundingArguments(row, in_arguments);
                break;
            case SE_FN_RAND1:
                // Each opening seeds the generator once, from a constant.
                if (ReadsRows(Arg(in_arguments, 0)))
                {
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_UNFOLDABLE_SEED));
                }
                break;
            default:
                break;
        }
        // For several cases above the count has been checked already, and repeating it costs
        // little. For functions without a case of their own this is the first check, and the loop
        // below depends on it to stay within the row's classes.
        CheckRowArgs(in_arguments, row.m_minArgs, row, in_name);
        // LOWER and UPPER report their refusals as LCASE and UCASE.
        const std::int32_t messageId = (SE_FN_LOWER == row.m_id) ? SE_FN_LCASE : ((SE_FN_UPPER == row.m_id) ? SE_FN_UCASE : row.m_id);
        for (std::size_t i = 0; i < ArgCount(in_arguments); ++i)
        {
            std::int16_t type = 0;
            // A parameter gives no type and is skipped, so it is accepted in every position. The
            // number passed on counts from 1, as the message shows it.
            if (ArgumentType(Arg(in_arguments, i), type))
            {
                ValidateArgumentType(context, messageId, type, row.m_classes[i], static_cast<std::uint16_t>(i + 1));
            }
        }
        // Literals are read after the types have been accepted, so an argument of the wrong type
        // is reported as that and not as unreadable text.
        ValidateLiterals(context, row, in_arguments);
    }

    // The instance is initialized at compile time, so it can be used from other static
    // initializers without depending on their order.
    constinit AEBuiltInScalarFnCatalog AEBuiltInScalarFnCatalog::s_instance;
}
