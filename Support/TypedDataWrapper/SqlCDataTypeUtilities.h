#pragma once

#include <cstdint>
#include <string>

namespace Kelvo::Support
{
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// Classifies and names ODBC C type codes. Drivers with C types of their own (codes from
    /// 16384 up) derive from it and answer for them.
    ///
    /// One instance is process-wide (SingletonWrapperT), each connection has its own. It
    /// holds no state.
    class SqlCDataTypeUtilities
    {
    public:
        virtual ~SqlCDataTypeUtilities();

        /// SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY.
        virtual bool IsCharacterOrBinaryType(std::int16_t in_cType) const;
        /// SQL_C_FLOAT, SQL_C_DOUBLE.
        virtual bool IsApproximateNumericType(std::int16_t in_cType) const;
        /// SQL_C_NUMERIC.
        virtual bool IsExactNumericType(std::int16_t in_cType) const;
        /// Dates, times and timestamps (ODBC 2 and 3 codes).
        virtual bool IsDatetimeType(std::int16_t in_cType) const;
        /// Every signed, unsigned and plain integer code.
        virtual bool IsIntegerType(std::int16_t in_cType) const;
        /// The thirteen interval codes 101 to 113.
        virtual bool IsIntervalType(std::int16_t in_cType) const;
        /// A driver-defined C type the driver supports; none in the base.
        virtual bool IsSupportedCustomCType(std::int16_t in_cType) const;
        /// Not used by the standard types; false in the base.
        virtual bool IsCompatibleType(std::int16_t in_cType, std::int16_t in_otherCType) const;
        /// Not used by the standard types; 4 in the base.
        virtual std::int32_t GetTypeQuery(std::int16_t in_cType) const;
        /// TIME and TIMESTAMP (ODBC 2 and 3 codes).
        virtual bool IsTimeOrTimestampType(std::int16_t in_cType) const;
        /// The ODBC name ("SQL_C_CHAR", "SQL_C_DATE", "SQL_C_TYPE_DATE", ...); the code as
        /// decimal text for codes without one.
        virtual std::string GetStringForCType(std::int16_t in_cType) const;
        /// True for every code except the character, binary, SQL_C_DEFAULT, plain and
        /// explicit integer (but not bit) and ODBC 2 or 3 date codes.
        virtual bool IsOtherThanStandardTextOrIntegerType(std::int16_t in_cType) const;
        /// SQL_C_USHORT, SQL_C_ULONG, SQL_C_UBIGINT, SQL_C_UTINYINT.
        virtual bool IsUnsignedType(std::int16_t in_cType) const;

        /// Whether the C integer type of in_cMetadata can carry the SQL integer type of
        /// in_sqlMetadata; out_isUnsigned tells whether the C type is unsigned.
        virtual bool GetSignednessForIntegerBinding(
            const SqlCTypeMetadata& in_cMetadata,
            const SqlTypeMetadata& in_sqlMetadata,
            bool& out_isUnsigned) const;
    };
}
