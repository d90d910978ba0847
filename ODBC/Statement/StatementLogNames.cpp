/*
 * Turns ODBC field identifiers and statement attribute numbers into their symbolic names for log
 * lines. Two constant tables hold the number and name pairs, and a template helper searches
 * whichever table a public method hands it. A number without an entry yields the text that method
 * supplies, so callers get a printable string for any input. Nothing here changes after
 * compilation, so calls need no lock and no particular order.
 */
#include "ODBC/Statement/StatementLogNames.h"

#include <algorithm>
#include <iterator>

namespace Kelvo::ODBC
{
    namespace
    {
        // One table row. The number is signed because the attribute table holds negative entries,
        // such as -1 for SQL_ATTR_CURSOR_SCROLLABLE. The name points to a string literal, so it
        // stays valid for the life of the program.
        struct StatementLogName
        {
            std::int32_t m_number;
            const char* m_name;
        };

        // Kept apart from the attribute table because the two number ranges overlap: 4 is
        // SQL_COLUMN_PRECISION here but SQL_ATTR_ASYNC_ENABLE there. Rows are in no numeric order,
        // which the linear search allows.
        constexpr StatementLogName FieldIdentifierNames[] = {
            {1010, "SQL_DESC_DATA_PTR"}, {1009, "SQL_DESC_INDICATOR_PTR"}, {1004, "SQL_DESC_OCTET_LENGTH_PTR"},
            {21, "SQL_DESC_ARRAY_STATUS_PTR"}, {24, "SQL_DESC_BIND_OFFSET_PTR"}, {34, "SQL_DESC_ROWS_PROCESSED_PTR"},
            {22, "SQL_DESC_BASE_COLUMN_NAME"}, {23, "SQL_DESC_BASE_TABLE_NAME"}, {17, "SQL_DESC_CATALOG_NAME"},
            {18, "SQL_DESC_LABEL"}, {27, "SQL_DESC_LITERAL_PREFIX"}, {28, "SQL_DESC_LITERAL_SUFFIX"},
            {29, "SQL_DESC_LOCAL_TYPE_NAME"}, {1011, "SQL_DESC_NAME"}, {16, "SQL_DESC_SCHEMA_NAME"},
            {15, "SQL_DESC_TABLE_NAME"}, {14, "SQL_DESC_TYPE_NAME"}, {1099, "SQL_DESC_ALLOC_TYPE"},
            {2, "SQL_DESC_CONCISE_TYPE"}, {1007, "SQL_DESC_DATETIME_INTERVAL_CODE"}, {9, "SQL_DESC_FIXED_PREC_SCALE"},
            {1008, "SQL_DESC_NULLABLE"}, {33, "SQL_DESC_PARAMETER_TYPE"}, {1005, "SQL_DESC_PRECISION"},
            {35, "SQL_DESC_ROWVER"}, {1006, "SQL_DESC_SCALE"}, {13, "SQL_DESC_SEARCHABLE"},
            {1002, "SQL_DESC_TYPE"}, {1012, "SQL_DESC_UNNAMED"}, {8, "SQL_DESC_UNSIGNED"},
            {10, "SQL_DESC_UPDATABLE"}, {1001, "SQL_DESC_COUNT"}, {5, "SQL_COLUMN_SCALE"},
            {11, "SQL_DESC_AUTO_UNIQUE_VALUE"}, {12, "SQL_DESC_CASE_SENSITIVE"}, {26, "SQL_DESC_DATETIME_INTERVAL_PRECISION"},
            {32, "SQL_DESC_NUM_PREC_RADIX"}, {4, "SQL_COLUMN_PRECISION"}, {6, "SQL_DESC_DISPLAY_SIZE"},
            {1013, "SQL_DESC_OCTET_LENGTH"}, {3, "SQL_COLUMN_LENGTH"}, {25, "SQL_DESC_BIND_TYPE"},
            {1003, "SQL_DESC_LENGTH"}, {20, "SQL_DESC_ARRAY_SIZE"}, {16385, "SQL_DESC_DATA_SOURCE_TYPE"},
        };
        // Stops the build when a row is added or lost without this count being changed with it.
        static_assert(45 == std::size(FieldIdentifierNames));

        constexpr StatementLogName StatementAttributeNames[] = {
            {10011, "SQL_ATTR_APP_PARAM_DESC"}, {10010, "SQL_ATTR_APP_ROW_DESC"}, {4, "SQL_ATTR_ASYNC_ENABLE"},
            {7, "SQL_ATTR_CONCURRENCY"}, {-1, "SQL_ATTR_CURSOR_SCROLLABLE"}, {-2, "SQL_ATTR_CURSOR_SENSITIVITY"},
            {6, "SQL_ATTR_CURSOR_TYPE"}, {15, "SQL_ATTR_ENABLE_AUTO_IPD"}, {10013, "SQL_ATTR_IMP_PARAM_DESC"},
            {10012, "SQL_ATTR_IMP_ROW_DESC"}, {3, "SQL_ATTR_MAX_LENGTH"}, {1, "SQL_ATTR_MAX_ROWS"},
            {10014, "SQL_ATTR_METADATA_ID"}, {2, "SQL_ATTR_NOSCAN"}, {17, "SQL_ATTR_PARAM_BIND_OFFSET_PTR"},
            {18, "SQL_ATTR_PARAM_BIND_TYPE"}, {19, "SQL_ATTR_PARAM_OPERATION_PTR"}, {20, "SQL_ATTR_PARAM_STATUS_PTR"},
            {21, "SQL_ATTR_PARAMS_PROCESSED_PTR"}, {22, "SQL_ATTR_PARAMSET_SIZE"}, {27, "SQL_ATTR_ROW_ARRAY_SIZE"},
            {23, "SQL_ATTR_ROW_BIND_OFFSET_PTR"}, {5, "SQL_ATTR_ROW_BIND_TYPE"}, {24, "SQL_ATTR_ROW_OPERATION_PTR"},
            {25, "SQL_ATTR_ROW_STATUS_PTR"}, {26, "SQL_ATTR_ROWS_FETCHED_PTR"}, {0, "SQL_ATTR_QUERY_TIMEOUT"},
            {11, "SQL_ATTR_RETRIEVE_DATA"}, {14, "SQL_ATTR_ROW_NUMBER"}, {12, "SQL_ATTR_USE_BOOKMARKS"},
            {9, "SQL_ROWSET_SIZE"}, {30, "SQL_ATTR_SAMPLE_SIZE"}, {31, "SQL_ATTR_DYNAMIC_COLUMNS"},
            {32, "SQL_ATTR_TYPE_EXCEPTION_BEHAVIOR"}, {33, "SQL_ATTR_LENGTH_EXCEPTION_BEHAVIOR"},
        };
        static_assert(35 == std::size(StatementAttributeNames));

        // Taking the array by reference lets the compiler deduce its size N, so one helper serves
        // both tables and no length has to be passed along.
        template <std::size_t N>
        const char* FindStatementLogName(const StatementLogName (&in_table)[N], std::int32_t in_number, const char* in_unknown)
        {
            // Scans from the front and stops at the first match, so if a number were entered
            // twice, the later row would not be reached.
            const auto found = std::find_if(std::begin(in_table), std::end(in_table), [in_number](const StatementLogName& in_entry) {
                return in_entry.m_number == in_number;
            });
            // The end position means that no row matched and must not be dereferenced. For
            // example, 999 is in neither table and gives the caller's fallback text.
            return (found == std::end(in_table)) ? in_unknown : found->m_name;
        }
    }

    const char* StatementLogNames::GetFieldIdentifierName(std::int32_t in_fieldIdentifier)
    {
        return FindStatementLogName(FieldIdentifierNames, in_fieldIdentifier, "Unknown FieldIdentifier");
    }

    const char* StatementLogNames::GetAttributeName(std::int32_t in_attribute)
    {
        return FindStatementLogName(StatementAttributeNames, in_attribute, "Unknown Attribute");
    }
}
