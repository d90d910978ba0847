#include "Support/TypedDataWrapper/TypeConverter.h"

#include <algorithm>
#include <cstring>

#include <sqlext.h>

#include "Support/EncodingInfo.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        template <typename TChar>
        void WriteHex(const std::uint8_t* in_bytes, std::uint32_t in_count, TChar* out_chars, bool in_reverse)
        {
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                const std::uint8_t byte = in_reverse ? in_bytes[in_count - 1 - i] : in_bytes[i];
                out_chars[2 * i] = static_cast<TChar>(TDWValueUtils::HEX_DIGITS[byte >> 4]);
                out_chars[2 * i + 1] = static_cast<TChar>(TDWValueUtils::HEX_DIGITS[byte & 0x0F]);
            }
        }

        /// A native value from raw bytes that need not be aligned.
        template <typename T>
        T ReadValue(const void* in_value)
        {
            T value;
            std::memcpy(&value, in_value, sizeof(T));
            return value;
        }

        [[noreturn]] void ThrowNoTextForSqlType(int in_line)
        {
            ThrowInvalidArgumentParam("in_sqlType", __FILE__, in_line);
        }

        std::string ConvertNumberToString(const void* in_value, std::int16_t in_sqlType, bool in_isUnsigned)
        {
            switch (in_sqlType)
            {
                case SQL_INTEGER:
                    return in_isUnsigned ? NumberConverter::ConvertUInt32ToStdString(ReadValue<std::uint32_t>(in_value))
                                         : NumberConverter::ConvertInt32ToString(ReadValue<std::int32_t>(in_value));
                case SQL_SMALLINT:
                    return in_isUnsigned ? NumberConverter::ConvertUInt16ToString(ReadValue<std::uint16_t>(in_value))
                                         : NumberConverter::ConvertInt16ToString(ReadValue<std::int16_t>(in_value));
                case SQL_TINYINT:
                    return in_isUnsigned ? NumberConverter::ConvertUInt8ToString(ReadValue<std::uint8_t>(in_value))
                                         : NumberConverter::ConvertInt8ToString(ReadValue<std::int8_t>(in_value));
                case SQL_BIGINT:
                    return in_isUnsigned ? NumberConverter::ConvertUInt64ToString(ReadValue<std::uint64_t>(in_value))
                                         : NumberConverter::ConvertInt64ToString(ReadValue<std::int64_t>(in_value));
                case SQL_FLOAT:
                case SQL_DOUBLE:
                    return NumberConverter::ConvertDoubleToString(ReadValue<double>(in_value));
                case SQL_REAL:
                    return NumberConverter::ConvertFloatToString(ReadValue<float>(in_value));
                default:
                    ThrowNoTextForSqlType(__LINE__);
            }
        }

        /// Writes n = min(in_limit / 2 + 1, in_length) bytes as 2n hex digits; returns the
        /// number of leading characters that hold the text within the limit.
        std::size_t ConvertBinaryToHexString(
            const std::uint8_t* in_bytes,
            std::uint32_t in_length,
            std::uint64_t in_limit,
            std::string& out_string)
        {
            const std::uint32_t count =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(in_limit / 2 + 1, in_length));
            out_string.resize(2 * static_cast<std::size_t>(count));
            TypeConverter::ConvertBinaryToHex(in_bytes, count, out_string.data());
            return static_cast<std::size_t>(std::min<std::uint64_t>(in_limit, 2 * static_cast<std::uint64_t>(in_length)));
        }

        /// Bytes of one encoding as UTF-8.
        std::string DecodeToUTF8(const void* in_bytes, std::uint64_t in_byteLength, EncodingType in_encoding)
        {
            const kelvo_wstring text(in_bytes, KELVO_NUMERIC_CAST(std::int32_t, in_byteLength), in_encoding);
            return text.GetAsAnsiString(ENC_UTF8);
        }
    }

    void TypeConverter::ConvertBinaryToHex(
        const std::uint8_t* in_bytes,
        std::uint32_t in_count,
        char* out_chars,
        bool in_reverse)
    {
        WriteHex(in_bytes, in_count, out_chars, in_reverse);
    }

    void TypeConverter::ConvertBinaryToHex(
        const std::uint8_t* in_bytes,
        std::uint32_t in_count,
        char16_t* out_chars,
        bool in_reverse)
    {
        WriteHex(in_bytes, in_count, out_chars, in_reverse);
    }

    void TypeConverter::ConvertToUTF8String(
        const SqlDataTypeUtilities& in_utilities,
        const SqlTypeMetadata& in_metadata,
        const void* in_value,
        std::uint32_t in_length,
        bool in_isNull,
        std::string& out_string)
    {
        out_string.clear();
        if (in_isNull || (0 == in_length))
        {
            return;
        }
        if (in_metadata.IsCharacterType() || in_metadata.IsWideCharacterType())
        {
            const EncodingType encoding = in_metadata.GetEncoding();
            if ((ENC_UTF8 == encoding) || (ENC_US_ASCII == encoding))
            {
                out_string.assign(static_cast<const char*>(in_value), in_length);
            }
            else
            {
                out_string = DecodeToUTF8(in_value, in_length, encoding);
            }
            return;
        }
        out_string = ConvertToString(
            in_utilities,
            in_value,
            in_metadata.GetSqlType(),
            in_length,
            2 * static_cast<std::int64_t>(in_length),
            in_metadata.GetPrecision(),
            in_metadata.GetScale(),
            in_metadata.IsUnsigned(),
            ENC_INVALID);
    }

    std::string TypeConverter::ConvertToString(
        const SqlDataTypeUtilities& in_utilities,
        const void* in_value,
        std::int16_t in_sqlType,
        std::uint32_t in_length,
        std::int64_t in_maxLength,
        std::int16_t in_precision,
        std::int16_t /* in_scale */,
        bool in_isUnsigned,
        EncodingType in_encoding)
    {
        if (nullptr == in_value)
        {
            return std::string();
        }
        if (in_utilities.IsIntegerType(in_sqlType) || in_utilities.IsApproximateNumericType(in_sqlType))
        {
            return ConvertNumberToString(in_value, in_sqlType, in_isUnsigned);
        }

        const std::uint64_t maxLength = (in_maxLength < 0) ? 0 : static_cast<std::uint64_t>(in_maxLength);
        const std::uint64_t usedLength = std::min<std::uint64_t>(in_length, maxLength);
        const auto fractionPrecision = static_cast<std::uint16_t>(std::max<std::int16_t>(in_precision, 0));
        switch (in_sqlType)
        {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
                return std::string(static_cast<const char*>(in_value), static_cast<std::size_t>(usedLength));

            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
            {
                const EncodingType encoding =
                    (ENC_INVALID == in_encoding) ? kelvo_wstring::GetDataBaseWCharEncoding() : in_encoding;
                // Only whole code units: a cut must not leave half a unit to decode.
                const std::uint64_t unit = EncodingInfo::GetNumBytesInCodeUnit(encoding);
                return DecodeToUTF8(in_value, usedLength - (usedLength % unit), encoding);
            }

            case SQL_NUMERIC:
            case SQL_DECIMAL:
                return static_cast<const TDWExactNumericType*>(in_value)->ToString(true);

            case SQL_DATE:
            case SQL_TYPE_DATE:
                return static_cast<const TDWDate*>(in_value)->ToString();

            case SQL_TIME:
            case SQL_TYPE_TIME:
                return static_cast<const TDWTime*>(in_value)->ToString(fractionPrecision, false);

            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                return static_cast<const TDWTimestamp*>(in_value)->ToString(fractionPrecision, false);

            case SQL_GUID:
                return static_cast<const TDWGuid*>(in_value)->ToString();

            case SQL_BIT:
                return NumberConverter::ConvertUInt8ToString(ReadValue<std::uint8_t>(in_value));

            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
            {
                std::string text;
                const std::size_t keep =
                    ConvertBinaryToHexString(static_cast<const std::uint8_t*>(in_value), in_length, maxLength, text);
                text.resize(keep);
                return text;
            }

            default:
                ThrowNoTextForSqlType(__LINE__);
        }
    }
}
