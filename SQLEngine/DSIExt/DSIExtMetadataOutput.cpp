/*
 * Turns catalog values into result cells and derives the numbers such rows report from a type's
 * metadata. The Output functions write one cell and return whether more data remains, which only
 * text can answer with true; an absent value becomes a NULL cell. The size functions fall back to
 * SQL_NO_TOTAL when a size is unknown or too large for 32 bits. The rest looks up restrictions,
 * maps date and time codes, logs vanished objects and raises the refusals the sources share.
 */
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"

#include <sqlext.h>

#include <cstring>
#include <string>

#include "DSI/BadColumnException.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/IConnection.h"
#include "DSI/IDataAccessApiContext.h"
#include "Support/EncodingInfo.h"
#include "Support/ILogger.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        template <typename T>
        bool OutputMetadataFixed(T in_value, Support::SqlData* io_data)
        {
            // A holder of another type would take fewer bytes than the value.
            KELVO_ASSERT_MSG(
                io_data->GetLength() >= sizeof(T),
                "in_destSize = %zu < %zu = in_size_toCopy",
                static_cast<std::size_t>(io_data->GetLength()),
                sizeof(T));
            // A NULL mark left from an earlier cell would otherwise hide the value.
            io_data->SetNull(false);
            std::memcpy(io_data->GetBuffer(), &in_value, sizeof(T));
            // Fixed-size values are written whole, so no offset or maximum size is needed and
            // nothing remains.
            return false;
        }

        /// The quoted, escaped part for the log, or NULL.
        std::string DescribeMetadataPart(const Support::kelvo_wstring& in_part)
        {
            if (in_part.IsNull())
            {
                // Without quotes, so that a missing part differs from an object whose name is the
                // text NULL, which is logged in quotes.
                return "NULL";
            }
            std::string escaped = "\"";
            for (const char c : in_part.GetAsUTF8())
            {
                // Escaping both characters keeps the closing quote unambiguous: the three
                // characters a"b are logged as "a\"b".
                if (('\\' == c) || ('"' == c))
                {
                    escaped += '\\';
                }
                escaped += c;
            }
            return escaped + "\"";
        }

        // Bytes per code unit of the application's text, or 0 when its encoding is invalid;
        // callers must test for 0 before they divide by it.
        std::int32_t GetMetadataBytesPerCodeUnit(DSI::IConnection& in_connection, bool in_isWide)
        {
            const DSI::IDataAccessApiContext* context = in_connection.GetDataAccessApiContext();
            // An API kind other than 0 gets a fixed width, and the context's encodings are not
            // consulted.
            if (0 != context->GetDataAccessApiKind())
            {
                return 4;
            }
            const Support::EncodingType encoding = in_isWide ? context->GetWideCharEncoding() : context->GetNarrowCharEncoding();
            if (Support::ENC_INVALID == encoding)
            {
                return 0;
            }
            return Support::EncodingInfo::GetNumBytesInCodeUnit(encoding);
        }

        constexpr std::int64_t METADATA_INT32_MAX = 2147483647;
    }

    bool OutputMetadataString(
        const Support::kelvo_wstring& in_value,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        // NULL is settled before the text writer is called; an empty string that is not NULL still
        // goes on to it as a value.
        if (in_value.IsNull())
        {
            return OutputMetadataNull(io_data);
        }
        return DSI::DSITypeUtilities::OutputWVarCharStringData(in_value, io_data, in_offset, in_maxSize);
    }

    bool OutputMetadataInt16(std::int16_t in_value, Support::SqlData* io_data)
    {
        return OutputMetadataFixed(in_value, io_data);
    }

    bool OutputMetadataInt32(std::int32_t in_value, Support::SqlData* io_data)
    {
        return OutputMetadataFixed(in_value, io_data);
    }

    bool OutputMetadataBoolean(bool in_value, Support::SqlData* io_data)
    {
        // Stored as exactly one byte, 1 or 0, whatever size the platform gives bool.
        return OutputMetadataFixed(static_cast<std::uint8_t>(in_value ? 1 : 0), io_data);
    }

    bool OutputMetadataNull(Support::SqlData* io_data)
    {
        io_data->SetNull(true);
        return false;
    }

    Support::kelvo_wstring FindMetadataRestriction(const std::map<std::int32_t, Support::kelvo_wstring>& in_restrictions, std::int32_t in_tag)
    {
        const auto found = in_restrictions.find(in_tag);
        // An absent tag and a tag stored with a NULL string look the same to the caller.
        return (in_restrictions.end() == found) ? Support::kelvo_wstring() : found->second;
    }

    // The input may already be in either numbering. For ODBC 2, 91 becomes 9; for ODBC 3, 9
    // becomes 91; a code already in the wanted numbering, or one that is no date or time code,
    // passes unchanged.
    std::int16_t MapMetadataDateTimeType(std::int16_t in_sqlType, bool in_isODBC2)
    {
        if (in_isODBC2)
        {
            switch (in_sqlType)
            {
                case SQL_TYPE_DATE:
                    return SQL_DATE;
                case SQL_TYPE_TIME:
                    return SQL_TIME;
                case SQL_TYPE_TIMESTAMP:
                    return SQL_TIMESTAMP;
                default:
                    return in_sqlType;
            }
        }
        switch (in_sqlType)
        {
            case SQL_DATE:
                return SQL_TYPE_DATE;
            case SQL_TIME:
                return SQL_TYPE_TIME;
            case SQL_TIMESTAMP:
                return SQL_TYPE_TIMESTAMP;
            default:
                return in_sqlType;
        }
    }

    std::int32_t ClampMetadataLength(std::int64_t in_length)
    {
        // Only the upper bound is tested: 2147483647 passes, 2147483648 gives SQL_NO_TOTAL, and -1
        // stays -1.
        if (in_length > METADATA_INT32_MAX)
        {
            return SQL_NO_TOTAL;
        }
        return static_cast<std::int32_t>(in_length);
    }

    std::int32_t GetMetadataColumnSize(const Support::SqlTypeMetadata& in_type)
    {
        // Binary floating types are answered before the size check, so their precision is reported
        // even when the sizes are not known. With a radix of 2 it counts bits, not decimal digits.
        if (in_type.IsApproximateNumericType() && (2 == in_type.GetNumPrecRadix()))
        {
            return in_type.GetPrecision();
        }
        if (!in_type.AreSizesKnown())
        {
            return SQL_NO_TOTAL;
        }
        const std::int64_t size = in_type.GetColumnSize();
        // Unlike in ClampMetadataLength, a negative size counts as unknown here and does not pass
        // through.
        return ((size >= 0) && (size <= METADATA_INT32_MAX)) ? static_cast<std::int32_t>(size) : SQL_NO_TOTAL;
    }

    std::int32_t GetMetadataBufferLength(const Support::SqlTypeMetadata& in_type, DSI::IConnection& in_connection)
    {
        if (!in_type.AreSizesKnown())
        {
            return SQL_NO_TOTAL;
        }
        // The application's encoding matters only for text, so the connection is not asked about
        // other types.
        if (!in_type.IsAnyCharacterType())
        {
            return ClampMetadataLength(in_type.GetOctetLength());
        }
        const std::int64_t bytesPerUnit = GetMetadataBytesPerCodeUnit(in_connection, in_type.IsWideCharacterType());
        const std::int64_t characters = in_type.GetLength();
        // The zero test must come first, because the limit is divided by that value. Dividing the
        // limit avoids a product that could overflow: at 4 bytes per unit, 536870911 characters
        // pass and give 2147483644 bytes, while 536870912 give SQL_NO_TOTAL.
        if ((0 == bytesPerUnit) || (characters > METADATA_INT32_MAX / bytesPerUnit))
        {
            return SQL_NO_TOTAL;
        }
        return static_cast<std::int32_t>(characters * bytesPerUnit);
    }

    std::int16_t GetMetadataNullable(std::int32_t in_nullability)
    {
        // The narrowing cast only ever sees 0 or 1; a value such as -1 becomes
        // SQL_NULLABLE_UNKNOWN.
        return ((SQL_NO_NULLS == in_nullability) || (SQL_NULLABLE == in_nullability)) ? static_cast<std::int16_t>(in_nullability)
                                                                                     : std::int16_t{SQL_NULLABLE_UNKNOWN};
    }

    bool OutputMetadataSubcode(const Support::SqlTypeMetadata& in_type, Support::SqlData* io_data)
    {
        const std::int16_t code = in_type.GetDatetimeIntervalCode();
        // A code of 0 means that the type has no subcode, so it is not written as a number.
        return (0 == code) ? OutputMetadataNull(io_data) : OutputMetadataInt16(code, io_data);
    }

    bool HasMetadataSecondsPrecision(const Support::SqlTypeMetadata& in_type)
    {
        // Both the ODBC 2 and the ODBC 3 codes are listed, so the answer is the same before and
        // after MapMetadataDateTimeType. Date codes have no case of their own and fall to the
        // interval test.
        switch (in_type.GetSqlType())
        {
            case SQL_TIME:
            case SQL_TYPE_TIME:
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                return true;
            default:
                return in_type.IsIntervalType();
        }
    }

    void LogMetadataObjectVanished(
        Support::ILogger* in_log,
        const char* in_className,
        const char* in_operation,
        const char* in_kind,
        const Support::kelvo_wstring& in_catalog,
        const Support::kelvo_wstring& in_schema,
        const Support::kelvo_wstring& in_name)
    {
        if (nullptr == in_log)
        {
            return;
        }
        // The c_str pointers belong to temporaries that live until this statement ends, so they
        // must not be stored for a later call. in_kind is passed last because it fills the final
        // placeholder, after the three identifier parts.
        in_log->LogWarning(
            "Kelvo::SQLEngine",
            in_className,
            "Move",
            "Kelvo::DSIExt::DSIExtSqlDataEngine::%s(%s, %s, %s) returned NULL, even though that Catalog/Schema/%s was "
            "returned from the metadata helper!",
            in_operation,
            DescribeMetadataPart(in_catalog).c_str(),
            DescribeMetadataPart(in_schema).c_str(),
            DescribeMetadataPart(in_name).c_str(),
            in_kind);
    }

    void ThrowMetadataBadColumn(std::int32_t in_columnTag)
    {
        KELVO_THROW(DSI::BadColumnException(
            Support::kelvo_wstring(Support::MessageKeys::InvalidColumnNum), {Support::NumberConverter::ConvertInt32ToWString(in_columnTag)}));
    }

    void CheckMetadataMoveDirection(std::int32_t in_direction)
    {
        // MoveToNew makes this check before it takes a table, so a refused move does not consume
        // one.
        if (DSI::DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR,
                Support::kelvo_wstring(Support::MessageKeys::ResultSetTraverseDirNotSupported),
                {Support::NumberConverter::ConvertInt32ToWString(in_direction)}));
        }
    }
}
