/*
 * Pins down how a connection behaves before a driver adds anything of its own: its property
 * defaults, error keys, conversion services, reset and settings checks. Tests take a ready
 * connection from the shared fixture, change properties or settings on it and read the result
 * back, while small subclasses here override one virtual method to watch or disturb a call. One
 * table of constant defaults serves both the check of a new connection and the check after a
 * reset, so the two states are held to the same values. Expected errors are caught and compared by
 * state, component, message key and parameters.
 */
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "ConnectionTestSupport.h"
#include "DSI/Client/DSIDefaultMetadataFilterFactory.h"
#include "DSI/Client/ISqlToCBulkConverterFactory.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIConnection.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/IStatement.h"
#include "Support/AttributeData.h"
#include "Support/DiagState.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::CaptureFailure;
using KelvoTest::Failure;
using KelvoTest::TestConnection;

namespace
{
    // One row of the table of defaults. The type tag decides which of the last two fields counts:
    // the text for ATTR_WSTRING, the number for the other tags. The unused field holds 0 or
    // nullptr and HasValue does not look at it.
    struct ExpectedDefault
    {
        std::int32_t m_key;
        AttributeType m_type;
        // Wide enough for the number types in the table. Signed values are widened with their
        // sign, so a negative default would have to be written here with the same cast that
        // HasValue uses.
        std::uint64_t m_value;
        // Must not be null in an ATTR_WSTRING row, because HasValue builds a string from it; an
        // empty default is therefore written as u"".
        const char16_t* m_text;
    };

    /// Every bit of the conversion masks.
    constexpr std::uint64_t ALL_CONVERSIONS = SQL_CVT_CHAR | SQL_CVT_NUMERIC | SQL_CVT_DECIMAL | SQL_CVT_INTEGER |
        SQL_CVT_SMALLINT | SQL_CVT_FLOAT | SQL_CVT_REAL | SQL_CVT_DOUBLE | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR |
        SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_BIT | SQL_CVT_TINYINT | SQL_CVT_BIGINT | SQL_CVT_DATE |
        SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY | SQL_CVT_INTERVAL_YEAR_MONTH |
        SQL_CVT_INTERVAL_DAY_TIME | SQL_CVT_WCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR | SQL_CVT_GUID;

    // Every default that depends on nothing else: id, type tag, value.
    const ExpectedDefault CONSTANT_DEFAULTS[] = {
        {DSI_CONN_ACCESSIBLE_PROCEDURES, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_ACCESSIBLE_TABLES, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_ADVANCED_CURSOR_TYPES, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_AGGREGATE_FUNCTIONS, ATTR_UINT32,
         SQL_AF_AVG | SQL_AF_COUNT | SQL_AF_MAX | SQL_AF_MIN | SQL_AF_SUM | SQL_AF_DISTINCT | SQL_AF_ALL, nullptr},
        {DSI_CONN_ALTER_DOMAIN, ATTR_UINT32, SQL_AD_CONSTRAINT_NAME_DEFINITION, nullptr},
        {DSI_CONN_ALTER_TABLE, ATTR_UINT32, SQL_AT_SET_COLUMN_DEFAULT, nullptr},
        {DSI_CONN_BOOKMARK_PERSISTENCE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CATALOG_LOCATION, ATTR_UINT16, SQL_CL_START, nullptr},
        {DSI_CONN_CATALOG_NAME, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_CATALOG_NAME_SEPARATOR, ATTR_WSTRING, 0, u"."},
        {DSI_CONN_CATALOG_TERM, ATTR_WSTRING, 0, u"catalog"},
        {DSI_CONN_CATALOG_USAGE, ATTR_UINT32,
         SQL_CU_DML_STATEMENTS | SQL_CU_PROCEDURE_INVOCATION | SQL_CU_TABLE_DEFINITION | SQL_CU_INDEX_DEFINITION |
         SQL_CU_PRIVILEGE_DEFINITION, nullptr},
        {DSI_CONN_COLUMN_ALIAS, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_CONCAT_NULL_BEHAVIOR, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_ACCESS_MODE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_ANSI_APP, ATTR_INT32, 0u, nullptr},
        {DSI_CONN_AUTO_IPD, ATTR_UINT32, SQL_TRUE, nullptr},
        {DSI_CONN_AUTOCOMMIT, ATTR_UINT32, SQL_AUTOCOMMIT_ON, nullptr},
        {DSI_CONN_CONNECTION_DEAD, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CONNECTION_TIMEOUT, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CURRENT_CATALOG, ATTR_WSTRING, 0, u""},
        {DSI_CONN_LOGIN_TIMEOUT, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_PACKET_SIZE, ATTR_UINT32, 4096u, nullptr},
        {DSI_CONN_QUIET_MODE, ATTR_UINT_NATIVE, 0u, nullptr},
        {DSI_CONN_TRANSACTION_ISOLATION, ATTR_UINT32, SQL_TXN_READ_UNCOMMITTED, nullptr},
        {DSI_CONN_CONVERT_FUNCTIONS, ATTR_UINT32, SQL_FN_CVT_CONVERT | SQL_FN_CVT_CAST, nullptr},
        {DSI_CONN_CORRELATION_NAME, ATTR_UINT16, SQL_CN_ANY, nullptr},
        {DSI_CONN_CREATE_ASSERTION, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CREATE_CHARACTER_SET, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CREATE_COLLATION, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CREATE_DOMAIN, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CREATE_SCHEMA, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CREATE_TABLE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CREATE_TRANSLATION, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CREATE_VIEW, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_CURSOR_COMMIT_BEHAVIOR, ATTR_UINT16, SQL_CB_CLOSE, nullptr},
        {DSI_CONN_CURSOR_ROLLBACK_BEHAVIOR, ATTR_UINT16, SQL_CB_CLOSE, nullptr},
        {DSI_CONN_CURSOR_SENSITIVITY, ATTR_UINT_NATIVE, 0u, nullptr},
        {DSI_CONN_DATA_SOURCE_READ_ONLY, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_DBMS_NAME, ATTR_WSTRING, 0, u"TEXT"},
        {DSI_CONN_DBMS_VER, ATTR_WSTRING, 0, u"00.00.0000"},
        {DSI_CONN_DATETIME_LITERALS, ATTR_UINT32,
         SQL_DL_SQL92_DATE | SQL_DL_SQL92_TIME | SQL_DL_SQL92_TIMESTAMP | SQL_DL_SQL92_INTERVAL_YEAR |
         SQL_DL_SQL92_INTERVAL_MONTH | SQL_DL_SQL92_INTERVAL_DAY | SQL_DL_SQL92_INTERVAL_HOUR |
         SQL_DL_SQL92_INTERVAL_MINUTE | SQL_DL_SQL92_INTERVAL_SECOND | SQL_DL_SQL92_INTERVAL_YEAR_TO_MONTH |
         SQL_DL_SQL92_INTERVAL_DAY_TO_HOUR | SQL_DL_SQL92_INTERVAL_DAY_TO_MINUTE | SQL_DL_SQL92_INTERVAL_DAY_TO_SECOND |
         SQL_DL_SQL92_INTERVAL_HOUR_TO_MINUTE | SQL_DL_SQL92_INTERVAL_HOUR_TO_SECOND |
         SQL_DL_SQL92_INTERVAL_MINUTE_TO_SECOND, nullptr},
        {DSI_CONN_DDL_INDEX, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DEFAULT_TXN_ISOLATION, ATTR_UINT32, SQL_TXN_READ_UNCOMMITTED, nullptr},
        {DSI_CONN_DESCRIBE_PARAMETER, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_DROP_ASSERTION, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DROP_CHARACTER_SET, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DROP_COLLATION, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DROP_DOMAIN, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DROP_SCHEMA, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DROP_TABLE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DROP_TRANSLATION, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DROP_VIEW, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_EXPRESSIONS_IN_ORDERBY, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_GROUP_BY, ATTR_UINT16, SQL_GB_GROUP_BY_CONTAINS_SELECT, nullptr},
        {DSI_CONN_IDENTIFIER_CASE, ATTR_UINT16, SQL_IC_MIXED, nullptr},
        {DSI_CONN_IDENTIFIER_QUOTE_CHAR, ATTR_WSTRING, 0, u"\""},
        {DSI_CONN_INDEX_KEYWORDS, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_INSERT_STATEMENT, ATTR_UINT32,
         SQL_IS_INSERT_LITERALS | SQL_IS_INSERT_SEARCHED | SQL_IS_SELECT_INTO, nullptr},
        {DSI_CONN_INTEGRITY, ATTR_WSTRING, 0, u"N"},
        {DSI_CONN_KEYWORDS, ATTR_WSTRING, 0, u""},
        {DSI_CONN_LIKE_ESCAPE_CLAUSE, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_MAX_ASYNC_CONCURRENT_STATEMENTS, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_MAX_BINARY_LITERAL_LEN, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_MAX_CATALOG_NAME_LEN, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_CHAR_LITERAL_LEN, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_MAX_COLUMN_NAME_LEN, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_COLUMNS_IN_GROUP_BY, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_COLUMNS_IN_INDEX, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_COLUMNS_IN_ORDER_BY, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_COLUMNS_IN_SELECT, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_COLUMNS_IN_TABLE, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_CONCURRENT_ACTIVITIES, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_CURSOR_NAME_LEN, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_IDENTIFIER_LEN, ATTR_UINT16, 255u, nullptr},
        {DSI_CONN_MAX_INDEX_SIZE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_MAX_PROCEDURE_NAME_LEN, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_ROW_SIZE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_MAX_ROW_SIZE_INCLUDES_LONG, ATTR_WSTRING, 0, u"N"},
        {DSI_CONN_MAX_SCHEMA_NAME_LEN, ATTR_UINT16, 256u, nullptr},
        {DSI_CONN_MAX_STATEMENT_LEN, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_MAX_TABLE_NAME_LEN, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_TABLES_IN_SELECT, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MAX_USER_NAME_LEN, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_MULT_RESULT_SETS, ATTR_WSTRING, 0, u"N"},
        {DSI_CONN_MULTIPLE_ACTIVE_TXN, ATTR_WSTRING, 0, u"Y"},
        {DSI_CONN_NON_NULLABLE_COLUMNS, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_NULL_COLLATION, ATTR_UINT16, SQL_NC_LOW, nullptr},
        {DSI_CONN_NUMERIC_FUNCTIONS, ATTR_UINT32,
         SQL_FN_NUM_ABS | SQL_FN_NUM_ACOS | SQL_FN_NUM_ASIN | SQL_FN_NUM_ATAN | SQL_FN_NUM_ATAN2 | SQL_FN_NUM_CEILING |
         SQL_FN_NUM_COS | SQL_FN_NUM_COT | SQL_FN_NUM_EXP | SQL_FN_NUM_FLOOR | SQL_FN_NUM_LOG | SQL_FN_NUM_MOD |
         SQL_FN_NUM_SIGN | SQL_FN_NUM_SIN | SQL_FN_NUM_SQRT | SQL_FN_NUM_TAN | SQL_FN_NUM_PI | SQL_FN_NUM_RAND |
         SQL_FN_NUM_DEGREES | SQL_FN_NUM_LOG10 | SQL_FN_NUM_POWER | SQL_FN_NUM_RADIANS | SQL_FN_NUM_ROUND |
         SQL_FN_NUM_TRUNCATE, nullptr},
        {DSI_CONN_ODBC_SQL_CONFORMANCE, ATTR_INT16, SQL_OSC_CORE, nullptr},
        {DSI_CONN_OJ_CAPABILITIES, ATTR_UINT32,
         SQL_OJ_LEFT | SQL_OJ_RIGHT | SQL_OJ_FULL | SQL_OJ_NESTED | SQL_OJ_NOT_ORDERED | SQL_OJ_INNER |
         SQL_OJ_ALL_COMPARISON_OPS, nullptr},
        {DSI_CONN_ORDER_BY_COLUMNS_IN_SELECT, ATTR_WSTRING, 0, u"N"},
        {DSI_CONN_OUTER_JOINS, ATTR_WSTRING, 0, u"F"},
        {DSI_CONN_PARAM_ARRAY_ROW_COUNTS, ATTR_UINT32, SQL_PARC_BATCH, nullptr},
        {DSI_CONN_PROCEDURE_TERM, ATTR_WSTRING, 0, u""},
        {DSI_CONN_PROCEDURES, ATTR_WSTRING, 0, u"N"},
        {DSI_CONN_QUOTED_IDENTIFIER_CASE, ATTR_UINT16, SQL_IC_SENSITIVE, nullptr},
        {DSI_CONN_SCHEMA_TERM, ATTR_WSTRING, 0, u"schema"},
        {DSI_CONN_SCHEMA_USAGE, ATTR_UINT32,
         SQL_SU_DML_STATEMENTS | SQL_SU_PROCEDURE_INVOCATION | SQL_SU_TABLE_DEFINITION | SQL_SU_INDEX_DEFINITION |
         SQL_SU_PRIVILEGE_DEFINITION, nullptr},
        {DSI_CONN_SERVER_NAME, ATTR_WSTRING, 0, u""},
        {DSI_CONN_SPECIAL_CHARACTERS, ATTR_WSTRING, 0, u""},
        {DSI_CONN_SQL_CONFORMANCE, ATTR_UINT32, SQL_SC_SQL92_ENTRY, nullptr},
        {DSI_CONN_STRING_FUNCTIONS, ATTR_UINT32,
         SQL_FN_STR_CONCAT | SQL_FN_STR_INSERT | SQL_FN_STR_LEFT | SQL_FN_STR_LTRIM | SQL_FN_STR_LENGTH |
         SQL_FN_STR_LOCATE | SQL_FN_STR_LCASE | SQL_FN_STR_REPEAT | SQL_FN_STR_REPLACE | SQL_FN_STR_RIGHT |
         SQL_FN_STR_RTRIM | SQL_FN_STR_SUBSTRING | SQL_FN_STR_UCASE | SQL_FN_STR_ASCII | SQL_FN_STR_CHAR |
         SQL_FN_STR_LOCATE_2 | SQL_FN_STR_SOUNDEX | SQL_FN_STR_SPACE, nullptr},
        {DSI_CONN_SUBQUERIES, ATTR_UINT32,
         SQL_SQ_COMPARISON | SQL_SQ_EXISTS | SQL_SQ_IN | SQL_SQ_QUANTIFIED | SQL_SQ_CORRELATED_SUBQUERIES, nullptr},
        {DSI_CONN_SUPPORTED_SQL_BIGINT_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY |
                             SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_BINARY_CONVERSIONS, ATTR_UINT32,
         SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_BINARY | SQL_CVT_VARBINARY |
         SQL_CVT_LONGVARBINARY | SQL_CVT_WCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR, nullptr},
        {DSI_CONN_SUPPORTED_SQL_BIT_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_INTERVAL_YEAR_MONTH |
                              SQL_CVT_INTERVAL_DAY_TIME | SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_CHAR_CONVERSIONS, ATTR_UINT32, ALL_CONVERSIONS, nullptr},
        {DSI_CONN_SUPPORTED_SQL_GUID_CONVERSIONS, ATTR_UINT32,
         SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_WCHAR |
         SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR | SQL_CVT_GUID, nullptr},
        {DSI_CONN_SUPPORTED_SQL_DATE_CONVERSIONS, ATTR_UINT32,
         SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_DATE |
         SQL_CVT_TIMESTAMP | SQL_CVT_WCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR, nullptr},
        {DSI_CONN_SUPPORTED_SQL_DECIMAL_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_BIT | SQL_CVT_DATE | SQL_CVT_TIME |
                              SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY | SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_DOUBLE_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY |
                             SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_FLOAT_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY |
                             SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_INTEGER_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY |
                             SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_INTERVAL_YEAR_MONTH_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_FLOAT | SQL_CVT_REAL | SQL_CVT_DOUBLE | SQL_CVT_BIT | SQL_CVT_DATE | SQL_CVT_TIME |
                              SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY | SQL_CVT_INTERVAL_DAY_TIME |
                              SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_INTERVAL_DAY_TIME_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_FLOAT | SQL_CVT_REAL | SQL_CVT_DOUBLE | SQL_CVT_BIT | SQL_CVT_DATE | SQL_CVT_TIME |
                              SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY | SQL_CVT_INTERVAL_YEAR_MONTH |
                              SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_LONGVARBINARY_CONVERSIONS, ATTR_UINT32,
         SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_BINARY | SQL_CVT_VARBINARY |
         SQL_CVT_LONGVARBINARY | SQL_CVT_WCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR, nullptr},
        {DSI_CONN_SUPPORTED_SQL_LONGVARCHAR_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_LONGVARBINARY), nullptr},
        {DSI_CONN_SUPPORTED_SQL_NUMERIC_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_BIT | SQL_CVT_DATE | SQL_CVT_TIME |
                              SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY | SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_REAL_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY |
                             SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_SMALLINT_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY |
                             SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_TIME_CONVERSIONS, ATTR_UINT32,
         SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_TIME |
         SQL_CVT_TIMESTAMP | SQL_CVT_WCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR, nullptr},
        {DSI_CONN_SUPPORTED_SQL_TIMESTAMP_CONVERSIONS, ATTR_UINT32,
         SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_DATE |
         SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_WCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR, nullptr},
        {DSI_CONN_SUPPORTED_SQL_TINYINT_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP | SQL_CVT_LONGVARBINARY |
                             SQL_CVT_GUID), nullptr},
        {DSI_CONN_SUPPORTED_SQL_VARBINARY_CONVERSIONS, ATTR_UINT32,
         SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_BINARY | SQL_CVT_VARBINARY |
         SQL_CVT_LONGVARBINARY | SQL_CVT_WCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_WVARCHAR, nullptr},
        {DSI_CONN_SUPPORTED_SQL_VARCHAR_CONVERSIONS, ATTR_UINT32, ALL_CONVERSIONS, nullptr},
        {DSI_CONN_SUPPORTED_SQL_WCHAR_CONVERSIONS, ATTR_UINT32, ALL_CONVERSIONS, nullptr},
        {DSI_CONN_SUPPORTED_SQL_WLONGVARCHAR_CONVERSIONS, ATTR_UINT32,
         ALL_CONVERSIONS & ~(SQL_CVT_BINARY | SQL_CVT_VARBINARY | SQL_CVT_LONGVARBINARY), nullptr},
        {DSI_CONN_SUPPORTED_SQL_WVARCHAR_CONVERSIONS, ATTR_UINT32, ALL_CONVERSIONS, nullptr},
        {DSI_CONN_SYSTEM_FUNCTIONS, ATTR_UINT32, SQL_FN_SYS_USERNAME | SQL_FN_SYS_DBNAME | SQL_FN_SYS_IFNULL, nullptr},
        {DSI_CONN_TABLE_TERM, ATTR_WSTRING, 0, u"table"},
        {DSI_CONN_TIMEDATE_ADD_INTERVALS, ATTR_UINT32,
         SQL_FN_TSI_FRAC_SECOND | SQL_FN_TSI_SECOND | SQL_FN_TSI_MINUTE | SQL_FN_TSI_HOUR | SQL_FN_TSI_DAY |
         SQL_FN_TSI_WEEK | SQL_FN_TSI_MONTH | SQL_FN_TSI_QUARTER | SQL_FN_TSI_YEAR, nullptr},
        {DSI_CONN_TIMEDATE_DIFF_INTERVALS, ATTR_UINT32,
         SQL_FN_TSI_FRAC_SECOND | SQL_FN_TSI_SECOND | SQL_FN_TSI_MINUTE | SQL_FN_TSI_HOUR | SQL_FN_TSI_DAY |
         SQL_FN_TSI_WEEK | SQL_FN_TSI_MONTH | SQL_FN_TSI_QUARTER | SQL_FN_TSI_YEAR, nullptr},
        {DSI_CONN_TIMEDATE_FUNCTIONS, ATTR_UINT32,
         SQL_FN_TD_NOW | SQL_FN_TD_CURDATE | SQL_FN_TD_DAYOFMONTH | SQL_FN_TD_DAYOFWEEK | SQL_FN_TD_DAYOFYEAR |
         SQL_FN_TD_MONTH | SQL_FN_TD_QUARTER | SQL_FN_TD_WEEK | SQL_FN_TD_YEAR | SQL_FN_TD_CURTIME | SQL_FN_TD_HOUR |
         SQL_FN_TD_MINUTE | SQL_FN_TD_SECOND | SQL_FN_TD_TIMESTAMPADD | SQL_FN_TD_TIMESTAMPDIFF | SQL_FN_TD_DAYNAME |
         SQL_FN_TD_MONTHNAME | SQL_FN_TD_CURRENT_DATE | SQL_FN_TD_CURRENT_TIME | SQL_FN_TD_CURRENT_TIMESTAMP, nullptr},
        {DSI_CONN_TXN_CAPABLE, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_TXN_ISOLATION_OPTION, ATTR_UINT32, SQL_TXN_READ_UNCOMMITTED, nullptr},
        {DSI_CONN_UNION, ATTR_UINT32, SQL_U_UNION | SQL_U_UNION_ALL, nullptr},
        {DSI_CONN_USER_NAME, ATTR_WSTRING, 0, u""},
        {DSI_CONN_BATCH_ROW_COUNT, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_BATCH_SUPPORT, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES1, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES2, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES1, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES2, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_INFO_SCHEMA_VIEWS, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_KEYSET_CURSOR_ATTRIBUTES1, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_KEYSET_CURSOR_ATTRIBUTES2, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_PARAM_ARRAY_SELECTS, ATTR_UINT32, SQL_PAS_NO_SELECT, nullptr},
        {DSI_CONN_ROW_UPDATES, ATTR_WSTRING, 0, u"N"},
        {DSI_CONN_SEARCH_PATTERN_ESCAPE, ATTR_WSTRING, 0, u"\\"},
        {DSI_CONN_STATIC_CURSOR_ATTRIBUTES1, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_STATIC_CURSOR_ATTRIBUTES2, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_SQL92_DATETIME_FUNCTIONS, ATTR_UINT32,
         SQL_SDF_CURRENT_DATE | SQL_SDF_CURRENT_TIME | SQL_SDF_CURRENT_TIMESTAMP, nullptr},
        {DSI_CONN_SQL92_FOREIGN_KEY_DELETE_RULE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_SQL92_FOREIGN_KEY_UPDATE_RULE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_SQL92_NUMERIC_VALUE_FUNCTIONS, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_SQL92_PREDICATES, ATTR_UINT32,
         SQL_SP_EXISTS | SQL_SP_ISNOTNULL | SQL_SP_ISNULL | SQL_SP_UNIQUE | SQL_SP_LIKE | SQL_SP_IN | SQL_SP_BETWEEN |
         SQL_SP_COMPARISON | SQL_SP_QUANTIFIED_COMPARISON, nullptr},
        {DSI_CONN_SQL92_GRANT, ATTR_UINT32, SQL_SG_WITH_GRANT_OPTION, nullptr},
        {DSI_CONN_SQL92_RELATIONAL_JOIN_OPERATORS, ATTR_UINT32,
         SQL_SRJO_CROSS_JOIN | SQL_SRJO_FULL_OUTER_JOIN | SQL_SRJO_INNER_JOIN | SQL_SRJO_LEFT_OUTER_JOIN |
         SQL_SRJO_RIGHT_OUTER_JOIN, nullptr},
        {DSI_CONN_SQL92_REVOKE, ATTR_UINT32, SQL_SR_GRANT_OPTION_FOR, nullptr},
        {DSI_CONN_SQL92_ROW_VALUE_CONSTRUCTOR, ATTR_UINT32,
         SQL_SRVC_VALUE_EXPRESSION | SQL_SRVC_NULL | SQL_SRVC_DEFAULT | SQL_SRVC_ROW_SUBQUERY, nullptr},
        {DSI_CONN_SQL92_STRING_FUNCTIONS, ATTR_UINT32, SQL_SSF_LOWER | SQL_SSF_UPPER, nullptr},
        {DSI_CONN_SQL92_VALUE_EXPRESSIONS, ATTR_UINT32, SQL_SVE_CASE | SQL_SVE_COALESCE | SQL_SVE_NULLIF, nullptr},
        {DSI_CONN_MAX_PARAMSET_COUNT, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_SHOULD_COMPRESS, ATTR_UINT16, 0u, nullptr},
        {DSI_CONN_CONNECTION_STRING, ATTR_WSTRING, 0, u""},
        {DSI_CONN_REFRESH_MODEL, ATTR_INT16, 1u, nullptr},
        {DSI_CONN_TRANSLATE_LIB, ATTR_WSTRING, 0, u""},
        {DSI_CONN_TRANSLATE_OPTION, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_RETURN_ESCAPE_CLAUSE, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_ALLOW_CURSOR_ABANDONMENT, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_ODBC_PARAMSET_EXECUTION_ERROR_BEHAVIOUR, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_STOP_ON_ERROR, ATTR_UINT32, 0u, nullptr},
        {DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT, ATTR_UINT32, 0u, nullptr},
    };

    /// True when the stored value has the tag and value.
    ::testing::AssertionResult HasValue(const SharedAttributeData& in_value, AttributeType in_type, std::uint64_t in_number,
                                        const char16_t* in_text)
    {
        // The tag is compared first, so the 16-bit value 255 does not pass for a 32-bit 255. It
        // also means that the getter chosen by in_type below is the one that fits the stored
        // value.
        if (in_value->GetAttributeType() != in_type)
        {
            return ::testing::AssertionFailure() << "type " << in_value->GetAttributeType() << ", expected " << in_type;
        }
        std::uint64_t number = 0;
        switch (in_type)
        {
            case ATTR_WSTRING:
                // Text is settled inside this case and returns at once, as the number comparison
                // after the switch has no meaning for it.
                if (kelvo_wstring(in_text) != in_value->GetWStringValue())
                {
                    return ::testing::AssertionFailure() << "text \"" << in_value->GetWStringValue().GetAsUTF8() << "\"";
                }
                return ::testing::AssertionSuccess();
            case ATTR_UINT32:
                number = in_value->GetUInt32Value();
                break;
            case ATTR_UINT16:
                number = in_value->GetUInt16Value();
                break;
            case ATTR_INT16:
                // The cast extends the sign: a stored -1 becomes the largest 64-bit number. A
                // caller that expects a signed value has to cast it the same way, as the check of
                // the application encoding does.
                number = static_cast<std::uint64_t>(in_value->GetInt16Value());
                break;
            case ATTR_INT32:
                number = static_cast<std::uint64_t>(in_value->GetInt32Value());
                break;
            case ATTR_UINT_NATIVE:
                number = in_value->GetUIntNativeValue();
                break;
            default:
                // A tag without a case must fail here. If it fell through, number would still be 0
                // and would match a row that expects 0 without any value having been read.
                return ::testing::AssertionFailure() << "unexpected type " << in_type;
        }
        // The number cases meet here, all widened to 64 bits, so one comparison and one message
        // serve them.
        if (number != in_number)
        {
            return ::testing::AssertionFailure() << "value " << number << ", expected " << in_number;
        }
        return ::testing::AssertionSuccess();
    }

    // Adds nothing to the shared fixture but a suite name. The tests use its MakeConnection, and
    // through m_driver and m_environment they reach the objects that their connections are built
    // on.
    class DSIConnectionTest : public KelvoTest::ConnectionFixture
    {
    };

    // Splits the defaults into three groups: constants from the table, two values worked out at
    // run time, and copies of driver properties. The counts at the end tie the groups to the
    // store, so a property added to the connection fails this test until it is placed in one of
    // them.
    TEST_F(DSIConnectionTest, EveryPropertyHasItsDefault)
    {
        // The wide database encoding the start-up records from the driver.
        kelvo_wstring::SetDatabaseWCharEncoding(ENC_UTF16_LE);
        // Made after the encoding is set, because the defaults are stored during construction and
        // the collation text checked below, "UTF-16LE_BINARY", goes with that encoding.
        auto connection = MakeConnection();

        for (const ExpectedDefault& expected : CONSTANT_DEFAULTS)
        {
            // One loop covers the whole table, so the property's name is added to the message;
            // without it a failure would not tell which row was wrong.
            EXPECT_TRUE(HasValue(connection->GetProperty(expected.m_key), expected.m_type, expected.m_value,
                                 expected.m_text))
                << DSIConnProperties::GetPropertyName(expected.m_key).GetAsUTF8();
        }

        // The computed ones.
        EXPECT_TRUE(HasValue(connection->GetProperty(DSI_CONN_COLLATION_SEQ), ATTR_WSTRING, 0, u"UTF-16LE_BINARY"));
        // Compared with the encoding in force now and not with a constant, since it is a
        // process-wide setting. The cast matches the widening in the ATTR_INT16 case of HasValue.
        EXPECT_TRUE(HasValue(connection->GetProperty(DSI_CONN_APP_CHAR_ENCODING), ATTR_INT16,
                             static_cast<std::uint64_t>(kelvo_wstring::GetAppCharEncoding()), nullptr));
        // Pairs a connection id with the driver id its default is taken from. The expected value
        // is read from the driver in the loop, so a changed driver default needs no change here.
        const struct
        {
            std::int32_t m_connectionKey;
            std::int32_t m_driverKey;
        } copies[] = {
            {DSI_CONN_DRIVER_NAME, DSI_DRIVER_DRIVER_NAME},
            {DSI_CONN_DRIVER_VER, DSI_DRIVER_DRIVER_VERSION},
            {DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, DSI_DRIVER_KEEP_NUM_STRING_LEADING_ZERO},
            {DSI_CONN_PAD_LEADING_INTERVAL_FIELD, DSI_DRIVER_PAD_LEADING_INTERVAL_FIELD},
            {DSI_CONN_KEEP_TIMESTAMPSTRING_FRACTION_ZERO, DSI_DRIVER_KEEP_TIMESTAMP_STRING_FRACTION_ZERO},
            {DSI_CONN_KEEP_TIMESTRING_FRACTION_ZERO, DSI_DRIVER_KEEP_TIME_STRING_FRACTION_ZERO},
            {DSI_CONN_TRUNCATE_NUMSTRING_ZERO, DSI_DRIVER_TRUNCATE_NUM_STRING_ZERO},
            {DSI_CONN_ENABLE_DEFAULT_ENCODING_FOR_BINARY_CONVERSION, DSI_DRIVER_ENABLE_BINARY_DEFAULT_ENCODING},
            {DSI_CONN_STRING_DATA_ENCODING, DSI_DRIVER_STRING_DATA_ENCODING},
            {DSI_CONN_WIDE_STRING_DATA_ENCODING, DSI_DRIVER_WIDE_STRING_DATA_ENCODING},
        };
        for (const auto& copy : copies)
        {
            // Held in a local so that the value stays alive for both checks below, one on its
            // content and one on its address.
            const SharedAttributeData value = connection->GetProperty(copy.m_connectionKey);
            // This compares content, the next check compares addresses. Both are needed: equal
            // content at a separate address is what keeps a later change in the driver from
            // showing through in a connection that already exists.
            EXPECT_TRUE(*m_driver.GetProperty(copy.m_driverKey) == *value)
                << DSIConnProperties::GetPropertyName(copy.m_connectionKey).GetAsUTF8();
            EXPECT_NE(m_driver.GetProperty(copy.m_driverKey), value.get()) << "a copy, not the driver's value";
        }
        // The loop only shows that connection and driver agree; this fixes the type itself, which
        // a caller must know to pick the right getter.
        EXPECT_EQ(ATTR_INT16, connection->GetProperty(DSI_CONN_WIDE_STRING_DATA_ENCODING)->GetAttributeType());

        // 186 properties and nothing else.
        std::map<std::int32_t, std::unique_ptr<AttributeData>> all;
        connection->CopyProperties(all);
        // An assertion that stops the test, because begin() and rbegin() below may not be read on
        // an empty map. Together the three checks leave no gap: 186 distinct keys with 1 as the
        // lowest and 186 as the highest can only be the ids 1 to 186.
        ASSERT_EQ(186u, all.size());
        EXPECT_EQ(1, all.begin()->first);
        EXPECT_EQ(186, all.rbegin()->first);
        // With 10 copies and 2 computed values the table of constants must have 174 rows. A row
        // dropped from the table is noticed here, although the loop above would simply skip it.
        EXPECT_EQ(186u, std::size(CONSTANT_DEFAULTS) + std::size(copies) + 2u) << "constants, copies, collation, encoding";
    }

    // Samples the ends of the name table and two pairs of neighbours, 15 with 16 and 110 with 111.
    // A name left out or added in the middle would shift the later ones and show up in a pair or
    // at 186.
    TEST_F(DSIConnectionTest, PropertyNames)
    {
        EXPECT_EQ("DSI_CONN_ALL", DSIConnProperties::GetPropertyName(0).GetAsUTF8());
        EXPECT_EQ("DSI_CONN_CONCAT_NULL_BEHAVIOR", DSIConnProperties::GetPropertyName(15).GetAsUTF8());
        EXPECT_EQ("DSI_CONN_ACCESS_MODE", DSIConnProperties::GetPropertyName(16).GetAsUTF8());
        EXPECT_EQ("DSI_CONN_SUPPORTED_SQL_GUID_CONVERSIONS", DSIConnProperties::GetPropertyName(110).GetAsUTF8());
        EXPECT_EQ("DSI_CONN_SUPPORTED_SQL_DATE_CONVERSIONS", DSIConnProperties::GetPropertyName(111).GetAsUTF8());
        EXPECT_EQ("DSI_CONN_WIDE_STRING_DATA_ENCODING", DSIConnProperties::GetPropertyName(186).GetAsUTF8());
        // Ids on either side of the range 0 to 186 are answered with their decimal text and not
        // with an error. Messages can therefore name an unknown id, as the next test shows with
        // 500.
        EXPECT_EQ("187", DSIConnProperties::GetPropertyName(187).GetAsUTF8());
        EXPECT_EQ("-1", DSIConnProperties::GetPropertyName(-1).GetAsUTF8());
    }

    // Reading a property that has no value throws, and the error carries the name of the property
    // as its parameter. The same error comes out of the conversion switches, since they depend on
    // the stored properties.
    TEST_F(DSIConnectionTest, AbsentPropertiesAreNamedInTheError)
    {
        // The argument false gives a connection whose property store has not been filled with
        // defaults, so even well-known ids are absent.
        auto empty = MakeConnection(false);
        struct Case
        {
            std::int32_t m_key;
            const char* m_name;
        };
        // Three kinds of absence: a known id that was not filled in, the id 0 that stands for no
        // single value, and an id without a name, which appears as the text "500".
        for (const Case& c : {Case{DSI_CONN_AUTOCOMMIT, "DSI_CONN_AUTOCOMMIT"}, Case{0, "DSI_CONN_ALL"}, Case{500, "500"}})
        {
            // CaptureFailure runs the call and hands back what was thrown in parts, so that state,
            // component, key and parameters can be checked one by one.
            const Failure failure = CaptureFailure([&] { empty->GetProperty(c.m_key); });
            EXPECT_TRUE(failure.m_thrown);
            EXPECT_EQ(DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ(DSI_ERROR, failure.m_component);
            EXPECT_EQ("DSIConnPropNotFound", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{c.m_name}, failure.m_parameters);
        }
        // Id 0 has a name but never a value.
        EXPECT_EQ("DSIConnPropNotFound", CaptureFailure([&] { MakeConnection()->GetProperty(0); }).m_keyOrText);

        // Without properties the conversion switches cannot answer either.
        EXPECT_EQ("DSIConnPropNotFound", CaptureFailure([&] { empty->KeepNumStringLeadingZero(); }).m_keyOrText);
        // A switch with no property behind it raises the error and does not quietly answer false,
        // so a connection that was never filled cannot pass for one with the switch off.
        EXPECT_EQ("DSIConnPropNotFound", CaptureFailure([&] { empty->TruncateNumStringZero(); }).m_keyOrText);
    }

    // Checks that the five conversion switches answer from the current property values on each
    // call, and that exactly the value 1 turns them on.
    TEST_F(DSIConnectionTest, ConversionSwitchesFollowTheProperties)
    {
        auto connection = MakeConnection();
        // The driver's defaults: only trailing numeric zeros are cut.
        EXPECT_FALSE(connection->KeepNumStringLeadingZero());
        EXPECT_TRUE(connection->TruncateNumStringZero());
        EXPECT_FALSE(connection->PadLeadingIntervalField());
        EXPECT_FALSE(connection->KeepTimestampStringFractionZero());
        EXPECT_FALSE(connection->KeepTimeStringFractionZero());

        struct Case
        {
            std::int32_t m_key;
            // A pointer to a const member function without arguments, which lets one loop run the
            // same steps over all five switches. A switch with another signature could not be put
            // in the table.
            bool (TestConnection::*m_query)() const;
        };
        // Each id stands beside the query it controls. As only the id of the row is set before the
        // query, a switch wired to another property would fail in its row.
        const Case cases[] = {
            {DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, &TestConnection::KeepNumStringLeadingZero},
            {DSI_CONN_TRUNCATE_NUMSTRING_ZERO, &TestConnection::TruncateNumStringZero},
            {DSI_CONN_PAD_LEADING_INTERVAL_FIELD, &TestConnection::PadLeadingIntervalField},
            {DSI_CONN_KEEP_TIMESTAMPSTRING_FRACTION_ZERO, &TestConnection::KeepTimestampStringFractionZero},
            {DSI_CONN_KEEP_TIMESTRING_FRACTION_ZERO, &TestConnection::KeepTimeStringFractionZero},
        };
        for (const Case& c : cases)
        {
            connection->SetProperty(c.m_key, AttributeData::MakeNewUInt32AttributeData(1));
            // The outer brackets are needed because a call binds more tightly than .* does; the
            // function has to be selected on the connection first and called afterwards.
            EXPECT_TRUE(((*connection).*c.m_query)()) << c.m_key;
            // Set straight after 1, so the false answer proves two things: the switch goes off
            // again, and a value that is merely not zero does not count as on.
            connection->SetProperty(c.m_key, AttributeData::MakeNewUInt32AttributeData(2));
            EXPECT_FALSE(((*connection).*c.m_query)()) << "only 1 switches on: " << c.m_key;
            connection->SetProperty(c.m_key, AttributeData::MakeNewUInt32AttributeData(0));
            EXPECT_FALSE(((*connection).*c.m_query)()) << c.m_key;
        }

        // The connection's converter factory and type metadata ask the connection.
        EXPECT_EQ(connection.get(), connection->GetSqlConverterFactory()->GetConversionFlagsSource());
        // Sharing one source is what makes a property change reach the converters and the metadata
        // alike; a factory with a source of its own would go on using other switches.
        EXPECT_EQ(connection.get(), connection->GetSqlTypeMetadataFactory()->GetConversionFlagsSource());
    }

    // Compares addresses, not contents: the services of a connection must refer to the very same
    // helper objects, so that conversion rules looked up through one of them agree with those
    // found through another.
    TEST_F(DSIConnectionTest, TypedDataServicesAreWiredToEachOther)
    {
        auto connection = MakeConnection();
        TypeConversionInfo* info = connection->GetTypeConversionInfo();
        // Stops the test on null, because the following checks call through this pointer.
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(info, &connection->GetSqlConverterFactory()->GetTypeConversionInfo());
        EXPECT_EQ(connection->GetSqlDataTypeUtilities(), &info->GetSqlDataTypeUtilities());
        EXPECT_EQ(connection->GetSqlCDataTypeUtilities(), &info->GetSqlCDataTypeUtilities());
        // The link also runs backwards. The converter factory refers to the conversion info, and
        // the info names that same factory as its converter tables, so neither may be replaced or
        // destroyed while the other is in use.
        EXPECT_EQ(connection->GetSqlConverterFactory(), &info->GetConverterTables());
        EXPECT_EQ(connection->GetSqlDataTypeUtilities(), &connection->GetSqlTypeMetadataFactory()->GetSqlDataTypeUtilities());
        EXPECT_EQ(connection->GetSqlCDataTypeUtilities(),
                  &connection->GetSqlCTypeMetadataFactory()->GetSqlCDataTypeUtilities());
        EXPECT_NE(nullptr, connection->GetSqlDataFactory());
        // Stops on null, which keeps the comparison of the two pools at the end about real
        // objects.
        ASSERT_NE(nullptr, connection->GetSqlCDataPool());

        // Each connection has its own.
        auto other = MakeConnection();
        // The converter factory takes its switches from its connection, as the previous test
        // shows, so sharing one between connections would let the properties of one change the
        // conversions of the other.
        EXPECT_NE(connection->GetSqlConverterFactory(), other->GetSqlConverterFactory());
        EXPECT_NE(connection->GetSqlCDataPool(), other->GetSqlCDataPool());
    }

    // Sets the encoding property twice, once before and once after the factory is first asked for,
    // to find the moment at which it is read.
    TEST_F(DSIConnectionTest, CharacterMetadataTakesTheApplicationEncodingOnFirstRequest)
    {
        auto connection = MakeConnection();
        // The ODBC layer may record another application encoding before first use.
        connection->SetProperty(DSI_CONN_APP_CHAR_ENCODING, AttributeData::MakeNewInt16AttributeData(ENC_LATIN1));
        // This first request fixes the encoding. Were the factory made along with the connection,
        // it would have taken the default encoding and missed the value set just above.
        EXPECT_EQ(ENC_LATIN1, connection->GetSqlCTypeMetadataFactory()->GetCharEncoding());

        // Read once: a later change does not reach the factory.
        connection->SetProperty(DSI_CONN_APP_CHAR_ENCODING, AttributeData::MakeNewInt16AttributeData(ENC_CP1252));
        // The property now says ENC_CP1252 and the factory still ENC_LATIN1. Code that changes the
        // encoding must therefore do so before anything asks for this factory.
        EXPECT_EQ(ENC_LATIN1, connection->GetSqlCTypeMetadataFactory()->GetCharEncoding());
    }

    // Covers the lazily made factory for column-wise conversion, and the answer it gives for a
    // pair of types that it cannot convert in bulk.
    TEST_F(DSIConnectionTest, BulkConverterFactoryIsMadeOnce)
    {
        auto connection = MakeConnection();
        ISqlToCBulkConverterFactory* factory = connection->GetSqlToCBulkConverterFactory();
        ASSERT_NE(nullptr, factory);
        // The same pointer on the second call shows that the connection keeps the factory; a
        // caller only borrows it and must not delete it.
        EXPECT_EQ(factory, connection->GetSqlToCBulkConverterFactory());
        // A pair without bulk conversion answers empty (the column is fetched row by row).
        std::unique_ptr<SqlTypeMetadata> source = connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_CHAR);
        std::unique_ptr<SqlCTypeMetadata> target = connection->GetSqlCTypeMetadataFactory()->CreateNewSqlCTypeMetadata(SQL_C_LONG);
        // The factory is given the target's type in this form, so it is set by hand to make the
        // pair character text to long.
        target->SetTDWType(TDW_C_LONG);
        // Null is a regular answer here and not a failure, so a caller has to test the result
        // before using it and fall back to converting single rows.
        EXPECT_EQ(nullptr, factory->Create(source.get(), target.get(), nullptr));
    }

    /// A driver whose filter factory is missing at first.
    class LateFilterConnection : public TestConnection
    {
    public:
        using TestConnection::TestConnection;

        // The first call answers null and later ones pass to the base class. That gives the caller
        // one failure followed by a success on the same object, which is what a retry test needs.
        std::unique_ptr<DSIMetadataFilterFactory> CreateMetadataFilterFactory() override
        {
            // Counted before the test on the next line, so the first call sees 1 and returns null,
            // and the second sees 2 and makes the factory.
            ++m_attempts;
            if (m_attempts < 2)
            {
                return nullptr;
            }
            return DSIConnection::CreateMetadataFilterFactory();
        }

        // Public so that the test can read it: once a factory has been made, the count must stop
        // rising.
        int m_attempts = 0;
    };

    // The factory is asked for once and kept, but a failed attempt is not kept: null from the
    // driver becomes an error, and the next request asks the driver again.
    TEST_F(DSIConnectionTest, MetadataFilterFactoryIsMadeOnce)
    {
        auto connection = MakeConnection();
        DSIMetadataFilterFactory* factory = connection->GetMetadataFilterFactory();
        // The cast gives null for a missing factory as well as for one of another type, so this
        // single check covers both.
        EXPECT_NE(nullptr, dynamic_cast<DSIDefaultMetadataFilterFactory*>(factory));
        EXPECT_EQ(factory, connection->GetMetadataFilterFactory());

        // Built directly, since MakeConnection returns the plain test connection and the override
        // would not be in play.
        LateFilterConnection late(&m_environment, true);
        // The caller sees an exception and not the null itself, so code that receives a pointer
        // from this method need not test it.
        const Failure failure = CaptureFailure([&] { late.GetMetadataFilterFactory(); });
        EXPECT_EQ(DIAG_GENERAL_ERROR, failure.m_state);
        EXPECT_EQ("GenErr1", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"Kelvo::DSI::DSIConnection::GetMetadataFilterFactory returned NULL"},
                  failure.m_parameters);
        // The next call tries again.
        EXPECT_NE(nullptr, late.GetMetadataFilterFactory());
        EXPECT_EQ(late.GetMetadataFilterFactory(), late.GetMetadataFilterFactory());
        // Four requests were made but only two reached the driver: the one that failed and the one
        // that made the factory. The last two were answered with the kept pointer.
        EXPECT_EQ(2, late.m_attempts);
    }

    // Changes values of several types, a conversion switch and one id outside the defaults, then
    // checks that Reset puts back whatever has a default and leaves the rest alone.
    TEST_F(DSIConnectionTest, ResetRestoresTheDefaults)
    {
        auto connection = MakeConnection();
        connection->SetProperty(DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"sales")));
        connection->SetProperty(DSI_CONN_AUTOCOMMIT, AttributeData::MakeNewUInt32AttributeData(0));
        connection->SetProperty(DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(1));
        connection->SetProperty(DSI_CONN_MAX_SCHEMA_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(12));
        // Id 500 lies outside the range 1 to 186 that has defaults, so Reset has nothing to put in
        // its place.
        connection->SetProperty(500, AttributeData::MakeNewInt32AttributeData(7));

        connection->Reset();

        EXPECT_EQ(1, connection->m_resetCount);
        EXPECT_TRUE(HasValue(connection->GetProperty(DSI_CONN_CURRENT_CATALOG), ATTR_WSTRING, 0, u""));
        // HasValue compares the text alone; this adds that the restored catalog is an empty string
        // and not a null one, a difference that callers can see through IsNull.
        EXPECT_FALSE(connection->GetProperty(DSI_CONN_CURRENT_CATALOG)->GetWStringValue().IsNull());
        EXPECT_TRUE(HasValue(connection->GetProperty(DSI_CONN_AUTOCOMMIT), ATTR_UINT32, 1, nullptr));
        // The switch is asked and not the property, which shows that the switch follows a reset
        // too and does not keep the value 1 set above.
        EXPECT_FALSE(connection->KeepNumStringLeadingZero());
        EXPECT_TRUE(HasValue(connection->GetProperty(DSI_CONN_MAX_SCHEMA_NAME_LEN), ATTR_UINT16, 256, nullptr));
        // A property without a default keeps its value.
        EXPECT_EQ(7, connection->GetProperty(500)->GetInt32Value());
        // Goes through the whole table and not just the values changed above, so a reset that
        // upset some other property would be found as well.
        for (const ExpectedDefault& expected : CONSTANT_DEFAULTS)
        {
            EXPECT_TRUE(HasValue(connection->GetProperty(expected.m_key), expected.m_type, expected.m_value,
                                 expected.m_text))
                << expected.m_key;
        }
    }

    // Driver values are copied at two moments, when the connection is made and when it is reset.
    // Between them a change in the driver does not show in the connection.
    TEST_F(DSIConnectionTest, ResetTakesTheDriverValuesOfItsTime)
    {
        auto connection = MakeConnection();
        // Copied into a string of its own: the shared value returned by GetProperty is a
        // temporary, and the reset below replaces the stored one, so a reference could be left
        // dangling.
        const kelvo_wstring original = connection->GetProperty(DSI_CONN_DRIVER_VER)->GetWStringValue();

        m_driver.SetProperty(DSI_DRIVER_DRIVER_VERSION, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"9.9.9")));
        // The driver already says "9.9.9" at this point, but the connection still answers with the
        // copy it took when it was made.
        EXPECT_EQ(original, connection->GetProperty(DSI_CONN_DRIVER_VER)->GetWStringValue());

        connection->Reset();
        EXPECT_EQ("9.9.9", connection->GetProperty(DSI_CONN_DRIVER_VER)->GetWStringValue().GetAsUTF8());
    }

    // An exception in the middle of a reset must reach the caller and must also end the state of
    // being reset. Otherwise later calls would go on being treated as part of the reset.
    TEST_F(DSIConnectionTest, ResetEndsWhenInterrupted)
    {
        auto connection = MakeConnection();
        // Makes the test connection's own part of the reset throw, which happens after the
        // defaults have been stored.
        connection->m_failReset = true;
        EXPECT_THROW(connection->Reset(), std::runtime_error);

        // Not left "being reset": the catalog check is back, and a new reset is allowed.
        EXPECT_EQ(DIAG_INVALID_CATALOG_NAME, CaptureFailure([&] {
                                                 connection->SetProperty(
                                                     DSI_CONN_CURRENT_CATALOG,
                                                     AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"forbidden")));
                                             }).m_state);
        connection->m_failReset = false;
        connection->Reset();
        // The interrupted reset is counted too, because it got as far as the test connection's own
        // part. A reset stopped earlier by a refused default is not counted, as the test of the
        // driver override shows.
        EXPECT_EQ(2, connection->m_resetCount);
    }

    /// A driver connection whose SetProperty sees the defaults of a reset and may refuse one.
    class ObservingConnection : public TestConnection
    {
    public:
        using TestConnection::TestConnection;

        // Notes the id, then either refuses it or stores the value through DSIConnection. The
        // value is owned by the parameter, so a refused one is freed when the exception leaves
        // this method.
        void SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value) override
        {
            // Noted before the refusal, so the list shows which ids were offered and not which
            // were stored.
            m_seen.push_back(in_key);
            if (in_key == m_refusedKey)
            {
                throw std::runtime_error("refused");
            }
            DSIConnection::SetProperty(in_key, std::move(in_value));
        }

        // The ids in the order in which they arrived, which is what lets the test check the
        // sequence and not just the set.
        std::vector<std::int32_t> m_seen;
        // No property has the id -1, so nothing is refused until a test puts a real id here.
        std::int32_t m_refusedKey = -1;
    };

    // A reset sends each default through the virtual SetProperty, giving a driver the chance to
    // react to it or refuse it. Construction does not, because an override in a derived class
    // cannot run while its base is being constructed.
    TEST_F(DSIConnectionTest, ResetStoresTheDefaultsThroughTheDriverOverride)
    {
        ObservingConnection connection(&m_environment, true);
        // Construction stores through the base alone.
        EXPECT_TRUE(connection.m_seen.empty());

        // Called on an object that has seen nothing yet, so the 186 ids counted next all come from
        // this one reset.
        connection.Reset();
        // Stops the test on a wrong count, because the iterator arithmetic below needs at least 14
        // entries.
        ASSERT_EQ(186u, connection.m_seen.size());
        // The property utilities first, then the texts, the numbers and the copies.
        const std::vector<std::int32_t> head(connection.m_seen.begin(), connection.m_seen.begin() + 14);
        // The order is part of what is checked: a driver override may rely on it, so moving a
        // default within the reset changes this list. The extra brackets keep the preprocessor
        // from splitting the braced list at its commas.
        EXPECT_EQ((std::vector<std::int32_t>{9, 11, 12, 16, 40, 99, 100, 81, 96, 97, 2, 1, 10, 13}), head);
        EXPECT_EQ(186, connection.m_seen.back());

        // An exception from the override ends the reset early but leaves it re-runnable.
        connection.m_refusedKey = DSI_CONN_AUTOCOMMIT;
        EXPECT_THROW(connection.Reset(), std::runtime_error);
        // Still 1 from the first reset. The exception came while defaults were being stored,
        // before the test connection's own part, where the count is raised.
        EXPECT_EQ(1, connection.m_resetCount);
        // Taking the refusal away is enough for the next reset to succeed; the connection needs no
        // other repair after the failed one.
        connection.m_refusedKey = -1;
        connection.Reset();
        EXPECT_EQ(2, connection.m_resetCount);
    }

    // A new current catalog is checked before it is stored. The test connection accepts "sales"
    // and refuses "forbidden", and the refusal must name the refused catalog and leave the old one
    // in place.
    TEST_F(DSIConnectionTest, CurrentCatalogIsChecked)
    {
        auto connection = MakeConnection();
        connection->SetProperty(DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"sales")));

        const Failure failure = CaptureFailure([&] {
            connection->SetProperty(DSI_CONN_CURRENT_CATALOG,
                                    AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"forbidden")));
        });
        EXPECT_EQ(DIAG_INVALID_CATALOG_NAME, failure.m_state);
        EXPECT_EQ(DSI_ERROR, failure.m_component);
        EXPECT_EQ("InvalidCurrentCatalog", failure.m_keyOrText);
        // The refused name travels as the parameter of the message, so the user can see which
        // catalog was not accepted.
        EXPECT_EQ(std::vector<std::string>{"forbidden"}, failure.m_parameters);
        // The check comes before the store: after the refusal the connection still has the value
        // that was accepted earlier, not an empty or half-changed one.
        EXPECT_EQ("sales", connection->GetProperty(DSI_CONN_CURRENT_CATALOG)->GetWStringValue().GetAsUTF8());

        // Other ids are not checked.
        connection->SetProperty(DSI_CONN_CATALOG_TERM, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"forbidden")));
    }

    // Asks which values a property would accept, without setting any of them. Some properties take
    // only listed values, others take any of the numbers tried here.
    TEST_F(DSIConnectionTest, ValidPropertyValues)
    {
        auto connection = MakeConnection();
        struct Case
        {
            std::int32_t m_key;
            // Has the native width because each value is wrapped as a native unsigned number,
            // whatever type the property itself is stored with.
            std::uintptr_t m_value;
            bool m_valid;
        };
        // Autocommit takes 0 and 1 but not 2, and access mode takes 1 but not 7. The login timeout
        // and packet size have no such list: 1000000 passes although the default packet size is
        // 4096.
        const Case cases[] = {
            {DSI_CONN_AUTOCOMMIT, 0, true},     {DSI_CONN_AUTOCOMMIT, 1, true},  {DSI_CONN_AUTOCOMMIT, 2, false},
            {DSI_CONN_ACCESS_MODE, 1, true},    {DSI_CONN_ACCESS_MODE, 7, false}, {DSI_CONN_LOGIN_TIMEOUT, 2, true},
            {DSI_CONN_PACKET_SIZE, 1000000, true},
        };
        for (const Case& c : cases)
        {
            // The value is a temporary handed over by reference. It lives until the end of the
            // whole expression, so it outlasts the call, but the connection could not keep the
            // reference.
            EXPECT_EQ(c.m_valid, connection->IsValidPropertyValue(c.m_key, *AttributeData::MakeNewUIntNativeAttributeData(c.m_value)))
                << c.m_key << " = " << c.m_value;
        }
        // The same 2 as in the table, now with a 32-bit tag: the verdict must rest on the number
        // and not on the type that wraps it.
        EXPECT_FALSE(connection->IsValidPropertyValue(DSI_CONN_AUTOCOMMIT, *AttributeData::MakeNewUInt32AttributeData(2)));
    }

    // The keys for user and password are recognised in any letter case, and the attribute and
    // setting forms of the question must give the same answer.
    TEST_F(DSIConnectionTest, SensitiveKeys)
    {
        auto connection = MakeConnection();
        for (const char16_t* key : {u"UID", u"uid", u"Pwd", u"pWD"})
        {
            EXPECT_TRUE(connection->IsSensitiveAttribute(kelvo_wstring(key)));
            EXPECT_TRUE(connection->IsSensitiveSetting(kelvo_wstring(key)));
        }
        // Near misses: one more character behind or in front of a sensitive key makes it an
        // ordinary one. The whole key is compared, not its beginning or some part of it.
        for (const char16_t* key : {u"UIDX", u"XPWD", u"PWD2", u"", u"DSN"})
        {
            EXPECT_FALSE(connection->IsSensitiveAttribute(kelvo_wstring(key))) << kelvo_wstring(key).GetAsUTF8();
            EXPECT_FALSE(connection->IsSensitiveSetting(kelvo_wstring(key)));
        }
    }

    // Follows one request through the required, optional and plain lookups. A usable setting
    // leaves the response alone; a missing or unacceptably empty one adds an entry that tells the
    // caller what to ask for.
    TEST_F(DSIConnectionTest, VerifyingSettings)
    {
        // One setting with a value and one that is present but empty, so the effect of the last
        // argument of the verify calls can be told apart from the effect of a missing key.
        DSIConnSettingRequestMap settings{
            {kelvo_wstring(u"HOST"), Variant(kelvo_wstring(u"example"))},
            {kelvo_wstring(u"Schema"), Variant(kelvo_wstring(u""))},
        };
        DSIConnSettingResponseMap response;

        // Present and usable: nothing is recorded; the keys compare without letter case.
        EXPECT_TRUE(DSIConnection::VerifyRequiredSetting(kelvo_wstring(u"host"), settings, response, false));
        // Schema is empty, but true as the last argument lets an empty value pass. The same key
        // with false is refused a few lines below.
        EXPECT_TRUE(DSIConnection::VerifyOptionalSetting(kelvo_wstring(u"SCHEMA"), settings, response, true));
        EXPECT_TRUE(response.empty());

        // Empty without acceptEmpty: a required entry whose one allowed value is "?".
        EXPECT_FALSE(DSIConnection::VerifyRequiredSetting(kelvo_wstring(u"Schema"), settings, response, false));
        // Stops on a wrong count, because at() in the next line throws when the entry is missing.
        ASSERT_EQ(1u, response.size());
        const ConnectionSetting& schema = response.at(kelvo_wstring(u"SCHEMA"));
        EXPECT_TRUE(schema.IsRequired());
        // The label keeps the spelling used in the call, while the entry itself is found under
        // "SCHEMA": letter case matters for display and not for lookup.
        EXPECT_EQ("Schema", schema.GetLabel().GetAsUTF8());
        // False for a key that was in the request with an empty value. The PORT check below gets
        // true for a key that was not there at all.
        EXPECT_FALSE(schema.GetFlag());
        ASSERT_EQ(1u, schema.GetValues().size());
        EXPECT_EQ("?", schema.GetValues()[0].GetString());

        // A second call for the key replaces the entry.
        EXPECT_FALSE(DSIConnection::VerifyOptionalSetting(kelvo_wstring(u"schema"), settings, response, false));
        // "schema" and "Schema" are the same key, so the second call must not add an entry. The
        // new one is optional where the old one was required, which proves that it was replaced
        // and not kept.
        ASSERT_EQ(1u, response.size());
        EXPECT_TRUE(response.at(kelvo_wstring(u"Schema")).IsOptional());
        // Still one value: the "?" of the second call did not join that of the first.
        EXPECT_EQ(1u, response.at(kelvo_wstring(u"Schema")).GetValues().size());

        // Absent: recorded even when an empty value would do.
        EXPECT_FALSE(DSIConnection::VerifyOptionalSetting(kelvo_wstring(u"PORT"), settings, response, true));
        // The true passed as last argument only excuses an empty value. PORT is not in the
        // request, so the verification fails and the flag marks the key as absent.
        EXPECT_TRUE(response.at(kelvo_wstring(u"PORT")).GetFlag());
        // One entry for Schema and one for PORT; HOST was usable and has left no trace.
        EXPECT_EQ(2u, response.size());

        const Variant* found = nullptr;
        EXPECT_TRUE(DSIConnection::FindSetting(kelvo_wstring(u"host"), settings, found));
        // The result points into the request map and is not a copy, so it can be used only while
        // that entry exists. HOST is the first entry, as the map is ordered by key.
        EXPECT_EQ(&settings.begin()->second, found);
        EXPECT_FALSE(DSIConnection::FindSetting(kelvo_wstring(u"PORT"), settings, found));
        // A failed lookup leaves the pointer as it was, here still on HOST. A caller must go by
        // the returned flag and not by whether the pointer is null.
        EXPECT_EQ(&settings.begin()->second, found);
    }

    // The locale is worked out on the first request and then kept. A setting changed afterwards
    // counts only once a reset has dropped the kept value.
    TEST_F(DSIConnectionTest, LocaleComesFromTheSettingsOnceUntilReset)
    {
        auto connection = MakeConnection();
        // Without a LOCALE setting the connection falls back to this fixed value.
        EXPECT_EQ("en-US", connection->GetLocale());

        auto withSetting = MakeConnection();
        withSetting->SetConnectionSetting(u"locale", u"de-DE");
        EXPECT_EQ("de-DE", withSetting->GetLocale());
        // Other letter case, same setting: it replaces "de-DE" among the settings, but the locale
        // has already been worked out from the old value.
        withSetting->SetConnectionSetting(u"LOCALE", u"fr-FR");
        EXPECT_EQ("de-DE", withSetting->GetLocale()) << "resolved once";
        withSetting->Reset();
        // The reset dropped the kept locale but not the connection settings, so the new answer
        // comes from the setting made before it.
        EXPECT_EQ("fr-FR", withSetting->GetLocale());
    }

    // GetLocale hands out a reference, and a statement may still be holding it when the connection
    // is reset. The string behind it must then neither vanish nor change.
    TEST_F(DSIConnectionTest, ALocaleTakenBeforeAResetKeepsItsValue)
    {
        auto connection = MakeConnection();
        connection->SetConnectionSetting(u"locale", u"de-DE");
        // Deliberately a reference; a copy would pass this test whatever the reset did to the
        // connection's own string.
        const std::string& taken = connection->GetLocale();
        connection->SetConnectionSetting(u"locale", u"fr-FR");
        connection->Reset();
        EXPECT_EQ("fr-FR", connection->GetLocale());
        // Read after the new locale has been made, so the connection must put the new text in
        // another string and keep the old one. Assigning to the same string would turn this into
        // "fr-FR".
        EXPECT_EQ("de-DE", taken);
    }

    // Checks the name with and without a DSN setting; the key is found in lower case as well.
    TEST_F(DSIConnectionTest, DataSourceName)
    {
        auto connection = MakeConnection();
        // With no setting the answer is an empty string but not a null one, so a caller can use
        // the text without asking first.
        EXPECT_FALSE(connection->GetDataSourceName().IsNull());
        EXPECT_EQ(0, connection->GetDataSourceName().GetLength());
        connection->SetConnectionSetting(u"dsn", u"Warehouse");
        EXPECT_EQ("Warehouse", connection->GetDataSourceName().GetAsUTF8());
    }

    // Shows what a connection answers for operations that its driver has not overridden: a named
    // error where doing nothing would mislead the caller, and a neutral result where it would not.
    TEST_F(DSIConnectionTest, OperationsADriverMustSupply)
    {
        auto connection = MakeConnection();
        // The calls are kept as functions so that one set of checks serves them all; each runs
        // only when CaptureFailure calls it.
        for (const auto& call : std::vector<std::function<void()>>{[&] { connection->BeginTransaction(); },
                                                                   [&] { connection->Commit(); },
                                                                   [&] { connection->Rollback(); }})
        {
            const Failure failure = CaptureFailure(call);
            EXPECT_EQ(DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ(DSI_ERROR, failure.m_component);
            EXPECT_EQ("FuncNotSupported", failure.m_keyOrText);
        }

        DSIConnSettingRequestMap settings;
        DSIConnSettingResponseMap response;
        // These errors carry a finished sentence and no message key, so here m_keyOrText holds the
        // whole text.
        EXPECT_EQ("Connect(const ConnectionSettingsRequest& in_connSettingsRequest) must be implemented",
                  CaptureFailure([&] { connection->Connect(settings); }).m_keyOrText);
        EXPECT_EQ("UpdateConnectionSettings(const ConnectionSettingsRequest& in_connectionSettingsHelper, "
                  "DSIConnSettingResponseMap& out_connectionSettings) must be implemented",
                  CaptureFailure([&] { connection->UpdateConnectionSettings(settings, response); }).m_keyOrText);
        EXPECT_EQ("Kelvo::DSI::IConnection::PromptDialog not implemented",
                  CaptureFailure([&] { connection->PromptDialog(response, settings, nullptr, PROMPT_COMPLETE); }).m_keyOrText);

        // Reading, asking for the type and setting are refused alike, and the id goes into the
        // message as text.
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { connection->GetCustomProperty(42); },
                 [&] { connection->GetCustomPropertyType(42); },
                 [&] { connection->SetCustomProperty(42, AttributeData::MakeNewInt32AttributeData(1)); }})
        {
            const Failure failure = CaptureFailure(call);
            EXPECT_EQ("CustomPropNotFound", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{"42"}, failure.m_parameters);
        }
        // The question itself does not throw, so a caller can ask this first and avoid the error
        // checked above.
        EXPECT_FALSE(connection->IsCustomProperty(42));

        kelvo_wstring native;
        connection->ToNativeSQL(kelvo_wstring(u"SELECT {fn NOW()}"), native);
        // The statement comes back unchanged, with even the ODBC escape {fn ...} left in. A driver
        // whose server does not know the escape syntax has to translate it in an override.
        EXPECT_EQ("SELECT {fn NOW()}", native.GetAsUTF8());
        EXPECT_EQ(nullptr, connection->GetExtension(1, nullptr));
        EXPECT_TRUE(connection->IsOptionSupported(3));
        EXPECT_TRUE(connection->GetAuxiliarySettings().empty());
        EXPECT_EQ(&m_environment, connection->GetParentEnvironment());
        // The connection has no log of its own: it writes to the driver's, so entries of both end
        // up in one place.
        EXPECT_EQ(m_driver.GetDriverLog(), connection->GetLog());
        // LOCALE is the only key in the list; it is the setting that GetLocale looks for.
        EXPECT_EQ("LOCALE", connection->GetOdbcSettingKeys().at(0).GetAsUTF8());
        EXPECT_EQ(1u, connection->GetOdbcSettingKeys().size());
    }

    /// A request over a map, recording what is written back.
    class MapRequest : public ConnectionSettingsRequest
    {
    public:
        // Adds "key=value" to the list and then stores the value, replacing an earlier one with
        // the same key. It always reports success.
        bool SetSetting(const kelvo_wstring& in_key, const Variant& in_value) override
        {
            // The list keeps what the map cannot show: the order of the calls, and that a setting
            // was written again with the value it already had.
            m_written.push_back(in_key.GetAsUTF8() + "=" + in_value.GetString());
            m_settings[in_key] = in_value;
            return true;
        }

        // Gives out the live map and not a copy, so a later SetSetting shows through a reference
        // taken earlier.
        const DSIConnSettingRequestMap& GetSettings() const override
        {
            return m_settings;
        }

        DSIConnSettingRequestMap m_settings;
        std::vector<std::string> m_written;
    };

    /// A driver that implements only the map-based prompt: it fills in the user.
    class PromptingConnection : public TestConnection
    {
    public:
        using TestConnection::TestConnection;
        using DSIConnection::PromptDialog;

        // Notes its arguments, adds the user to the settings and returns the prepared answer. The
        // using declaration above keeps the request-based form callable on this class, as this
        // override would otherwise hide it.
        bool PromptDialog(DSIConnSettingResponseMap&, DSIConnSettingRequestMap& io_settings, WindowHandle in_window,
                          DSIPromptType in_type) override
        {
            m_window = in_window;
            m_type = in_type;
            // Done even when the answer is going to be false, so the test can tell whether the
            // changes of a cancelled dialog reach the request.
            io_settings[kelvo_wstring(u"UID")] = Variant(kelvo_wstring(u"alice"));
            return m_answer;
        }

        // What the dialog reports: true for settings confirmed, false for cancelled.
        bool m_answer = true;
        WindowHandle m_window = nullptr;
        // Starts with a value other than the PROMPT_COMPLETE_REQUIRED that the test passes, so
        // finding that value here proves it was handed on.
        DSIPromptType m_type = PROMPT_COMPLETE;
    };

    // The request-based prompt gives the map-based one a copy of the settings and writes the copy
    // back only if the answer is true. Cancelling therefore leaves the request as it was.
    TEST_F(DSIConnectionTest, RequestPromptRunsTheMapPromptOnACopy)
    {
        // Only its address is used, as a window handle that can be recognised again; no window is
        // opened.
        int window = 0;
        // The same steps with both answers, each with a fresh connection and request, so nothing
        // written for true can be seen in the round for false.
        for (const bool answer : {true, false})
        {
            PromptingConnection connection(&m_environment, true);
            connection.m_answer = answer;
            MapRequest request;
            request.m_settings[kelvo_wstring(u"HOST")] = Variant(kelvo_wstring(u"example"));
            DSIConnSettingResponseMap response;
            // The cast selects the request-based form, which in turn reaches the override with the
            // map. The answer of the override must come back unchanged.
            EXPECT_EQ(answer, connection.PromptDialog(response, static_cast<ConnectionSettingsRequest&>(request), &window,
                                                      PROMPT_COMPLETE_REQUIRED));
            EXPECT_EQ(&window, connection.m_window);
            EXPECT_EQ(PROMPT_COMPLETE_REQUIRED, connection.m_type);
            if (answer)
            {
                // Every entry of the copy, in key order.
                EXPECT_EQ((std::vector<std::string>{"HOST=example", "UID=alice"}), request.m_written);
            }
            else
            {
                // No write at all, not even of HOST, which the dialog had left unchanged.
                EXPECT_TRUE(request.m_written.empty());
                // Only HOST is left. The override did add UID, so that entry must have gone into
                // the copy.
                EXPECT_EQ(1u, request.m_settings.size());
            }
        }

        // The request-based forms of Connect and UpdateConnectionSettings pass its settings on.
        auto connection = MakeConnection();
        MapRequest request;
        DSIConnSettingResponseMap response;
        EXPECT_EQ("Connect(const ConnectionSettingsRequest& in_connSettingsRequest) must be implemented",
                  CaptureFailure([&] { connection->Connect(static_cast<const ConnectionSettingsRequest&>(request)); })
                      .m_keyOrText);
        // MapRequest does not override this method, so the base class answers with an error and
        // not with an empty set of settings.
        EXPECT_EQ("FuncNotSupported", CaptureFailure([&] { request.GetOdbcSectionSettings(); }).m_keyOrText);
    }

    // Covers the pointers that the layer above hands to a connection. The connection stores them
    // and gives them back; the data access context may be set only once.
    TEST_F(DSIConnectionTest, PromptContextAndDataAccessContext)
    {
        auto connection = MakeConnection();
        // Until a context is set, prompting is off and there is no parent window, so a connection
        // made without a user interface does not open a dialog.
        EXPECT_FALSE(connection->IsPromptAllowed());
        EXPECT_EQ(nullptr, connection->GetPromptParentWindow());
        int window = 0;
        connection->SetPromptContext(true, &window);
        EXPECT_TRUE(connection->IsPromptAllowed());
        EXPECT_EQ(&window, connection->GetPromptParentWindow());

        // Written out as try and catch because the text of the exception is checked too, and
        // EXPECT_THROW would compare only its type.
        try
        {
            connection->GetDataAccessApiContext();
            // Reached only when the call returns normally, which would mean that a missing context
            // goes unnoticed.
            ADD_FAILURE();
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ("Kelvo::DSI::GetDataAccessApiContext(): Context not set!", error.what());
        }
        // An address dressed up as the interface, used only for comparison. This works as long as
        // the connection just stores the pointer; calling through it would be undefined.
        auto* context = reinterpret_cast<IDataAccessApiContext*>(&window);
        connection->SetDataAccessApiContext(context);
        EXPECT_EQ(context, connection->GetDataAccessApiContext());
        // Refused although the pointer is the same one: what counts is that a context is already
        // there, not whether it would change.
        EXPECT_THROW(connection->SetDataAccessApiContext(context), std::runtime_error);

        // Again only an address to recognise. The connection must not notify this listener in the
        // test.
        auto* manager = reinterpret_cast<ITransactionStateListener*>(&window);
        connection->SetTransactionManager(manager);
        EXPECT_EQ(manager, connection->GetTransactionManager());
    }

    // CopyProperties fills the caller's map with values of its own, so the caller may keep or
    // change them without touching the connection.
    TEST_F(DSIConnectionTest, CopiesAreIndependent)
    {
        auto connection = MakeConnection();
        std::map<std::int32_t, std::unique_ptr<AttributeData>> copy;
        // Put in beforehand to find out whether the map is cleared or merely added to; the
        // connection has no property 999.
        copy.emplace(999, AttributeData::MakeNewInt32AttributeData(1));
        connection->CopyProperties(copy);
        // The old entry is gone, so the map ends up with the connection's properties alone and a
        // caller can use it again without clearing it.
        EXPECT_EQ(0u, copy.count(999));
        EXPECT_EQ(186u, copy.size());
        // Different addresses here and equal content in the next check: the value was cloned and
        // is not shared with the store.
        EXPECT_NE(connection->GetProperty(DSI_CONN_DBMS_NAME).get(), copy.at(DSI_CONN_DBMS_NAME).get());
        EXPECT_TRUE(*connection->GetProperty(DSI_CONN_DBMS_NAME) == *copy.at(DSI_CONN_DBMS_NAME));
    }

    // Goes through the interfaces alone, from environment to connection to statement, and checks
    // that the statement knows its parent and uses the parent's log.
    TEST_F(DSIConnectionTest, EnvironmentMakesConnectionsAndConnectionsMakeStatements)
    {
        // Declared before the statement, so it is destroyed after it. The statement points back to
        // its connection and must not outlive it.
        std::unique_ptr<IConnection> connection = m_environment.CreateConnection();
        std::unique_ptr<IStatement> statement = connection->CreateStatement();
        EXPECT_EQ(connection.get(), statement->GetParentConnection());
        EXPECT_EQ(connection->GetLog(), statement->GetLog());
    }
}
