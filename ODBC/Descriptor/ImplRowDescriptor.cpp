/*
 * Describes the columns of a result set to the application, working out each record field on
 * request from the DSI columns and storing only the header. SetResultMetadata and
 * ClearResultMetadata change the column pointer, the header count and the metadata flag together
 * under the descriptor's lock, and the readers take the same lock. A field read is sorted into
 * header or record field, checked for metadata and record number, and then answered by
 * GetRecordField. Writes are refused except for the array status and rows processed pointers,
 * which live in the header.
 */
#include "ODBC/Descriptor/ImplRowDescriptor.h"

#include <limits>
#include <string>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/Common/DescriptorValues.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/AttributeData.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // The common refusal for RejectReadOnlyField, SetRecord and CopyDesc. SetField reports an
        // unsupported field with a different exception.
        [[noreturn]] void ThrowRowDescriptorReadOnly()
        {
            throw Support::ErrorException(
                Support::DIAG_CANT_MODIFY_ROW_DSCPTR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::CannotModImpRowDesc));
        }

        // Nullability, searchability and updatability pass only with their ODBC values.
        SQLSMALLINT CheckRowDescriptorCode(SQLSMALLINT in_fieldIdent, std::int32_t in_value, std::int32_t in_highest)
        {
            // The test runs on the 32-bit value before it is narrowed: 65537 would otherwise
            // shrink to 1 and pass as a valid code. With SQL_NULLABLE_UNKNOWN (2) as the highest,
            // 0, 1 and 2 pass and 3 throws, naming the field and the value. A single upper bound
            // is enough because the ODBC codes run from 0 without gaps.
            if ((in_value < 0) || (in_value > in_highest))
            {
                throw ODBCInternalException(
                    Support::kelvo_wstring(MessageKeys::DescFieldValueNotSupported),
                    {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(DescriptorHelper::GetFieldName(in_fieldIdent))),
                     Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(in_value)))});
            }
            return static_cast<SQLSMALLINT>(in_value);
        }

        // A size the metadata defines and that an SQLLEN holds, else SQL_NO_TOTAL.
        SQLLEN RowDescriptorSize(const Support::SqlTypeMetadata& in_metadata, std::int64_t in_size)
        {
            // Zero is a real size and passes; only an unknown or negative one becomes SQL_NO_TOTAL
            // (-4).
            return (in_metadata.AreSizesKnown() && (in_size >= 0)) ? static_cast<SQLLEN>(in_size) : SQL_NO_TOTAL;
        }
    }

    // in_statement may be null. GetField uses it to ask about bookmarks, and record 0 is refused
    // with or without it.
    ImplRowDescriptor::ImplRowDescriptor(
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        Support::ILogger* in_log,
        Support::CriticalSection& in_lock,
        IConnectionContext& in_connection,
        IRowDescriptorStatement* in_statement)
        : Descriptor(std::move(in_messageSource), in_log, in_lock, in_connection, SQL_DESC_ALLOC_AUTO),
          m_statement(in_statement)
    {
    }

    ImplRowDescriptor::~ImplRowDescriptor() = default;

    bool ImplRowDescriptor::IsHeaderField(SQLSMALLINT in_fieldIdent) const
    {
        return IsImplementationHeaderField(in_fieldIdent);
    }

    // This list and the switch in GetRecordField belong together: an identifier added here without
    // a case there gets past GetField's check and then throws from the default branch.
    bool ImplRowDescriptor::IsRecordField(SQLSMALLINT in_fieldIdent)
    {
        switch (in_fieldIdent)
        {
            // The SQL_COLUMN_ identifiers are the ODBC 2 ones and have numbers of their own, so
            // they are listed beside their SQL_DESC_ counterparts.
            case SQL_COLUMN_LENGTH:
            case SQL_COLUMN_PRECISION:
            case SQL_COLUMN_SCALE:
            case SQL_DESC_CONCISE_TYPE:
            case SQL_DESC_DISPLAY_SIZE:
            case SQL_DESC_UNSIGNED:
            case SQL_DESC_FIXED_PREC_SCALE:
            case SQL_DESC_UPDATABLE:
            case SQL_DESC_AUTO_UNIQUE_VALUE:
            case SQL_DESC_CASE_SENSITIVE:
            case SQL_DESC_SEARCHABLE:
            case SQL_DESC_TYPE_NAME:
            case SQL_DESC_TABLE_NAME:
            case SQL_DESC_SCHEMA_NAME:
            case SQL_DESC_CATALOG_NAME:
            case SQL_DESC_LABEL:
            case SQL_DESC_BASE_COLUMN_NAME:
            case SQL_DESC_BASE_TABLE_NAME:
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
            case SQL_DESC_LITERAL_PREFIX:
            case SQL_DESC_LITERAL_SUFFIX:
            case SQL_DESC_LOCAL_TYPE_NAME:
            case SQL_DESC_NUM_PREC_RADIX:
            case SQL_DESC_TYPE:
            case SQL_DESC_LENGTH:
            case SQL_DESC_PRECISION:
            case SQL_DESC_SCALE:
            case SQL_DESC_DATETIME_INTERVAL_CODE:
            case SQL_DESC_NULLABLE:
            case SQL_DESC_NAME:
            case SQL_DESC_UNNAMED:
            case SQL_DESC_OCTET_LENGTH:
            // These three identifiers are the driver's own additions to the ODBC fields.
            case DESC_FIELD_DATA_SOURCE_TYPE:
            case DESC_FIELD_ENCODING:
            case DESC_FIELD_TYPE_METADATA:
                return true;
            default:
                return false;
        }
    }

    // Tests the flag and not the column pointer, because a null pointer is also the normal state
    // for metadata without columns.
    void ImplRowDescriptor::RequireResultMetadata() const
    {
        if (!m_hasResultMetadata)
        {
            throw Support::ErrorException(
                Support::DIAG_STMT_NOT_PREPARED, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::StmtNotPrep));
        }
    }

    // A null in_columns means there is metadata but no columns: the count becomes 0 while the flag
    // is still set, so a later read reports missing data and not an unprepared statement. Later
    // reads go to in_columns itself, not to a copy, so it has to stay usable until it is replaced
    // or cleared.
    void ImplRowDescriptor::SetResultMetadata(DSI::IColumns* in_columns)
    {
        Support::CriticalSectionLock lock(GetLock());
        m_columns = in_columns;
        // GetColumn and HasRecord check record numbers against this count, so it has to change
        // together with the pointer.
        m_header.SetCount(static_cast<SQLSMALLINT>((nullptr == in_columns) ? 0 : in_columns->GetColumnCount()));
        m_hasResultMetadata = true;
    }

    void ImplRowDescriptor::ClearResultMetadata()
    {
        // One lock covers the three changes, so a reader cannot meet a count that belongs to
        // columns already dropped.
        Support::CriticalSectionLock lock(GetLock());
        m_columns = nullptr;
        m_header.SetCount(0);
        m_hasResultMetadata = false;
    }

    // Takes no lock itself; GetField and GetRecord call it with the lock held. Records count from
    // 1 and DSI columns from 0: with three columns, records 1 to 3 become indexes 0 to 2, and
    // record 4 throws NoDataException.
    DSI::IColumn& ImplRowDescriptor::GetColumn(SQLUSMALLINT in_recNumber)
    {
        if ((0 == in_recNumber) || (nullptr == m_columns) || (in_recNumber > m_header.GetCount()))
        {
            throw NoDataException(Support::kelvo_wstring(MessageKeys::DescRecNotFound));
        }
        return *m_columns->GetColumn(static_cast<std::uint16_t>(in_recNumber - 1));
    }

    // Answers false where GetColumn would throw. Record 0, the bookmark, never counts as a record
    // here.
    bool ImplRowDescriptor::HasRecord(SQLUSMALLINT in_recNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        return (in_recNumber >= 1) && (in_recNumber <= m_header.GetCount());
    }

    void ImplRowDescriptor::GetField(
        DiagManager* in_diagnostics,
        SQLUSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length,
        bool in_lengthsInChars)
    {
        // Held until the value is written, so the columns cannot be switched between finding one
        // and reading from it.
        Support::CriticalSectionLock lock(GetLock());
        // The count is handled ahead of the other header fields because it depends on the result.
        // Without metadata the statement is reported as not prepared; with metadata but no columns
        // the caller gets NoDataException instead of a 0.
        if (SQL_DESC_COUNT == in_fieldIdent)
        {
            RequireResultMetadata();
            if (0 == m_header.GetCount())
            {
                throw NoDataException(Support::kelvo_wstring(MessageKeys::InvalidDescCount));
            }
            m_header.GetField(in_fieldIdent, out_value, nullptr);
            return;
        }
        // The remaining header fields do not depend on a result, so they can be read before there
        // is any metadata.
        if (IsHeaderField(in_fieldIdent))
        {
            m_header.GetField(in_fieldIdent, out_value, out_length);
            return;
        }
        // Checked before the metadata and the record number, so an unknown identifier is reported
        // as such even on an unprepared statement.
        if (!IsRecordField(in_fieldIdent))
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
        RequireResultMetadata();
        // Record 0 is the bookmark column and is refused in both cases. The message key is the
        // same, but the exception type depends on whether the statement uses bookmarks.
        if (0 == in_recNumber)
        {
            if ((nullptr != m_statement) && m_statement->UsesBookmarks())
            {
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::BookmarkColumnNotSupported));
            }
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::BookmarkColumnNotSupported));
        }
        GetRecordField(
            in_diagnostics, GetColumn(in_recNumber), in_fieldIdent, out_value, in_bufferLength, out_length, in_lengthsInChars);
    }

    // Gives the byte length the application should expect. Unknown sizes yield SQL_NO_TOTAL, types
    // other than text use the metadata's own octet length, and text is computed as column size
    // times the bytes in one code unit. Ten characters take 10 bytes with a one-byte unit and 20
    // with a two-byte unit.
    SQLLEN ImplRowDescriptor::GetOctetLength(const DSI::IColumn& in_column)
    {
        const Support::SqlTypeMetadata& metadata = *in_column.GetMetadata();
        if (!metadata.AreSizesKnown())
        {
            return SQL_NO_TOTAL;
        }
        if (!metadata.IsAnyCharacterType())
        {
            return static_cast<SQLLEN>(metadata.GetOctetLength());
        }
        // Text reaches the application in its default C type's encoding, whatever the
        // server's: the narrow type in the application's, the wide one in the driver
        // manager's.
        DSI::IConnection& connection = GetConnection().GetDSIConnection();
        Support::TypeConversionInfo* const conversions = connection.GetTypeConversionInfo();
        // Two lookups: the SQL type leads to the driver's internal type, and that one to its
        // default C type.
        const Support::TDWType defaultCType =
            Support::TypeConversionInfo::GetCDefaultType(conversions->GetTDWTypeForSqlType(metadata.GetSqlType()));
        // Remains in force for wide text, and also for narrow text when the connection has no
        // application encoding property.
        Support::EncodingType encoding = Support::kelvo_wstring::GetDriverManagerEncoding();
        if (Support::TDW_C_CHAR == defaultCType)
        {
            const Support::SharedAttributeData appEncoding = connection.GetProperty(DSI::DSI_CONN_APP_CHAR_ENCODING);
            if (nullptr != appEncoding)
            {
                encoding = static_cast<Support::EncodingType>(appEncoding->GetInt16Value());
            }
        }
        const std::int64_t columnSize = metadata.GetColumnSize();
        const std::int64_t unitBytes = Support::EncodingInfo::GetNumBytesInCodeUnit(encoding);
        // Dividing the limit avoids an overflow in the multiplication below. Where SQLLEN has 32
        // bits and a unit takes 2 bytes, the limit is 1073741823 characters; one more gives
        // SQL_NO_TOTAL. The unit size must not be 0.
        if ((columnSize < 0) || (columnSize > std::numeric_limits<SQLLEN>::max() / unitBytes))
        {
            return SQL_NO_TOTAL;
        }
        return static_cast<SQLLEN>(columnSize * unitBytes);
    }

    // Expects the lock to be held and the column already found. The type given to
    // WriteDescriptorValue decides the type the application's buffer is written as, so changing
    // one changes what callers must supply.
    void ImplRowDescriptor::GetRecordField(
        DiagManager* in_diagnostics,
        DSI::IColumn& in_column,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length,
        bool in_lengthsInChars)
    {
        const Support::SqlTypeMetadata& metadata = *in_column.GetMetadata();
        const SQLSMALLINT sqlType = metadata.GetSqlType();
        // Text fields share this path and so honour the buffer length, the choice of characters or
        // bytes, and the diagnostics. The numeric fields use none of these three.
        const auto writeText = [&](const Support::kelvo_wstring& in_text) {
            KelvoWStringHelper::DoExtract<SQLINTEGER>(
                in_text, in_lengthsInChars, out_value, in_bufferLength, out_length, in_diagnostics, nullptr);
        };
        switch (in_fieldIdent)
        {
            // ODBC 2 and ODBC 3 number the date and time types differently, a date being 9 in one
            // and 91 in the other, so the answer depends on the version. The verbose type below is
            // derived without it.
            case SQL_DESC_CONCISE_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(
                    DescriptorHelper::AdaptConciseTypeWithOdbcVersion(sqlType, GetODBCVersion()), out_value, out_length);
            // ODBC splits a concise date or time type in two: a timestamp, 93, has the verbose
            // type 9 and the subcode 3. This field and SQL_DESC_DATETIME_INTERVAL_CODE therefore
            // both start from the same sqlType.
            case SQL_DESC_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(DescriptorHelper::GetVerboseType(sqlType), out_value, out_length);
            case SQL_DESC_DATETIME_INTERVAL_CODE:
                return WriteDescriptorValue<SQLSMALLINT>(
                    DescriptorHelper::GetDatetimeIntervalCode(sqlType), out_value, out_length);
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetIntervalPrecision(), out_value, out_length);
            case SQL_DESC_PRECISION:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetPrecision(), out_value, out_length);
            case SQL_DESC_SCALE:
            case SQL_COLUMN_SCALE:
            {
                // Fractional seconds count as the scale of timestamps and intervals.
                const bool usesPrecision = (SQL_TYPE_TIMESTAMP == sqlType) || (SQL_TIMESTAMP == sqlType) ||
                    metadata.IsIntervalType();
                // A timestamp with precision 6 reports scale 6, while a decimal with precision 10
                // and scale 2 reports 2. Both timestamp codes are tested because either may be
                // stored as the SQL type.
                return WriteDescriptorValue<SQLSMALLINT>(
                    usesPrecision ? metadata.GetPrecision() : metadata.GetScale(), out_value, out_length);
            }
            case SQL_DESC_LENGTH:
            {
                // This field is unsigned, so an unknown or negative size is reported as 0.
                // SQL_NO_TOTAL would turn into 18446744073709551612 in a 64-bit SQLULEN.
                SQLULEN length = 0;
                if (metadata.AreSizesKnown())
                {
                    // Character and binary types report their length, other types their column
                    // size.
                    const std::int64_t size =
                        metadata.IsCharacterOrBinaryType() ? metadata.GetLength() : metadata.GetColumnSize();
                    length = (size < 0) ? 0 : static_cast<SQLULEN>(size);
                }
                return WriteDescriptorValue<SQLULEN>(length, out_value, out_length);
            }
            // Both identifiers get the same byte count, which for text follows the encoding
            // delivered to the application and not the server's.
            case SQL_DESC_OCTET_LENGTH:
            case SQL_COLUMN_LENGTH:
                return WriteDescriptorValue<SQLLEN>(GetOctetLength(in_column), out_value, out_length);
            case SQL_COLUMN_PRECISION:
            {
                const std::int64_t size = metadata.GetColumnSize();
                // Compared as 64 bits before narrowing: a column size of 3000000000 exceeds the
                // SQLINTEGER maximum of 2147483647 and is reported as SQL_NO_TOTAL.
                const bool fits = metadata.AreSizesKnown() && (size >= 0) && (size <= std::numeric_limits<SQLINTEGER>::max());
                return WriteDescriptorValue<SQLINTEGER>(
                    fits ? static_cast<SQLINTEGER>(size) : SQLINTEGER{SQL_NO_TOTAL}, out_value, out_length);
            }
            case SQL_DESC_DISPLAY_SIZE:
                // GetDisplaySize is evaluated before the helper looks at AreSizesKnown; its result
                // is then dropped if the sizes are unknown.
                return WriteDescriptorValue<SQLLEN>(
                    RowDescriptorSize(metadata, metadata.GetDisplaySize()), out_value, out_length);
            case SQL_DESC_NUM_PREC_RADIX:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetNumPrecRadix(), out_value, out_length);
            case SQL_DESC_UNSIGNED:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.IsUnsigned() ? SQL_TRUE : SQL_FALSE, out_value, out_length);
            case SQL_DESC_FIXED_PREC_SCALE:
                return WriteDescriptorValue<SQLSMALLINT>(
                    metadata.IsFixedPrecisionScale() ? SQL_TRUE : SQL_FALSE, out_value, out_length);
            case SQL_DESC_TYPE_NAME:
                return writeText(metadata.GetTypeName());
            case SQL_DESC_LOCAL_TYPE_NAME:
                return writeText(metadata.GetLocalTypeName());
            case SQL_DESC_LITERAL_PREFIX:
                return writeText(metadata.GetLiteralPrefix());
            case SQL_DESC_LITERAL_SUFFIX:
                return writeText(metadata.GetLiteralSuffix());
            case SQL_DESC_NAME:
                // IsUnnamed decides both this field and SQL_DESC_UNNAMED, so the two agree;
                // GetName is not asked for a column that calls itself unnamed.
                return writeText(in_column.IsUnnamed() ? Support::kelvo_wstring(u"") : in_column.GetName());
            case SQL_DESC_UNNAMED:
                return WriteDescriptorValue<SQLSMALLINT>(in_column.IsUnnamed() ? SQL_UNNAMED : SQL_NAMED, out_value, out_length);
            case SQL_DESC_LABEL:
                // Unlike the name, the label is passed on without regard to IsUnnamed.
                return writeText(in_column.GetLabel());
            case SQL_DESC_CATALOG_NAME:
                return writeText(in_column.GetCatalogName());
            case SQL_DESC_SCHEMA_NAME:
                return writeText(in_column.GetSchemaName());
            case SQL_DESC_TABLE_NAME:
                return writeText(in_column.GetTableName());
            case SQL_DESC_BASE_COLUMN_NAME:
                return writeText(in_column.GetBaseColumnName());
            case SQL_DESC_BASE_TABLE_NAME:
                return writeText(in_column.GetBaseTableName());
            case SQL_DESC_NULLABLE:
                // The check runs before the write, so a code out of range throws with out_value
                // untouched. The same holds for the two cases that follow.
                return WriteDescriptorValue<SQLSMALLINT>(
                    CheckRowDescriptorCode(in_fieldIdent, in_column.IsNullable(), SQL_NULLABLE_UNKNOWN), out_value, out_length);
            case SQL_DESC_SEARCHABLE:
                // Searchability has four codes, so 3 is still valid here, while nullability and
                // updatability stop at 2.
                return WriteDescriptorValue<SQLSMALLINT>(
                    CheckRowDescriptorCode(in_fieldIdent, in_column.GetSearchable(), SQL_PRED_SEARCHABLE), out_value, out_length);
            case SQL_DESC_UPDATABLE:
                return WriteDescriptorValue<SQLSMALLINT>(
                    CheckRowDescriptorCode(in_fieldIdent, in_column.GetUpdatable(), SQL_ATTR_READWRITE_UNKNOWN), out_value,
                    out_length);
            case SQL_DESC_AUTO_UNIQUE_VALUE:
                // This flag and case sensitivity are SQLINTEGER fields, whereas the unsigned and
                // fixed precision flags above are SQLSMALLINT.
                return WriteDescriptorValue<SQLINTEGER>(in_column.IsAutoUnique() ? SQL_TRUE : SQL_FALSE, out_value, out_length);
            case SQL_DESC_CASE_SENSITIVE:
                return WriteDescriptorValue<SQLINTEGER>(in_column.IsCaseSensitive() ? SQL_TRUE : SQL_FALSE, out_value, out_length);
            case DESC_FIELD_DATA_SOURCE_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetDataSourceType(), out_value, out_length);
            case DESC_FIELD_ENCODING:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetEncoding(), out_value, out_length);
            case DESC_FIELD_TYPE_METADATA:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetCustomTypeFlag(), out_value, out_length);
            default:
                // GetField filters with IsRecordField first, so a call from there arrives here
                // only if the two lists have drifted apart.
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
    }

    // Reads several fields of one record under a single lock and a single column lookup, so the
    // values describe the same column.
    void ImplRowDescriptor::GetRecord(
        DiagManager* in_diagnostics,
        SQLUSMALLINT in_recNumber,
        const DescriptorRecordOutputs& in_outputs)
    {
        Support::CriticalSectionLock lock(GetLock());
        // Tested before the metadata, the reverse of GetField: on an unprepared statement, record
        // 0 gives an index error here and a not-prepared error there. Bookmark use is not asked
        // about.
        if (0 == in_recNumber)
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::BookmarkColumnNotSupported));
        }
        RequireResultMetadata();
        DSI::IColumn& column = GetColumn(in_recNumber);
        ReadRecordOutputs(
            in_diagnostics, in_outputs,
            [&](DiagManager* in_fieldDiagnostics, SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER in_bufferLength,
                SQLINTEGER* out_length, bool in_lengthsInChars) {
                // Calls GetRecordField directly because the lock, metadata and record number are
                // already settled. The lambda holds column by reference, so it must not be kept
                // beyond this call.
                GetRecordField(in_fieldDiagnostics, column, in_fieldIdent, out_value, in_bufferLength, out_length, in_lengthsInChars);
            });
    }

    // Lets the two writable fields through and raises the read-only error for the others. It
    // changes nothing and takes no lock. SetField tests the same pair, so a new writable field has
    // to be added in both places.
    void ImplRowDescriptor::RejectReadOnlyField(SQLSMALLINT in_fieldIdent)
    {
        if ((SQL_DESC_ARRAY_STATUS_PTR != in_fieldIdent) && (SQL_DESC_ROWS_PROCESSED_PTR != in_fieldIdent))
        {
            ThrowRowDescriptorReadOnly();
        }
    }

    // The record number and the buffer length are ignored, because the two accepted fields are
    // header pointers that belong to no record.
    void ImplRowDescriptor::SetField(SQLUSMALLINT, SQLSMALLINT in_fieldIdent, SQLPOINTER in_value, SQLINTEGER)
    {
        Support::CriticalSectionLock lock(GetLock());
        if ((SQL_DESC_ARRAY_STATUS_PTR != in_fieldIdent) && (SQL_DESC_ROWS_PROCESSED_PTR != in_fieldIdent))
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::DescFieldNotSupported));
        }
        m_header.SetField(in_fieldIdent, in_value);
    }

    // Refuses without looking at its arguments, so no part of a record is applied before the
    // error.
    void ImplRowDescriptor::SetRecord(SQLUSMALLINT, const DescriptorRecordValues&)
    {
        ThrowRowDescriptorReadOnly();
    }

    // Throws before touching the other descriptor, so neither side changes.
    void ImplRowDescriptor::CopyDesc(Descriptor&)
    {
        ThrowRowDescriptorReadOnly();
    }
}
