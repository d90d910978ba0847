/*
 * Translates ODBC type codes to type indexes and back, names the indexes for diagnostics, and
 * answers whether an SQL type and a C type can be converted into each other. A code inside the
 * code map is looked up there; outside it, the data type utilities tell whether it is a supported
 * custom type. The CanConvert methods turn codes into indexes, raise an error for a mapped code
 * that has no type, and put the remaining question to the converter tables. TDW_SQL_NOTYPE is the
 * "not found" answer for C codes as well as SQL codes. Utilities and tables come from the object's
 * own pointers or, where these are null, from singletons.
 */
#include "Support/TypedDataWrapper/TypeConversionInfo.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlConverterTables.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/SingletonWrapperT.h"

namespace Kelvo::Support
{
    namespace
    {
        // The ODBC code of SQL_C_DEFAULT, which names no C type itself but leaves it to follow
        // from the SQL type, as GetCDefaultType works it out.
        constexpr std::int16_t SQL_C_DEFAULT_CODE = 99;

        // The names diagnostics print for the type indexes; null where the name depends on
        // the metadata (TDW_C_CUSTOM, TDW_SQL_NOTYPE, TDW_SQL_CUSTOM).
        constexpr const char* TDW_TYPE_NAMES[TDW_TYPE_COUNT] = {
            "SQL_C_CHAR",
            "SQL_C_BIT",
            "SQL_C_WCHAR",
            "SQL_C_BINARY",
            "SQL_C_NUMERIC",
            "SQL_C_STINYINT",
            "SQL_C_UTINYINT",
            "SQL_C_TINYINT",
            "SQL_C_SBIGINT",
            "SQL_C_UBIGINT",
            "SQL_C_SSHORT",
            "SQL_C_USHORT",
            "SQL_C_SHORT",
            "SQL_C_SLONG",
            "SQL_C_ULONG",
            "SQL_C_LONG",
            "SQL_C_FLOAT",
            "SQL_C_DOUBLE",
            "SQL_C_TYPE_DATE",
            "SQL_C_TYPE_TIME",
            "SQL_C_TYPE_TIMESTAMP",
            "SQL_C_INTERVAL_DAY",
            "SQL_C_INTERVAL_DAY_TO_HOUR",
            "SQL_C_INTERVAL_DAY_TO_MINUTE",
            "SQL_C_INTERVAL_DAY_TO_SECOND",
            "SQL_C_INTERVAL_HOUR",
            "SQL_C_INTERVAL_HOUR_TO_MINUTE",
            "SQL_C_INTERVAL_HOUR_TO_SECOND",
            "SQL_C_INTERVAL_MINUTE",
            "SQL_C_INTERVAL_MINUTE_TO_SECOND",
            "SQL_C_INTERVAL_MONTH",
            "SQL_C_INTERVAL_SECOND",
            "SQL_C_INTERVAL_YEAR",
            "SQL_C_INTERVAL_YEAR_TO_MONTH",
            "SQL_C_GUID",
            "SQL_C_DEFAULT",
            "SQL_C_XML",
            nullptr,
            "UNKNOWN",
            "SQL_CHAR",
            "SQL_VARCHAR",
            "SQL_LONGVARCHAR",
            "SQL_WCHAR",
            "SQL_WVARCHAR",
            "SQL_WLONGVARCHAR",
            "SQL_BIT",
            "SQL_BINARY",
            "SQL_VARBINARY",
            "SQL_LONGVARBINARY",
            "SQL_NUMERIC",
            "SQL_DECIMAL",
            "SQL_TINYINT",
            "SQL_TINYINT",
            "SQL_SMALLINT",
            "SQL_SMALLINT",
            "SQL_INTEGER",
            "SQL_INTEGER",
            "SQL_BIGINT",
            "SQL_BIGINT",
            "SQL_REAL",
            "SQL_FLOAT",
            "SQL_DOUBLE",
            "SQL_TYPE_DATE",
            "SQL_TYPE_TIME",
            "SQL_TYPE_TIMESTAMP",
            "SQL_INTERVAL_DAY",
            "SQL_INTERVAL_DAY_TO_HOUR",
            "SQL_INTERVAL_DAY_TO_MINUTE",
            "SQL_INTERVAL_DAY_TO_SECOND",
            "SQL_INTERVAL_HOUR",
            "SQL_INTERVAL_HOUR_TO_MINUTE",
            "SQL_INTERVAL_HOUR_TO_SECOND",
            "SQL_INTERVAL_MINUTE",
            "SQL_INTERVAL_MINUTE_TO_SECOND",
            "SQL_INTERVAL_MONTH",
            "SQL_INTERVAL_SECOND",
            "SQL_INTERVAL_YEAR",
            "SQL_INTERVAL_YEAR_TO_MONTH",
            "SQL_GUID",
            nullptr,
            nullptr};

        // The ODBC code of each type index; 0 where none is given.
        constexpr std::int16_t TDW_TYPE_CODES[TDW_TYPE_COUNT] = {
            1, -7, -8, -2, 2, -26, -28, -6, -25, -27, -15, -17, 5, -16, -18, 4, 7, 8, 91, 92, 93,
            103, 108, 109, 110, 104, 111, 112, 105, 113, 102, 106, 101, 107, -11, 99,
            0, 0, 0,
            1, 12, -1, -8, -9, -10, -7, -2, -3, -4, 2, 3, -6, -6, 5, 5, 4, 4, -5, -5, 7, 6, 8, 91, 92, 93,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            -11, 0, 0};

        // The C type index SQL_C_DEFAULT stands for with each SQL type index (39 to 80);
        // TDW_NONE where there is none.
        constexpr TDWType C_DEFAULT_TYPES[TDW_SQL_CUSTOM - TDW_SQL_CHAR + 1] = {
            TDW_C_CHAR,            // SQL_CHAR
            TDW_C_CHAR,            // SQL_VARCHAR
            TDW_C_CHAR,            // SQL_LONGVARCHAR
            TDW_C_WCHAR,           // SQL_WCHAR
            TDW_C_WCHAR,           // SQL_WVARCHAR
            TDW_C_WCHAR,           // SQL_WLONGVARCHAR
            TDW_C_BIT,             // SQL_BIT
            TDW_C_BINARY,          // SQL_BINARY
            TDW_C_BINARY,          // SQL_VARBINARY
            TDW_C_BINARY,          // SQL_LONGVARBINARY
            TDW_C_CHAR,            // SQL_NUMERIC
            TDW_C_CHAR,            // SQL_DECIMAL
            TDW_C_STINYINT,        // signed TINYINT
            TDW_C_UTINYINT,        // unsigned TINYINT
            TDW_C_SSHORT,          // signed SMALLINT
            TDW_C_USHORT,          // unsigned SMALLINT
            TDW_C_SLONG,           // signed INTEGER
            TDW_C_ULONG,           // unsigned INTEGER
            TDW_C_SBIGINT,         // signed BIGINT
            TDW_C_UBIGINT,         // unsigned BIGINT
            TDW_C_FLOAT,           // SQL_REAL
            TDW_C_DOUBLE,          // SQL_FLOAT
            TDW_C_DOUBLE,          // SQL_DOUBLE
            TDW_C_TYPE_DATE,       // SQL_TYPE_DATE
            TDW_C_TYPE_TIME,       // SQL_TYPE_TIME
            TDW_C_TYPE_TIMESTAMP,  // SQL_TYPE_TIMESTAMP
            TDW_C_INTERVAL_DAY,
            TDW_C_INTERVAL_DAY_TO_HOUR,
            TDW_C_INTERVAL_DAY_TO_MINUTE,
            TDW_C_INTERVAL_DAY_TO_SECOND,
            TDW_C_INTERVAL_HOUR,
            TDW_C_INTERVAL_HOUR_TO_MINUTE,
            TDW_C_INTERVAL_HOUR_TO_SECOND,
            TDW_C_INTERVAL_MINUTE,
            TDW_C_INTERVAL_MINUTE_TO_SECOND,
            TDW_C_INTERVAL_MONTH,
            TDW_C_INTERVAL_SECOND,
            TDW_C_INTERVAL_YEAR,
            TDW_C_INTERVAL_YEAR_TO_MONTH,
            TDW_C_GUID,            // SQL_GUID
            TDW_NONE,              // SQL_NOTYPE
            TDW_C_BINARY};         // custom SQL types
    }

    // Constant-initialised, so it can be used from the initialisers of other static objects
    // whatever order they run in.
    constinit const TypeConversionInfo TypeConversionInfo::s_defaultTypeConversionInfo{};

    // An SQL code outside the map never raises an error here: it is either a custom type the
    // utilities support or TDW_SQL_NOTYPE. A code inside the map gets the map's answer, and the
    // utilities are not asked.
    TDWType TypeConversionInfo::GetTDWTypeForSqlType(std::int16_t in_sqlType) const
    {
        if (IsInCodeMap(in_sqlType))
        {
            return LookUpSqlType(in_sqlType);
        }
        return GetSqlDataTypeUtilities().IsSupportedCustomSqlType(in_sqlType) ? TDW_SQL_CUSTOM : TDW_SQL_NOTYPE;
    }

    // The map goes first, then the custom range. An unknown code gives TDW_SQL_NOTYPE, an index
    // above 38, so a caller must test for that value before treating the result as a C type index.
    TDWType TypeConversionInfo::GetTDWTypeForCType(std::int16_t in_cType) const
    {
        if (IsInCodeMap(in_cType))
        {
            return LookUpCType(in_cType);
        }
        if ((in_cType >= FIRST_CUSTOM_C_TYPE) && GetSqlCDataTypeUtilities().IsSupportedCustomCType(in_cType))
        {
            return TDW_C_CUSTOM;
        }
        return TDW_SQL_NOTYPE;
    }

    // Codes from FIRST_CUSTOM_C_TYPE up are settled by the utilities alone; below that a code must
    // be in the map and have a type there. The range test stands before the lookup so that
    // LookUpCType sees mapped codes only.
    bool TypeConversionInfo::IsSupportedCType(std::int16_t in_cType) const
    {
        if (in_cType >= FIRST_CUSTOM_C_TYPE)
        {
            return GetSqlCDataTypeUtilities().IsSupportedCustomCType(in_cType);
        }
        return IsInCodeMap(in_cType) && (TDW_SQL_NOTYPE != LookUpCType(in_cType));
    }

    bool TypeConversionInfo::IsSupportedSQLType(std::int16_t in_sqlType) const
    {
        // -11 is the code of SQL_GUID, the lowest SQL code in TDW_TYPE_CODES. Anything below it or
        // above CODE_MAP_LAST is supported only if the utilities know it as a custom type.
        if ((in_sqlType >= -11) && (in_sqlType <= CODE_MAP_LAST))
        {
            return TDW_SQL_NOTYPE != LookUpSqlType(in_sqlType);
        }
        return GetSqlDataTypeUtilities().IsSupportedCustomSqlType(in_sqlType);
    }

    // The way back loses signedness, as the signed and unsigned forms share one ODBC code: indexes
    // 51 and 52 both give -6. The result 0 stands both for an index outside 0 to 80 and for one
    // without a code in the table, such as the SQL interval types.
    std::int16_t TypeConversionInfo::GetSqlTypeForTDWType(std::int32_t in_tdwType)
    {
        if ((in_tdwType < 0) || (in_tdwType >= TDW_TYPE_COUNT))
        {
            return 0;
        }
        return TDW_TYPE_CODES[in_tdwType];
    }

    // The table starts at TDW_SQL_CHAR, so the index is shifted by 39: TDW_SQL_BIT, 45, reads
    // entry 6 and gives TDW_C_BIT. A C type index, TDW_NONE and TDW_SQL_NOTYPE all end in the
    // invalid argument error.
    TDWType TypeConversionInfo::GetCDefaultType(std::int32_t in_srcTDWType)
    {
        if ((in_srcTDWType >= TDW_SQL_CHAR) && (in_srcTDWType <= TDW_SQL_CUSTOM))
        {
            const TDWType cType = C_DEFAULT_TYPES[in_srcTDWType - TDW_SQL_CHAR];
            if (TDW_NONE != cType)
            {
                return cType;
            }
        }
        // No value is returned after this, so the call has to leave by an exception.
        ThrowInvalidArgumentParam("in_srcTDWType", __FILE__, __LINE__);
    }

    // The three indexes whose entry in TDW_TYPE_NAMES is null have cases of their own, so that a
    // null pointer is never made into a string. A type added with a null name needs a case here
    // too.
    kelvo_wstring TypeConversionInfo::GetNameStringForTypeMetadata(const TypeMetadata* in_typeMetadata) const
    {
        KELVO_ASSERT(in_typeMetadata);
        const TDWType tdwType = in_typeMetadata->GetTDWType();
        switch (tdwType)
        {
            case TDW_C_CUSTOM:
            {
                // The index alone does not say which custom type it is; the C code in the metadata
                // does. Metadata of another class makes the cast give null, and the name falls
                // back to "UNKNOWN".
                const auto* cMetadata = dynamic_cast<const SqlCTypeMetadata*>(in_typeMetadata);
                if (nullptr != cMetadata)
                {
                    return kelvo_wstring(GetSqlCDataTypeUtilities().GetStringForCType(cMetadata->GetCType()));
                }
                break;
            }
            case TDW_SQL_NOTYPE:
            {
                const auto* sqlMetadata = dynamic_cast<const SqlTypeMetadata*>(in_typeMetadata);
                // A type without an index can still carry a name of its own, used only when the
                // metadata is flagged as custom.
                if ((nullptr != sqlMetadata) && (0 != sqlMetadata->GetCustomTypeFlag()))
                {
                    return sqlMetadata->GetTypeName();
                }
                return kelvo_wstring("SQL_NOTYPE");
            }
            case TDW_SQL_CUSTOM:
            {
                const auto* sqlMetadata = dynamic_cast<const SqlTypeMetadata*>(in_typeMetadata);
                if (nullptr != sqlMetadata)
                {
                    return kelvo_wstring(GetSqlDataTypeUtilities().GetStringForSqlType(sqlMetadata->GetSqlType()));
                }
                break;
            }
            default:
                // Keeps an index outside 0 to 80 from reading past the table. TDW_NONE, 38, passes
                // the test and finds "UNKNOWN" there.
                if ((tdwType >= 0) && (tdwType < TDW_TYPE_COUNT))
                {
                    return kelvo_wstring(TDW_TYPE_NAMES[tdwType]);
                }
                break;
        }
        return kelvo_wstring("UNKNOWN");
    }

    // Expects a code inside the code map, which both CanConvert methods test or assert beforehand.
    // A gap in the map shows as TDW_SQL_NOTYPE and becomes an error carrying the type's name and
    // then its number, so callers never see that index.
    TDWType TypeConversionInfo::MapSqlTypeOrThrow(std::int16_t in_sqlType) const
    {
        const TDWType sqlTDWType = LookUpSqlType(in_sqlType);
        if (TDW_SQL_NOTYPE == sqlTDWType)
        {
            std::vector<LocalizableString> parameters;
            parameters.emplace_back(kelvo_wstring(GetSqlDataTypeUtilities().GetStringForSqlType(in_sqlType)));
            parameters.emplace_back(NumberConverter::ConvertInt16ToWString(in_sqlType));
            ThrowSupportError(KV_ERR_TDW_SQL_TYPE_NOT_FOUND, std::move(parameters));
        }
        return sqlTDWType;
    }

    // The C counterpart of MapSqlTypeOrThrow, with the same precondition. It also compares with
    // TDW_SQL_NOTYPE, since the C side has no "not found" index of its own. TDW_C_CUSTOM is a
    // valid result that callers must handle separately.
    TDWType TypeConversionInfo::MapCTypeOrThrow(std::int16_t in_cType) const
    {
        const TDWType cTDWType = LookUpCType(in_cType);
        if (TDW_SQL_NOTYPE == cTDWType)
        {
            std::vector<LocalizableString> parameters;
            parameters.emplace_back(kelvo_wstring(GetSqlCDataTypeUtilities().GetStringForCType(in_cType)));
            parameters.emplace_back(NumberConverter::ConvertInt16ToWString(in_cType));
            ThrowSupportError(KV_ERR_TDW_C_TYPE_NOT_FOUND, std::move(parameters));
        }
        return cTDWType;
    }

    // A true result does not always mean that a converter was found: SQL_C_DEFAULT and SQL codes
    // outside the code map are accepted without asking the tables. A mapped-range SQL code without
    // a type raises an error instead of giving false.
    bool TypeConversionInfo::CanConvertSqlToC(std::int16_t in_sqlType, std::int16_t in_cType) const
    {
        if (SQL_C_DEFAULT_CODE == in_cType)
        {
            return true;
        }
        if (!IsInCodeMap(in_sqlType))
        {
            return true;
        }
        const TDWType sqlTDWType = MapSqlTypeOrThrow(in_sqlType);
        // Has to come before the assertion below, which demands a mapped code that a custom C type
        // need not have.
        if (in_cType >= FIRST_CUSTOM_C_TYPE)
        {
            return GetConverterTables().IsCustomSqlToCConversionSupported(sqlTDWType, in_cType);
        }
        KELVO_ASSERT(IsInCodeMap(in_cType));
        const TDWType cTDWType = MapCTypeOrThrow(in_cType);
        // The map can yield a custom type too. The raw C code is passed on rather than the index,
        // because all custom C types share TDW_C_CUSTOM.
        if (TDW_C_CUSTOM == cTDWType)
        {
            return GetConverterTables().IsCustomSqlToCConversionSupported(sqlTDWType, in_cType);
        }
        // Past this point both types are built in: the bound keeps out 79 and 80, the indexes for
        // "no type" and custom SQL types.
        KELVO_ASSERT_MSG((sqlTDWType <= TDW_SQL_GUID) && (cTDWType <= TDW_SQL_GUID), "%s", "CanConvert");
        return GetConverterTables().HasSqlToCConverter(sqlTDWType, cTDWType);
    }

    // Mirrors CanConvertSqlToC with the arguments and the table lookups turned round, but is
    // stricter on the SQL side: the SQL code is asserted to be in the code map, not accepted when
    // outside it.
    bool TypeConversionInfo::CanConvertCToSql(std::int16_t in_cType, std::int16_t in_sqlType) const
    {
        if (SQL_C_DEFAULT_CODE == in_cType)
        {
            return true;
        }
        // SQL_C_DEFAULT is a C code only, so 99 as an SQL type is an error. The C type is tested
        // first, so a call with 99 for both returns true before reaching this.
        if (SQL_C_DEFAULT_CODE == in_sqlType)
        {
            ThrowSupportError(KV_ERR_INVALID_PARAM_SQL_TYPE, {});
        }
        KELVO_ASSERT(IsInCodeMap(in_sqlType));
        const TDWType sqlTDWType = MapSqlTypeOrThrow(in_sqlType);
        if (in_cType >= FIRST_CUSTOM_C_TYPE)
        {
            return GetConverterTables().IsCustomCToSqlConversionSupported(in_cType, sqlTDWType);
        }
        KELVO_ASSERT(IsInCodeMap(in_cType));
        const TDWType cTDWType = MapCTypeOrThrow(in_cType);
        if (TDW_C_CUSTOM == cTDWType)
        {
            return GetConverterTables().IsCustomCToSqlConversionSupported(in_cType, sqlTDWType);
        }
        KELVO_ASSERT_MSG((sqlTDWType <= TDW_SQL_GUID) && (cTDWType <= TDW_SQL_GUID), "%s", "CanConvert");
        return GetConverterTables().HasCToSqlConverter(cTDWType, sqlTDWType);
    }

    // The object's own utilities win over the shared ones. The method is const yet hands out a
    // modifiable reference, so changes made through it on the singleton are seen by every user of
    // that instance.
    SqlCDataTypeUtilities& TypeConversionInfo::GetSqlCDataTypeUtilities() const
    {
        return (nullptr != m_cUtilities) ? *m_cUtilities : *SingletonWrapperT<SqlCDataTypeUtilities>::GetInstance();
    }

    SqlDataTypeUtilities& TypeConversionInfo::GetSqlDataTypeUtilities() const
    {
        return (nullptr != m_sqlUtilities) ? *m_sqlUtilities : *SingletonWrapperT<SqlDataTypeUtilities>::GetInstance();
    }

    // The CanConvert methods ask whichever tables this returns, so an object with its own tables
    // can answer differently from s_defaultTypeConversionInfo for the same pair of codes.
    ISqlConverterTables& TypeConversionInfo::GetConverterTables() const
    {
        return (nullptr != m_converterTables) ? *m_converterTables
                                              : *SingletonWrapperT<ISqlConverterTables>::GetInstance();
    }
}
