#pragma once

#include <sql.h>

#include <cstdint>

namespace Kelvo::ODBC
{
    /// The value kind of a descriptor field: the C type its value has in SQLSetDescField
    /// and SQLGetDescField.
    enum DescFieldType : std::int32_t
    {
        DESC_FIELD_POINTER = 0,
        DESC_FIELD_STRING = 1,
        DESC_FIELD_INT16 = 2,
        DESC_FIELD_UINT16 = 3,
        DESC_FIELD_INT32 = 4,
        DESC_FIELD_UINT32 = 5,
        DESC_FIELD_LEN = 6,
        DESC_FIELD_ULEN = 7
    };

    /// The data-source type of an implementation row record.
    inline constexpr SQLSMALLINT DESC_FIELD_DATA_SOURCE_TYPE = 16385;

    /// The field used for the character encoding of a record's value.
    inline constexpr SQLSMALLINT DESC_FIELD_ENCODING = 16386;

    /// The field that reads one 16-bit item of an implementation record's type metadata.
    inline constexpr SQLSMALLINT DESC_FIELD_TYPE_METADATA = 16387;

    /// The pure rules shared by every descriptor kind: value kinds of fields, the
    /// concise/verbose/subcode type rules and the ODBC 2/3 date-time codes.
    class DescriptorHelper
    {
    public:
        /// The value kind of a field. An identifier the driver does not know is a custom
        /// field, which the driver's type utilities take as an unsigned 32-bit value; the
        /// kind's SetField refuses it later.
        static DescFieldType MapToDescFieldType(SQLSMALLINT in_fieldIdent);

        /// True for the fields whose value is character text.
        static bool IsStringField(SQLSMALLINT in_fieldIdent);

        /// The constant name of a field for log lines, or null when it has none.
        static const char* GetFieldName(SQLSMALLINT in_fieldIdent);

        /// SQL_DATETIME for date-time codes, SQL_INTERVAL for interval codes, else the code.
        static SQLSMALLINT GetVerboseType(SQLSMALLINT in_conciseType);

        /// 1 to 3 for date-time codes, 1 to 13 for interval codes, else 0.
        static SQLSMALLINT GetDatetimeIntervalCode(SQLSMALLINT in_conciseType);

        static bool IsValidDatetimeSubcode(SQLSMALLINT in_subcode)
        {
            return (in_subcode >= SQL_CODE_DATE) && (in_subcode <= SQL_CODE_TIMESTAMP);
        }

        static bool IsValidIntervalSubcode(SQLSMALLINT in_subcode)
        {
            return (in_subcode >= 1) && (in_subcode <= 13);
        }

        /// HY021 "InvalidDatetimeSubcodeIdent" outside 1 to 3.
        static SQLSMALLINT GetConciseTypeFromDatetimeSubcode(SQLSMALLINT in_subcode);

        /// HY021 "InvalidIntevalSubcodeIdent" outside 1 to 13.
        static SQLSMALLINT GetConciseTypeFromIntervalSubcode(SQLSMALLINT in_subcode);

        /// The date-time codes an application of that ODBC version expects (2, 3 or 380);
        /// HY000 "GenErr1" for any other version.
        static SQLSMALLINT AdaptConciseTypeWithOdbcVersion(SQLSMALLINT in_conciseType, std::int32_t in_odbcVersion);
    };
}
