#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <string_view>
#include <string>
#include <tuple>

#include <sql.h>
#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* LITERAL_UNIT = "AELiteral";

        /// The largest number of digits an exact numeric literal keeps as DECIMAL.
        constexpr std::uint16_t MAX_DECIMAL_PRECISION = 134;

        /// The precision an exact numeric literal is raised to at least: the server types a
        /// literal by its own digits.
        constexpr std::int16_t MIN_DECIMAL_PRECISION = 1;

        Support::SqlTypeMetadataFactory& Factory()
        {
            return *Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance();
        }

        const Support::SqlDataTypeUtilities& TypeUtilities()
        {
            return *Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance();
        }

        kelvo_wstring TrimTrailingBlanks(const kelvo_wstring& in_value)
        {
            std::u16string text = in_value.GetAsPlatformWString();
            while (!text.empty() && ((u' ' == text.back()) || (u'\t' == text.back())))
            {
                text.pop_back();
            }
            return kelvo_wstring(text.c_str());
        }

        /// Precision and scale of an exact numeric text; a number outside the exact numeric
        /// range is the user's error.
        void ExactNumericShape(const kelvo_wstring& in_value, std::int16_t& out_precision, std::int16_t& out_scale)
        {
            Support::TDWExactNumericType number;
            try
            {
                number.Set(in_value, true);
            }
            catch (const Support::ErrorException& error)
            {
                if (kelvo_wstring(u"TDWNumericOutOfRangeError") != error.GetMessageKeyOrText())
                {
                    throw;
                }
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_MAX_PRECISION_EXCEEDED),
                    AEMakeTextParams({in_value, kelvo_wstring(u"134")}));
            }
            out_precision = static_cast<std::int16_t>(number.GetPrecision());
            out_scale = static_cast<std::int16_t>((number.GetScale() < 0) ? 0 : number.GetScale());
        }

        /// The number of characters after the last "." (trailing blanks removed); 0 without one.
        std::int16_t FractionDigits(const kelvo_wstring& in_value)
        {
            const std::u16string text = TrimTrailingBlanks(in_value).GetAsPlatformWString();
            const std::size_t dot = text.rfind(u'.');
            return (std::u16string::npos == dot) ? 0 : static_cast<std::int16_t>(text.size() - dot - 1);
        }

        /// The type of an integer literal's text (digits, a minus sign folded in by the builder
        /// when not unsigned), as the server types it: INTEGER when the value fits one, else
        /// BIGINT. The lexer makes integer literals of digits that fit; anything else is a
        /// caller's fault, refused without an exception of the runtime escaping. A signed
        /// literal's magnitude reaches one further (the least INTEGER, the least BIGINT).
        std::int16_t IntegerTypeOf(std::uint64_t in_value, bool in_isNegative, bool /* in_isUnsigned */)
        {
            const std::uint64_t extra = in_isNegative ? 1U : 0U;
            const std::uint64_t integerLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + extra;
            return (in_value <= integerLimit) ? SQL_INTEGER : SQL_BIGINT;
        }

        /// Whether an unsigned literal's digits exceed the largest signed BIGINT: only such a
        /// literal keeps an unsigned type (the server's integers are all signed).
        bool BeyondSignedRange(const kelvo_wstring& in_digits)
        {
            std::uint64_t value = 0;
            const std::string digits = in_digits.GetAsAnsiString(Support::ENC_UTF8);
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            return (std::errc() != error) || (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        }

        // Out of line: a literal of a few digits is typed by its constructor's own reading.
        [[gnu::noinline]] std::int16_t IntegerLiteralType(std::string_view in_digits, bool in_isUnsigned)
        {
            const bool negative = !in_isUnsigned && !in_digits.empty() && ('-' == in_digits.front());
            const char* const first = in_digits.data() + (negative ? 1 : 0);
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(first, in_digits.data() + in_digits.size(), value);
            if ((std::errc() != error) || (in_digits.data() + in_digits.size() != end) || (first == end))
            {
                PS_THROW_INVALID_ARG(LITERAL_UNIT);
        }
        if (negative && (value > AE_LEAST_BIGINT_MAGNITUDE))
        {
            PS_THROW_INVALID_ARG(LITERAL_UNIT);
        }
        return IntegerTypeOf(value, negative, in_isUnsigned);
        }

        /// The SQL type, precision and scale a literal's kind and text give.
        std::int16_t GetSqlTypeForLiteral(
            std::int32_t in_kind,
            const kelvo_wstring& in_value,
            bool in_isWide,
            bool in_isUnsigned,
            std::int16_t& out_precision,
            std::int16_t& out_scale)
        {
            out_precision = 0;
            out_scale = 0;
            switch (in_kind)
            {
                case PS_LITERAL_APPROXNUM:
                    // A number with an exponent is a DOUBLE, as the server types it (1e7 is
                    // 1.0E7, not 10000000), refused beyond a DOUBLE's range as the server
                    // refuses it (1e400 is no infinity).
                    if (std::isinf(Support::NumberConverter::ConvertWStringToDouble(in_value, true)))
                    {
                        SETHROW_SQL_ERROR(SESqlError(SE_ERR_RANGE_OVERFLOW));
                    }
                    return SQL_DOUBLE;
                case PS_LITERAL_DECIMAL:
                    ExactNumericShape(in_value, out_precision, out_scale);
                    return (out_precision <= MAX_DECIMAL_PRECISION) ? SQL_DECIMAL : SQL_DOUBLE;
                case PS_LITERAL_HEXSTR:
                    return SQL_BINARY;
                case PS_LITERAL_CHARSTR:
                    return in_isWide ? SQL_WCHAR : SQL_CHAR;
                case PS_LITERAL_KEYWORD:
                    return SQL_CHAR;
                case PS_LITERAL_BOOLEAN:
                    return SQL_BIT;
                case PS_LITERAL_DATE:
                    Support::TDWDate(in_value, true);
                    return SQL_TYPE_DATE;
                case PS_LITERAL_GUID:
                    Support::TDWGuid(in_value, true);
                    return SQL_GUID;
                case PS_LITERAL_TIME:
                {
                    const Support::TDWTime time(in_value, true);
                    out_precision = (0 != time.Fraction) ? FractionDigits(in_value) : 0;
                    return SQL_TYPE_TIME;
                }
                case PS_LITERAL_TIMESTAMP:
                {
                    const Support::TDWTimestamp timestamp(in_value, true);
                    out_precision = (0 != timestamp.Fraction) ? FractionDigits(in_value) : 0;
                    return SQL_TYPE_TIMESTAMP;
                }
                case PS_LITERAL_USINT:
                {
                    // Only ASCII digits and a sign can be read: any other character is
                    // refused as the digits' reader would refuse it.
                    std::string digits;
                    digits.reserve(static_cast<std::size_t>(in_value.GetLength()));
                    const char16_t* const units = in_value.GetConstBuffer();
                    for (std::int32_t index = 0; index < in_value.GetLength(); ++index)
                    {
                        if ((0 == units[index]) || (units[index] >= 0x80))
                        {
                            PS_THROW_INVALID_ARG(LITERAL_UNIT);
                        }
                        digits.push_back(static_cast<char>(units[index]));
                    }
                    return IntegerLiteralType(digits, in_isUnsigned);
                }
                default:
                    PS_THROW_INVALID_ARG(LITERAL_UNIT);
            }
        }

        /// The column attributes of every literal: a constant's collation is coercible.
        const DSI::DSIColumnMetadata& LiteralColumnMetadata()
        {
            // Never destroyed: nodes may outlive the statics of the process at exit.
            static const DSI::DSIColumnMetadata* const s_literal = [] {
                auto* const metadata = new DSI::DSIColumnMetadata();
                metadata->m_collatingCoercibility = 0;
                return metadata;
            }();
            return *s_literal;
        }

        /// Length of the text in code units of the encoding.
        std::int64_t LengthIn(const kelvo_wstring& in_value, Support::EncodingType in_encoding)
        {
            switch (in_encoding)
            {
                case Support::ENC_UTF16_LE:
                case Support::ENC_UTF16_BE:
                    return in_value.GetLength();
                case Support::ENC_UTF32_LE:
                case Support::ENC_UTF32_BE:
                {
                    std::int64_t codePoints = 0;
                    for (char16_t unit : in_value.GetAsPlatformWString())
                    {
                        if ((unit < 0xDC00) || (unit > 0xDFFF))
                        {
                            ++codePoints;
                        }
                    }
                    return codePoints;
                }
                default:
                    return static_cast<std::int64_t>(in_value.GetAsAnsiString(in_encoding).size());
            }
        }
    }

    namespace
    {
        using KeptPlainRecord = std::atomic<const Support::SqlTypeMetadata*>;

        /// The records literals share (see AELiteral::ReadTypeRecord), by shape.
        struct SharedLiteralRecords
        {
            using Shape = std::tuple<std::int16_t, bool, std::int16_t, std::int16_t>;

            /// The SQL types a shape of the type alone is found for without the lock (the
            /// standard ones and the intervals).
            static constexpr std::int16_t LEAST_PLAIN_TYPE = -16;
            static constexpr std::size_t PLAIN_TYPES = 144;

            std::mutex m_lock;
            std::map<Shape, std::unique_ptr<Support::SqlTypeMetadata>> m_records;
            /// The records of the shapes of a type alone, by signedness and type, once kept.
            KeptPlainRecord m_plain[2][PLAIN_TYPES] = {};
        };

        SharedLiteralRecords* SharedRecords()
        {
            // Never destroyed: nodes may outlive the statics of the process at exit. A record
            // once kept is never changed nor removed, so a reference to it stays valid unlocked.
            static SharedLiteralRecords* const s_shared = new SharedLiteralRecords();
            return s_shared;
        }

        /// The slot of the kept record of a type alone (no precision, no scale), or null for a
        /// type outside the slots. Only a type that is neither character nor binary is ever
        /// kept in one.
        KeptPlainRecord* PlainSlot(std::int16_t in_sqlType, bool in_isUnsigned)
        {
            const std::size_t slot =
                static_cast<std::size_t>(static_cast<std::int32_t>(in_sqlType) - SharedLiteralRecords::LEAST_PLAIN_TYPE);
            return (slot < SharedLiteralRecords::PLAIN_TYPES) ? &SharedRecords()->m_plain[in_isUnsigned ? 1 : 0][slot] : nullptr;
        }

        /// A copy of the record, as a pointer to own. Flattened: the copy's holder, empty once
        /// let go of, then ends in line, where a call to end it ran for every literal typed.
        [[gnu::flatten]] Support::SqlTypeMetadata* ReleasedCopy(const Support::SqlTypeMetadata& in_record)
        {
            return in_record.Clone().release();
        }
    }

    // A large IN or VALUES list holds a node per literal: one more byte moves every node into
    // the next allocation size.
    static_assert(sizeof(AELiteral) <= 72, "a literal node outgrew its allocation size");

    AELiteral::AELiteral(std::int32_t in_literalKind, const kelvo_wstring& in_text, bool in_isWide, bool in_isUnsigned)
        : AELiteral(in_literalKind, kelvo_wstring(in_text), in_isWide, in_isUnsigned)
    {
    }

    AELiteral::AELiteral(std::int32_t in_literalKind, kelvo_wstring&& in_text, bool in_isWide, bool in_isUnsigned)
        : AETerminalExprT(ColumnRecord::ON_DEMAND),
          m_literalKind(static_cast<std::uint8_t>(in_literalKind) & 0x3FU),
          m_isUnsigned(in_isUnsigned),
          m_isShortText(true),
          m_shortText{}
    {
        Init(in_literalKind, std::move(in_text), in_isWide);
    }

    AELiteral::AELiteral(std::int32_t in_literalKind, std::string_view in_asciiText, bool in_isWide, bool in_isUnsigned)
        : AETerminalExprT(ColumnRecord::ON_DEMAND),
          m_literalKind(static_cast<std::uint8_t>(in_literalKind) & 0x3FU),
          m_isUnsigned(in_isUnsigned),
          m_isShortText(true),
          m_shortText{}
    {
        const std::size_t size = in_asciiText.size();
        bool isShortInteger = (PS_LITERAL_USINT == in_literalKind) && (0 != size) && (size <= SHORT_TEXT_SIZE) &&
                              ('\'' != in_asciiText.front());
        // The bytes are kept as they are looked at, in one plain pass over a few bytes, which
        // reads their value too while they are digits (too few to overflow).
        static_assert(SHORT_TEXT_SIZE < 20, "a short literal's digits may not fit 64 bits");
        std::uint64_t value = 0;
        bool isDigits = true;
        for (std::size_t index = 0; isShortInteger && (index < size); ++index)
        {
            const char byte = in_asciiText[index];
            isShortInteger = (byte > 0);
            m_shortText[index] = byte;
            const std::uint32_t digit = static_cast<std::uint32_t>(static_cast<unsigned char>(byte)) - std::uint32_t{'0'};
            isDigits = isDigits && (digit < 10);
            value = (value * 10) + digit;
        }
        if (!isShortInteger)
        {
            std::fill(std::begin(m_shortText), std::end(m_shortText), '\0');
            Init(in_literalKind, kelvo_wstring::CreateFromUTF8(std::string(in_asciiText)), in_isWide);
            return;
        }
        // As Init types and keeps the same text, without making it a string first. The type
        // is an integer type of no precision and no scale, so the kind stays an integer's
        // and no record is there to drop: what UpdateSqlType would set is set already.
        m_sqlType = isDigits ? IntegerTypeOf(value, false, in_isUnsigned) : IntegerLiteralType(in_asciiText, in_isUnsigned);
        m_isUnsigned = in_isUnsigned && (!isDigits || (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    }

    void AELiteral::Init(std::int32_t in_literalKind, kelvo_wstring&& in_text, bool in_isWide)
    {
        const bool isUnsigned = m_isUnsigned;
        if (0 == in_text.GetLength())
        {
            PS_THROW_INVALID_ARG(LITERAL_UNIT);
        }
        // Text without a leading quote is kept as it is: it is taken, not copied.
        kelvo_wstring value = (u'\'' == in_text.GetConstBuffer()[0]) ? AEUtils::StripQuotes(in_text, kelvo_wstring(u"'")) : std::move(in_text);
        std::int16_t precision = 0;
        std::int16_t scale = 0;
        // The kind as given: one outside the literal kinds is refused before it is kept narrow.
        m_sqlType = GetSqlTypeForLiteral(in_literalKind, value, in_isWide, isUnsigned, precision, scale);
        if ((PS_LITERAL_USINT == in_literalKind) && isUnsigned)
        {
            m_isUnsigned = BeyondSignedRange(value);
        }
        if (SQL_BINARY == m_sqlType)
        {
            if (0 != (value.GetLength() % 2))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_ODD_NUM_HEXDIGITS), AEMakeTextParams({value}));
            }
            value = kelvo_wstring(value.GetAsPlatformWString().substr(2).c_str());
        }
        KeepText(std::move(value));
        UpdateSqlType(m_sqlType, scale, precision);
    }

    AELiteral::AELiteral(const AELiteral& in_other)
        : AETerminalExprT(in_other),
          m_literalKind(in_other.m_literalKind),
          m_isUnsigned(in_other.m_isUnsigned),
          m_isShortText(true),
          m_sqlType(in_other.m_sqlType),
          m_precision(in_other.m_precision),
          m_scale(in_other.m_scale),
          m_shortText{}
    {
        if (in_other.m_isShortText)
        {
            std::copy(std::begin(in_other.m_shortText), std::end(in_other.m_shortText), m_shortText);
        }
        else
        {
            new (&m_value) kelvo_wstring(in_other.m_value);
            m_isShortText = false;
        }
    }

    void AELiteral::KeepText(kelvo_wstring&& in_text)
    {
        const std::int32_t length = in_text.GetLength();
        const char16_t* const units = in_text.GetConstBuffer();
        const bool isShort = (length <= static_cast<std::int32_t>(SHORT_TEXT_SIZE)) &&
                             std::all_of(units, units + length, [](char16_t in_unit) { return (in_unit > 0) && (in_unit < 0x80); });
        if (isShort)
        {
            std::copy(units, units + length, m_shortText);
            return;
        }
        new (&m_value) kelvo_wstring(std::move(in_text));
        m_isShortText = false;
    }

    kelvo_wstring AELiteral::GetLiteralValue() const
    {
        if (!m_isShortText)
        {
            return m_value;
        }
        char16_t units[SHORT_TEXT_SIZE];
        const std::int32_t length = GetTextLength();
        std::copy(m_shortText, m_shortText + length, units);
        return kelvo_wstring(units, length);
    }

    bool AELiteral::AppendShortText(std::string& io_text) const
    {
        if (!m_isShortText)
        {
            return false;
        }
        // A byte at a time as the text is measured: an append of a few bytes expanded in place
        // took more code than its work.
        for (std::size_t index = 0; (index < SHORT_TEXT_SIZE) && ('\0' != m_shortText[index]); ++index)
        {
            io_text.push_back(m_shortText[index]);
        }
        return true;
    }

    kelvo_wstring AELiteral::GetTrimmedText() const
    {
        std::int32_t length = GetTextLength();
        if (!m_isShortText)
        {
            return TrimTrailingBlanks(m_value);
        }
        while ((length > 0) && ((' ' == m_shortText[length - 1]) || ('\t' == m_shortText[length - 1])))
        {
            --length;
        }
        if (0 == length)
        {
            return TrimTrailingBlanks(GetLiteralValue());
        }
        char16_t units[SHORT_TEXT_SIZE];
        std::copy(m_shortText, m_shortText + length, units);
        return kelvo_wstring(units, length);
    }

    std::int32_t AELiteral::GetTextLength() const
    {
        if (!m_isShortText)
        {
            return m_value.GetLength();
        }
        // A plain loop: the text is a few bytes, read once per question.
        std::int32_t length = 0;
        while ((length < static_cast<std::int32_t>(SHORT_TEXT_SIZE)) && ('\0' != m_shortText[length]))
        {
            ++length;
        }
        return length;
    }

    const DSI::DSIColumnMetadata& AELiteral::DefaultColumnMetadata() const
    {
        return LiteralColumnMetadata();
    }

    void AELiteral::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitLiteral(this);
    }

    AENode* AELiteral::Clone() const
    {
        return new AELiteral(*this);
    }

    kelvo_wstring AELiteral::GetLogString() const
    {
        const char16_t* kindText = nullptr;
        switch (m_literalKind)
        {
            case PS_LITERAL_APPROXNUM:
                kindText = u"Approximate Numeric Literal";
                break;
            case PS_LITERAL_HEXSTR:
                kindText = u"Binary Literal";
                break;
            case PS_LITERAL_CHARSTR:
                kindText = u"Character String Literal";
                break;
            case PS_LITERAL_KEYWORD:
                kindText = u"SQL Data Type Keyword Literal";
                break;
            case PS_LITERAL_BOOLEAN:
                kindText = u"Boolean Literal";
                break;
            case PS_LITERAL_DATE:
                kindText = u"Date Literal";
                break;
            case PS_LITERAL_DECIMAL:
                kindText = u"Decimal Numeric Literal";
                break;
            case PS_LITERAL_GUID:
                kindText = u"Guid Literal";
                break;
            case PS_LITERAL_TIME:
                kindText = u"Time Literal";
                break;
            case PS_LITERAL_TIMESTAMP:
                kindText = u"Date Time Literal";
                break;
            case PS_LITERAL_USINT:
                kindText = m_isUnsigned ? u"Unsigned Integer Literal" : u"Signed Integer Literal";
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(m_literalKind));
        }
        return kelvo_wstring((std::u16string(AEGetNodeLogText(AE_NT_VX_LITERAL)) + GetLiteralValue().GetAsPlatformWString() + u"; " + kindText).c_str());
    }

    bool AELiteral::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (AE_NT_VX_LITERAL != in_another->GetNodeType())
        {
            return false;
        }
        const AELiteral* other = in_another->GetAsValueExpr()->GetAsLiteral();
        if (other->m_literalKind != m_literalKind)
        {
            return false;
        }
        switch (m_literalKind)
        {
            case PS_LITERAL_APPROXNUM:
            case PS_LITERAL_HEXSTR:
            case PS_LITERAL_GUID:
                return GetLiteralValue().CaseInsensitiveEquals(other->GetLiteralValue(), Support::CASE_COMPARE_FOLDED);
            case PS_LITERAL_KEYWORD:
                return false;
            default:
                return GetLiteralValue() == other->GetLiteralValue();
        }
    }

    void AELiteral::UpdateSqlType(std::int16_t in_sqlType)
    {
        if (in_sqlType == m_sqlType)
        {
            return;
        }
        std::int16_t scale = 0;
        std::int16_t precision = 0;
        if (TypeUtilities().IsExactNumericType(in_sqlType))
        {
            ExactNumericShape(GetTrimmedText(), precision, scale);
        }
        else if ((SQL_TYPE_TIMESTAMP == in_sqlType) || (SQL_TIMESTAMP == in_sqlType))
        {
            precision = FractionDigits(GetLiteralValue());
        }
        UpdateSqlType(in_sqlType, scale, precision);
    }

    void AELiteral::UpdateSqlType(std::int16_t in_sqlType, std::int16_t in_scale, std::int16_t in_precision)
    {
        const Support::SqlDataTypeUtilities& types = TypeUtilities();
        m_sqlType = in_sqlType;
        m_scale = in_scale;
        m_precision = in_precision;
        // The record follows the new type when it is next asked for.
        m_typeMetadata.reset();
        if (types.IsAnyCharacterType(in_sqlType))
        {
            m_literalKind = PS_LITERAL_CHARSTR;
        }
        else if ((SQL_DECIMAL == in_sqlType) || (SQL_NUMERIC == in_sqlType))
        {
            KELVO_ASSERT(in_scale <= in_precision);
            m_literalKind = PS_LITERAL_DECIMAL;
        }
        else if (types.IsApproximateNumericType(in_sqlType))
        {
            m_literalKind = PS_LITERAL_APPROXNUM;
        }
        else if ((SQL_TYPE_TIMESTAMP == in_sqlType) || (SQL_TIMESTAMP == in_sqlType))
        {
            m_literalKind = PS_LITERAL_TIMESTAMP;
        }
        else if ((SQL_TYPE_DATE == in_sqlType) || (SQL_DATE == in_sqlType))
        {
            m_literalKind = PS_LITERAL_DATE;
        }
        else if ((SQL_TYPE_TIME == in_sqlType) || (SQL_TIME == in_sqlType))
        {
            m_literalKind = PS_LITERAL_TIME;
        }
        else if (types.IsIntegerType(in_sqlType))
        {
            m_literalKind = PS_LITERAL_USINT;
        }
        else if (types.IsBinaryType(in_sqlType))
        {
            m_literalKind = PS_LITERAL_HEXSTR;
        }
    }

    std::unique_ptr<Support::SqlTypeMetadata> AELiteral::MakeTypeRecord() const
    {
        // As the record of the type would have been made when the type was set.
        const Support::SqlDataTypeUtilities& types = TypeUtilities();
        std::unique_ptr<Support::SqlTypeMetadata> record = Factory().CreateNewSqlTypeMetadata(m_sqlType, m_isUnsigned);
        if (types.IsAnyCharacterType(m_sqlType))
        {
            record->SetLength(LengthIn(GetLiteralValue(), record->GetEncoding()));
        }
        else if ((SQL_DECIMAL == m_sqlType) || (SQL_NUMERIC == m_sqlType))
        {
            record->SetPrecision(std::max({m_precision, m_scale, MIN_DECIMAL_PRECISION}));
            record->SetScale(m_scale);
        }
        else if ((SQL_TYPE_TIMESTAMP == m_sqlType) || (SQL_TIMESTAMP == m_sqlType) || (SQL_TYPE_TIME == m_sqlType) ||
                 (SQL_TIME == m_sqlType))
        {
            record->SetPrecision(m_precision);
        }
        else if (types.IsBinaryType(m_sqlType))
        {
            record->SetLength(GetTextLength() / 2);
        }
        return record;
    }

    Support::SqlTypeMetadata* AELiteral::GetMetadata() const
    {
        if (!m_typeMetadata)
        {
            // The literal itself is never const: only its record is made late. A type whose
            // record owes nothing to the text, precision or scale is copied from the one its
            // literals share (see ReadTypeRecord), which is that very record, instead of asking
            // the factory and the type's kind each time; the shared one is never handed out.
            // Likely: a literal's type is nearly always such a type, kept already, and its copy
            // then runs on the lines the tests are read on.
            const KeptPlainRecord* plain = nullptr;
            if ((0 == m_precision) && (0 == m_scale) && (SQL_DECIMAL != m_sqlType) && (SQL_NUMERIC != m_sqlType)) [[likely]]
            {
                plain = PlainSlot(m_sqlType, m_isUnsigned);
                const Support::SqlTypeMetadata* const kept = (nullptr != plain) ? plain->load(std::memory_order_acquire) : nullptr;
                if (nullptr != kept) [[likely]]
                {
                    Support::SqlTypeMetadata* const copy = ReleasedCopy(*kept);
                    // Still none: the copy of a shared record reaches no literal. Said, so that
                    // no release of a record held before is laid out on the road.
                    if (m_typeMetadata)
                    {
                        __builtin_unreachable();
                    }
                    const_cast<AELiteral*>(this)->m_typeMetadata.reset(copy);
                    return copy;
                }
            }
            const_cast<AELiteral*>(this)->m_typeMetadata = MakeUnkeptTypeRecord(nullptr != plain);
        }
        return m_typeMetadata.get();
    }

    std::unique_ptr<Support::SqlTypeMetadata> AELiteral::MakeUnkeptTypeRecord(bool in_hasPlainSlot) const
    {
        const Support::SqlDataTypeUtilities& types = TypeUtilities();
        if (in_hasPlainSlot && !types.IsAnyCharacterType(m_sqlType) && !types.IsBinaryType(m_sqlType))
        {
            // The first literal of its type keeps the record for those after.
            return ReadTypeRecord().Clone();
        }
        return MakeTypeRecord();
    }

    bool AELiteral::IsIntervalValue() const
    {
        return ReadTypeRecord().IsIntervalType();
    }

    const Support::SqlTypeMetadata& AELiteral::ReadTypeRecord() const
    {
        if (m_typeMetadata)
        {
            return *m_typeMetadata;
        }
        // A type alone (no precision, no scale) is answered from its slot once kept: the
        // common literal's question, asked ahead of the shapes' search it needs no part of.
        const bool isDecimal = (SQL_DECIMAL == m_sqlType) || (SQL_NUMERIC == m_sqlType);
        const bool isTime = (SQL_TYPE_TIMESTAMP == m_sqlType) || (SQL_TIMESTAMP == m_sqlType) ||
                            (SQL_TYPE_TIME == m_sqlType) || (SQL_TIME == m_sqlType);
        if (!isDecimal && (!isTime || (0 == m_precision)))
        {
            if (const KeptPlainRecord* const plain = PlainSlot(m_sqlType, m_isUnsigned))
            {
                if (const Support::SqlTypeMetadata* const kept = plain->load(std::memory_order_acquire))
                {
                    return *kept;
                }
            }
        }
        return ReadSharedTypeRecord();
    }

    const Support::SqlTypeMetadata& AELiteral::ReadSharedTypeRecord() const
    {
        // The shape holds what the record is made from (see MakeTypeRecord): a decimal's
        // precision (at least the least one kept) and scale, a time's precision, else nothing
        // but the type. The records are kept for the whole process, so only the shapes of the
        // widest decimal a column holds (38 digits) are kept, a few thousand at most whatever
        // statements arrive; a wider literal's (or a retyped one's) gets a record of its own.
        constexpr std::int16_t MOST_KEPT_DIGITS = 38;
        std::int16_t precision = 0;
        std::int16_t scale = 0;
        if ((SQL_DECIMAL == m_sqlType) || (SQL_NUMERIC == m_sqlType))
        {
            precision = std::max(m_precision, MIN_DECIMAL_PRECISION);
            scale = m_scale;
        }
        else if ((SQL_TYPE_TIMESTAMP == m_sqlType) || (SQL_TIMESTAMP == m_sqlType) || (SQL_TYPE_TIME == m_sqlType) ||
                 (SQL_TIME == m_sqlType))
        {
            precision = m_precision;
        }
        SharedLiteralRecords* const shared = SharedRecords();
        KeptPlainRecord* const plain = ((0 == precision) && (0 == scale)) ? PlainSlot(m_sqlType, m_isUnsigned) : nullptr;
        if (nullptr != plain)
        {
            // Only a type that is neither character nor binary is ever kept (they are refused
            // below first): a kept record answers without asking which the type is.
            if (const Support::SqlTypeMetadata* const kept = plain->load(std::memory_order_acquire))
            {
                return *kept;
            }
        }
        const Support::SqlDataTypeUtilities& types = TypeUtilities();
        if (types.IsAnyCharacterType(m_sqlType) || types.IsBinaryType(m_sqlType))
        {
            return *GetMetadata();
        }
        if ((precision < 0) || (scale < 0) || (precision > MOST_KEPT_DIGITS) || (scale > MOST_KEPT_DIGITS))
        {
            return *GetMetadata();
        }
        const SharedLiteralRecords::Shape shape{m_sqlType, m_isUnsigned, precision, scale};
        std::lock_guard<std::mutex> guard(shared->m_lock);
        std::unique_ptr<Support::SqlTypeMetadata>& record = shared->m_records[shape];
        if (!record)
        {
            record = MakeTypeRecord();
        }
        if (nullptr != plain)
        {
            plain->store(record.get(), std::memory_order_release);
        }
        return *record;
    }

    const Support::SqlTypeMetadata& AELiteralTypeRecords::Of(const AELiteral& in_literal)
    {
        if (in_literal.m_typeMetadata)
        {
            return *in_literal.m_typeMetadata;
        }
        const std::int16_t type = in_literal.m_sqlType;
        Shape shape{type, in_literal.m_isUnsigned, in_literal.m_precision, in_literal.m_scale, 0};
        if (TypeUtilities().IsAnyCharacterType(type))
        {
            // The length counts units of the type's encoding, which the record of the type
            // knows: one record of each character type is made to learn it.
            const Shape typeOnly{type, in_literal.m_isUnsigned, 0, 0, -1};
            std::unique_ptr<Support::SqlTypeMetadata>& typeRecord = m_records[typeOnly];
            if (!typeRecord)
            {
                typeRecord = Factory().CreateNewSqlTypeMetadata(type, in_literal.m_isUnsigned);
            }
            std::get<4>(shape) = LengthIn(in_literal.GetLiteralValue(), typeRecord->GetEncoding());
        }
        else if (TypeUtilities().IsBinaryType(type))
        {
            std::get<4>(shape) = in_literal.GetTextLength() / 2;
        }
        std::unique_ptr<Support::SqlTypeMetadata>& record = m_records[shape];
        if (!record)
        {
            record = in_literal.MakeTypeRecord();
        }
        return *record;
    }

    namespace
    {
        struct IntervalKind
        {
            std::int16_t m_sqlType;
            const char16_t* m_logText;
        };

        /// Kinds 11 to 23 in order.
        constexpr IntervalKind INTERVAL_KINDS[] = {
            {SQL_INTERVAL_YEAR, u"Year Interval"},
            {SQL_INTERVAL_YEAR_TO_MONTH, u"Year-Month Interval"},
            {SQL_INTERVAL_MONTH, u"Month Interval"},
            {SQL_INTERVAL_DAY, u"Day Interval"},
            {SQL_INTERVAL_DAY_TO_HOUR, u"Day-Hour Interval"},
            {SQL_INTERVAL_DAY_TO_MINUTE, u"Day-Minute Interval"},
            {SQL_INTERVAL_DAY_TO_SECOND, u"Day-Second Interval"},
            {SQL_INTERVAL_HOUR, u"Hour Interval"},
            {SQL_INTERVAL_HOUR_TO_MINUTE, u"Hour-Minute Interval"},
            {SQL_INTERVAL_HOUR_TO_SECOND, u"Hour-Second Interval"},
            {SQL_INTERVAL_MINUTE, u"Minute Interval"},
            {SQL_INTERVAL_MINUTE_TO_SECOND, u"Minute-Second Interval"},
            {SQL_INTERVAL_SECOND, u"Second Interval"},
        };

        constexpr std::int32_t FIRST_INTERVAL_KIND = PS_LITERAL_INTERVAL_YEAR;

        const IntervalKind* FindIntervalKind(std::int32_t in_kind)
        {
            const std::int32_t index = in_kind - FIRST_INTERVAL_KIND;
            if ((index < 0) || (index >= static_cast<std::int32_t>(std::size(INTERVAL_KINDS))))
            {
                return nullptr;
            }
            return &INTERVAL_KINDS[index];
        }
    }

    AEIntervalLiteral::AEIntervalLiteral(
        std::int32_t in_intervalKind,
        const kelvo_wstring& in_text,
        std::uint8_t in_leadingPrecision,
        std::uint8_t in_fractionalPrecision)
        : AETerminalExprT(ColumnRecord::ON_DEMAND), m_intervalKind(in_intervalKind), m_value(in_text)
    {
        const IntervalKind* kind = FindIntervalKind(in_intervalKind);
        if ((0 == in_text.GetLength()) || (nullptr == kind))
        {
            PS_THROW_INVALID_ARG(LITERAL_UNIT);
        }
        m_typeMetadata = Factory().CreateNewSqlTypeMetadata(kind->m_sqlType, false);
        m_typeMetadata->SetIntervalPrecision(in_leadingPrecision);
        m_typeMetadata->SetPrecision(in_fractionalPrecision);
    }

    const DSI::DSIColumnMetadata& AEIntervalLiteral::DefaultColumnMetadata() const
    {
        return LiteralColumnMetadata();
    }

    void AEIntervalLiteral::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitIntervalLiteral(this);
    }

    AENode* AEIntervalLiteral::Clone() const
    {
        return new AEIntervalLiteral(*this);
    }

    kelvo_wstring AEIntervalLiteral::GetLogString() const
    {
        const IntervalKind* kind = FindIntervalKind(m_intervalKind);
        if (nullptr == kind)
        {
            PS_THROW_INVALID_ARG(LITERAL_UNIT);
        }
        return kelvo_wstring(
            (std::u16string(AEGetNodeLogText(AE_NT_VX_INTERVAL_LITERAL)) + m_value.GetAsPlatformWString() + u"; " + kind->m_logText).c_str());
    }

    bool AEIntervalLiteral::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (AE_NT_VX_INTERVAL_LITERAL != in_another->GetNodeType())
        {
            return false;
        }
        const AEIntervalLiteral* other = in_another->GetAsValueExpr()->GetAsIntervalLiteral();
        return (other->m_intervalKind == m_intervalKind) && (nullptr != FindIntervalKind(m_intervalKind)) &&
               (other->m_value == m_value);
    }
}
