/*
 * Turns the type descriptions of a Hive or Spark server into ODBC result-set columns, and tells
 * from a statement's text whether it returns rows, only reads, or calls a procedure with markers.
 * The column makers share one path: CreateColumnMetadata fills in the names and general
 * attributes, a type record is made for the SQL code and sized, and RsuFinishColumn sets float
 * precisions and type names and pairs the two. Columns come from type names (CreateSelectColumn),
 * from a translated statement's columns (CreateResultSetColumns) or from the server's schema reply
 * (CreateServerSchemaColumns). The statement checks take comments out first, then compare keywords
 * without regard to ASCII case. The methods shown keep no state between calls but constant tables
 * and names decoded once; connection options are read from the settings passed in.
 */
#include "HiveClient/TolvaHiveResultSetUtilities.h"

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <typeinfo>
#include <vector>

#include <unicode/unistr.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaArrowSchemaReader.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/SharedText.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;
    using DSI::DSIResultSetColumn;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* RSU_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* RSU_LOG_CLASS = "QOHiveResultSetUtilities";

        // A row of the type-name table: a server type name and the ODBC code it gets before the
        // ODBC-version and Unicode adjustments.
        struct RsuTypeName
        {
            // Written without parentheses, because GetSqlTypeForTypeName cuts the server's name at
            // the first "(" before it compares.
            const char* m_name;
            std::int16_t m_sqlType;
        };

        // Names that are missing here, such as "string" or "array<int>", end as SQL_VARCHAR in
        // GetSqlTypeForTypeName. The date and timestamp rows hold the ODBC 3 codes, which
        // AdjustForOdbcVersion turns into the older ones when needed. The size must grow with the
        // rows: too small a number does not compile, too large a one leaves rows with a null name
        // for the comparison to read.
        constexpr std::array<RsuTypeName, 18> RSU_TYPE_NAMES{{
            {"boolean", SQL_BIT},
            {"double", SQL_DOUBLE},
            {"float", SQL_REAL},
            {"tinyint", SQL_TINYINT},
            {"smallint", SQL_SMALLINT},
            {"int", SQL_INTEGER},
            {"bigint", SQL_BIGINT},
            {"timestamp", SQL_TYPE_TIMESTAMP},
            {"timestamp_ntz", SQL_TYPE_TIMESTAMP},
            {"binary", SQL_VARBINARY},
            {"decimal", SQL_DECIMAL},
            {"date", SQL_TYPE_DATE},
            {"void", SQL_VARCHAR},
            {"null", SQL_VARCHAR},
            {"char", SQL_CHAR},
            {"varchar", SQL_VARCHAR},
            {"interval_year_month", SQL_INTERVAL_YEAR_TO_MONTH},
            {"interval_day_time", SQL_INTERVAL_DAY_TO_SECOND},
        }};

        // The same pairing for the type ids of the Thrift schema reply, where a type comes as a
        // number instead of a name.
        struct RsuTypeId
        {
            // A plain integer rather than the enumeration, so that an id this table does not know
            // can still be looked up and simply not be found.
            std::int32_t m_typeId;
            std::int16_t m_sqlType;
        };

        // Ids without a row, such as those of strings, arrays, maps and structs, get SQL_VARCHAR
        // from GetSqlTypeForTypeId. Decimal, varchar and char rows give the code alone; their
        // lengths, precisions and scales come from the qualifiers that CreateServerSchemaColumns
        // reads.
        constexpr std::array<RsuTypeId, 16> RSU_TYPE_IDS{{
            {thrift::TTypeId::BOOLEAN_TYPE, SQL_BIT},
            {thrift::TTypeId::TINYINT_TYPE, SQL_TINYINT},
            {thrift::TTypeId::SMALLINT_TYPE, SQL_SMALLINT},
            {thrift::TTypeId::INT_TYPE, SQL_INTEGER},
            {thrift::TTypeId::BIGINT_TYPE, SQL_BIGINT},
            {thrift::TTypeId::FLOAT_TYPE, SQL_REAL},
            {thrift::TTypeId::DOUBLE_TYPE, SQL_DOUBLE},
            {thrift::TTypeId::TIMESTAMP_TYPE, SQL_TYPE_TIMESTAMP},
            {thrift::TTypeId::BINARY_TYPE, SQL_VARBINARY},
            {thrift::TTypeId::DECIMAL_TYPE, SQL_DECIMAL},
            {thrift::TTypeId::NULL_TYPE, SQL_VARCHAR},
            {thrift::TTypeId::DATE_TYPE, SQL_TYPE_DATE},
            {thrift::TTypeId::VARCHAR_TYPE, SQL_VARCHAR},
            {thrift::TTypeId::CHAR_TYPE, SQL_CHAR},
            {thrift::TTypeId::INTERVAL_YEAR_MONTH_TYPE, SQL_INTERVAL_YEAR_TO_MONTH},
            {thrift::TTypeId::INTERVAL_DAY_TIME_TYPE, SQL_INTERVAL_DAY_TO_SECOND},
        }};

        kelvo_wstring RsuWide(const kelvo_string& in_text)
        {
            return kelvo_wstring::CreateFromUTF8(in_text);
        }

        /// Whether a local type name is "timestamp_ntz" in any ASCII case, read in place: it is
        /// asked once per result column of every statement.
        bool RsuIsTimestampNtzName(const kelvo_wstring& in_name)
        {
            // The length excludes the closing zero that sizeof counts: 14 bytes, 13 characters.
            // Both the early length test and the loop bound rely on it.
            static constexpr char NTZ_NAME[] = "timestamp_ntz";
            constexpr std::int32_t length = sizeof(NTZ_NAME) - 1;
            // The units are read from the string itself, inline: the length alone turns
            // nearly every name away.
            const icu::UnicodeString* const text = in_name.GetICUString();
            // A string without an ICU text has no name to compare, so it answers false like a name
            // of another length.
            if ((nullptr == text) || (length != text->length()))
            {
                return false;
            }
            // ICU does not promise a closing zero in this buffer; the loop stays inside it because
            // the length was found equal above.
            const char16_t* const units = text->getBuffer();
            for (std::int32_t i = 0; i < length; ++i)
            {
                // Only A to Z are folded, by adding 0x20: "T" (0x54) becomes "t" (0x74). The
                // underscore and every unit outside A to Z are compared as they are.
                const char16_t unit = ((u'A' <= units[i]) && (units[i] <= u'Z')) ? static_cast<char16_t>(units[i] + 0x20) : units[i];
                if (static_cast<char16_t>(NTZ_NAME[i]) != unit)
                {
                    return false;
                }
            }
            return true;
        }

        /// The column as the standard result-set column, whose names, label, unnamed mark and
        /// type are its records' as they stand; null for any other kind. Compared by identity:
        /// a kind this does not recognise is asked for each answer as any other column.
        const DSI::DSIColumn* RsuStandardColumn(const DSI::IColumn& in_column)
        {
            // An exact match of the dynamic type is asked for, so a class derived from the
            // standard column gets null too: it could override an answer, and reading its records
            // would then pass over the override.
            return (&typeid(in_column) == &typeid(DSIResultSetColumn)) ? static_cast<const DSI::DSIColumn*>(&in_column)
                                                                       : nullptr;
        }

        // Raises a general diagnostic whose message is looked up by key, with the parameter as its
        // one insert. Being noreturn, it lets callers such as RsuQualifier carry on after the
        // check without an else branch.
        [[noreturn]] void RsuThrow(const char16_t* in_key, const kelvo_string& in_parameter)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(in_key),
                                          {Support::LocalizableString(RsuWide(in_parameter))});
        }

        // The factory fills in the defaults of the SQL code; the callers then override just the
        // attributes that differ for a server column.
        std::unique_ptr<SqlTypeMetadata> RsuNewType(std::int16_t in_sqlType)
        {
            return Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(
                in_sqlType);
        }

        // The four short character codes, narrow and wide. The long ones (SQL_LONGVARCHAR,
        // SQL_WLONGVARCHAR) are not among them, so CreateTypedColumn would set no length or
        // encoding for those.
        bool RsuIsCharacterSqlType(std::int16_t in_sqlType)
        {
            return (SQL_CHAR == in_sqlType) || (SQL_VARCHAR == in_sqlType) || (SQL_WCHAR == in_sqlType) ||
                   (SQL_WVARCHAR == in_sqlType);
        }

        // Three comparisons instead of a range, since the codes are not neighbours: YEAR is 101,
        // MONTH 102 and YEAR_TO_MONTH 107, with day-time codes between them.
        bool RsuIsYearMonthInterval(std::int16_t in_sqlType)
        {
            return (SQL_INTERVAL_YEAR == in_sqlType) || (SQL_INTERVAL_MONTH == in_sqlType) ||
                   (SQL_INTERVAL_YEAR_TO_MONTH == in_sqlType);
        }

        /// The part before the first "(".
        kelvo_string RsuBaseName(const kelvo_string& in_typeName)
        {
            // Without a "(" the search gives npos and substr then takes the whole name:
            // "decimal(10,2)" gives "decimal" and "int" stays "int".
            return in_typeName.substr(0, in_typeName.find('('));
        }

        /// Compares letter by letter against the keyword's lower- or upper-case spelling,
        /// for the keyword's length only.
        bool RsuBeginsWithKeyword(const char* in_text, std::size_t in_length, const char* in_keyword)
        {
            // The keyword must be given in lower case. This is a prefix test and not a word test:
            // "describe" begins with "desc", and "selected" begins with "select". Callers that
            // need a whole word check the next character or the token length themselves.
            const std::size_t keywordLength = std::strlen(in_keyword);
            if (in_length < keywordLength)
            {
                return false;
            }
            for (std::size_t i = 0; i < keywordLength; ++i)
            {
                const char lower = in_keyword[i];
                // Characters of the keyword that are not letters have no second spelling, so the
                // "_" and "." of "limit_zero." must match exactly.
                const char upper = (('a' <= lower) && (lower <= 'z')) ? static_cast<char>(lower - 'a' + 'A') : lower;
                if ((in_text[i] != lower) && (in_text[i] != upper))
                {
                    return false;
                }
            }
            return true;
        }

        /// Whether the text begins with a keyword of a statement that returns rows.
        bool RsuBeginsWithResultKeyword(const char* in_text, std::size_t in_length)
        {
            // "values" stands alone as a query too: VALUES (1, 2) returns its rows.
            static constexpr const char* RESULT_KEYWORDS[] = {"select", "show", "desc", "from",    "get",   "put",
                                                             "remove", "list", "with", "explain", "values"};
            // The keywords are matched as prefixes, so "desc" answers for DESCRIBE as well. Each
            // entry must be in lower case, as RsuBeginsWithKeyword needs.
            for (const char* keyword : RESULT_KEYWORDS)
            {
                if (RsuBeginsWithKeyword(in_text, in_length, keyword))
                {
                    return true;
                }
            }
            return false;
        }

        // ASCII letters and digits only, whatever the locale. The underscore is not counted;
        // RsuTokenize, which needs it for names, adds it itself.
        bool RsuIsWordCharacter(char in_char)
        {
            return (('a' <= in_char) && (in_char <= 'z')) || (('A' <= in_char) && (in_char <= 'Z')) ||
                   (('0' <= in_char) && (in_char <= '9'));
        }

        /// The text after leading blanks.
        kelvo_string RsuTrimLeft(kelvo_string in_text)
        {
            // The text came in by value, so the trimming changes this copy and the caller's string
            // stays as it was.
            Support::TrimLeft(in_text);
            return in_text;
        }

        /// Finishes a column: float precisions, type names, the pairing.
        std::unique_ptr<DSIResultSetColumn> RsuFinishColumn(
            std::unique_ptr<SqlTypeMetadata> io_type,
            std::unique_ptr<DSI::DSIColumnMetadata> in_metadata,
            const kelvo_string& in_typeNameText)
        {
            // Overrides the precision of the two approximate types: 15 digits for a double, 7 for
            // a real. CreateResultSetColumns sets the same numbers for columns that do not pass
            // through here, so a change belongs in both places.
            if (SQL_DOUBLE == io_type->GetSqlType())
            {
                io_type->SetIntervalPrecision(15);
                io_type->SetPrecision(15);
            }
            else if (SQL_REAL == io_type->GetSqlType())
            {
                io_type->SetIntervalPrecision(7);
                io_type->SetPrecision(7);
            }
            // A given text becomes the type name as it stands, for names the SQL code alone cannot
            // express, such as "VOID" or "TIMESTAMP_NTZ".
            if (!in_typeNameText.empty())
            {
                io_type->SetTypeName(RsuWide(in_typeNameText));
                io_type->SetLocalTypeName(RsuWide(in_typeNameText));
            }
            else
            {
                // Derives the name from the SQL code and, for varchars, from the custom type flag.
                // The flag must therefore be set before a column is finished: with 1 the name is
                // VARCHAR, otherwise STRING.
                TolvaHiveResultSetUtilities::SetTypeNames(*io_type);
            }
            // Both records move into the column, which owns them from here on; a caller that still
            // wants to change something has to go through the column.
            return std::make_unique<DSIResultSetColumn>(std::move(io_type), std::move(in_metadata));
        }

        // Replaces the SQL_PRED_BASIC and case-insensitive defaults of CreateColumnMetadata, so it
        // has to run after that method. SQL_SEARCHABLE, unlike SQL_PRED_BASIC, also tells the
        // application that LIKE works on the column.
        void RsuSetCharacterAttributes(DSI::DSIColumnMetadata& io_metadata)
        {
            io_metadata.m_searchable = SQL_SEARCHABLE;
            io_metadata.m_caseSensitive = true;
        }

        // Length and octet length get the same number, so varchar(20) reports 20 for both. The
        // encoding is UTF-8 for the narrow and the wide SQL codes alike.
        void RsuSetCharacterLength(SqlTypeMetadata& io_type, std::int64_t in_length)
        {
            io_type.SetLength(in_length);
            io_type.SetOctetLength(in_length);
            io_type.SetEncoding(Support::ENC_UTF8);
        }

        /// "(n)" after the name, when both delimiters are there and n is a 32-bit number.
        void RsuParseLength(const kelvo_string& in_typeName, std::int64_t& io_length)
        {
            // For "varchar(20)" the "(" is at 7 and the ")" at 10, so the two characters from 8
            // on, "20", are converted. With either delimiter missing the caller's default is left
            // untouched.
            const std::size_t open = in_typeName.find('(');
            if (kelvo_string::npos == open)
            {
                return;
            }
            const std::size_t close = in_typeName.find(')', open + 1);
            if (kelvo_string::npos == close)
            {
                return;
            }
            try
            {
                io_length = Support::NumberConverter::ConvertWStringToInt32(
                    RsuWide(in_typeName.substr(open + 1, close - open - 1)), true);
            }
            catch (const Support::ErrorException&)
            {
                // Not a number: the default stays.
            }
        }

        /// "(p,s)" after the name, when the three delimiters are there; each converted piece
        /// replaces its default.
        void RsuParsePrecisionScale(const kelvo_string& in_typeName, std::int16_t& io_precision, std::int16_t& io_scale)
        {
            // For "decimal(10,2)" the delimiters are found at 7, 10 and 12, which gives the pieces
            // "10" and "2". All three are located before anything is converted, so a name without
            // a comma changes neither value.
            const std::size_t open = in_typeName.find('(');
            if (kelvo_string::npos == open)
            {
                return;
            }
            const std::size_t comma = in_typeName.find(',', open + 1);
            if (kelvo_string::npos == comma)
            {
                return;
            }
            const std::size_t close = in_typeName.find(')', comma + 1);
            if (kelvo_string::npos == close)
            {
                return;
            }
            try
            {
                // Converted and stored before the scale, so when the scale cannot be read the
                // precision of the name still counts and only the scale keeps its default.
                io_precision = Support::NumberConverter::ConvertWStringToInt16(
                    RsuWide(in_typeName.substr(open + 1, comma - open - 1)), true);
                io_scale = Support::NumberConverter::ConvertWStringToInt16(
                    RsuWide(in_typeName.substr(comma + 1, close - comma - 1)), true);
            }
            catch (const Support::ErrorException&)
            {
                // Not a number: what was not converted keeps its default.
            }
        }

        /// A qualifier's 32-bit value, or the default when absent. A value out of the
        /// accepted range is refused.
        std::int32_t RsuQualifier(const thrift::TPrimitiveTypeEntry& in_entry,
                                  const char* in_name,
                                  std::int32_t in_default,
                                  std::int32_t in_minimum,
                                  std::int32_t in_maximum)
        {
            // Thrift marks optional fields in __isset, and an unset field holds just its initial
            // value. Each level, the qualifiers and then the 32-bit value, is checked before it is
            // read.
            if (!in_entry.__isset.typeQualifiers)
            {
                return in_default;
            }
            const auto found = in_entry.typeQualifiers.qualifiers.find(in_name);
            if ((in_entry.typeQualifiers.qualifiers.end() == found) || !found->second.__isset.i32Value)
            {
                // The default goes back without the range check below. A caller whose default
                // might lie outside the range has to limit it first, as the scale in
                // CreateServerSchemaColumns does.
                return in_default;
            }
            const std::int32_t value = found->second.i32Value;
            if ((value < in_minimum) || (value > in_maximum))
            {
                // The error names the qualifier and its value, for example "precision=40", so that
                // the offending part of the server's reply shows in the diagnostic.
                RsuThrow(u"TolvaInvalidServerSchemaError",
                         kelvo_string(in_name) + "=" + std::to_string(value));
            }
            return value;
        }
    }

    // Maps the date, time and timestamp codes to the set the application's ODBC version knows, in
    // either direction: 9, 10 and 11 become 91, 92 and 93 for ODBC 3 and later, and the reverse
    // before it. Other codes pass unchanged, and applying it twice gives the same result as once.
    std::int16_t TolvaHiveResultSetUtilities::AdjustForOdbcVersion(std::int16_t in_sqlType, const TolvaSettings& in_settings)
    {
        if (in_settings.m_odbcVersion >= 3)
        {
            switch (in_sqlType)
            {
            case SQL_DATE: return SQL_TYPE_DATE;
            case SQL_TIME: return SQL_TYPE_TIME;
            case SQL_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
            default: return in_sqlType;
            }
        }
        switch (in_sqlType)
        {
        case SQL_TYPE_DATE: return SQL_DATE;
        case SQL_TYPE_TIME: return SQL_TIME;
        case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
        default: return in_sqlType;
        }
    }

    // Maps between the narrow and wide character codes by the Unicode setting, in either
    // direction, so the input may be of either kind. The long character codes and all other types
    // pass unchanged.
    std::int16_t TolvaHiveResultSetUtilities::AdjustForUnicode(std::int16_t in_sqlType, const TolvaSettings& in_settings)
    {
        if (in_settings.m_useUnicodeSqlCharacterTypes)
        {
            return (SQL_CHAR == in_sqlType) ? SQL_WCHAR : (SQL_VARCHAR == in_sqlType) ? SQL_WVARCHAR : in_sqlType;
        }
        return (SQL_WCHAR == in_sqlType) ? SQL_CHAR : (SQL_WVARCHAR == in_sqlType) ? SQL_VARCHAR : in_sqlType;
    }

    // Looks the name up in RSU_TYPE_NAMES without its parameters and then applies both
    // adjustments. "decimal(10,2)" gives SQL_DECIMAL; "string", which has no row, gives
    // SQL_VARCHAR, or SQL_WVARCHAR with Unicode types on; "date" gives 91 for an ODBC 3
    // application and 9 for an older one.
    std::int16_t TolvaHiveResultSetUtilities::GetSqlTypeForTypeName(const kelvo_string& in_typeName,
                                                                   const TolvaSettings& in_settings)
    {
        std::int16_t sqlType = SQL_VARCHAR;
        // With native support off, timestamp_ntz has to skip the table, whose row would make it a
        // timestamp; it then keeps the character type set above.
        const bool isNtzAsText = !in_settings.m_isTimestampNTZAsNative && Support::EqualsNoCase(in_typeName, "timestamp_ntz");
        if (!isNtzAsText)
        {
            const kelvo_string base = RsuBaseName(in_typeName);
            for (const RsuTypeName& entry : RSU_TYPE_NAMES)
            {
                if (Support::EqualsNoCase(base, entry.m_name))
                {
                    sqlType = entry.m_sqlType;
                    break;
                }
            }
        }
        return AdjustForUnicode(AdjustForOdbcVersion(sqlType, in_settings), in_settings);
    }

    // Gives the raw table code. Unlike GetSqlTypeForTypeName it has no settings and adjusts
    // nothing: the caller applies AdjustForOdbcVersion and AdjustForUnicode itself.
    std::int16_t TolvaHiveResultSetUtilities::GetSqlTypeForTypeId(std::int32_t in_typeId)
    {
        for (const RsuTypeId& entry : RSU_TYPE_IDS)
        {
            if (entry.m_typeId == in_typeId)
            {
                return entry.m_sqlType;
            }
        }
        return SQL_VARCHAR;
    }

    namespace
    {
        /// The server's type names that GetHiveTypeName answers, in RsuHiveTypeIndex's order.
        constexpr std::array<const char*, 16> RSU_HIVE_TYPE_NAMES = {
            "CHAR",    "DECIMAL", "INT",    "SMALLINT", "FLOAT", "DOUBLE", "DATE", "TIMESTAMP", "VARCHAR", "STRING",
            "INTERVAL_YEAR_MONTH_TYPE", "INTERVAL_DAY_TIME_TYPE", "BOOLEAN", "TINYINT", "BIGINT", "BINARY"};

        /// The index in RSU_HIVE_TYPE_NAMES of the server's name of the type.
        std::size_t RsuHiveTypeIndex(const SqlTypeMetadata& in_metadata)
        {
            const std::int16_t sqlType = in_metadata.GetSqlType();
            // The thirteen interval codes lie between these two.
            if ((SQL_INTERVAL_YEAR <= sqlType) && (sqlType <= SQL_INTERVAL_MINUTE_TO_SECOND))
            {
                // The positions of INTERVAL_YEAR_MONTH_TYPE and INTERVAL_DAY_TIME_TYPE. The
                // numbers returned in this function are positions in the array above, so
                // reordering or inserting a name there means renumbering here.
                return RsuIsYearMonthInterval(sqlType) ? 10 : 11;
            }
            switch (sqlType)
            {
            case SQL_CHAR:
            case SQL_WCHAR: return 0;
            case SQL_DECIMAL: return 1;
            case SQL_INTEGER: return 2;
            case SQL_SMALLINT: return 3;
            case SQL_REAL: return 4;
            case SQL_DOUBLE: return 5;
            case SQL_DATE:
            case SQL_TYPE_DATE: return 6;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP: return 7;
            case SQL_VARCHAR:
            // The SQL code is the same for the server's VARCHAR and STRING; the custom type flag
            // tells them apart. CreateVarcharColumn sets it to 1, CreateTypedColumn to 0 for
            // character types.
            case SQL_WVARCHAR: return (1 == in_metadata.GetCustomTypeFlag()) ? 8 : 9;
            case SQL_BIT: return 12;
            case SQL_TINYINT: return 13;
            case SQL_BIGINT: return 14;
            case SQL_VARBINARY: return 15;
            // Any code without a case is named STRING, so the index always lies inside the array.
            default: return 9;
            }
        }
    }

    // Builds a new string from the table on each call; SetTypeNames, for the per-column path, uses
    // names decoded beforehand instead.
    kelvo_string TolvaHiveResultSetUtilities::GetHiveTypeName(const SqlTypeMetadata& in_metadata)
    {
        return RSU_HIVE_TYPE_NAMES[RsuHiveTypeIndex(in_metadata)];
    }

    // Sets the type name and the local type name to the same text, chosen by the SQL code and the
    // custom type flag; both must be final before the call. Whatever names the record had are
    // replaced, so a column that must keep a special name, such as TIMESTAMP_NTZ, must not come
    // here.
    void TolvaHiveResultSetUtilities::SetTypeNames(SqlTypeMetadata& io_metadata)
    {
        // Asked for every result column of every statement: each name is decoded once, and
        // the columns share its text instead of holding a copy each.
        static const std::array<kelvo_wstring, RSU_HIVE_TYPE_NAMES.size()> s_names = []
        {
            // The initialiser of a function-local static runs once, and the language makes other
            // threads that arrive meanwhile wait for it. Later calls only read the array.
            std::array<kelvo_wstring, RSU_HIVE_TYPE_NAMES.size()> names;
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                names[i] = Support::SharedText(RsuWide(RSU_HIVE_TYPE_NAMES[i]));
            }
            return names;
        }();
        const kelvo_wstring& name = s_names[RsuHiveTypeIndex(io_metadata)];
        io_metadata.SetTypeName(name);
        io_metadata.SetLocalTypeName(name);
    }

    // The common start of the column makers: names in UTF-8 become wide strings, the label repeats
    // the name, and the column counts as named, nullable and searchable except with LIKE. The
    // character makers change the last point and the case sensitivity afterwards.
    std::unique_ptr<DSI::DSIColumnMetadata> TolvaHiveResultSetUtilities::CreateColumnMetadata(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings)
    {
        auto metadata = std::make_unique<DSI::DSIColumnMetadata>();
        metadata->m_catalogName = RsuWide(in_catalog);
        metadata->m_schemaName = RsuWide(in_schema);
        metadata->m_tableName = RsuWide(in_table);
        if (in_columnName.empty())
        {
            // The columns of a described statement are made unnamed and take the caller's
            // names after: the shared empty text, with nothing to decode.
            metadata->m_name = kelvo_wstring::GetEmptyString();
        }
        else
        {
            metadata->m_name = RsuWide(in_columnName);
        }
        metadata->m_label = metadata->m_name;
        metadata->m_unnamed = false;
        metadata->m_nullable = SQL_NULLABLE;
        metadata->m_searchable = SQL_PRED_BASIC;
        metadata->m_caseSensitive = false;
        // Whether columns are reported as writable is a connection setting, not something learnt
        // from the server; CreateResultSetColumns applies the same rule.
        metadata->m_updatable = in_settings.m_updatableColumns ? SQL_ATTR_WRITE : SQL_ATTR_READONLY;
        return metadata;
    }

    // The general maker, for types whose size does not come from the server: the lengths and the
    // decimal scale are the settings' defaults. The SQL code is used as given, so the ODBC-version
    // and Unicode adjustments must have been made before. Codes outside the three families below
    // keep the attributes the factory gave them.
    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateTypedColumn(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int16_t in_sqlType,
        const kelvo_string& in_typeNameText)
    {
        auto metadata = CreateColumnMetadata(in_catalog, in_schema, in_table, in_columnName, in_settings);
        auto type = RsuNewType(in_sqlType);
        if (RsuIsCharacterSqlType(in_sqlType))
        {
            // Marks the column as a STRING, not a VARCHAR, for SetTypeNames. It has no effect when
            // a type-name text is given.
            type->SetCustomTypeFlag(0);
            RsuSetCharacterAttributes(*metadata);
            RsuSetCharacterLength(*type, in_settings.m_defaultStringColumnLength);
        }
        else if ((SQL_BINARY == in_sqlType) || (SQL_VARBINARY == in_sqlType) || (SQL_LONGVARBINARY == in_sqlType))
        {
            // A configured length of zero or less counts as not set and becomes 32767.
            const std::int64_t length = (in_settings.m_binaryColumnLength <= 0) ? 32767 : in_settings.m_binaryColumnLength;
            type->SetLength(length);
            type->SetOctetLength(length);
        }
        else if ((SQL_DECIMAL == in_sqlType) || (SQL_NUMERIC == in_sqlType))
        {
            // The widest precision the code here accepts, since the type name or id reached this
            // point without a precision of its own.
            type->SetPrecision(38);
            type->SetScale(in_settings.m_decimalColumnScale);
        }
        return RsuFinishColumn(std::move(type), std::move(metadata), in_typeNameText);
    }

    // Makes a CHAR(n) column; the length comes from the caller and is not checked here. The narrow
    // or wide code is chosen from the settings, so no adjustment is needed beforehand.
    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateCharColumn(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int64_t in_length)
    {
        auto metadata = CreateColumnMetadata(in_catalog, in_schema, in_table, in_columnName, in_settings);
        auto type = RsuNewType(in_settings.m_useUnicodeSqlCharacterTypes ? SQL_WCHAR : SQL_CHAR);
        RsuSetCharacterAttributes(*metadata);
        RsuSetCharacterLength(*type, in_length);
        return RsuFinishColumn(std::move(type), std::move(metadata), kelvo_string());
    }

    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateVarcharColumn(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int64_t in_length)
    {
        auto metadata = CreateColumnMetadata(in_catalog, in_schema, in_table, in_columnName, in_settings);
        auto type = RsuNewType(in_settings.m_useUnicodeSqlCharacterTypes ? SQL_WVARCHAR : SQL_VARCHAR);
        // Must come before RsuFinishColumn, which picks the name by this flag; without it the
        // column would be reported as STRING.
        type->SetCustomTypeFlag(1);
        RsuSetCharacterAttributes(*metadata);
        RsuSetCharacterLength(*type, in_length);
        return RsuFinishColumn(std::move(type), std::move(metadata), kelvo_string());
    }

    // Makes a decimal with a known precision and scale, taken as given: the range is the caller's
    // business. The precision is also stored as interval precision and octet length, so
    // decimal(10,2) holds 10, 2, 10 and 10. An empty type text gives the name DECIMAL.
    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateDecimalColumn(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int16_t in_precision,
        std::int16_t in_scale, const kelvo_string& in_typeNameText)
    {
        auto metadata = CreateColumnMetadata(in_catalog, in_schema, in_table, in_columnName, in_settings);
        auto type = RsuNewType(SQL_DECIMAL);
        type->SetPrecision(in_precision);
        type->SetScale(in_scale);
        type->SetIntervalPrecision(in_precision);
        type->SetOctetLength(in_precision);
        return RsuFinishColumn(std::move(type), std::move(metadata), in_typeNameText);
    }

    // Takes the year-to-month or day-to-second code and sets sizes by family.
    // CreateResultSetColumns sets the same sizes on intervals it converts; the two must agree, or
    // one interval would be described differently before and after execution.
    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateIntervalColumn(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int16_t in_sqlType)
    {
        auto metadata = CreateColumnMetadata(in_catalog, in_schema, in_table, in_columnName, in_settings);
        auto type = RsuNewType(in_sqlType);
        const bool isYearMonth = RsuIsYearMonthInterval(in_sqlType);
        type->SetColumnSize(isYearMonth ? 12 : 25);
        type->SetDisplaySize(isYearMonth ? 13 : 26);
        type->SetPrecision(9);
        type->SetLength(9);
        return RsuFinishColumn(std::move(type), std::move(metadata), kelvo_string());
    }

    // The SQL code is that of an ordinary timestamp, so the type name is the one thing that sets
    // the column apart. RsuIsTimestampNtzName looks for this name later; derived from the code it
    // would be TIMESTAMP and the distinction would be lost.
    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateTimestampNTZColumn(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings)
    {
        auto metadata = CreateColumnMetadata(in_catalog, in_schema, in_table, in_columnName, in_settings);
        auto type = RsuNewType(AdjustForOdbcVersion(SQL_TYPE_TIMESTAMP, in_settings));
        return RsuFinishColumn(std::move(type), std::move(metadata), "TIMESTAMP_NTZ");
    }

    // Describes a column that holds nothing but NULL: a varchar with every size at zero. The name
    // has to be given as text, since the code alone would name it STRING.
    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateVoidColumn(
        const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
        const kelvo_string& in_columnName, const TolvaSettings& in_settings)
    {
        auto metadata = CreateColumnMetadata(in_catalog, in_schema, in_table, in_columnName, in_settings);
        auto type = RsuNewType(SQL_VARCHAR);
        type->SetPrecision(0);
        type->SetScale(0);
        type->SetIntervalPrecision(0);
        type->SetOctetLength(0);
        return RsuFinishColumn(std::move(type), std::move(metadata), "VOID");
    }

    // Answers how a column of the given type would be described if it came back from the server,
    // by building such a column and taking its type. Character types of any length become the
    // default string, decimals keep precision and scale, and intervals fall to one of two kinds.
    // Null means there is no server counterpart, as for SQL_TYPE_TIME, so callers must check the
    // result.
    std::unique_ptr<SqlTypeMetadata> TolvaHiveResultSetUtilities::DescribeAsServer(const SqlTypeMetadata& in_type,
                                                                                   const TolvaSettings& in_settings)
    {
        // The names do not matter, since the column is thrown away; an empty text also makes
        // RsuFinishColumn derive the type name from the code.
        const kelvo_string none;
        const std::int16_t sqlType = in_type.GetSqlType();
        std::unique_ptr<DSIResultSetColumn> column;
        if (in_type.IsAnyCharacterType())
        {
            column = CreateTypedColumn(none, none, none, none, in_settings, AdjustForUnicode(SQL_VARCHAR, in_settings), none);
        }
        else if ((SQL_DECIMAL == sqlType) || (SQL_NUMERIC == sqlType))
        {
            column = CreateDecimalColumn(none, none, none, none, in_settings, in_type.GetPrecision(), in_type.GetScale(), none);
        }
        else if (in_type.IsIntervalType())
        {
            column = CreateIntervalColumn(none, none, none, none, in_settings,
                                          RsuIsYearMonthInterval(sqlType) ? SQL_INTERVAL_YEAR_TO_MONTH : SQL_INTERVAL_DAY_TO_SECOND);
        }
        else
        {
            switch (sqlType)
            {
            case SQL_BIT:
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
            case SQL_REAL:
            case SQL_DOUBLE:
            case SQL_DATE:
            case SQL_TYPE_DATE:
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                column = CreateTypedColumn(none, none, none, none, in_settings, AdjustForOdbcVersion(sqlType, in_settings), none);
                break;
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                column = CreateTypedColumn(none, none, none, none, in_settings, SQL_VARBINARY, none);
                break;
            // Leaves at once, because column is still null on this path and is dereferenced below.
            default: return nullptr;
            }
        }
        // Cloned, since the type belongs to the column, which dies at the end of this method.
        return column->GetMetadata()->Clone();
    }

    // Compares the name without its parameters, so "varchar(20)" and "VARCHAR" both match, while
    // "char(3)" does not.
    bool TolvaHiveResultSetUtilities::IsVarcharType(const kelvo_string& in_typeName)
    {
        return Support::EqualsNoCase(RsuBaseName(in_typeName), "varchar");
    }

    bool TolvaHiveResultSetUtilities::IsCharType(const kelvo_string& in_typeName)
    {
        return Support::EqualsNoCase(RsuBaseName(in_typeName), "char");
    }

    bool TolvaHiveResultSetUtilities::IsDecimalType(const kelvo_string& in_typeName)
    {
        return Support::EqualsNoCase(RsuBaseName(in_typeName), "decimal");
    }

    // Makes a column from a type name as the server writes it, parameters included. The tests go
    // from the specific to the general, and the last return takes every name left over. Types
    // whose name carries a size are handled first; a timestamp_ntz with native support off passes
    // all tests and becomes a character column in GetSqlTypeForTypeName.
    std::unique_ptr<DSIResultSetColumn> TolvaHiveResultSetUtilities::CreateSelectColumn(
        const kelvo_string& in_catalog,
        const kelvo_string& in_schema,
        const kelvo_string& in_table,
        const kelvo_string& in_columnName,
        const kelvo_string& in_typeName,
        Support::ILogger* in_logger,
        const TolvaSettings& in_settings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, RSU_LOG_NAMESPACE, RSU_LOG_CLASS);
        if (IsVarcharType(in_typeName))
        {
            // The default stands unless the name has a length: "varchar(20)" gives 20, a bare
            // "varchar" the configured string length.
            std::int64_t length = in_settings.m_defaultStringColumnLength;
            RsuParseLength(in_typeName, length);
            return CreateVarcharColumn(in_catalog, in_schema, in_table, in_columnName, in_settings, length);
        }
        if (IsCharType(in_typeName))
        {
            std::int64_t length = 255;
            RsuParseLength(in_typeName, length);
            return CreateCharColumn(in_catalog, in_schema, in_table, in_columnName, in_settings, length);
        }
        // At any other version level the decimal falls through to CreateTypedColumn, which takes
        // 38 and the configured scale and does not read the parameters in the name.
        if (IsDecimalType(in_typeName) && (4 == in_settings.m_hiveVersionLevel))
        {
            std::int16_t precision = 38;
            std::int16_t scale = in_settings.m_decimalColumnScale;
            RsuParsePrecisionScale(in_typeName, precision, scale);
            return CreateDecimalColumn(in_catalog, in_schema, in_table, in_columnName, in_settings, precision, scale,
                                       kelvo_string());
        }
        if (Support::EqualsNoCase(in_typeName, "interval_year_month") || Support::EqualsNoCase(in_typeName, "interval_day_time"))
        {
            // The type name selects the year-month or day-time code through the table; neither
            // adjustment touches interval codes.
            return CreateIntervalColumn(in_catalog, in_schema, in_table, in_columnName, in_settings,
                                        GetSqlTypeForTypeName(in_typeName, in_settings));
        }
        if (Support::EqualsNoCase(in_typeName, "VOID") && in_settings.m_isServerProtocolV1OrLater)
        {
            return CreateVoidColumn(in_catalog, in_schema, in_table, in_columnName, in_settings);
        }
        if (Support::EqualsNoCase(in_typeName, "timestamp_ntz") && in_settings.m_isTimestampNTZAsNative)
        {
            return CreateTimestampNTZColumn(in_catalog, in_schema, in_table, in_columnName, in_settings);
        }
        static const kelvo_string MEASURE_SUFFIX(" measure");
        kelvo_string baseName = in_typeName;
        kelvo_string typeNameText;
        // A name such as "bigint measure" is looked up without the suffix, giving SQL_BIGINT,
        // while the full text stays the column's type name. The size test comes first so that the
        // start of the suffix is never computed below zero. A plain name leaves the text empty,
        // and the type name is then derived from the code.
        if ((in_typeName.size() > MEASURE_SUFFIX.size()) &&
            (0 == in_typeName.compare(in_typeName.size() - MEASURE_SUFFIX.size(), MEASURE_SUFFIX.size(), MEASURE_SUFFIX)))
        {
            baseName = in_typeName.substr(0, in_typeName.size() - MEASURE_SUFFIX.size());
            typeNameText = in_typeName;
        }
        return CreateTypedColumn(in_catalog, in_schema, in_table, in_columnName, in_settings,
                                 GetSqlTypeForTypeName(baseName, in_settings), typeNameText);
    }

    // Builds the result columns of a statement from the columns of its translated form, without
    // asking the server. Types are cloned and then brought to what the server delivers: two
    // interval kinds, UTF-8 characters, fixed float precisions. With unique column names asked
    // for, names are prefixed with their relation where the statement's projection gives one.
    std::unique_ptr<DSI::DSIResultSetColumns> TolvaHiveResultSetUtilities::CreateResultSetColumns(
        const DSI::IColumns& in_source,
        const TolvaSettings& in_settings,
        Support::ILogger* in_logger,
        bool in_isUniqueColumnNames,
        const ITolvaAEStatementView* in_statement)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, RSU_LOG_NAMESPACE, RSU_LOG_CLASS);
        auto result = std::make_unique<DSI::DSIResultSetColumns>(true);
        std::vector<std::optional<kelvo_string>> relations;
        bool hasProjection = false;
        if (in_isUniqueColumnNames && (nullptr != in_statement))
        {
            // Failing to find the projection, or finding one of another width, is logged and not
            // raised: the columns are still built, only without prefixes.
            if (!in_statement->GetProjectionRelations(relations))
            {
                KELVO_LOG_ERROR(in_logger, RSU_LOG_NAMESPACE, RSU_LOG_CLASS, "%s", "Failed to find the AEProject.");
            }
            else if (relations.size() != in_source.GetColumnCount())
            {
                KELVO_LOG_ERROR(in_logger, RSU_LOG_NAMESPACE, RSU_LOG_CLASS,
                                "Found an AEProject that does not match the column count: (%zu, %u).", relations.size(),
                                static_cast<unsigned>(in_source.GetColumnCount()));
            }
            else
            {
                // Set only when there is exactly one entry per column, which is what makes
                // relations[i] valid in the loop below.
                hasProjection = true;
            }
        }
        for (std::uint16_t i = 0; i < in_source.GetColumnCount(); ++i)
        {
            const DSI::IColumn* const source = in_source.GetColumn(i);
            // A copy of its own, because the type is changed below and the source column goes on
            // being used with its original description.
            std::unique_ptr<SqlTypeMetadata> type = source->GetMetadata()->Clone();
            if (type->IsIntervalType())
            {
                const std::int16_t sqlType = type->GetSqlType();
                // The single-field codes are widened to their family, so INTERVAL MONTH becomes
                // YEAR TO MONTH and INTERVAL HOUR becomes DAY TO SECOND. A new record replaces the
                // clone, so nothing set on the original type carries over; only a YEAR TO MONTH
                // clone is kept.
                if ((SQL_INTERVAL_YEAR == sqlType) || (SQL_INTERVAL_MONTH == sqlType))
                {
                    type = RsuNewType(SQL_INTERVAL_YEAR_TO_MONTH);
                }
                else if (SQL_INTERVAL_YEAR_TO_MONTH != sqlType)
                {
                    type = RsuNewType(SQL_INTERVAL_DAY_TO_SECOND);
                }
                // Asked of the type as it is now, after the replacement, and not of the source's
                // code.
                const bool isYearMonth = RsuIsYearMonthInterval(type->GetSqlType());
                type->SetColumnSize(isYearMonth ? 12 : 25);
                type->SetDisplaySize(isYearMonth ? 13 : 26);
                type->SetPrecision(9);
                type->SetLength(9);
            }
            if (type->IsAnyCharacterType())
            {
                type->SetEncoding(Support::ENC_UTF8);
            }
            // Not copied whole: the names a copy would bring are replaced below, and each
            // name is a text of its own to copy and to free.
            std::unique_ptr<DSI::DSIColumnMetadata> metadata = source->GetColumnMetadata()->CopyWithoutColumnNames();
            // The names come from the column itself, not its metadata: an alias's metadata
            // follows the expression it renames and keeps the alias only as the column's
            // own answer, and a column of a derived table answers with the inner alias. The
            // base names stay NULL (the name and the table name stand for them).
            metadata->m_name = source->GetName();
            metadata->m_label = source->GetLabel();
            metadata->m_unnamed = source->IsUnnamed();
            metadata->m_updatable = in_settings.m_updatableColumns ? SQL_ATTR_WRITE : SQL_ATTR_READONLY;
            if (hasProjection && relations[i])
            {
                // Changes the name alone: column "id" of relation "t" is named "t.id" and its
                // label remains what the source column answered. An entry without a relation, as
                // its optional allows, keeps the bare name.
                metadata->m_name = RsuWide(*relations[i] + "." + metadata->m_name.GetAsUTF8());
            }
            if (SQL_DOUBLE == type->GetSqlType())
            {
                type->SetIntervalPrecision(15);
                type->SetPrecision(15);
            }
            else if (SQL_REAL == type->GetSqlType())
            {
                type->SetIntervalPrecision(7);
                type->SetPrecision(7);
            }
            // A timestamp_ntz column keeps its name, since SetTypeNames would turn it into
            // TIMESTAMP and it could no longer be recognised. With the setting off, the names are
            // left as the type record has them.
            if (in_settings.m_isTimestampNTZAsNative && !RsuIsTimestampNtzName(type->GetLocalTypeName()))
            {
                SetTypeNames(*type);
            }
            result->AddColumn(std::make_unique<DSIResultSetColumn>(std::move(type), std::move(metadata)));
        }
        return result;
    }

    // Builds the columns from the server's schema reply after execution. Types and sizes come from
    // the server; names come from the caller's columns when given, else from the descriptors. A
    // reply that contradicts itself or the earlier description raises an invalid-schema error
    // instead of giving columns that would be read wrongly.
    std::unique_ptr<DSI::DSIResultSetColumns> TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
        const thrift::TGetResultSetMetadataResp& in_metadata,
        const DSI::IColumns* in_callerColumns,
        bool in_isProbe,
        const TolvaSettings& in_settings,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, RSU_LOG_NAMESPACE, RSU_LOG_CLASS);
        const kelvo_string catalog = in_settings.m_isServerSupportsCatalogs ? kelvo_string() : kelvo_string("SPARK");
        const kelvo_string schema("ResultSetSchema");
        const kelvo_string table("ResultSetTable");
        auto columns = std::make_unique<DSI::DSIResultSetColumns>(true);
        const std::vector<thrift::TColumnDesc>& descriptors = in_metadata.schema.columns;

        std::vector<std::string> arrowNames;
        // A reply that does not state its format counts as Arrow; the formats that carry an Arrow
        // schema are the inline batches and the results fetched by URL.
        const bool isArrowFormat = !in_metadata.__isset.resultFormat ||
                                   (thrift::TSparkRowSetFormat::ARROW_BASED_SET == in_metadata.resultFormat) ||
                                   (thrift::TSparkRowSetFormat::URL_BASED_SET == in_metadata.resultFormat);
        if (in_settings.m_enableArrow && in_metadata.__isset.arrowSchema && !in_metadata.arrowSchema.empty() &&
            isArrowFormat)
        {
            arrowNames = ReadArrowSchemaSqlNames(in_metadata.arrowSchema);
            if (arrowNames.size() != descriptors.size())
            {
                // The batches are decoded by this schema and read by the column list: a
                // schema of another width describes some other result.
                RsuThrow(u"TolvaInvalidServerSchemaError",
                         "Arrow fields " + std::to_string(arrowNames.size()) + ", columns " +
                             std::to_string(descriptors.size()));
            }
        }

        // Fewer server columns than described is an error, more is not: with 3 described and 5
        // answered the first 3 are built and the loop stops, with 3 described and 2 answered the
        // check below throws.
        const std::size_t callerCount = (nullptr != in_callerColumns) ? in_callerColumns->GetColumnCount() : 0;
        if ((nullptr != in_callerColumns) && (descriptors.size() < callerCount))
        {
            // The statement was described with more columns than the server answers: reading
            // them by the description would name and type the server's columns wrongly.
            RsuThrow(u"TolvaInvalidServerSchemaError", "columns " + std::to_string(descriptors.size()) +
                                                            ", described " + std::to_string(callerCount));
        }
        for (std::size_t i = 0; i < descriptors.size(); ++i)
        {
            const thrift::TColumnDesc& descriptor = descriptors[i];
            kelvo_string name;
            const DSI::IColumn* caller = nullptr;
            // The caller's column of the standard kind (nearly every one a table's) is read in
            // its records, not asked answer by answer.
            const DSI::DSIColumn* standard = nullptr;
            bool isNtz = false;
            if (nullptr != in_callerColumns)
            {
                if (i >= callerCount)
                {
                    // The server's further columns were never described to the application, so
                    // they are left out of the result.
                    break;
                }
                // The caller's name is given to the column below as it stands, not by way of
                // UTF-8 and back.
                caller = in_callerColumns->GetColumn(static_cast<std::uint16_t>(i));
                // Null for a non-standard column; from here on, standard set means its records are
                // read directly, and caller alone means each answer is asked through the
                // interface.
                standard = RsuStandardColumn(*caller);
                if (in_settings.m_isTimestampNTZAsNative)
                {
                    const SqlTypeMetadata* const type = (nullptr != standard) ? standard->GetTypeRecord() : caller->GetMetadata();
                    // The type id of the reply is not consulted: whether the column is a timestamp
                    // without time zone is taken from the description made before execution, so
                    // without caller columns this stays false.
                    isNtz = RsuIsTimestampNtzName(type->GetLocalTypeName());
                }
            }
            else
            {
                name = descriptor.columnName;
                if (in_isProbe)
                {
                    // A probe wraps the query, and the server then puts the wrapper's alias before
                    // each name: "limit_zero.id" must be reported as "id".
                    StripLimitZeroPrefix(name);
                }
            }
            // Only the first type entry is looked at. An empty list or a non-primitive first entry
            // marks a nested type, which is delivered as text.
            const bool isPrimitive = !descriptor.typeDesc.types.empty() &&
                                     descriptor.typeDesc.types[0].__isset.primitiveEntry;
            std::int16_t sqlType = in_settings.m_useUnicodeSqlCharacterTypes ? SQL_WVARCHAR : SQL_VARCHAR;
            // Matches no server type id, so a nested column passes every branch below and ends in
            // CreateTypedColumn as a character column.
            std::int32_t typeId = -1;
            if (isPrimitive)
            {
                typeId = descriptor.typeDesc.types[0].primitiveEntry.type;
                sqlType = AdjustForUnicode(AdjustForOdbcVersion(GetSqlTypeForTypeId(typeId), in_settings), in_settings);
            }
            kelvo_string arrowTypeName;
            if (!arrowNames.empty())
            {
                arrowTypeName = arrowNames[i];
            }
            std::unique_ptr<DSIResultSetColumn> column;
            // Null exactly when typeId is -1. The branches that dereference it first compare
            // typeId with a real id, so they are reached only with an entry.
            const thrift::TPrimitiveTypeEntry* const entry =
                isPrimitive ? &descriptor.typeDesc.types[0].primitiveEntry : nullptr;
            if ((thrift::TTypeId::DECIMAL_TYPE == typeId) && (4 == in_settings.m_hiveVersionLevel))
            {
                // Range 1 to 38, with 38 when the server gives no precision. It has to be read
                // before the scale, whose upper bound it is.
                const auto precision = static_cast<std::int16_t>(RsuQualifier(*entry, "precision", 38, 1, 38));
                // The configured scale is cut to the precision because RsuQualifier hands the
                // default back unchecked: with precision 5 and a configured scale of 10 the
                // default is 5. A scale sent by the server above the precision is refused instead.
                const auto scale = static_cast<std::int16_t>(
                    RsuQualifier(*entry, "scale", std::min<std::int32_t>(in_settings.m_decimalColumnScale, precision), 0, precision));
                column = CreateDecimalColumn(catalog, schema, table, name, in_settings, precision, scale, kelvo_string());
            }
            else if (thrift::TTypeId::VARCHAR_TYPE == typeId)
            {
                column = CreateVarcharColumn(catalog, schema, table, name, in_settings,
                                             RsuQualifier(*entry, "characterMaximumLength",
                                                          in_settings.m_defaultStringColumnLength, 1,
                                                          std::numeric_limits<std::int32_t>::max()));
            }
            else if (thrift::TTypeId::CHAR_TYPE == typeId)
            {
                // Without the qualifier the length is 255, the default CreateSelectColumn uses for
                // a bare "char" as well.
                column = CreateCharColumn(catalog, schema, table, name, in_settings,
                                          RsuQualifier(*entry, "characterMaximumLength", 255, 1,
                                                       std::numeric_limits<std::int32_t>::max()));
            }
            else if ((thrift::TTypeId::INTERVAL_YEAR_MONTH_TYPE == typeId) ||
                     (thrift::TTypeId::INTERVAL_DAY_TIME_TYPE == typeId))
            {
                column = CreateIntervalColumn(catalog, schema, table, name, in_settings, sqlType);
            }
            else if (isNtz)
            {
                column = CreateTimestampNTZColumn(catalog, schema, table, name, in_settings);
            }
            else
            {
                // A spatial column arrives with an id that does not show it, so its Arrow type
                // name is kept as the type name, parameters included. The prefix test lets
                // "geography(4326)" match; without an Arrow schema the name is empty and neither
                // test can succeed.
                const bool isSpatial = RsuBeginsWithKeyword(arrowTypeName.data(), arrowTypeName.size(), "geography") ||
                                       RsuBeginsWithKeyword(arrowTypeName.data(), arrowTypeName.size(), "geometry");
                column = CreateTypedColumn(catalog, schema, table, name, in_settings, sqlType,
                                           isSpatial ? arrowTypeName : kelvo_string());
            }
            if (nullptr != standard)
            {
                // As below, from the records. Each name is held once more and moved in: fewer
                // instructions than an assignment, which first compares and lets go.
                const DSI::DSIColumnMetadata& names = standard->GetNamesRecord();
                DSI::DSIColumnMetadata* const metadata = column->GetColumnMetadata();
                if (!names.m_name.IsNull())
                {
                    metadata->m_name = kelvo_wstring(names.m_name);
                }
                metadata->m_label = kelvo_wstring(names.m_label);
                metadata->m_unnamed = names.m_unnamed;
            }
            else if (nullptr != caller)
            {
                // The server knows the generated aliases of the translated text; the
                // application's label and an expression it left unnamed come from the
                // caller's columns.
                DSI::DSIColumnMetadata* const metadata = column->GetColumnMetadata();
                kelvo_wstring callerName = caller->GetName();
                if (!callerName.IsNull())
                {
                    // (A NULL name stays the empty name the column was made with.)
                    metadata->m_name = std::move(callerName);
                }
                metadata->m_label = caller->GetLabel();
                metadata->m_unnamed = caller->IsUnnamed();
            }
            columns->AddColumn(std::move(column));
        }
        return columns;
    }

    kelvo_string TolvaHiveResultSetUtilities::RemoveComments(const kelvo_string& in_text)
    {
        // Most statements hold no comment: they are copied whole instead of a byte at a time,
        // twice (every statement's text is read here several times).
        if ((kelvo_string::npos == in_text.find("/*")) && (kelvo_string::npos == in_text.find("--")))
        {
            return in_text;
        }
        // A hand scanner: block comments first (shortest match), then line comments, each
        // replaced by one blank; linear in the text, whatever its length.
        kelvo_string withoutBlocks;
        withoutBlocks.reserve(in_text.size());
        std::size_t i = 0;
        while (i < in_text.size())
        {
            if (('/' == in_text[i]) && (i + 1 < in_text.size()) && ('*' == in_text[i + 1]))
            {
                const std::size_t close = in_text.find("*/", i + 2);
                if (kelvo_string::npos != close)
                {
                    withoutBlocks += ' ';
                    i = close + 2;
                    continue;
                }
            }
            withoutBlocks += in_text[i];
            ++i;
        }
        kelvo_string result;
        result.reserve(withoutBlocks.size());
        i = 0;
        while (i < withoutBlocks.size())
        {
            if (('-' == withoutBlocks[i]) && (i + 1 < withoutBlocks.size()) && ('-' == withoutBlocks[i + 1]))
            {
                std::size_t end = i + 2;
                // Stops at the line end without taking it in, so the break stays in the result: "a
                // --x" followed by a new line and "b" keeps two lines. IsCallWithParameterMarkers
                // depends on line ends being there.
                while ((end < withoutBlocks.size()) && ('\r' != withoutBlocks[end]) && ('\n' != withoutBlocks[end]))
                {
                    ++end;
                }
                result += ' ';
                i = end;
                continue;
            }
            result += withoutBlocks[i];
            ++i;
        }
        return result;
    }

    // True when the statement returns no rows, judged by its first keyword after comments and
    // blanks. Anything not recognised, and an empty text, answers true. The order of the tests
    // matters, because BEGIN starts both a transaction, which returns nothing, and a script, which
    // may return rows.
    bool TolvaHiveResultSetUtilities::IsNonResultSetQuery(const kelvo_string& in_text, const TolvaSettings& in_settings)
    {
        if (in_text.empty())
        {
            return true;
        }
        // A text that begins with a result's keyword (as every generated query does) has no
        // comment or blank before it for the copies below to take away: it returns rows.
        if (RsuBeginsWithResultKeyword(in_text.data(), in_text.size()))
        {
            return false;
        }
        const kelvo_string text = RemoveComments(in_text);
        const kelvo_string statement = RsuTrimLeft(text);
        const char* const start = statement.data();
        const std::size_t length = statement.size();

        if (RsuBeginsWithKeyword(start, length, "begin"))
        {
            // The length of "begin"; the loop moves to the first character after the blanks.
            std::size_t at = 5;
            std::size_t blanks = 0;
            while ((at < length) && Support::IsBlank(start[at]))
            {
                ++at;
                ++blanks;
            }
            // 11 is the length of "transaction", and the character after it must not continue the
            // word. For "BEGIN  TRANSACTION;" the word starts at 7 and position 18 holds ";", so
            // it matches; "begin transactions" does not. This stands before the scripting test,
            // which would otherwise claim BEGIN TRANSACTION as a script.
            if ((0 < blanks) && RsuBeginsWithKeyword(start + at, length - at, "transaction") &&
                ((at + 11 == length) || !RsuIsWordCharacter(start[at + 11])))
            {
                return true;
            }
        }
        // A procedure may return rows, so CALL counts as returning them. The check of the fifth
        // character keeps a word such as "callable" from matching.
        if (RsuBeginsWithKeyword(start, length, "call") && ((4 == length) || !RsuIsWordCharacter(start[4])))
        {
            return false;
        }
        if (RsuBeginsWithKeyword(start, length, "begin") && in_settings.m_isEnableSqlScripting)
        {
            return false;
        }
        if (RsuBeginsWithResultKeyword(start, length))
        {
            return false;
        }
        if (RsuBeginsWithKeyword(start, length, "set"))
        {
            // "SET x" asks for a value and returns it as a row, so it answers false; "SET x=1"
            // assigns and answers true, unless the settings say that the server returns rows for
            // that form too.
            return (kelvo_string::npos != text.find('=')) && !in_settings.m_isSetEqualsCommandReturnsResults;
        }
        return true;
    }

    namespace
    {
        /// One token of a statement for the re-send check: a word, a quoted text or name, or
        /// one punctuation character; in_depth is the parenthesis depth it stands at.
        struct RsuToken
        {
            enum Kind
            {
                WORD,
                QUOTED,
                PUNCTUATION
            } m_kind;
            // Points into the text given to RsuTokenize and is not closed by a zero: that string
            // must outlive the tokens unchanged, and m_length must be used with it.
            const char* m_text;
            std::size_t m_length;
            // A parenthesis carries the depth outside it, on both sides: in "f(a)" the depths are
            // 0, 0, 1, 0. The top-level search relies on this to find the closing one.
            int m_depth;

            // Matches the whole word, in either case, since the lengths must agree too. A quoted
            // name never matches, so `select` in backquotes is a name and not a keyword.
            bool Is(const char* in_keyword) const
            {
                return (WORD == m_kind) && (std::strlen(in_keyword) == m_length) &&
                       RsuBeginsWithKeyword(m_text, m_length, in_keyword);
            }

            bool Is(char in_punctuation) const
            {
                return (PUNCTUATION == m_kind) && (in_punctuation == m_text[0]);
            }
        };

        /// The statement's tokens, in one pass; false when its quotes or parentheses do not
        /// close (such a text is never taken for read-only).
        bool RsuTokenize(const kelvo_string& in_statement, std::vector<RsuToken>& out_tokens)
        {
            int depth = 0;
            std::size_t i = 0;
            const std::size_t size = in_statement.size();
            const char* const text = in_statement.data();
            while (i < size)
            {
                const char c = text[i];
                if (('\'' == c) || ('"' == c) || ('`' == c))
                {
                    // Nothing inside is a keyword; a backslash escapes the next character in
                    // texts, not in names.
                    std::size_t end = i + 1;
                    // Ends on the matching quote. A backslash takes the next character along, so
                    // the quote in 'it\'s' does not close the text; at the end of the text this
                    // step may pass the size, which the check below then treats as unclosed.
                    while ((end < size) && (text[end] != c))
                    {
                        end += (('\\' == text[end]) && ('`' != c)) ? 2 : 1;
                    }
                    if (end >= size)
                    {
                        return false;
                    }
                    out_tokens.push_back({RsuToken::QUOTED, text + i, end + 1 - i, depth});
                    i = end + 1;
                    continue;
                }
                // Numbers count as words too, as they begin with a digit; no check needs to tell
                // them from names.
                if (RsuIsWordCharacter(c) || ('_' == c))
                {
                    std::size_t end = i;
                    while ((end < size) && (RsuIsWordCharacter(text[end]) || ('_' == text[end])))
                    {
                        ++end;
                    }
                    out_tokens.push_back({RsuToken::WORD, text + i, end - i, depth});
                    i = end;
                    continue;
                }
                if (Support::IsBlank(c) || ('\n' == c) || ('\r' == c))
                {
                    ++i;
                    continue;
                }
                // The depth is lowered before the token is stored, and raised for "(" only after
                // it is stored, which gives both parentheses the outer depth. A ")" with nothing
                // open ends the pass with false.
                if (')' == c)
                {
                    if (0 == depth)
                    {
                        return false;
                    }
                    --depth;
                }
                out_tokens.push_back({RsuToken::PUNCTUATION, text + i, 1, depth});
                if ('(' == c)
                {
                    ++depth;
                }
                ++i;
            }
            return 0 == depth;
        }

        /// The index of the next token at depth 0 from in_at on (the size when none is left).
        std::size_t RsuNextAtTop(const std::vector<RsuToken>& in_tokens, std::size_t in_at)
        {
            // Skips whatever stands inside parentheses. A start past the end is allowed and comes
            // back unchanged, so callers compare with >= instead of ==.
            while ((in_at < in_tokens.size()) && (0 != in_tokens[in_at].m_depth))
            {
                ++in_at;
            }
            return in_at;
        }

        /// The index after the parenthesis that closes the one at in_open (a top-level "(").
        std::size_t RsuAfterParentheses(const std::vector<RsuToken>& in_tokens, std::size_t in_open)
        {
            // The closing parenthesis is the next token at depth 0 after the opening one: for "(",
            // "x", ")" at 2, 3 and 4 the search from 3 stops at 4 and the answer is 5. The result
            // may equal the token count, so it needs a bounds check before use.
            return RsuNextAtTop(in_tokens, in_open + 1) + 1;
        }

        /// Whether a query begins at in_at (as a WITH list's body does; a column list does not).
        bool RsuStartsQuery(const std::vector<RsuToken>& in_tokens, std::size_t in_at)
        {
            // Tells the two meanings of a parenthesis after a WITH name apart: "a (SELECT 1)"
            // holds the query, "a (x, y)" a column list.
            if (in_at >= in_tokens.size())
            {
                return false;
            }
            const RsuToken& token = in_tokens[in_at];
            return token.Is('(') || token.Is("select") || token.Is("values") || token.Is("with") || token.Is("from") ||
                   token.Is("table");
        }

        /// Whether the top-level statement that begins at in_at (its leading keyword) surely
        /// cannot write: decided by the keywords that give a statement its kind, the leading
        /// one and those that follow a WITH list or a FROM clause, never by the names in it.
        bool RsuReadsOnly(const std::vector<RsuToken>& in_tokens, std::size_t in_at)
        {
            if (in_at >= in_tokens.size())
            {
                return false;
            }
            const RsuToken& lead = in_tokens[in_at];
            if (lead.Is('('))
            {
                // A query in parentheses ("(SELECT 1) UNION (SELECT 2)"): a write cannot stand there.
                const std::size_t inner = in_at + 1;
                // Just the first token inside is looked at. Other forms, such as "((SELECT 1))",
                // answer false, which merely means the statement is not taken for read-only.
                return (inner < in_tokens.size()) && (in_tokens[inner].Is("select") || in_tokens[inner].Is("values"));
            }
            for (const char* keyword : {"select", "values", "show", "desc", "describe"})
            {
                if (lead.Is(keyword))
                {
                    // Their clauses hold names and expressions, never a write.
                    return true;
                }
            }
            if (lead.Is("explain"))
            {
                // The explained statement decides: "EXPLAIN ANALYZE" runs it.
                std::size_t at = in_at + 1;
                static constexpr const char* OPTIONS[] = {"extended", "codegen", "cost", "formatted", "logical", "analyze",
                                                          "verbose", "ast", "dependency", "authorization", "vectorization",
                                                          "only", "summary", "detail", "expression", "operator", "cbo", "locks"};
                // Skips the options in any number and order, so "EXPLAIN EXTENDED SELECT 1" goes
                // on at SELECT and "EXPLAIN ANALYZE INSERT ..." at INSERT, which answers false.
                // The bounds test comes first, since the lambda reads the token at this position.
                while ((at < in_tokens.size()) &&
                       std::any_of(std::begin(OPTIONS), std::end(OPTIONS), [&](const char* in_option) { return in_tokens[at].Is(in_option); }))
                {
                    ++at;
                }
                return RsuReadsOnly(in_tokens, at);
            }
            if (lead.Is("with"))
            {
                // name [(columns)] [AS] (query) [, ...], then the statement proper.
                std::size_t at = in_at + 1;
                if ((at < in_tokens.size()) && in_tokens[at].Is("recursive"))
                {
                    ++at;
                }
                while (true)
                {
                    // A name, plain or quoted, must stand here. Any punctuation or the end of the
                    // tokens means the list is not understood, and the answer is the cautious
                    // false.
                    if ((at >= in_tokens.size()) || (RsuToken::PUNCTUATION == in_tokens[at].m_kind))
                    {
                        return false;
                    }
                    ++at;
                    // Traced on "WITH a(x) AS (SELECT 1) INSERT ...": a is token 1, the column
                    // list runs from 2 to 4, AS is 5, the query runs from 6 to 9, and the check
                    // goes on at INSERT, token 10, which answers false.
                    if ((at < in_tokens.size()) && in_tokens[at].Is('(') && !RsuStartsQuery(in_tokens, at + 1))
                    {
                        at = RsuAfterParentheses(in_tokens, at); // the column list
                    }
                    if ((at < in_tokens.size()) && in_tokens[at].Is("as"))
                    {
                        ++at;
                    }
                    if ((at >= in_tokens.size()) || !in_tokens[at].Is('('))
                    {
                        return false;
                    }
                    at = RsuAfterParentheses(in_tokens, at);
                    if ((at < in_tokens.size()) && in_tokens[at].Is(','))
                    {
                        ++at;
                        continue;
                    }
                    // The statement after the list decides. The index is always larger than the
                    // one this call began with, so the recursion ends, and an index past the last
                    // token answers false at the top.
                    return RsuReadsOnly(in_tokens, at);
                }
            }
            if (lead.Is("from"))
            {
                // "FROM t INSERT ... SELECT ...": a top-level INSERT writes, unless it stands
                // where a name does ("FROM insert SELECT *", "JOIN insert", "AS insert").
                for (std::size_t at = RsuNextAtTop(in_tokens, in_at + 1); at < in_tokens.size();
                     at = RsuNextAtTop(in_tokens, at + 1))
                {
                    if (!in_tokens[at].Is("insert"))
                    {
                        continue;
                    }
                    // There is always a token before, since the loop starts after the FROM. In
                    // "FROM (SELECT 1) INSERT ..." it is the ")", which does not make INSERT a
                    // name, so the statement counts as writing.
                    const RsuToken& before = in_tokens[at - 1];
                    const bool isName = before.Is("from") || before.Is("join") || before.Is("as") || before.Is(',') || before.Is('.');
                    if (!isName)
                    {
                        return false;
                    }
                }
                return true;
            }
            // Every other leading word, known to write or simply unknown, counts as possibly
            // writing.
            return false;
        }
    }

    // Decides whether a statement may be sent again without doing its work twice. Every doubt
    // answers false: quotes or parentheses that do not close, a text without tokens, a second
    // statement, or an unknown keyword.
    bool TolvaHiveResultSetUtilities::IsReadOnlyStatement(const kelvo_string& in_text)
    {
        // Must stay alive to the end of the method, because the tokens point into its characters.
        const kelvo_string statement = RemoveComments(in_text);
        std::vector<RsuToken> tokens;
        if (!RsuTokenize(statement, tokens) || tokens.empty())
        {
            return false;
        }
        // One statement only: a top-level ";" may end it, nothing may follow.
        for (std::size_t at = 0; at < tokens.size(); ++at)
        {
            if (tokens[at].Is(';') && (0 == tokens[at].m_depth))
            {
                for (std::size_t rest = at + 1; rest < tokens.size(); ++rest)
                {
                    // Further semicolons are harmless: "SELECT 1;;" goes on to the keyword check,
                    // while "SELECT 1; DROP TABLE t" is turned down here, since only the first
                    // statement's keyword would be looked at.
                    if (!tokens[rest].Is(';'))
                    {
                        return false;
                    }
                }
                break;
            }
        }
        return RsuReadsOnly(tokens, 0);
    }

    // Recognises a CALL with a "?" between parentheses by a chain of searches, each starting where
    // the last one ended. For "CALL p(1, ?)" the rest of the line is "p(1, ?)", with "(" at 1, "?"
    // at 5 and ")" at 6, so it answers true. A text in the escape form "{call ...}" does not begin
    // with the keyword and answers false.
    bool TolvaHiveResultSetUtilities::IsCallWithParameterMarkers(const kelvo_string& in_text)
    {
        if (in_text.empty())
        {
            return false;
        }
        const kelvo_string statement = RsuTrimLeft(RemoveComments(in_text));
        const char* const start = statement.data();
        const std::size_t length = statement.size();
        // "call", blanks, then on the same line: something, "(", anything, "?", anything, ")".
        if (!RsuBeginsWithKeyword(start, length, "call"))
        {
            return false;
        }
        std::size_t at = 4;
        std::size_t blanks = 0;
        while ((at < length) && Support::IsBlank(start[at]))
        {
            ++at;
            ++blanks;
        }
        // At least one blank must follow the keyword; this also keeps longer words such as
        // "caller" out.
        if (0 == blanks)
        {
            return false;
        }
        // "." does not cross a line end: the rest must be matched within the first line.
        const std::size_t lineEnd = statement.find_first_of("\r\n", at);
        const kelvo_string line = statement.substr(at, (kelvo_string::npos == lineEnd) ? kelvo_string::npos : lineEnd - at);
        // The search starts at 1 so that at least one character, the procedure's name, stands
        // before the parenthesis.
        const std::size_t open = line.find('(', 1);
        if (kelvo_string::npos == open)
        {
            return false;
        }
        const std::size_t marker = line.find('?', open + 1);
        if (kelvo_string::npos == marker)
        {
            return false;
        }
        return kelvo_string::npos != line.find(')', marker + 1);
    }

    // Removes the probe's alias from a column name in place, in either case: "limit_zero.id"
    // becomes "id". Blanks before the prefix go with it; a name without the prefix stays exactly
    // as it was, its leading blanks included.
    void TolvaHiveResultSetUtilities::StripLimitZeroPrefix(kelvo_string& io_name)
    {
        static constexpr const char* PREFIX = "limit_zero.";
        std::size_t first = 0;
        while ((first < io_name.size()) && Support::IsBlank(io_name[first]))
        {
            ++first;
        }
        // The dot is part of the prefix, so a column that is itself called "limit_zero" keeps its
        // name.
        if (RsuBeginsWithKeyword(io_name.data() + first, io_name.size() - first, PREFIX))
        {
            io_name = io_name.substr(first + std::strlen(PREFIX));
        }
    }

    // The upper bound equals the length that a CHAR without a stated length gets in this file.
    bool TolvaHiveResultSetUtilities::IsValidCharLength(std::int64_t in_length)
    {
        return (1 <= in_length) && (in_length <= 255);
    }

    bool TolvaHiveResultSetUtilities::IsValidVarcharLength(std::int64_t in_length)
    {
        return (1 <= in_length) && (in_length <= 65355);
    }

    // The precision is limited to 1 to 38, as in the schema reply, and the scale may not exceed
    // it: (10, 2) passes, (2, 10) does not.
    bool TolvaHiveResultSetUtilities::IsValidDecimalPrecisionScale(std::int64_t in_precision, std::int64_t in_scale)
    {
        return (1 <= in_precision) && (in_precision <= 38) && (in_scale <= in_precision);
    }
}
