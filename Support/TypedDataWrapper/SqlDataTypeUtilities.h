#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    /// Classifies and names ODBC SQL type codes. Drivers with types of their own derive from
    /// it and answer for their codes; the base knows the 41 standard codes (the ODBC 3 codes
    /// and the ODBC 2 date, time and timestamp codes 9, 10 and 11).
    ///
    /// One instance is process-wide (SingletonWrapperT), each connection has its own. The
    /// name map is built by the constructor and only read afterwards, from any thread.
    class SqlDataTypeUtilities
    {
    public:
        SqlDataTypeUtilities();
        virtual ~SqlDataTypeUtilities();

        /// Character or wide character.
        virtual bool IsAnyCharacterType(std::int16_t in_sqlType) const;
        /// REAL, FLOAT, DOUBLE.
        virtual bool IsApproximateNumericType(std::int16_t in_sqlType) const;
        /// BINARY, VARBINARY, LONGVARBINARY.
        virtual bool IsBinaryType(std::int16_t in_sqlType) const;
        /// CHAR, VARCHAR, LONGVARCHAR.
        virtual bool IsCharacterType(std::int16_t in_sqlType) const;
        /// Any character or binary type.
        virtual bool IsCharacterOrBinaryType(std::int16_t in_sqlType) const;
        /// Dates, times and timestamps (ODBC 2 and 3 codes).
        virtual bool IsDatetimeType(std::int16_t in_sqlType) const;
        /// NUMERIC, DECIMAL.
        virtual bool IsExactNumericType(std::int16_t in_sqlType) const;
        /// INTEGER, SMALLINT, TINYINT, BIGINT.
        virtual bool IsIntegerType(std::int16_t in_sqlType) const;
        /// The thirteen interval codes 101 to 113.
        virtual bool IsIntervalType(std::int16_t in_sqlType) const;
        /// LONGVARCHAR, LONGVARBINARY, WLONGVARCHAR.
        virtual bool IsLOBType(std::int16_t in_sqlType) const;
        /// Approximate, exact or integer.
        virtual bool IsNumericType(std::int16_t in_sqlType) const;
        /// A driver-defined type the driver supports; none in the base.
        virtual bool IsSupportedCustomSqlType(std::int16_t in_sqlType) const;
        /// A standard type or a supported custom one.
        virtual bool IsStandardType(std::int16_t in_sqlType) const;
        /// TIME and TIMESTAMP (ODBC 2 and 3 codes).
        virtual bool IsTimeOrTimestampType(std::int16_t in_sqlType) const;
        virtual bool IsGuidType(std::int16_t in_sqlType) const;
        /// WCHAR, WVARCHAR, WLONGVARCHAR.
        virtual bool IsWideCharacterType(std::int16_t in_sqlType) const;
        /// Not used by the standard types; false in the base.
        virtual bool IsCompatibleType(std::int16_t in_sqlType, std::int16_t in_otherSqlType) const;
        /// Not used by the standard types; 4 in the base.
        virtual std::int32_t GetTypeQuery(std::int16_t in_sqlType) const;
        /// The ODBC default column size of the type (0 when it has none).
        virtual std::int64_t GetDefaultColumnSize(std::int16_t in_sqlType, bool in_isUnsigned) const;
        /// The ODBC name ("SQL_CHAR", "SQL_TYPE_DATE", "SQL_DATE", ...); "UNKNOWN" for other
        /// codes.
        virtual std::string GetStringForSqlType(std::int16_t in_sqlType) const;
        /// The enumerator text of an SQL type index ("TDW_SQL_CHAR" ...); "TDW_SQL_NOTYPE"
        /// for TDW_SQL_NOTYPE and every index outside the SQL side.
        virtual std::string GetStringForTDWType(std::int32_t in_tdwType) const;

        /// The code of an ODBC type name, or false when the name is not one of the standard
        /// ones.
        bool FindSqlTypeForName(const std::string& in_name, std::int16_t& out_sqlType) const;

        /// SQL_DATETIME (9) for date-time codes, SQL_INTERVAL (10) for interval codes, else
        /// the code itself.
        static std::int16_t GetVerboseType(std::int16_t in_sqlType);

        /// SQL_DESC_DATETIME_INTERVAL_CODE: 1 to 3 for dates, times and timestamps, 1 to 13
        /// for the intervals 101 to 113, else 0.
        static std::int16_t GetDatetimeIntervalCode(std::int16_t in_sqlType);

        /// The OLE DB type of an SQL type (0 when it has none).
        static std::int16_t GetOleDbType(std::int16_t in_sqlType, bool in_isSigned);

    private:
        std::map<std::string, std::int16_t> m_sqlTypeNames;
    };
}
