/*
 * Sorts ODBC C type codes into classes, turns them into names, and decides whether an integer C
 * type can be bound to an SQL integer type. The class tests are plain comparisons on the numeric
 * code, and an unknown code fails them without raising an error. Some answers build on others
 * through virtual calls: the datetime test asks the time test, and the integer binding check asks
 * the unsigned test, so overriding one changes the other too. Nothing is stored between calls.
 */
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"

#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    namespace
    {
        struct CTypeName
        {
            std::int16_t m_cType;
            const char* m_name;
        };

        // Each code appears once, so the order of the rows does not affect a lookup. ODBC 2 and
        // ODBC 3 date and time codes have separate rows: 9 gives "SQL_C_DATE" while 91 gives
        // "SQL_C_TYPE_DATE".
        constexpr CTypeName C_TYPE_NAMES[] = {
            {1, "SQL_C_CHAR"},
            {-8, "SQL_C_WCHAR"},
            {-2, "SQL_C_BINARY"},
            {-7, "SQL_C_BIT"},
            {2, "SQL_C_NUMERIC"},
            {-26, "SQL_C_STINYINT"},
            {-28, "SQL_C_UTINYINT"},
            {-6, "SQL_C_TINYINT"},
            {-25, "SQL_C_SBIGINT"},
            {-27, "SQL_C_UBIGINT"},
            {-15, "SQL_C_SSHORT"},
            {-17, "SQL_C_USHORT"},
            {5, "SQL_C_SHORT"},
            {-16, "SQL_C_SLONG"},
            {-18, "SQL_C_ULONG"},
            {4, "SQL_C_LONG"},
            {7, "SQL_C_FLOAT"},
            {8, "SQL_C_DOUBLE"},
            {9, "SQL_C_DATE"},
            {10, "SQL_C_TIME"},
            {11, "SQL_C_TIMESTAMP"},
            {91, "SQL_C_TYPE_DATE"},
            {92, "SQL_C_TYPE_TIME"},
            {93, "SQL_C_TYPE_TIMESTAMP"},
            {101, "SQL_C_INTERVAL_YEAR"},
            {102, "SQL_C_INTERVAL_MONTH"},
            {103, "SQL_C_INTERVAL_DAY"},
            {104, "SQL_C_INTERVAL_HOUR"},
            {105, "SQL_C_INTERVAL_MINUTE"},
            {106, "SQL_C_INTERVAL_SECOND"},
            {107, "SQL_C_INTERVAL_YEAR_TO_MONTH"},
            {108, "SQL_C_INTERVAL_DAY_TO_HOUR"},
            {109, "SQL_C_INTERVAL_DAY_TO_MINUTE"},
            {110, "SQL_C_INTERVAL_DAY_TO_SECOND"},
            {111, "SQL_C_INTERVAL_HOUR_TO_MINUTE"},
            {112, "SQL_C_INTERVAL_HOUR_TO_SECOND"},
            {113, "SQL_C_INTERVAL_MINUTE_TO_SECOND"},
            {-11, "SQL_C_GUID"},
            {99, "SQL_C_DEFAULT"}};

        // SQL type codes of the integer types.
        constexpr std::int16_t SQL_TYPE_TINYINT = -6;
        constexpr std::int16_t SQL_TYPE_INTEGER = 4;
        constexpr std::int16_t SQL_TYPE_BIGINT = -5;
    }

    SqlCDataTypeUtilities::~SqlCDataTypeUtilities() = default;

    bool SqlCDataTypeUtilities::IsCharacterOrBinaryType(std::int16_t in_cType) const
    {
        return (1 == in_cType) || (-8 == in_cType) || (-2 == in_cType);
    }

    bool SqlCDataTypeUtilities::IsApproximateNumericType(std::int16_t in_cType) const
    {
        return (7 == in_cType) || (8 == in_cType);
    }

    // Integer codes do not count as exact numeric here; they are answered by IsIntegerType, so a
    // caller that wants both has to ask both.
    bool SqlCDataTypeUtilities::IsExactNumericType(std::int16_t in_cType) const
    {
        return 2 == in_cType;
    }

    bool SqlCDataTypeUtilities::IsDatetimeType(std::int16_t in_cType) const
    {
        // Only the two date codes are tested here. The rest comes from the virtual
        // IsTimeOrTimestampType, so a derived class that widens that method widens this one as
        // well.
        return (9 == in_cType) || (91 == in_cType) || IsTimeOrTimestampType(in_cType);
    }

    bool SqlCDataTypeUtilities::IsIntegerType(std::int16_t in_cType) const
    {
        // The explicitly signed and unsigned codes form two closed ranges, -15 to -18 and -25 to
        // -28. Because the codes are negative, the upper bound is tested with <=: -17 passes as it
        // lies between -18 and -15, while -19 fails both ranges. SQL_C_BIT (-7) is not an integer
        // here.
        return (4 == in_cType) || (5 == in_cType) || (-6 == in_cType) || ((in_cType <= -15) && (in_cType >= -18)) ||
            ((in_cType <= -25) && (in_cType >= -28));
    }

    bool SqlCDataTypeUtilities::IsIntervalType(std::int16_t in_cType) const
    {
        return (in_cType >= 101) && (in_cType <= 113);
    }

    // A derived class has to override this before the metadata factory treats a code from 16384 up
    // as custom.
    bool SqlCDataTypeUtilities::IsSupportedCustomCType(std::int16_t /* in_cType */) const
    {
        return false;
    }

    bool SqlCDataTypeUtilities::IsCompatibleType(std::int16_t /* in_cType */, std::int16_t /* in_otherCType */) const
    {
        return false;
    }

    std::int32_t SqlCDataTypeUtilities::GetTypeQuery(std::int16_t /* in_cType */) const
    {
        return 4;
    }

    bool SqlCDataTypeUtilities::IsTimeOrTimestampType(std::int16_t in_cType) const
    {
        return (10 == in_cType) || (11 == in_cType) || (92 == in_cType) || (93 == in_cType);
    }

    // Scans the name table from the start and falls back to the number itself, so the result for
    // an unlisted code such as 16384 is the text "16384" and not an error.
    std::string SqlCDataTypeUtilities::GetStringForCType(std::int16_t in_cType) const
    {
        for (const CTypeName& entry : C_TYPE_NAMES)
        {
            if (entry.m_cType == in_cType)
            {
                return entry.m_name;
            }
        }
        return NumberConverter::ConvertInt16ToString(in_cType);
    }

    // Works by exclusion, so an unknown code gives true. Time and timestamp codes also give true,
    // although the date codes 9 and 91 give false.
    bool SqlCDataTypeUtilities::IsOtherThanStandardTextOrIntegerType(std::int16_t in_cType) const
    {
        switch (in_cType)
        {
            case 1:
            case 4:
            case 5:
            case 9:
            case 91:
            case 99:
            case -2:
            case -6:
            case -8:
                return false;
            default:
                // Removes the two ranges of explicit integer codes: -16 gives false, whereas -7
                // (SQL_C_BIT) and 93 (SQL_C_TYPE_TIMESTAMP) give true.
                return !(((in_cType <= -15) && (in_cType >= -18)) || ((in_cType <= -25) && (in_cType >= -28)));
        }
    }

    bool SqlCDataTypeUtilities::IsUnsignedType(std::int16_t in_cType) const
    {
        return (-17 == in_cType) || (-18 == in_cType) || (-27 == in_cType) || (-28 == in_cType);
    }

    // The return value and out_isUnsigned are separate answers: a false return means the pair is
    // not accepted, and the flag is then false too.
    bool SqlCDataTypeUtilities::GetSignednessForIntegerBinding(
        const SqlCTypeMetadata& in_cMetadata,
        const SqlTypeMetadata& in_sqlMetadata,
        bool& out_isUnsigned) const
    {
        const std::int16_t cType = in_cMetadata.GetCType();
        const std::int16_t sqlType = in_sqlMetadata.GetSqlType();
        out_isUnsigned = false;
        // Drops codes outside -28 to 5 early, among them the floating point, datetime, interval
        // and custom codes. Codes inside the range that are not integers, such as SQL_C_CHAR (1),
        // reach the default branch below.
        if ((cType >= 6) || (cType < -28))
        {
            return false;
        }
        // Unsigned codes are accepted whatever the SQL type is, so the switch below only has to
        // deal with signed and plain codes.
        if (IsUnsignedType(cType))
        {
            out_isUnsigned = true;
            return true;
        }
        switch (cType)
        {
            case 4:   // SQL_C_LONG
            case -16: // SQL_C_SLONG
                // SQL_C_LONG with SQL type 4 or -5 is accepted; with -6 it is refused.
                return (SQL_TYPE_INTEGER == sqlType) || (SQL_TYPE_BIGINT == sqlType);
            case -25: // SQL_C_SBIGINT
                return SQL_TYPE_BIGINT == sqlType;
            case -26: // SQL_C_STINYINT
                return true;
            case 5:   // SQL_C_SHORT
            case -15: // SQL_C_SSHORT
                // Refuses a single SQL type, so SQL type 4 passes here and only -6 fails.
                return SQL_TYPE_TINYINT != sqlType;
            case -6: // SQL_C_TINYINT
                out_isUnsigned = IsUnsignedType(cType);
                return true;
            default:
                return false;
        }
    }
}
