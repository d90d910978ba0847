/*
 * Answers questions about ODBC SQL type codes from literal comparisons and two constant tables.
 * The group tests build on each other through virtual calls, so a derived class that overrides a
 * narrow test such as IsBinaryType also changes the wider tests that call it, up to
 * IsStandardType. The static mappings to descriptor and OLE DB codes do not see such overrides.
 * Code to name scans a table, while name to code uses the map that the constructor fills from the
 * same table.
 */
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

#include <array>
#include <utility>

namespace Kelvo::Support
{
    namespace
    {
        // One row of the name table. Both lookup directions read it, so a single new row makes a
        // code known by number and by name.
        struct SqlTypeName
        {
            std::int16_t m_sqlType;
            // Points to a string literal, so it stays valid for the whole run.
            const char* m_name;
        };

        // The standard SQL type codes and their ODBC names.
        constexpr SqlTypeName SQL_TYPE_NAMES[] = {
            {0, "SQL_UNKNOWN_TYPE"},
            {1, "SQL_CHAR"},
            {12, "SQL_VARCHAR"},
            {-1, "SQL_LONGVARCHAR"},
            {-8, "SQL_WCHAR"},
            {-9, "SQL_WVARCHAR"},
            {-10, "SQL_WLONGVARCHAR"},
            {-7, "SQL_BIT"},
            {-6, "SQL_TINYINT"},
            {5, "SQL_SMALLINT"},
            {4, "SQL_INTEGER"},
            {-5, "SQL_BIGINT"},
            {7, "SQL_REAL"},
            {6, "SQL_FLOAT"},
            {8, "SQL_DOUBLE"},
            {2, "SQL_NUMERIC"},
            {3, "SQL_DECIMAL"},
            {-2, "SQL_BINARY"},
            {-3, "SQL_VARBINARY"},
            {-4, "SQL_LONGVARBINARY"},
            {9, "SQL_DATE"},
            {10, "SQL_TIME"},
            {11, "SQL_TIMESTAMP"},
            {91, "SQL_TYPE_DATE"},
            {92, "SQL_TYPE_TIME"},
            {93, "SQL_TYPE_TIMESTAMP"},
            {-11, "SQL_GUID"},
            {101, "SQL_INTERVAL_YEAR"},
            {102, "SQL_INTERVAL_MONTH"},
            {103, "SQL_INTERVAL_DAY"},
            {104, "SQL_INTERVAL_HOUR"},
            {105, "SQL_INTERVAL_MINUTE"},
            {106, "SQL_INTERVAL_SECOND"},
            {107, "SQL_INTERVAL_YEAR_TO_MONTH"},
            {108, "SQL_INTERVAL_DAY_TO_HOUR"},
            {109, "SQL_INTERVAL_DAY_TO_MINUTE"},
            {110, "SQL_INTERVAL_DAY_TO_SECOND"},
            {111, "SQL_INTERVAL_HOUR_TO_MINUTE"},
            {112, "SQL_INTERVAL_HOUR_TO_SECOND"},
            {113, "SQL_INTERVAL_MINUTE_TO_SECOND"}};

        // Enumerator texts of the SQL type indexes 39 to 80.
        constexpr const char* SQL_TDW_TYPE_NAMES[] = {
            "TDW_SQL_CHAR",
            "TDW_SQL_VARCHAR",
            "TDW_SQL_LONGVARCHAR",
            "TDW_SQL_WCHAR",
            "TDW_SQL_WVARCHAR",
            "TDW_SQL_WLONGVARCHAR",
            "TDW_SQL_BIT",
            "TDW_SQL_BINARY",
            "TDW_SQL_VARBINARY",
            "TDW_SQL_LONGVARBINARY",
            "TDW_SQL_NUMERIC",
            "TDW_SQL_DECIMAL",
            "TDW_SQL_STINYINT",
            "TDW_SQL_UTINYINT",
            "TDW_SQL_SSMALLINT",
            "TDW_SQL_USMALLINT",
            "TDW_SQL_SINTEGER",
            "TDW_SQL_UINTEGER",
            "TDW_SQL_SBIGINT",
            "TDW_SQL_UBIGINT",
            "TDW_SQL_REAL",
            "TDW_SQL_FLOAT",
            "TDW_SQL_DOUBLE",
            "TDW_SQL_TYPE_DATE",
            "TDW_SQL_TYPE_TIME",
            "TDW_SQL_TYPE_TIMESTAMP",
            "TDW_SQL_INTERVAL_DAY",
            "TDW_SQL_INTERVAL_DAY_TO_HOUR",
            "TDW_SQL_INTERVAL_DAY_TO_MINUTE",
            "TDW_SQL_INTERVAL_DAY_TO_SECOND",
            "TDW_SQL_INTERVAL_HOUR",
            "TDW_SQL_INTERVAL_HOUR_TO_MINUTE",
            "TDW_SQL_INTERVAL_HOUR_TO_SECOND",
            "TDW_SQL_INTERVAL_MINUTE",
            "TDW_SQL_INTERVAL_MINUTE_TO_SECOND",
            "TDW_SQL_INTERVAL_MONTH",
            "TDW_SQL_INTERVAL_SECOND",
            "TDW_SQL_INTERVAL_YEAR",
            "TDW_SQL_INTERVAL_YEAR_TO_MONTH",
            "TDW_SQL_GUID",
            "TDW_SQL_NOTYPE",
            "TDW_SQL_CUSTOM"};
        // There are 42 names for the indexes 39 to 80, and the position is the index minus 39. The
        // check catches a missing or surplus name at build time, but not two names in the wrong
        // order: the table has to follow the enumerator order.
        static_assert(std::size(SQL_TDW_TYPE_NAMES) == TDW_SQL_CUSTOM - TDW_SQL_CHAR + 1);

        // A free function, because the static methods need the range test without an object. The
        // interval codes are contiguous, so two bounds are enough.
        bool IsIntervalCode(std::int16_t in_sqlType)
        {
            return (in_sqlType >= 101) && (in_sqlType <= 113);
        }
    }

    // The table is a compile-time constant, so it is ready even if an instance is constructed
    // during static initialization.
    SqlDataTypeUtilities::SqlDataTypeUtilities()
    {
        for (const SqlTypeName& entry : SQL_TYPE_NAMES)
        {
            // The name is copied into a std::string key. A repeated name would silently keep its
            // first code.
            m_sqlTypeNames.emplace(entry.m_name, entry.m_sqlType);
        }
    }

    SqlDataTypeUtilities::~SqlDataTypeUtilities() = default;

    bool SqlDataTypeUtilities::IsAnyCharacterType(std::int16_t in_sqlType) const
    {
        return IsCharacterType(in_sqlType) || IsWideCharacterType(in_sqlType);
    }

    bool SqlDataTypeUtilities::IsApproximateNumericType(std::int16_t in_sqlType) const
    {
        return (6 == in_sqlType) || (7 == in_sqlType) || (8 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsBinaryType(std::int16_t in_sqlType) const
    {
        return (-2 == in_sqlType) || (-3 == in_sqlType) || (-4 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsCharacterType(std::int16_t in_sqlType) const
    {
        return (1 == in_sqlType) || (12 == in_sqlType) || (-1 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsCharacterOrBinaryType(std::int16_t in_sqlType) const
    {
        return IsBinaryType(in_sqlType) || IsCharacterType(in_sqlType) || IsWideCharacterType(in_sqlType);
    }

    bool SqlDataTypeUtilities::IsDatetimeType(std::int16_t in_sqlType) const
    {
        // Only the date codes are tested here. Code 93, for instance, is accepted through the
        // virtual IsTimeOrTimestampType.
        return (9 == in_sqlType) || (91 == in_sqlType) || IsTimeOrTimestampType(in_sqlType);
    }

    bool SqlDataTypeUtilities::IsExactNumericType(std::int16_t in_sqlType) const
    {
        return (2 == in_sqlType) || (3 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsIntegerType(std::int16_t in_sqlType) const
    {
        // Signed and unsigned columns share these codes; where the sign matters, it is a separate
        // argument, as in GetDefaultColumnSize.
        return (4 == in_sqlType) || (5 == in_sqlType) || (-6 == in_sqlType) || (-5 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsIntervalType(std::int16_t in_sqlType) const
    {
        // An override of this method does not reach GetVerboseType or GetDatetimeIntervalCode,
        // which call IsIntervalCode directly.
        return IsIntervalCode(in_sqlType);
    }

    bool SqlDataTypeUtilities::IsLOBType(std::int16_t in_sqlType) const
    {
        // These codes also belong to a character or binary group: -1 satisfies both this test and
        // IsCharacterType. A caller that treats long types differently has to ask this question
        // first.
        return (-1 == in_sqlType) || (-4 == in_sqlType) || (-10 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsNumericType(std::int16_t in_sqlType) const
    {
        return IsApproximateNumericType(in_sqlType) || IsExactNumericType(in_sqlType) || IsIntegerType(in_sqlType);
    }

    bool SqlDataTypeUtilities::IsSupportedCustomSqlType(std::int16_t /* in_sqlType */) const
    {
        // IsStandardType asks this last, so overriding it is enough to make a driver's own code
        // count as standard.
        return false;
    }

    bool SqlDataTypeUtilities::IsStandardType(std::int16_t in_sqlType) const
    {
        // With the base answers a code falls into at most one of these groups, so the order
        // decides only how soon the test ends: 93 fails the first two and succeeds at
        // IsDatetimeType.
        return IsCharacterOrBinaryType(in_sqlType) || IsNumericType(in_sqlType) || IsDatetimeType(in_sqlType) ||
            IsIntervalType(in_sqlType) || IsGuidType(in_sqlType) || IsSupportedCustomSqlType(in_sqlType);
    }

    bool SqlDataTypeUtilities::IsTimeOrTimestampType(std::int16_t in_sqlType) const
    {
        return (10 == in_sqlType) || (11 == in_sqlType) || (92 == in_sqlType) || (93 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsGuidType(std::int16_t in_sqlType) const
    {
        return -11 == in_sqlType;
    }

    bool SqlDataTypeUtilities::IsWideCharacterType(std::int16_t in_sqlType) const
    {
        return (-8 == in_sqlType) || (-9 == in_sqlType) || (-10 == in_sqlType);
    }

    bool SqlDataTypeUtilities::IsCompatibleType(std::int16_t /* in_sqlType */, std::int16_t /* in_otherSqlType */) const
    {
        return false;
    }

    std::int32_t SqlDataTypeUtilities::GetTypeQuery(std::int16_t /* in_sqlType */) const
    {
        return 4;
    }

    // in_isUnsigned matters only for BIGINT. Character, binary and exact numeric codes reach the
    // default and give 0, because the type alone fixes no size for them.
    std::int64_t SqlDataTypeUtilities::GetDefaultColumnSize(std::int16_t in_sqlType, bool in_isUnsigned) const
    {
        switch (in_sqlType)
        {
            // An INTEGER has up to ten digits (2147483647) and a date has ten characters
            // (yyyy-mm-dd), so they share a result.
            case 4:
            case 9:
            case 91:
                return 10;
            case 5:
            case 107:
            case 108:
            case 111:
                return 5;
            case 7:
                return 7;
            case 8:
            case 112:
                return 15;
            case 101:
            case 102:
            case 103:
            case 104:
            case 105:
                return 2;
            case 106:
                return 9;
            case 109:
                return 8;
            // The width of dd hh:mm:ss.ffffff: 2 + 1 + 8 + 1 + 6 = 18. Without the day part and
            // its space it is the 15 of code 112.
            case 110:
                return 18;
            case 113:
                return 12;
            // 32 hexadecimal digits and four hyphens.
            case -11:
                return 36;
            case -7:
                return 1;
            case -6:
                return 3;
            case -5:
                // The largest unsigned value, 18446744073709551615, has 20 digits; the largest
                // signed one, 9223372036854775807, has 19.
                return in_isUnsigned ? 20 : 19;
            default:
                return 0;
        }
    }

    std::string SqlDataTypeUtilities::GetStringForSqlType(std::int16_t in_sqlType) const
    {
        // Scans the table rather than the map, which is keyed by name. Code 0 has a row and gives
        // "SQL_UNKNOWN_TYPE"; only codes without a row, such as 50, give "UNKNOWN".
        for (const SqlTypeName& entry : SQL_TYPE_NAMES)
        {
            if (entry.m_sqlType == in_sqlType)
            {
                return entry.m_name;
            }
        }
        return "UNKNOWN";
    }

    std::string SqlDataTypeUtilities::GetStringForTDWType(std::int32_t in_tdwType) const
    {
        // Guards the array access below: index 39 reads element 0 and index 80 reads element 41,
        // while 38 or 81 would read outside the table.
        if ((in_tdwType < TDW_SQL_CHAR) || (in_tdwType > TDW_SQL_CUSTOM))
        {
            return "TDW_SQL_NOTYPE";
        }
        return SQL_TDW_TYPE_NAMES[in_tdwType - TDW_SQL_CHAR];
    }

    bool SqlDataTypeUtilities::FindSqlTypeForName(const std::string& in_name, std::int16_t& out_sqlType) const
    {
        // The match is exact and case-sensitive: "sql_char" is not found.
        const auto found = m_sqlTypeNames.find(in_name);
        if (m_sqlTypeNames.end() == found)
        {
            // out_sqlType keeps the caller's value on a miss. The return value has to be tested,
            // since "SQL_UNKNOWN_TYPE" is found and legitimately yields 0.
            return false;
        }
        out_sqlType = found->second;
        return true;
    }

    // The result must not be fed back in: 101 gives 10, but 10 as an input is the ODBC 2 time code
    // and gives 9.
    std::int16_t SqlDataTypeUtilities::GetVerboseType(std::int16_t in_sqlType)
    {
        switch (in_sqlType)
        {
            case 9:
            case 10:
            case 11:
            case 91:
            case 92:
            case 93:
                return 9; // SQL_DATETIME
            default:
                return IsIntervalCode(in_sqlType) ? 10 : in_sqlType; // SQL_INTERVAL
        }
    }

    // The result is ambiguous without GetVerboseType: 91 and 101 both give 1, and only their
    // verbose types, 9 and 10, tell them apart.
    std::int16_t SqlDataTypeUtilities::GetDatetimeIntervalCode(std::int16_t in_sqlType)
    {
        switch (in_sqlType)
        {
            case 9:
            case 91:
                return 1;
            case 10:
            case 92:
                return 2;
            case 11:
            case 93:
                return 3;
            default:
                // Code 111 gives 11. The subtraction yields an int between 1 and 13, so the cast
                // back to 16 bits loses nothing.
                return IsIntervalCode(in_sqlType) ? static_cast<std::int16_t>(in_sqlType - 100) : 0;
        }
    }

    // in_isSigned affects only the four integer codes. Its sense is the opposite of the
    // in_isUnsigned flag that GetDefaultColumnSize takes, so the two must not be passed on
    // unchanged.
    std::int16_t SqlDataTypeUtilities::GetOleDbType(std::int16_t in_sqlType, bool in_isSigned)
    {
        switch (in_sqlType)
        {
            case 1:
            case 12:
            case -1:
            // Seconds intervals and intervals of several fields are reported as text; the
            // single-field ones from year to minute get an integer type further down.
            case 106:
            case 107:
            case 108:
            case 109:
            case 110:
            case 111:
            case 112:
            case 113:
                return 129; // DBTYPE_STR
            case -8:
            case -9:
            case -10:
                return 130; // DBTYPE_WSTR
            case 2:
                return 131; // DBTYPE_NUMERIC
            case 3:
                return 14; // DBTYPE_DECIMAL
            case 4:
                return in_isSigned ? 3 : 19;
            case 5:
                return in_isSigned ? 2 : 18;
            case -6:
                return in_isSigned ? 16 : 17;
            case -5:
                return in_isSigned ? 20 : 21;
            case 6:
            case 7:
                return 4;
            case 8:
                return 5;
            case 9:
            case 91:
                return 133;
            case 10:
            case 92:
                return 134;
            case 11:
            case 93:
                return 135;
            case 101:
            case 102:
            case 103:
            case 104:
            case 105:
                // The same value as for a signed INTEGER, whatever in_isSigned says.
                return 3;
            case -11:
                return 72;
            case -7:
                return 11;
            case -2:
            case -3:
            case -4:
                return 128;
            default:
                return 0;
        }
    }
}
