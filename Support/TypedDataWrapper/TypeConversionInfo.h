#pragma once

#include <array>
#include <cstdint>

#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ISqlConverterTables;
    class SqlCDataTypeUtilities;
    class SqlDataTypeUtilities;
    class TypeMetadata;

    /// Maps ODBC SQL and C type codes onto the type index, resolves SQL_C_DEFAULT, names
    /// types for diagnostics and tells whether two types can be converted at all.
    ///
    /// Each connection has one; s_defaultTypeConversionInfo serves converter factories that
    /// have none. The maps are written by the constructor and only read afterwards, from any
    /// thread.
    class TypeConversionInfo
    {
    public:
        /// The maps hold one entry per code from CODE_MAP_FIRST to CODE_MAP_LAST.
        static constexpr std::int32_t CODE_MAP_FIRST = -28;
        static constexpr std::int32_t CODE_MAP_LAST = 113;
        static constexpr std::int32_t CODE_MAP_SIZE = CODE_MAP_LAST - CODE_MAP_FIRST + 1;

        /// Codes from here up are driver-defined C types.
        static constexpr std::int32_t FIRST_CUSTOM_C_TYPE = 16384;

        /// A null reference means the process-wide instance of that service.
        constexpr explicit TypeConversionInfo(
            SqlCDataTypeUtilities* in_cUtilities = nullptr,
            SqlDataTypeUtilities* in_sqlUtilities = nullptr,
            ISqlConverterTables* in_converterTables = nullptr) :
            m_sqlTypeMap(MakeSqlTypeMap()),
            m_cTypeMap(MakeCTypeMap()),
            m_converterTables(in_converterTables),
            m_cUtilities(in_cUtilities),
            m_sqlUtilities(in_sqlUtilities)
        {
        }

        /// The instance of converter factories without their own: built while the library
        /// loads (constant initialisation) and never changed.
        static const TypeConversionInfo s_defaultTypeConversionInfo;

        /// The type index of an SQL type code: the map for codes -28 to 113; outside it
        /// TDW_SQL_CUSTOM for a custom type the SQL utilities support. TDW_SQL_NOTYPE when the
        /// code has no index.
        TDWType GetTDWTypeForSqlType(std::int16_t in_sqlType) const;

        /// The type index of a C type code: the map for codes -28 to 113; TDW_C_CUSTOM for a
        /// custom code the C utilities support. TDW_SQL_NOTYPE when the code has no index.
        TDWType GetTDWTypeForCType(std::int16_t in_cType) const;

        /// Codes below 16384 when mapped; custom codes when the C utilities support them.
        bool IsSupportedCType(std::int16_t in_cType) const;

        /// Codes -11 to 113 when mapped; any other code when the SQL utilities support it as
        /// a custom type.
        bool IsSupportedSQLType(std::int16_t in_sqlType) const;

        /// True for the SQL side of the type index.
        static bool IsSqlTDWType(std::int32_t in_tdwType)
        {
            return in_tdwType > TDW_NONE;
        }

        /// The ODBC code of a type index (the explicit C codes for the C side; the intervals
        /// and the markers give 0).
        static std::int16_t GetSqlTypeForTDWType(std::int32_t in_tdwType);

        /// The C type index SQL_C_DEFAULT stands for with an SQL type index. An index without
        /// one fails with InvalidArgumentException (InvalidArgumentParam, "in_srcTDWType").
        static TDWType GetCDefaultType(std::int32_t in_srcTDWType);

        /// The name diagnostics print for the metadata's type ("SQL_C_SLONG", "SQL_TINYINT",
        /// ...). A null metadata is an assertion failure.
        kelvo_wstring GetNameStringForTypeMetadata(const TypeMetadata* in_typeMetadata) const;

        /// Whether a converter exists from the SQL type to the C type. Unmapped codes fail
        /// with TDWTypeNotFoundForSqlType or TDWTypeNotFoundForCType.
        bool CanConvertSqlToC(std::int16_t in_sqlType, std::int16_t in_cType) const;

        /// Whether a converter exists from the C type to the SQL type. SQL_C_DEFAULT as the
        /// SQL type fails with InvalidParamSqlDataType; unmapped codes as above.
        bool CanConvertCToSql(std::int16_t in_cType, std::int16_t in_sqlType) const;

        /// The services in use: the given ones, or the process-wide ones.
        SqlCDataTypeUtilities& GetSqlCDataTypeUtilities() const;
        SqlDataTypeUtilities& GetSqlDataTypeUtilities() const;
        ISqlConverterTables& GetConverterTables() const;

    private:
        using CodeMap = std::array<std::int32_t, CODE_MAP_SIZE>;

        struct CodeEntry
        {
            std::int16_t m_code;
            TDWType m_tdwType;
        };

        static constexpr CodeEntry SQL_CODE_ENTRIES[] = {
            {1, TDW_SQL_CHAR},
            {12, TDW_SQL_VARCHAR},
            {-1, TDW_SQL_LONGVARCHAR},
            {-8, TDW_SQL_WCHAR},
            {-9, TDW_SQL_WVARCHAR},
            {-10, TDW_SQL_WLONGVARCHAR},
            {-7, TDW_SQL_BIT},
            {-2, TDW_SQL_BINARY},
            {-3, TDW_SQL_VARBINARY},
            {-4, TDW_SQL_LONGVARBINARY},
            {2, TDW_SQL_NUMERIC},
            {3, TDW_SQL_DECIMAL},
            {-6, TDW_SQL_UTINYINT},
            {5, TDW_SQL_SSMALLINT},
            {4, TDW_SQL_SINTEGER},
            {-5, TDW_SQL_SBIGINT},
            {7, TDW_SQL_REAL},
            {6, TDW_SQL_FLOAT},
            {8, TDW_SQL_DOUBLE},
            {9, TDW_SQL_TYPE_DATE},
            {91, TDW_SQL_TYPE_DATE},
            {10, TDW_SQL_TYPE_TIME},
            {92, TDW_SQL_TYPE_TIME},
            {11, TDW_SQL_TYPE_TIMESTAMP},
            {93, TDW_SQL_TYPE_TIMESTAMP},
            {103, TDW_SQL_INTERVAL_DAY},
            {108, TDW_SQL_INTERVAL_DAY_TO_HOUR},
            {109, TDW_SQL_INTERVAL_DAY_TO_MINUTE},
            {110, TDW_SQL_INTERVAL_DAY_TO_SECOND},
            {104, TDW_SQL_INTERVAL_HOUR},
            {111, TDW_SQL_INTERVAL_HOUR_TO_MINUTE},
            {112, TDW_SQL_INTERVAL_HOUR_TO_SECOND},
            {105, TDW_SQL_INTERVAL_MINUTE},
            {113, TDW_SQL_INTERVAL_MINUTE_TO_SECOND},
            {102, TDW_SQL_INTERVAL_MONTH},
            {106, TDW_SQL_INTERVAL_SECOND},
            {101, TDW_SQL_INTERVAL_YEAR},
            {107, TDW_SQL_INTERVAL_YEAR_TO_MONTH},
            {-11, TDW_SQL_GUID}};

        static constexpr CodeEntry C_CODE_ENTRIES[] = {
            {1, TDW_C_CHAR},
            {-7, TDW_C_BIT},
            {-8, TDW_C_WCHAR},
            {-2, TDW_C_BINARY},
            {2, TDW_C_NUMERIC},
            {-26, TDW_C_STINYINT},
            {-28, TDW_C_UTINYINT},
            {-6, TDW_C_UTINYINT},
            {-25, TDW_C_SBIGINT},
            {-27, TDW_C_UBIGINT},
            {-15, TDW_C_SSHORT},
            {5, TDW_C_SSHORT},
            {-17, TDW_C_USHORT},
            {-16, TDW_C_SLONG},
            {4, TDW_C_SLONG},
            {-18, TDW_C_ULONG},
            {7, TDW_C_FLOAT},
            {8, TDW_C_DOUBLE},
            {9, TDW_C_TYPE_DATE},
            {91, TDW_C_TYPE_DATE},
            {10, TDW_C_TYPE_TIME},
            {92, TDW_C_TYPE_TIME},
            {11, TDW_C_TYPE_TIMESTAMP},
            {93, TDW_C_TYPE_TIMESTAMP},
            {103, TDW_C_INTERVAL_DAY},
            {108, TDW_C_INTERVAL_DAY_TO_HOUR},
            {109, TDW_C_INTERVAL_DAY_TO_MINUTE},
            {110, TDW_C_INTERVAL_DAY_TO_SECOND},
            {104, TDW_C_INTERVAL_HOUR},
            {111, TDW_C_INTERVAL_HOUR_TO_MINUTE},
            {112, TDW_C_INTERVAL_HOUR_TO_SECOND},
            {105, TDW_C_INTERVAL_MINUTE},
            {113, TDW_C_INTERVAL_MINUTE_TO_SECOND},
            {102, TDW_C_INTERVAL_MONTH},
            {106, TDW_C_INTERVAL_SECOND},
            {101, TDW_C_INTERVAL_YEAR},
            {107, TDW_C_INTERVAL_YEAR_TO_MONTH},
            {-11, TDW_C_GUID},
            {99, TDW_C_DEFAULT}};

        /// Every entry TDW_SQL_NOTYPE, then the listed codes.
        template <std::size_t N>
        static constexpr CodeMap MakeCodeMap(const CodeEntry (&in_entries)[N])
        {
            CodeMap map{};
            for (std::int32_t& entry : map)
            {
                entry = TDW_SQL_NOTYPE;
            }
            for (const CodeEntry& entry : in_entries)
            {
                map[static_cast<std::size_t>(entry.m_code - CODE_MAP_FIRST)] = entry.m_tdwType;
            }
            return map;
        }

        static constexpr CodeMap MakeSqlTypeMap()
        {
            return MakeCodeMap(SQL_CODE_ENTRIES);
        }

        static constexpr CodeMap MakeCTypeMap()
        {
            return MakeCodeMap(C_CODE_ENTRIES);
        }

        static constexpr bool IsInCodeMap(std::int32_t in_code)
        {
            return (in_code >= CODE_MAP_FIRST) && (in_code <= CODE_MAP_LAST);
        }

        TDWType LookUpSqlType(std::int16_t in_sqlType) const
        {
            return static_cast<TDWType>(m_sqlTypeMap[static_cast<std::size_t>(in_sqlType - CODE_MAP_FIRST)]);
        }

        TDWType LookUpCType(std::int16_t in_cType) const
        {
            return static_cast<TDWType>(m_cTypeMap[static_cast<std::size_t>(in_cType - CODE_MAP_FIRST)]);
        }

        /// The SQL code's index; TDWTypeNotFoundForSqlType when it has none.
        TDWType MapSqlTypeOrThrow(std::int16_t in_sqlType) const;

        /// The C code's index; TDWTypeNotFoundForCType when it has none.
        TDWType MapCTypeOrThrow(std::int16_t in_cType) const;

        CodeMap m_sqlTypeMap;
        CodeMap m_cTypeMap;
        ISqlConverterTables* m_converterTables;
        SqlCDataTypeUtilities* m_cUtilities;
        SqlDataTypeUtilities* m_sqlUtilities;
    };
}
