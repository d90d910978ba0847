/*
 * Translates ODBC numbers into DSI connection property ids through two constant tables, one for
 * connection attributes and one for SQLGetInfo information types. Each table is sorted by its ODBC
 * number while compiling, so its rows may be written in any order, and a static_assert rejects a
 * number listed twice. Both public functions pass their table to the same binary search, which
 * reports a miss by returning false. The tables stay separate because the two number spaces
 * overlap: 113 is property 21 as an attribute but 63 as an information type.
 */
#include "DSI/DSIConnPropertyMaps.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Kelvo::DSI
{
    namespace
    {
        /// An ODBC number and the DSI connection property id it maps to.
        struct PropertyMapping
        {
            // The search key. It decides a row's place after sorting and may occur only once in a
            // table, though the other table may use the same number.
            std::int32_t m_odbcValue;
            // The answer handed to the caller. It need not be unique across the tables: property
            // 22, the current catalog, is reached from attribute 109 and from information type 16.
            std::int32_t m_propertyId;
        };

        // Takes the array by value, so the sort works on a copy and the result can initialise a
        // constexpr table. N has to match the rows written: surplus rows do not compile, while
        // places left over are filled with zeros, as a row {0, 0}.
        template <std::size_t N>
        constexpr std::array<PropertyMapping, N> SortedByOdbcValue(std::array<PropertyMapping, N> in_mappings)
        {
            // Only the ODBC number is compared. The rows {101, 16}, {115, 17}, {10001, 18}, {102,
            // 19} come out in the order 101, 102, 115, 10001, each keeping its property id.
            // std::sort promises nothing about the order of equal keys, so a repeated number would
            // have no defined winner. It can run at compile time from C++20 on.
            std::sort(in_mappings.begin(), in_mappings.end(),
                      [](const PropertyMapping& in_left, const PropertyMapping& in_right) {
                          return in_left.m_odbcValue < in_right.m_odbcValue;
                      });
            return in_mappings;
        }

        // Needs sorted input: equal numbers are found only because sorting has put them next to
        // each other. An unsorted array with the numbers 5, 7, 5 would pass, so call it on a
        // result of SortedByOdbcValue.
        template <std::size_t N>
        constexpr bool HasUniqueOdbcValues(const std::array<PropertyMapping, N>& in_sorted)
        {
            // Starts at 1 so that i - 1 is a valid index. With N of 0 or 1 there is no pair to
            // compare and the answer is true.
            for (std::size_t i = 1; i < N; ++i)
                {
                if (in_sorted[i - 1].m_odbcValue == in_sorted[i].m_odbcValue)
                {
                    return false;
                }
            }
            return true;
        }

        // Looks a number up by binary search, in about eight comparisons for 155 rows. The array
        // must be in ascending order of ODBC number, which the tables get from SortedByOdbcValue.
        // out_propertyId is written only on a hit, so a caller must test the result before using
        // it, or set a value of its own beforehand.
        template <std::size_t N>
        bool Find(const std::array<PropertyMapping, N>& in_sorted, std::int32_t in_odbcValue,
                  std::int32_t& out_propertyId)
        {
            // lower_bound gives the first row whose number is not less than the one sought. The
            // comparison takes the row on the left and the plain number on the right, the argument
            // order that lower_bound uses.
            const auto found = std::lower_bound(in_sorted.begin(), in_sorted.end(), in_odbcValue,
                                                [](const PropertyMapping& in_mapping, std::int32_t in_value) {
                                                    return in_mapping.m_odbcValue < in_value;
                                                });
            // The row found is a hit only if its number is equal. In the attribute table, 110
            // lands on the row for 111 and is rejected, and 20000 lands past the last row, 10001.
            // The end test has to come first, since the end iterator must not be dereferenced.
            if ((in_sorted.end() == found) || (found->m_odbcValue != in_odbcValue))
                {
                return false;
            }
            // For attribute 102 the search stops at that number's own row, so 19 is written and
            // true returned.
            out_propertyId = found->m_propertyId;
            return true;
        }

        // ODBC connection attribute -> DSI connection property id (the property's name in the
        // comment).
        constexpr std::array<PropertyMapping, 15> CONN_ATTRIBUTE_MAP =
            SortedByOdbcValue(std::array<PropertyMapping, 15>{{
                {101, 16}, // DSI_CONN_ACCESS_MODE
                {115, 17}, // DSI_CONN_ANSI_APP
                {10001, 18}, // DSI_CONN_AUTO_IPD
                {102, 19}, // DSI_CONN_AUTOCOMMIT
                {1209, 20}, // DSI_CONN_CONNECTION_DEAD
                {113, 21}, // DSI_CONN_CONNECTION_TIMEOUT
                {109, 22}, // DSI_CONN_CURRENT_CATALOG
                {103, 23}, // DSI_CONN_LOGIN_TIMEOUT
                {112, 24}, // DSI_CONN_PACKET_SIZE
                {111, 25}, // DSI_CONN_QUIET_MODE
                {108, 26}, // DSI_CONN_TRANSACTION_ISOLATION
                {122, 167}, // DSI_CONN_CONNECTION_STRING
                {123, 168}, // DSI_CONN_REFRESH_MODEL
                {106, 171}, // DSI_CONN_TRANSLATE_LIB
                {107, 172}, // DSI_CONN_TRANSLATE_OPTION
            }});
        // A second row for an attribute already listed, say another 102, stops the build here
        // instead of leaving the search to pick one of the two. A new row also needs the 15 raised
        // in both places. If two or more places were left without rows, their zero keys would
        // collide and fail this check too.
        static_assert(HasUniqueOdbcValues(CONN_ATTRIBUTE_MAP));

        // SQLGetInfo information type -> DSI connection property id. Each property is named
        // after its information type; the conversion masks are the SUPPORTED_SQL_..._CONVERSIONS
        // properties, and SQL_DATABASE_NAME (16) is the current catalog.
        constexpr std::array<PropertyMapping, 155> INFO_TYPE_MAP =
            SortedByOdbcValue(std::array<PropertyMapping, 155>{{
                {20, 1}, // DSI_CONN_ACCESSIBLE_PROCEDURES
                {19, 2}, // DSI_CONN_ACCESSIBLE_TABLES
                {169, 4}, // DSI_CONN_AGGREGATE_FUNCTIONS
                {117, 5}, // DSI_CONN_ALTER_DOMAIN
                {86, 6}, // DSI_CONN_ALTER_TABLE
                {82, 7}, // DSI_CONN_BOOKMARK_PERSISTENCE
                {114, 8}, // DSI_CONN_CATALOG_LOCATION
                {10003, 9}, // DSI_CONN_CATALOG_NAME
                {41, 10}, // DSI_CONN_CATALOG_NAME_SEPARATOR
                {42, 11}, // DSI_CONN_CATALOG_TERM
                {92, 12}, // DSI_CONN_CATALOG_USAGE
                {10004, 13}, // DSI_CONN_COLLATION_SEQ
                {87, 14}, // DSI_CONN_COLUMN_ALIAS
                {22, 15}, // DSI_CONN_CONCAT_NULL_BEHAVIOR
                {16, 22}, // DSI_CONN_CURRENT_CATALOG
                {48, 27}, // DSI_CONN_CONVERT_FUNCTIONS
                {74, 28}, // DSI_CONN_CORRELATION_NAME
                {127, 29}, // DSI_CONN_CREATE_ASSERTION
                {128, 30}, // DSI_CONN_CREATE_CHARACTER_SET
                {129, 31}, // DSI_CONN_CREATE_COLLATION
                {130, 32}, // DSI_CONN_CREATE_DOMAIN
                {131, 33}, // DSI_CONN_CREATE_SCHEMA
                {132, 34}, // DSI_CONN_CREATE_TABLE
                {133, 35}, // DSI_CONN_CREATE_TRANSLATION
                {134, 36}, // DSI_CONN_CREATE_VIEW
                {23, 37}, // DSI_CONN_CURSOR_COMMIT_BEHAVIOR
                {24, 38}, // DSI_CONN_CURSOR_ROLLBACK_BEHAVIOR
                {10001, 39}, // DSI_CONN_CURSOR_SENSITIVITY
                {25, 40}, // DSI_CONN_DATA_SOURCE_READ_ONLY
                {17, 41}, // DSI_CONN_DBMS_NAME
                {18, 42}, // DSI_CONN_DBMS_VER
                {119, 43}, // DSI_CONN_DATETIME_LITERALS
                {170, 44}, // DSI_CONN_DDL_INDEX
                {26, 45}, // DSI_CONN_DEFAULT_TXN_ISOLATION
                {10002, 46}, // DSI_CONN_DESCRIBE_PARAMETER
                {136, 47}, // DSI_CONN_DROP_ASSERTION
                {137, 48}, // DSI_CONN_DROP_CHARACTER_SET
                {138, 49}, // DSI_CONN_DROP_COLLATION
                {139, 50}, // DSI_CONN_DROP_DOMAIN
                {140, 51}, // DSI_CONN_DROP_SCHEMA
                {141, 52}, // DSI_CONN_DROP_TABLE
                {142, 53}, // DSI_CONN_DROP_TRANSLATION
                {143, 54}, // DSI_CONN_DROP_VIEW
                {27, 55}, // DSI_CONN_EXPRESSIONS_IN_ORDERBY
                {88, 56}, // DSI_CONN_GROUP_BY
                {28, 57}, // DSI_CONN_IDENTIFIER_CASE
                {29, 58}, // DSI_CONN_IDENTIFIER_QUOTE_CHAR
                {148, 59}, // DSI_CONN_INDEX_KEYWORDS
                {172, 60}, // DSI_CONN_INSERT_STATEMENT
                {73, 61}, // DSI_CONN_INTEGRITY
                {89, 62}, // DSI_CONN_KEYWORDS
                {113, 63}, // DSI_CONN_LIKE_ESCAPE_CLAUSE
                {10022, 64}, // DSI_CONN_MAX_ASYNC_CONCURRENT_STATEMENTS
                {112, 65}, // DSI_CONN_MAX_BINARY_LITERAL_LEN
                {34, 66}, // DSI_CONN_MAX_CATALOG_NAME_LEN
                {108, 67}, // DSI_CONN_MAX_CHAR_LITERAL_LEN
                {30, 68}, // DSI_CONN_MAX_COLUMN_NAME_LEN
                {97, 69}, // DSI_CONN_MAX_COLUMNS_IN_GROUP_BY
                {98, 70}, // DSI_CONN_MAX_COLUMNS_IN_INDEX
                {99, 71}, // DSI_CONN_MAX_COLUMNS_IN_ORDER_BY
                {100, 72}, // DSI_CONN_MAX_COLUMNS_IN_SELECT
                {101, 73}, // DSI_CONN_MAX_COLUMNS_IN_TABLE
                {1, 74}, // DSI_CONN_MAX_CONCURRENT_ACTIVITIES
                {31, 75}, // DSI_CONN_MAX_CURSOR_NAME_LEN
                {10005, 76}, // DSI_CONN_MAX_IDENTIFIER_LEN
                {102, 77}, // DSI_CONN_MAX_INDEX_SIZE
                {33, 78}, // DSI_CONN_MAX_PROCEDURE_NAME_LEN
                {104, 79}, // DSI_CONN_MAX_ROW_SIZE
                {103, 80}, // DSI_CONN_MAX_ROW_SIZE_INCLUDES_LONG
                {32, 81}, // DSI_CONN_MAX_SCHEMA_NAME_LEN
                {105, 82}, // DSI_CONN_MAX_STATEMENT_LEN
                {35, 83}, // DSI_CONN_MAX_TABLE_NAME_LEN
                {106, 84}, // DSI_CONN_MAX_TABLES_IN_SELECT
                {107, 85}, // DSI_CONN_MAX_USER_NAME_LEN
                {36, 86}, // DSI_CONN_MULT_RESULT_SETS
                {37, 87}, // DSI_CONN_MULTIPLE_ACTIVE_TXN
                {75, 88}, // DSI_CONN_NON_NULLABLE_COLUMNS
                {85, 89}, // DSI_CONN_NULL_COLLATION
                {49, 90}, // DSI_CONN_NUMERIC_FUNCTIONS
                {15, 91}, // DSI_CONN_ODBC_SQL_CONFORMANCE
                {115, 92}, // DSI_CONN_OJ_CAPABILITIES
                {90, 93}, // DSI_CONN_ORDER_BY_COLUMNS_IN_SELECT
                {38, 94}, // DSI_CONN_OUTER_JOINS
                {153, 95}, // DSI_CONN_PARAM_ARRAY_ROW_COUNTS
                {40, 96}, // DSI_CONN_PROCEDURE_TERM
                {21, 97}, // DSI_CONN_PROCEDURES
                {93, 98}, // DSI_CONN_QUOTED_IDENTIFIER_CASE
                {39, 99}, // DSI_CONN_SCHEMA_TERM
                {91, 100}, // DSI_CONN_SCHEMA_USAGE
                {13, 101}, // DSI_CONN_SERVER_NAME
                {94, 102}, // DSI_CONN_SPECIAL_CHARACTERS
                {118, 103}, // DSI_CONN_SQL_CONFORMANCE
                {50, 104}, // DSI_CONN_STRING_FUNCTIONS
                {95, 105}, // DSI_CONN_SUBQUERIES
                {53, 106}, // DSI_CONN_SUPPORTED_SQL_BIGINT_CONVERSIONS
                {54, 107}, // DSI_CONN_SUPPORTED_SQL_BINARY_CONVERSIONS
                {55, 108}, // DSI_CONN_SUPPORTED_SQL_BIT_CONVERSIONS
                {56, 109}, // DSI_CONN_SUPPORTED_SQL_CHAR_CONVERSIONS
                {173, 110}, // DSI_CONN_SUPPORTED_SQL_GUID_CONVERSIONS
                {57, 111}, // DSI_CONN_SUPPORTED_SQL_DATE_CONVERSIONS
                {58, 112}, // DSI_CONN_SUPPORTED_SQL_DECIMAL_CONVERSIONS
                {59, 113}, // DSI_CONN_SUPPORTED_SQL_DOUBLE_CONVERSIONS
                {60, 114}, // DSI_CONN_SUPPORTED_SQL_FLOAT_CONVERSIONS
                {61, 115}, // DSI_CONN_SUPPORTED_SQL_INTEGER_CONVERSIONS
                {124, 116}, // DSI_CONN_SUPPORTED_SQL_INTERVAL_YEAR_MONTH_CONVERSIONS
                {123, 117}, // DSI_CONN_SUPPORTED_SQL_INTERVAL_DAY_TIME_CONVERSIONS
                {71, 118}, // DSI_CONN_SUPPORTED_SQL_LONGVARBINARY_CONVERSIONS
                {62, 119}, // DSI_CONN_SUPPORTED_SQL_LONGVARCHAR_CONVERSIONS
                {63, 120}, // DSI_CONN_SUPPORTED_SQL_NUMERIC_CONVERSIONS
                {64, 121}, // DSI_CONN_SUPPORTED_SQL_REAL_CONVERSIONS
                {65, 122}, // DSI_CONN_SUPPORTED_SQL_SMALLINT_CONVERSIONS
                {66, 123}, // DSI_CONN_SUPPORTED_SQL_TIME_CONVERSIONS
                {67, 124}, // DSI_CONN_SUPPORTED_SQL_TIMESTAMP_CONVERSIONS
                {68, 125}, // DSI_CONN_SUPPORTED_SQL_TINYINT_CONVERSIONS
                {69, 126}, // DSI_CONN_SUPPORTED_SQL_VARBINARY_CONVERSIONS
                {70, 127}, // DSI_CONN_SUPPORTED_SQL_VARCHAR_CONVERSIONS
                {122, 128}, // DSI_CONN_SUPPORTED_SQL_WCHAR_CONVERSIONS
                {125, 129}, // DSI_CONN_SUPPORTED_SQL_WLONGVARCHAR_CONVERSIONS
                {126, 130}, // DSI_CONN_SUPPORTED_SQL_WVARCHAR_CONVERSIONS
                {51, 131}, // DSI_CONN_SYSTEM_FUNCTIONS
                {45, 132}, // DSI_CONN_TABLE_TERM
                {109, 133}, // DSI_CONN_TIMEDATE_ADD_INTERVALS
                {110, 134}, // DSI_CONN_TIMEDATE_DIFF_INTERVALS
                {52, 135}, // DSI_CONN_TIMEDATE_FUNCTIONS
                {46, 136}, // DSI_CONN_TXN_CAPABLE
                {72, 137}, // DSI_CONN_TXN_ISOLATION_OPTION
                {96, 138}, // DSI_CONN_UNION
                {47, 139}, // DSI_CONN_USER_NAME
                {120, 140}, // DSI_CONN_BATCH_ROW_COUNT
                {121, 141}, // DSI_CONN_BATCH_SUPPORT
                {144, 142}, // DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES1
                {145, 143}, // DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES2
                {146, 144}, // DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES1
                {147, 145}, // DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES2
                {149, 146}, // DSI_CONN_INFO_SCHEMA_VIEWS
                {150, 147}, // DSI_CONN_KEYSET_CURSOR_ATTRIBUTES1
                {151, 148}, // DSI_CONN_KEYSET_CURSOR_ATTRIBUTES2
                {154, 149}, // DSI_CONN_PARAM_ARRAY_SELECTS
                {11, 150}, // DSI_CONN_ROW_UPDATES
                {14, 151}, // DSI_CONN_SEARCH_PATTERN_ESCAPE
                {167, 152}, // DSI_CONN_STATIC_CURSOR_ATTRIBUTES1
                {168, 153}, // DSI_CONN_STATIC_CURSOR_ATTRIBUTES2
                {155, 154}, // DSI_CONN_SQL92_DATETIME_FUNCTIONS
                {156, 155}, // DSI_CONN_SQL92_FOREIGN_KEY_DELETE_RULE
                {157, 156}, // DSI_CONN_SQL92_FOREIGN_KEY_UPDATE_RULE
                {159, 157}, // DSI_CONN_SQL92_NUMERIC_VALUE_FUNCTIONS
                {160, 158}, // DSI_CONN_SQL92_PREDICATES
                {158, 159}, // DSI_CONN_SQL92_GRANT
                {161, 160}, // DSI_CONN_SQL92_RELATIONAL_JOIN_OPERATORS
                {162, 161}, // DSI_CONN_SQL92_REVOKE
                {163, 162}, // DSI_CONN_SQL92_ROW_VALUE_CONSTRUCTOR
                {164, 163}, // DSI_CONN_SQL92_STRING_FUNCTIONS
                {165, 164}, // DSI_CONN_SQL92_VALUE_EXPRESSIONS
                {6, 169}, // DSI_CONN_DRIVER_NAME
                {7, 170}, // DSI_CONN_DRIVER_VER
            }});
        // The same check for the larger table, whose rows do not stand in numeric order: 158 comes
        // after 160, and 6 and 7 close the list. To add an information type, put its row anywhere
        // and raise the 155 in both places.
        static_assert(HasUniqueOdbcValues(INFO_TYPE_MAP));
    }

    bool MapConnAttrToConnProperty(std::int32_t in_connAttribute, std::int32_t& out_propertyId)
    {
        // A false result says only that the table has no row for this number, not that the
        // attribute is invalid.
        return Find(CONN_ATTRIBUTE_MAP, in_connAttribute, out_propertyId);
    }

    bool FindDSIConnProperty(std::int32_t in_infoType, std::int32_t& out_propertyId)
    {
        // Searches the information types only. Type 16 gives property 22, type 1 gives 74, and 0
        // or 116 give false because no row has that number. An attribute number passed here by
        // mistake may still hit: 101 would give 73 instead of 16.
        return Find(INFO_TYPE_MAP, in_infoType, out_propertyId);
    }
}
