/*
 * Builds literal nodes from SQL text and serves their stored values. The factory picks the node
 * class from the type metadata: character and binary types are settled first, then a switch on the
 * SQL type parses the text into a fixed-size value. Parsing happens while the node is built, so
 * bad text raises there and a retrieval has only to deliver what is stored. Fixed-size values are
 * copied whole by the template class, while binary and character values go through SatisfyWith,
 * which serves the piece requested.
 */
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"

#include <memory>
#include <sqlext.h>

#include "DSI/DSITypeUtilities.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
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

namespace Kelvo::SQLEngine
{
    using Support::NumberConverter;

    void ETLiteral::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    // GetChildCount is 0, so no index is valid and even 0 is refused.
    ETNode* ETLiteral::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_ARG();
    }

    ETBinaryLiteral::ETBinaryLiteral(const Support::kelvo_wstring& in_hexString)
    {
        ParseData(in_hexString);
    }

    void ETBinaryLiteral::ParseData(const Support::kelvo_wstring& in_hexString)
    {
        // Two digits make one byte: 0AFF gives two bytes. Empty text passes the check and becomes
        // an empty value.
        KELVO_ASSERT(in_hexString.GetLength() % 2 == 0);
        // The buffer gets its final size before decoding, because the decoder writes through a raw
        // pointer and cannot grow the vector.
        m_value.resize(static_cast<std::size_t>(in_hexString.GetLength()) / 2);
        if (m_value.empty())
        {
            return;
        }
        // The narrowed digits live in a local, so the pointer handed to the decoder stays valid
        // for the whole call.
        const std::string hex = in_hexString.GetAsAnsiString();
        DSI::DSITypeUtilities::HexStringToBinary(hex.data(), hex.size(), m_value.data());
    }

    bool ETBinaryLiteral::RetrieveData(ETDataRequest& io_dataRequest)
    {
        // An empty value is not NULL. Both the flag and the length are set, since a reused holder
        // may still carry those of an earlier row.
        if (m_value.empty())
        {
            Support::SqlData* holder = io_dataRequest.GetSqlData();
            holder->SetNull(false);
            holder->SetLength(0);
            return false;
        }
        return SatisfyWith(io_dataRequest, m_value.data(), static_cast<std::uint32_t>(m_value.size()));
    }

    bool ETVariableLiteral::RetrieveData(ETDataRequest& io_dataRequest)
    {
        // A holder reused after a NULL row would otherwise still be marked NULL when the text is
        // served.
        io_dataRequest.GetSqlData()->SetNull(false);
        return SatisfyWith(io_dataRequest, m_value);
    }

    namespace
    {
        // The result is signed again: 3 goes through the unsigned type and comes back as 3, so the
        // range check is the cast's only effect.
        std::int32_t CastLeadingPrecToUnsigned(std::int32_t in_leadingPrecision)
        {
            // The interval parsers take the precision signed; a negative one is refused here
            // with the number-cast error rather than read as a huge precision.
            return static_cast<std::int32_t>(KELVO_NUMERIC_CAST(std::uint32_t, in_leadingPrecision));
        }

        // The C++ type of the value selects the node class and with it the holder size that
        // retrieval accepts: a std::uint8_t needs a holder of one byte. Returning the base pointer
        // gives both arms of the factory's signed/unsigned conditionals the same type.
        template <typename T>
        ETLiteral* MakeFixed(const T& in_value)
        {
            return new ETFixedLiteral<T>(in_value);
        }

        // For intervals without a seconds field. The leading precision is checked before the text
        // is parsed, so a negative one raises even when the text is bad too.
        template <typename TInterval>
        ETLiteral* MakeInterval(const Support::kelvo_wstring& in_text, const Support::SqlTypeMetadata& in_metadata)
        {
            const std::int32_t leading = CastLeadingPrecToUnsigned(in_metadata.GetIntervalPrecision());
            return MakeFixed(TInterval(in_text, leading, true));
        }

        // As MakeInterval, but types that end in seconds also take the metadata's precision,
        // between the leading precision and the flag.
        template <typename TInterval>
        ETLiteral* MakeSecondsInterval(
            const Support::kelvo_wstring& in_text,
            const Support::SqlTypeMetadata& in_metadata)
        {
            const std::int32_t leading = CastLeadingPrecToUnsigned(in_metadata.GetIntervalPrecision());
            return MakeFixed(TInterval(in_text, leading, in_metadata.GetPrecision(), true));
        }
    }

    // Each value is parsed before its node is allocated, or inside the node's constructor, so a
    // parser error leaves no node behind for the caller to free.
    ETLiteral* ETLiteralFactory::MakeNewLiteral(
        const Support::kelvo_wstring& in_literalValue,
        Support::SqlTypeMetadata* in_metadata)
    {
        KELVO_ASSERT(in_metadata);
        const Support::kelvo_wstring& text = in_literalValue;
        if (in_metadata->IsAnyCharacterType())
        {
            // Character text is stored as it stands; there is no parse step that could refuse it.
            return new ETVariableLiteral(text);
        }
        if (in_metadata->IsBinaryType())
        {
            return new ETBinaryLiteral(text);
        }

        // Signedness matters to the four integer types alone; the other cases ignore it.
        const bool isUnsigned = in_metadata->IsUnsigned();
        const std::int16_t sqlType = in_metadata->GetSqlType();
        switch (sqlType)
        {
            case SQL_GUID:
                return MakeFixed(Support::TDWGuid(text, true));
            case SQL_TINYINT:
                // The same text can be valid for one arm and not for the other: 200 fits an
                // unsigned TINYINT, but the signed one ends at 127.
                return isUnsigned ? MakeFixed(NumberConverter::ConvertWStringToUInt8(text, true))
                                  : MakeFixed(NumberConverter::ConvertWStringToInt8(text, true));
            case SQL_BIGINT:
                return isUnsigned ? MakeFixed(NumberConverter::ConvertWStringToUInt64(text, true))
                                  : MakeFixed(NumberConverter::ConvertWStringToInt64(text, true));
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                // Only the text is passed on; the metadata's precision and scale play no part in
                // building the value.
                return MakeFixed(Support::TDWExactNumericType(text, true));
            case SQL_INTEGER:
                return isUnsigned ? MakeFixed(NumberConverter::ConvertWStringToUInt32(text, true))
                                  : MakeFixed(NumberConverter::ConvertWStringToInt32(text, true));
            case SQL_SMALLINT:
                return isUnsigned ? MakeFixed(NumberConverter::ConvertWStringToUInt16(text, true))
                                  : MakeFixed(NumberConverter::ConvertWStringToInt16(text, true));
            // In ODBC, FLOAT is a double-precision type like DOUBLE; REAL is the single-precision
            // one.
            case SQL_FLOAT:
            case SQL_DOUBLE:
                return MakeFixed(NumberConverter::ConvertWStringToDouble(text, true));
            case SQL_REAL:
                return MakeFixed(NumberConverter::ConvertWStringToFloat(text, true));
            // ODBC 2.x and 3.x use different codes for date, time and timestamp, so both labels
            // are needed to accept either.
            case SQL_DATE:
            case SQL_TYPE_DATE:
                return MakeFixed(Support::TDWDate(text, true));
            case SQL_TIME:
            case SQL_TYPE_TIME:
                return MakeFixed(Support::TDWTime(text, true));
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                return MakeFixed(Support::TDWTimestamp(text, true));
            // The five single-field intervals share one class, which is not told which field it
            // holds; that knowledge stays in the type metadata.
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                return MakeInterval<Support::TDWSingleFieldInterval>(text, *in_metadata);
            // SECOND is a single field too, but it needs the additional precision and so has its
            // own class.
            case SQL_INTERVAL_SECOND:
                return MakeSecondsInterval<Support::TDWSecondInterval>(text, *in_metadata);
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return MakeInterval<Support::TDWYearMonthInterval>(text, *in_metadata);
            case SQL_INTERVAL_DAY_TO_HOUR:
                return MakeInterval<Support::TDWDayHourInterval>(text, *in_metadata);
            case SQL_INTERVAL_DAY_TO_MINUTE:
                return MakeInterval<Support::TDWDayMinuteInterval>(text, *in_metadata);
            case SQL_INTERVAL_DAY_TO_SECOND:
                return MakeSecondsInterval<Support::TDWDaySecondInterval>(text, *in_metadata);
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return MakeInterval<Support::TDWHourMinuteInterval>(text, *in_metadata);
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return MakeSecondsInterval<Support::TDWHourSecondInterval>(text, *in_metadata);
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return MakeSecondsInterval<Support::TDWMinuteSecondInterval>(text, *in_metadata);
            case SQL_BIT:
            {
                // A BIT holds 1 or 0, as a truth value's column does; TRUE and FALSE are kept
                // as their lower-case words. Any other text is refused as a type the engine
                // cannot hold, not as an internal fault.
                const std::u16string word = text.GetAsPlatformWString();
                // The match is exact: TRUE in capitals or the digit 1 ends in the error below.
                if (u"true" == word)
                {
                    // The cast selects the one-byte node. A plain 1 would deduce int, and that
                    // node's size check would reject a one-byte holder.
                    return MakeFixed(static_cast<std::uint8_t>(1));
                }
                if (u"false" == word)
                {
                    return MakeFixed(static_cast<std::uint8_t>(0));
                }
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE));
            }
            default:
                break;
        }
        // The cast makes the argument match %lld, since a 16-bit value passed through variadic
        // arguments would arrive as an int.
        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(sqlType));
        return nullptr;
    }
}
