#pragma once

#include <cstdint>
#include <map>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::SQLEngine
{
    /// Writes a catalog cell of text (a NULL string makes a NULL cell); true when the value
    /// was cut at in_maxSize and more remains from the offset on.
    bool OutputMetadataString(
        const Support::kelvo_wstring& in_value,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize);

    /// Writes a fixed-size catalog cell; a holder smaller than the value is refused.
    bool OutputMetadataInt16(std::int16_t in_value, Support::SqlData* io_data);
    bool OutputMetadataInt32(std::int32_t in_value, Support::SqlData* io_data);
    bool OutputMetadataBoolean(bool in_value, Support::SqlData* io_data);

    /// Marks the cell NULL; false (nothing remains).
    bool OutputMetadataNull(Support::SqlData* io_data);

    /// The restriction of the tag, NULL when the call gave none.
    Support::kelvo_wstring FindMetadataRestriction(const std::map<std::int32_t, Support::kelvo_wstring>& in_restrictions, std::int32_t in_tag);

    /// The DSI refusal of a tag the source does not produce ("InvalidColumnNum").
    [[noreturn]] void ThrowMetadataBadColumn(std::int32_t in_columnTag);

    /// ODBC 2 applications know the date and time codes 9 to 11, ODBC 3 ones 91 to 93.
    std::int16_t MapMetadataDateTimeType(std::int16_t in_sqlType, bool in_isODBC2);

    /// A length below 0 passes truncated; above the 32-bit range it is unknown (-4).
    std::int32_t ClampMetadataLength(std::int64_t in_length);

    /// COLUMN_SIZE of a catalog row: the precision of a binary floating type, else the size
    /// when known and within the 32-bit range, else -4.
    std::int32_t GetMetadataColumnSize(const Support::SqlTypeMetadata& in_type);

    /// BUFFER_LENGTH of a catalog row: characters times the bytes per code unit of the
    /// application's encoding for character types, else the octet length; -4 when unknown.
    std::int32_t GetMetadataBufferLength(const Support::SqlTypeMetadata& in_type, DSI::IConnection& in_connection);

    /// NULLABLE of a catalog row: 0 and 1 pass, anything else is 2 (unknown).
    std::int16_t GetMetadataNullable(std::int32_t in_nullability);

    /// SQL_DATETIME_SUB of a catalog row: the type's subcode, NULL when it has none.
    bool OutputMetadataSubcode(const Support::SqlTypeMetadata& in_type, Support::SqlData* io_data);

    /// Whether the type has fractional-second or interval precision (DECIMAL_DIGITS).
    bool HasMetadataSecondsPrecision(const Support::SqlTypeMetadata& in_type);

    /// Logs at WARNING that an object the metadata helper listed could no longer be opened:
    /// the operation's name and the quoted, escaped catalog, schema and name (or NULL).
    void LogMetadataObjectVanished(
        Support::ILogger* in_log,
        const char* in_className,
        const char* in_operation,
        const char* in_kind,
        const Support::kelvo_wstring& in_catalog,
        const Support::kelvo_wstring& in_schema,
        const Support::kelvo_wstring& in_name);

    /// The DSI refusal of a direction other than next ("ResultSetTraverseDirNotSupported").
    void CheckMetadataMoveDirection(std::int32_t in_direction);
}
