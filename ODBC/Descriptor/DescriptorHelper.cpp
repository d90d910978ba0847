/*
 * Answers questions about descriptor fields and type codes without keeping any state. Field
 * questions go through one constant table that gives each known identifier its value kind and log
 * name; identifiers outside it fall back to a default instead of failing. Type questions either go
 * to the Support type utilities or use the ODBC numbering, in which a date-time or interval
 * concise code is its verbose code times ten plus a subcode. Subcodes and ODBC versions out of
 * range are refused with exceptions.
 */
#include "ODBC/Descriptor/DescriptorHelper.h"

#include <sqlext.h>

#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // One table row. The kind decides how a value is passed, and the name serves only for
        // display; it is null for the driver's own encoding and type metadata fields, so code that
        // prints it has to allow for that.
        struct DescriptorFieldEntry
        {
            SQLSMALLINT m_ident;
            DescFieldType m_kind;
            const char* m_name;
        };

        // Fields marked DESC_FIELD_UINT32 are named for logs but supported by no kind;
        // they count as custom fields, as every unknown identifier does.
        constexpr DescriptorFieldEntry DESCRIPTOR_FIELDS[] = {
            {SQL_DESC_CONCISE_TYPE, DESC_FIELD_INT16, "SQL_DESC_CONCISE_TYPE"},
            {SQL_COLUMN_LENGTH, DESC_FIELD_LEN, "SQL_COLUMN_LENGTH"},
            {SQL_COLUMN_PRECISION, DESC_FIELD_INT32, "SQL_COLUMN_PRECISION"},
            {SQL_COLUMN_SCALE, DESC_FIELD_INT16, "SQL_COLUMN_SCALE"},
            {SQL_DESC_DISPLAY_SIZE, DESC_FIELD_LEN, "SQL_DESC_DISPLAY_SIZE"},
            {SQL_DESC_UNSIGNED, DESC_FIELD_INT16, "SQL_DESC_UNSIGNED"},
            {SQL_DESC_FIXED_PREC_SCALE, DESC_FIELD_INT16, "SQL_DESC_FIXED_PREC_SCALE"},
            {SQL_DESC_UPDATABLE, DESC_FIELD_INT16, "SQL_DESC_UPDATABLE"},
            {SQL_DESC_AUTO_UNIQUE_VALUE, DESC_FIELD_INT32, "SQL_DESC_AUTO_UNIQUE_VALUE"},
            {SQL_DESC_CASE_SENSITIVE, DESC_FIELD_INT32, "SQL_DESC_CASE_SENSITIVE"},
            {SQL_DESC_SEARCHABLE, DESC_FIELD_INT16, "SQL_DESC_SEARCHABLE"},
            {SQL_DESC_TYPE_NAME, DESC_FIELD_STRING, "SQL_DESC_TYPE_NAME"},
            {SQL_DESC_TABLE_NAME, DESC_FIELD_STRING, "SQL_DESC_TABLE_NAME"},
            {SQL_DESC_SCHEMA_NAME, DESC_FIELD_STRING, "SQL_DESC_SCHEMA_NAME"},
            {SQL_DESC_CATALOG_NAME, DESC_FIELD_STRING, "SQL_DESC_CATALOG_NAME"},
            {SQL_DESC_LABEL, DESC_FIELD_STRING, "SQL_DESC_LABEL"},
            {SQL_DESC_ARRAY_SIZE, DESC_FIELD_ULEN, "SQL_DESC_ARRAY_SIZE"},
            {SQL_DESC_ARRAY_STATUS_PTR, DESC_FIELD_POINTER, "SQL_DESC_ARRAY_STATUS_PTR"},
            {SQL_DESC_BASE_COLUMN_NAME, DESC_FIELD_STRING, "SQL_DESC_BASE_COLUMN_NAME"},
            {SQL_DESC_BASE_TABLE_NAME, DESC_FIELD_STRING, "SQL_DESC_BASE_TABLE_NAME"},
            {SQL_DESC_BIND_OFFSET_PTR, DESC_FIELD_POINTER, "SQL_DESC_BIND_OFFSET_PTR"},
            {SQL_DESC_BIND_TYPE, DESC_FIELD_ULEN, "SQL_DESC_BIND_TYPE"},
            {SQL_DESC_DATETIME_INTERVAL_PRECISION, DESC_FIELD_INT32, "SQL_DESC_DATETIME_INTERVAL_PRECISION"},
            {SQL_DESC_LITERAL_PREFIX, DESC_FIELD_STRING, "SQL_DESC_LITERAL_PREFIX"},
            {SQL_DESC_LITERAL_SUFFIX, DESC_FIELD_STRING, "SQL_DESC_LITERAL_SUFFIX"},
            {SQL_DESC_LOCAL_TYPE_NAME, DESC_FIELD_STRING, "SQL_DESC_LOCAL_TYPE_NAME"},
            {SQL_DESC_MAXIMUM_SCALE, DESC_FIELD_UINT32, "SQL_DESC_MAXIMUM_SCALE"},
            {SQL_DESC_MINIMUM_SCALE, DESC_FIELD_UINT32, "SQL_DESC_MINIMUM_SCALE"},
            {SQL_DESC_NUM_PREC_RADIX, DESC_FIELD_INT32, "SQL_DESC_NUM_PREC_RADIX"},
            {SQL_DESC_PARAMETER_TYPE, DESC_FIELD_INT16, "SQL_DESC_PARAMETER_TYPE"},
            {SQL_DESC_ROWS_PROCESSED_PTR, DESC_FIELD_POINTER, "SQL_DESC_ROWS_PROCESSED_PTR"},
            {SQL_DESC_ROWVER, DESC_FIELD_INT16, "SQL_DESC_ROWVER"},
            {36, DESC_FIELD_UINT32, "SQL_DESC_MIME_TYPE"},
            {SQL_DESC_COUNT, DESC_FIELD_INT16, "SQL_DESC_COUNT"},
            {SQL_DESC_TYPE, DESC_FIELD_INT16, "SQL_DESC_TYPE"},
            {SQL_DESC_LENGTH, DESC_FIELD_ULEN, "SQL_DESC_LENGTH"},
            {SQL_DESC_OCTET_LENGTH_PTR, DESC_FIELD_POINTER, "SQL_DESC_OCTET_LENGTH_PTR"},
            {SQL_DESC_PRECISION, DESC_FIELD_INT16, "SQL_DESC_PRECISION"},
            {SQL_DESC_SCALE, DESC_FIELD_INT16, "SQL_DESC_SCALE"},
            {SQL_DESC_DATETIME_INTERVAL_CODE, DESC_FIELD_INT16, "SQL_DESC_DATETIME_INTERVAL_CODE"},
            {SQL_DESC_NULLABLE, DESC_FIELD_INT16, "SQL_DESC_NULLABLE"},
            {SQL_DESC_INDICATOR_PTR, DESC_FIELD_POINTER, "SQL_DESC_INDICATOR_PTR"},
            {SQL_DESC_DATA_PTR, DESC_FIELD_POINTER, "SQL_DESC_DATA_PTR"},
            {SQL_DESC_NAME, DESC_FIELD_STRING, "SQL_DESC_NAME"},
            {SQL_DESC_UNNAMED, DESC_FIELD_INT16, "SQL_DESC_UNNAMED"},
            {SQL_DESC_OCTET_LENGTH, DESC_FIELD_LEN, "SQL_DESC_OCTET_LENGTH"},
            {1015, DESC_FIELD_UINT32, "SQL_DESC_COLLATION_CATALOG"},
            {1016, DESC_FIELD_UINT32, "SQL_DESC_COLLATION_SCHEMA"},
            {1017, DESC_FIELD_UINT32, "SQL_DESC_COLLATION_NAME"},
            {1018, DESC_FIELD_UINT32, "SQL_DESC_CHARACTER_SET_CATALOG"},
            {1019, DESC_FIELD_UINT32, "SQL_DESC_CHARACTER_SET_SCHEMA"},
            {1020, DESC_FIELD_UINT32, "SQL_DESC_CHARACTER_SET_NAME"},
            {1026, DESC_FIELD_UINT32, "SQL_DESC_USER_DEFINED_TYPE_CATALOG"},
            {1027, DESC_FIELD_UINT32, "SQL_DESC_USER_DEFINED_TYPE_SCHEMA"},
            {1028, DESC_FIELD_UINT32, "SQL_DESC_USER_DEFINED_TYPE_NAME"},
            {SQL_DESC_ALLOC_TYPE, DESC_FIELD_INT16, "SQL_DESC_ALLOC_TYPE"},
            {DESC_FIELD_DATA_SOURCE_TYPE, DESC_FIELD_INT16, "SQL_DESC_DATA_SOURCE_TYPE"},
            {DESC_FIELD_ENCODING, DESC_FIELD_INT32, nullptr},
            {DESC_FIELD_TYPE_METADATA, DESC_FIELD_INT16, nullptr}};

        // Scans the table from the top and returns the first match, so a second row with the same
        // identifier would never be reached. The result points into static storage and stays valid
        // for the whole run; null means the identifier is not listed.
        constexpr const DescriptorFieldEntry* FindDescriptorField(SQLSMALLINT in_ident)
        {
            for (const DescriptorFieldEntry& entry : DESCRIPTOR_FIELDS)
            {
                if (entry.m_ident == in_ident)
                {
                    return &entry;
                }
            }
            return nullptr;
        }

        // Pins the number of rows, so adding or removing one stops the build until the figure here
        // is changed too. It does not notice duplicate identifiers or a wrong kind.
        static_assert(sizeof(DESCRIPTOR_FIELDS) / sizeof(DESCRIPTOR_FIELDS[0]) == 59);
    }

    // An unlisted identifier gives the same kind as the rows marked DESC_FIELD_UINT32, so the
    // result alone cannot tell the two apart. For example, SQL_DESC_NAME gives DESC_FIELD_STRING,
    // while 1015, which is listed, and 9999, which is not, both give DESC_FIELD_UINT32.
    DescFieldType DescriptorHelper::MapToDescFieldType(SQLSMALLINT in_fieldIdent)
    {
        const DescriptorFieldEntry* const entry = FindDescriptorField(in_fieldIdent);
        return (nullptr == entry) ? DESC_FIELD_UINT32 : entry->m_kind;
    }

    // Follows the table's kind, so a new text field is recognised once its row says
    // DESC_FIELD_STRING. Unknown identifiers are not text, because their fallback kind is numeric.
    bool DescriptorHelper::IsStringField(SQLSMALLINT in_fieldIdent)
    {
        return DESC_FIELD_STRING == MapToDescFieldType(in_fieldIdent);
    }

    // Null has two causes: the identifier is not in the table, or its row has no name. A null
    // result therefore does not prove that the field is unknown.
    const char* DescriptorHelper::GetFieldName(SQLSMALLINT in_fieldIdent)
    {
        const DescriptorFieldEntry* const entry = FindDescriptorField(in_fieldIdent);
        return (nullptr == entry) ? nullptr : entry->m_name;
    }

    // Together with GetDatetimeIntervalCode this splits a concise code into its two parts: 93
    // (SQL_TYPE_TIMESTAMP) has verbose type 9 and subcode 3. The two GetConciseTypeFrom methods
    // put the parts together again.
    SQLSMALLINT DescriptorHelper::GetVerboseType(SQLSMALLINT in_conciseType)
    {
        return Support::SqlDataTypeUtilities::GetVerboseType(in_conciseType);
    }

    SQLSMALLINT DescriptorHelper::GetDatetimeIntervalCode(SQLSMALLINT in_conciseType)
    {
        return Support::SqlDataTypeUtilities::GetDatetimeIntervalCode(in_conciseType);
    }

    SQLSMALLINT DescriptorHelper::GetConciseTypeFromDatetimeSubcode(SQLSMALLINT in_subcode)
    {
        // The range has to be checked before the arithmetic, which would turn any number into a
        // plausible code: subcode 4 would give 94, beyond the three date-time codes 91 to 93.
        if (!IsValidDatetimeSubcode(in_subcode))
        {
            throw Support::ErrorException(
                Support::DIAG_INCONSISTENT_DSCPTR_INFO, Support::ODBC_ERROR,
                Support::kelvo_wstring(MessageKeys::InvalidDatetimeSubcodeIdent));
        }
        // SQL_DATETIME is 9, so subcode 1 gives 91 (SQL_TYPE_DATE) and subcode 3 gives 93
        // (SQL_TYPE_TIMESTAMP). The sum is computed as int, and its small range makes the
        // narrowing lossless.
        return static_cast<SQLSMALLINT>(SQL_DATETIME * 10 + in_subcode);
    }

    SQLSMALLINT DescriptorHelper::GetConciseTypeFromIntervalSubcode(SQLSMALLINT in_subcode)
    {
        if (!IsValidIntervalSubcode(in_subcode))
        {
            throw Support::ErrorException(
                Support::DIAG_INCONSISTENT_DSCPTR_INFO, Support::ODBC_ERROR,
                Support::kelvo_wstring(MessageKeys::InvalidIntevalSubcodeIdent));
        }
        // SQL_INTERVAL is 10, so subcode 3 gives 103 (SQL_INTERVAL_DAY) and the highest, 13, gives
        // 113 (SQL_INTERVAL_MINUTE_TO_SECOND).
        return static_cast<SQLSMALLINT>(SQL_INTERVAL * 10 + in_subcode);
    }

    // Only the three date-time codes are translated, and a code already in the form of the
    // requested version comes back unchanged, so repeated calls do no harm. The argument must be a
    // concise type: the verbose codes SQL_DATETIME (9) and SQL_INTERVAL (10) have the same numbers
    // as SQL_DATE and SQL_TIME, and under ODBC 3 they would come back as 91 and 92.
    SQLSMALLINT DescriptorHelper::AdaptConciseTypeWithOdbcVersion(SQLSMALLINT in_conciseType, std::int32_t in_odbcVersion)
    {
        switch (in_odbcVersion)
        {
            case SQL_OV_ODBC2:
                switch (in_conciseType)
                {
                    // ODBC 2 applications know the older numbers, so 91, 92 and 93 become 9, 10
                    // and 11.
                    case SQL_TYPE_DATE:
                        return SQL_DATE;
                    case SQL_TYPE_TIME:
                        return SQL_TIME;
                    case SQL_TYPE_TIMESTAMP:
                        return SQL_TIMESTAMP;
                    default:
                        return in_conciseType;
                }
            case SQL_OV_ODBC3:
            case SQL_OV_ODBC3_80:
                switch (in_conciseType)
                {
                    case SQL_DATE:
                        return SQL_TYPE_DATE;
                    case SQL_TIME:
                        return SQL_TYPE_TIME;
                    case SQL_TIMESTAMP:
                        return SQL_TYPE_TIMESTAMP;
                    default:
                        return in_conciseType;
                }
            // The version is judged before the type, so an unknown version throws even for a type
            // such as SQL_INTEGER that would need no translation.
            default:
                throw ODBCInternalException(
                    Support::kelvo_wstring(MessageKeys::GenErr1),
                    {Support::LocalizableString(Support::kelvo_wstring(u"Invalid ODBC version value."))});
        }
    }
}
