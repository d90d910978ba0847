/*
 * Checks the table that gives each SupportErrorType its diagnostic state and message key. Chosen
 * rows are compared exactly, then a sweep over the whole range asks only that state and key are
 * filled in. Values outside the table must make the constructor throw.
 */
#include "Support/Exceptions/SupportError.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        // One expected table row: the type to construct from, then the state and key the error
        // must report.
        struct ErrorRow
        {
            SupportErrorType m_type;
            DiagState m_state;
            const char16_t* m_key;
        };

        // The rows at the group boundaries of the table.
        const ErrorRow s_rows[] = {
            {KV_ERR_STR_RIGHT_TRUNC, DIAG_STR_RIGHT_TRUNC_WARNING, u"StrRightTrunc"},
            {KV_ERR_INVALID_MULTI_FIELD_INTERVAL_CONVERSION, DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, u"InvalidMultiFieldIntervalConversion"},
            {KV_ERR_INVALID_GUID_VALUE, DIAG_INVALID_CHAR_VAL_FOR_CAST, u"InvalidGuidValue"},
            {KV_ERR_CONV_INVALID_DATA, DIAG_GENERAL_ERROR, u"ConvInvalidData"},
            {KV_ERR_TDW_NUMERIC_STRING, DIAG_INVALID_CHAR_VAL_FOR_CAST, u"TDWNumericStringError"},
            {KV_ERR_INVALID_PARAM_SQL_TYPE, DIAG_INVALID_SQL_DATA_TYPE, u"InvalidParamSqlDataType"},
            {KV_ERR_OUT_OF_MEMORY, DIAG_MEM_MGMT_ERR, u"OutOfMemoryError"},
            {KV_ERR_OUT_OF_MEM_TO_SERIALIZE, DIAG_MEM_MGMT_ERR, u"OutOfMemToSerialize"},
            {KV_ERR_NO_SECURITY_API, DIAG_GENERAL_ERROR, u"NoSecurityAPI"},
            {KV_ERR_PARSE_CONN_STR, DIAG_GENERAL_ERROR, u"InvalidConnStr"},
            {KV_ERR_PROCESS_HANDLE, DIAG_GENERAL_ERROR, u"ProcessHandleError"},
        };

        TEST(SupportErrorTest, RowsOfTheTable)
        {
            for (const ErrorRow& row : s_rows)
            {
                // Adds the numeric type to failure output, since all rows share the same
                // expectation lines.
                SCOPED_TRACE(static_cast<int>(row.m_type));
                const SupportError error(row.m_type);
                EXPECT_EQ(row.m_state, error.GetDiagState());
                EXPECT_EQ(row.m_key, error.GetMessageKey().GetAsPlatformWString());
                // An error built from a type alone carries no position, which reads as -1 for both
                // row and column.
                EXPECT_EQ(-1, error.GetRowNumber());
                EXPECT_EQ(-1, error.GetColumnNumber());
            }
            // Every type has a row with a state and a key.
            for (std::int32_t type = KV_ERR_MIN; type <= KV_ERR_MAX; ++type)
            {
                // The loop counts in an integer because a plain enum has no built-in ++, so the
                // value is cast back. The braces matter: with parentheses this line would declare
                // a function named error.
                const SupportError error{SupportErrorType(type)};
                EXPECT_NE(DIAG_INVALID, error.GetDiagState());
                EXPECT_GT(error.GetMessageKey().GetLength(), 0);
            }
        }

        TEST(SupportErrorTest, TypesOutsideTheTableAreAssertions)
        {
            // One value on each side of the table. A new type numbered 79 would make this clash
            // with the sweep above, so the number has to move with the table.
            EXPECT_THROW(SupportError{SupportErrorType(79)}, std::runtime_error);
            EXPECT_THROW(SupportError{SupportErrorType(-1)}, std::runtime_error);
        }
    }
}
