#include "ODBC/Connection/ConnectionLogNames.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <iterator>

#include "ODBC/CatalogFunctions/CatalogFunctionInfo.h"

namespace Kelvo::ODBC
{
    namespace
    {
        struct ConnectionLogName
        {
            std::int32_t m_number;
            const char* m_name;
        };

        /// Connection attributes, in number order.
        constexpr ConnectionLogName CONNECTION_ATTRIBUTE_NAMES[] = {
            {SQL_ATTR_QUERY_TIMEOUT, "SQL_ATTR_QUERY_TIMEOUT"},
            {SQL_ATTR_MAX_ROWS, "SQL_ATTR_MAX_ROWS"},
            {SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE"},
            {SQL_ATTR_ACCESS_MODE, "SQL_ATTR_ACCESS_MODE"},
            {SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT"},
            {SQL_ATTR_LOGIN_TIMEOUT, "SQL_ATTR_LOGIN_TIMEOUT"},
            {SQL_ATTR_TRANSLATE_LIB, "SQL_ATTR_TRANSLATE_LIB"},
            {SQL_ATTR_TRANSLATE_OPTION, "SQL_ATTR_TRANSLATE_OPTION"},
            {SQL_ATTR_TXN_ISOLATION, "SQL_ATTR_TXN_ISOLATION"},
            {SQL_ATTR_CURRENT_CATALOG, "SQL_ATTR_CURRENT_CATALOG"},
            {SQL_ATTR_QUIET_MODE, "SQL_ATTR_QUIET_MODE"},
            {SQL_ATTR_PACKET_SIZE, "SQL_ATTR_PACKET_SIZE"},
            {SQL_ATTR_CONNECTION_TIMEOUT, "SQL_ATTR_CONNECTION_TIMEOUT"},
            {SQL_ATTR_DISCONNECT_BEHAVIOR, "SQL_ATTR_DISCONNECT_BEHAVIOR"},
            {SQL_ATTR_ANSI_APP, "SQL_ATTR_ANSI_APP"},
            {SQL_ATTR_RESET_CONNECTION, "SQL_ATTR_RESET_CONNECTION"},
            {SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE, "SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE"},
            {122, "SQL_ATTR_CREDENTIALS"},
            {123, "SQL_ATTR_REFRESH_CONNECTION"},
            {SQL_ATTR_ENLIST_IN_DTC, "SQL_ATTR_ENLIST_IN_DTC"},
            {SQL_ATTR_ENLIST_IN_XA, "SQL_ATTR_ENLIST_IN_XA"},
            {SQL_ATTR_CONNECTION_DEAD, "SQL_ATTR_CONNECTION_DEAD"},
            {SQL_ATTR_AUTO_IPD, "SQL_ATTR_AUTO_IPD"},
            {SQL_ATTR_METADATA_ID, "SQL_ATTR_METADATA_ID"},
        };

        /// Information types, in number order; of two names for one number the first of
        /// the pair.
        constexpr ConnectionLogName CONNECTION_INFO_TYPE_NAMES[] = {
            {0, "SQL_ACTIVE_CONNECTIONS"},
            {1, "SQL_ACTIVE_STATEMENTS"},
            {2, "SQL_DATA_SOURCE_NAME"},
            {3, "SQL_DRIVER_HDBC"},
            {4, "SQL_DRIVER_HENV"},
            {5, "SQL_DRIVER_HSTMT"},
            {6, "SQL_DRIVER_NAME"},
            {7, "SQL_DRIVER_VER"},
            {8, "SQL_FETCH_DIRECTION"},
            {9, "SQL_ODBC_API_CONFORMANCE"},
            {10, "SQL_ODBC_VER"},
            {11, "SQL_ROW_UPDATES"},
            {12, "SQL_ODBC_SAG_CLI_CONFORMANCE"},
            {13, "SQL_SERVER_NAME"},
            {14, "SQL_SEARCH_PATTERN_ESCAPE"},
            {15, "SQL_ODBC_SQL_CONFORMANCE"},
            {17, "SQL_DBMS_NAME"},
            {18, "SQL_DBMS_VER"},
            {19, "SQL_ACCESSIBLE_TABLES"},
            {20, "SQL_ACCESSIBLE_PROCEDURES"},
            {21, "SQL_PROCEDURES"},
            {22, "SQL_CONCAT_NULL_BEHAVIOR"},
            {23, "SQL_CURSOR_COMMIT_BEHAVIOR"},
            {24, "SQL_CURSOR_ROLLBACK_BEHAVIOR"},
            {25, "SQL_DATA_SOURCE_READ_ONLY"},
            {26, "SQL_DEFAULT_TXN_ISOLATION"},
            {27, "SQL_EXPRESSIONS_IN_ORDERBY"},
            {28, "SQL_IDENTIFIER_CASE"},
            {29, "SQL_IDENTIFIER_QUOTE_CHAR"},
            {30, "SQL_MAX_COLUMN_NAME_LEN"},
            {31, "SQL_MAX_CURSOR_NAME_LEN"},
            {32, "SQL_MAX_SCHEMA_NAME_LEN"},
            {33, "SQL_MAX_PROCEDURE_NAME_LEN"},
            {34, "SQL_MAX_CATALOG_NAME_LEN"},
            {35, "SQL_MAX_TABLE_NAME_LEN"},
            {36, "SQL_MULT_RESULT_SETS"},
            {37, "SQL_MULTIPLE_ACTIVE_TXN"},
            {38, "SQL_OUTER_JOINS"},
            {39, "SQL_OWNER_TERM"},
            {40, "SQL_PROCEDURE_TERM"},
            {41, "SQL_CATALOG_NAME_SEPARATOR"},
            {42, "SQL_CATALOG_TERM"},
            {43, "SQL_SCROLL_CONCURRENCY"},
            {44, "SQL_SCROLL_OPTIONS"},
            {45, "SQL_TABLE_TERM"},
            {46, "SQL_TXN_CAPABLE"},
            {47, "SQL_USER_NAME"},
            {48, "SQL_CONVERT_FUNCTIONS"},
            {49, "SQL_NUMERIC_FUNCTIONS"},
            {50, "SQL_STRING_FUNCTIONS"},
            {51, "SQL_SYSTEM_FUNCTIONS"},
            {52, "SQL_TIMEDATE_FUNCTIONS"},
            {53, "SQL_CONVERT_BIGINT"},
            {54, "SQL_CONVERT_BINARY"},
            {55, "SQL_CONVERT_BIT"},
            {56, "SQL_CONVERT_CHAR"},
            {57, "SQL_CONVERT_DATE"},
            {58, "SQL_CONVERT_DECIMAL"},
            {59, "SQL_CONVERT_DOUBLE"},
            {60, "SQL_CONVERT_FLOAT"},
            {61, "SQL_CONVERT_INTEGER"},
            {62, "SQL_CONVERT_LONGVARCHAR"},
            {63, "SQL_CONVERT_NUMERIC"},
            {64, "SQL_CONVERT_REAL"},
            {65, "SQL_CONVERT_SMALLINT"},
            {66, "SQL_CONVERT_TIME"},
            {67, "SQL_CONVERT_TIMESTAMP"},
            {68, "SQL_CONVERT_TINYINT"},
            {69, "SQL_CONVERT_VARBINARY"},
            {70, "SQL_CONVERT_VARCHAR"},
            {71, "SQL_CONVERT_LONGVARBINARY"},
            {72, "SQL_TXN_ISOLATION_OPTION"},
            {73, "SQL_INTEGRITY"},
            {74, "SQL_CORRELATION_NAME"},
            {75, "SQL_NON_NULLABLE_COLUMNS"},
            {76, "SQL_DRIVER_HLIB"},
            {77, "SQL_DRIVER_ODBC_VER"},
            {78, "SQL_LOCK_TYPES"},
            {79, "SQL_POS_OPERATIONS"},
            {80, "SQL_POSITIONED_STATEMENTS"},
            {81, "SQL_GETDATA_EXTENSIONS"},
            {82, "SQL_BOOKMARK_PERSISTENCE"},
            {83, "SQL_STATIC_SENSITIVITY"},
            {84, "SQL_FILE_USAGE"},
            {85, "SQL_NULL_COLLATION"},
            {86, "SQL_ALTER_TABLE"},
            {87, "SQL_COLUMN_ALIAS"},
            {88, "SQL_GROUP_BY"},
            {89, "SQL_KEYWORDS"},
            {90, "SQL_ORDER_BY_COLUMNS_IN_SELECT"},
            {91, "SQL_OWNER_USAGE"},
            {92, "SQL_CATALOG_USAGE"},
            {93, "SQL_QUOTED_IDENTIFIER_CASE"},
            {94, "SQL_SPECIAL_CHARACTERS"},
            {95, "SQL_SUBQUERIES"},
            {96, "SQL_UNION"},
            {97, "SQL_MAX_COLUMNS_IN_GROUP_BY"},
            {98, "SQL_MAX_COLUMNS_IN_INDEX"},
            {99, "SQL_MAX_COLUMNS_IN_ORDER_BY"},
            {100, "SQL_MAX_COLUMNS_IN_SELECT"},
            {101, "SQL_MAX_COLUMNS_IN_TABLE"},
            {102, "SQL_MAX_INDEX_SIZE"},
            {103, "SQL_MAX_ROW_SIZE_INCLUDES_LONG"},
            {104, "SQL_MAX_ROW_SIZE"},
            {105, "SQL_MAX_STATEMENT_LEN"},
            {106, "SQL_MAX_TABLES_IN_SELECT"},
            {107, "SQL_MAX_USER_NAME_LEN"},
            {108, "SQL_MAX_CHAR_LITERAL_LEN"},
            {109, "SQL_TIMEDATE_ADD_INTERVALS"},
            {110, "SQL_TIMEDATE_DIFF_INTERVALS"},
            {111, "SQL_NEED_LONG_DATA_LEN"},
            {112, "SQL_MAX_BINARY_LITERAL_LEN"},
            {113, "SQL_LIKE_ESCAPE_CLAUSE"},
            {114, "SQL_CATALOG_LOCATION"},
            {115, "SQL_OJ_CAPABILITIES"},
            {116, "SQL_ACTIVE_ENVIRONMENTS"},
            {117, "SQL_ALTER_DOMAIN"},
            {118, "SQL_SQL_CONFORMANCE"},
            {119, "SQL_DATETIME_LITERALS"},
            {120, "SQL_BATCH_ROW_COUNT"},
            {121, "SQL_BATCH_SUPPORT"},
            {122, "SQL_CONVERT_WCHAR"},
            {123, "SQL_CONVERT_INTERVAL_DAY_TIME"},
            {124, "SQL_CONVERT_INTERVAL_YEAR_MONTH"},
            {125, "SQL_CONVERT_WLONGVARCHAR"},
            {126, "SQL_CONVERT_WVARCHAR"},
            {127, "SQL_CREATE_ASSERTION"},
            {128, "SQL_CREATE_CHARACTER_SET"},
            {129, "SQL_CREATE_COLLATION"},
            {130, "SQL_CREATE_DOMAIN"},
            {131, "SQL_CREATE_SCHEMA"},
            {132, "SQL_CREATE_TABLE"},
            {133, "SQL_CREATE_TRANSLATION"},
            {134, "SQL_CREATE_VIEW"},
            {135, "SQL_DRIVER_HDESC"},
            {136, "SQL_DROP_ASSERTION"},
            {137, "SQL_DROP_CHARACTER_SET"},
            {138, "SQL_DROP_COLLATION"},
            {139, "SQL_DROP_DOMAIN"},
            {140, "SQL_DROP_SCHEMA"},
            {141, "SQL_DROP_TABLE"},
            {142, "SQL_DROP_TRANSLATION"},
            {143, "SQL_DROP_VIEW"},
            {144, "SQL_DYNAMIC_CURSOR_ATTRIBUTES1"},
            {145, "SQL_DYNAMIC_CURSOR_ATTRIBUTES2"},
            {146, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1"},
            {147, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2"},
            {148, "SQL_INDEX_KEYWORDS"},
            {149, "SQL_INFO_SCHEMA_VIEWS"},
            {150, "SQL_KEYSET_CURSOR_ATTRIBUTES1"},
            {151, "SQL_KEYSET_CURSOR_ATTRIBUTES2"},
            {152, "SQL_ODBC_INTERFACE_CONFORMANCE"},
            {153, "SQL_PARAM_ARRAY_ROW_COUNTS"},
            {154, "SQL_PARAM_ARRAY_SELECTS"},
            {155, "SQL_SQL92_DATETIME_FUNCTIONS"},
            {156, "SQL_SQL92_FOREIGN_KEY_DELETE_RULE"},
            {157, "SQL_SQL92_FOREIGN_KEY_UPDATE_RULE"},
            {158, "SQL_SQL92_GRANT"},
            {159, "SQL_SQL92_NUMERIC_VALUE_FUNCTIONS"},
            {160, "SQL_SQL92_PREDICATES"},
            {161, "SQL_SQL92_RELATIONAL_JOIN_OPERATORS"},
            {162, "SQL_SQL92_REVOKE"},
            {163, "SQL_SQL92_ROW_VALUE_CONSTRUCTOR"},
            {164, "SQL_SQL92_STRING_FUNCTIONS"},
            {165, "SQL_SQL92_VALUE_EXPRESSIONS"},
            {166, "SQL_STANDARD_CLI_CONFORMANCE"},
            {167, "SQL_STATIC_CURSOR_ATTRIBUTES1"},
            {168, "SQL_STATIC_CURSOR_ATTRIBUTES2"},
            {169, "SQL_AGGREGATE_FUNCTIONS"},
            {170, "SQL_DDL_INDEX"},
            {171, "SQL_DM_VER"},
            {172, "SQL_INSERT_STATEMENT"},
            {173, "SQL_CONVERT_GUID"},
            {174, "SQL_SCHEMA_INFERENCE"},
            {175, "SQL_BINARY_FUNCTIONS"},
            {176, "SQL_ISO_STRING_FUNCTIONS"},
            {177, "SQL_ISO_BINARY_FUNCTIONS"},
            {178, "SQL_LIMIT_ESCAPE_CLAUSE"},
            {180, "SQL_RETURN_ESCAPE_CLAUSE"},
            {181, "SQL_FORMAT_ESCAPE_CLAUSE"},
            {189, "SQL_NATIVE_ESCAPE_CLAUSE"},
            {1750, "SQL_DTC_TRANSITION_COST"},
            {10000, "SQL_XOPEN_CLI_YEAR"},
            {10001, "SQL_CURSOR_SENSITIVITY"},
            {10002, "SQL_DESCRIBE_PARAMETER"},
            {10003, "SQL_CATALOG_NAME"},
            {10004, "SQL_COLLATION_SEQ"},
            {10005, "SQL_MAX_IDENTIFIER_LEN"},
            {10021, "SQL_ASYNC_MODE"},
            {10022, "SQL_MAX_ASYNC_CONCURRENT_STATEMENTS"},
            {10023, "SQL_ASYNC_DBC_FUNCTIONS"},
            {10024, "SQL_DRIVER_AWARE_POOLING_SUPPORTED"},
            {10025, "SQL_ASYNC_NOTIFICATION"},
        };

        /// The catalog functions by id.
        template <std::size_t N>
        const char* FindName(const ConnectionLogName (&in_table)[N], std::int32_t in_number, const char* in_unknown)
        {
            const auto found = std::lower_bound(
                std::begin(in_table), std::end(in_table), in_number,
                [](const ConnectionLogName& in_entry, std::int32_t in_value) { return in_entry.m_number < in_value; });
            return ((found != std::end(in_table)) && (found->m_number == in_number)) ? found->m_name : in_unknown;
        }
    }

    const char* ConnectionLogNames::GetAttributeName(std::int32_t in_attribute)
    {
        return FindName(CONNECTION_ATTRIBUTE_NAMES, in_attribute, "Unknown Attribute");
    }

    const char* ConnectionLogNames::GetInfoTypeName(std::uint16_t in_infoType)
    {
        return FindName(CONNECTION_INFO_TYPE_NAMES, in_infoType, "Unknown InfoType");
    }

    const char* ConnectionLogNames::GetCatalogFunctionName(std::int32_t in_functionId)
    {
        return CatalogFunctionInfo::GetInstance().GetCatalogFunctionName(in_functionId);
    }

    std::string ConnectionLogNames::RenderArguments(const std::vector<Support::Variant>& in_arguments)
    {
        std::string rendered;
        for (const Support::Variant& argument : in_arguments)
        {
            if (!rendered.empty())
            {
                rendered += ", ";
            }
            const Support::kelvo_wstring& text = argument.GetWString();
            if (text.IsNull())
            {
                rendered += "NULL";
                continue;
            }
            std::string value;
            for (const char c : text.GetAsUTF8())
            {
                if ('\0' == c)
                {
                    value += "\\0";
                }
                else
                {
                    value += c;
                }
            }
            const bool quoted = (Support::VARIANT_WSTRING == argument.GetType()) || (Support::VARIANT_STRING == argument.GetType());
            rendered += quoted ? ("\"" + value + "\"") : value;
        }
        return rendered;
    }
}
