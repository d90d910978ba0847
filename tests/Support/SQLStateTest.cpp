/*
 * Checks how SQLState values are made from diagnostic states, from strings and from untidy text,
 * and how diagnostic states are named. Two tables drive the work: s_states has one row for each
 * diagnostic state, at the index equal to its value, and s_trimmed pairs raw text with the five
 * characters expected from it. The constructors are strict and end the process on a bad value or
 * length, which the death test covers. FromTrimmedString is the tolerant way in and has to produce
 * a set state from every input in its table.
 */
#include "Support/SQLState.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        // Every diagnostic state with the ODBC 3 SQLSTATE it reports.
        struct StateRow
        {
            // Must equal the row's index in s_states, because the test walks the table by state
            // number.
            DiagState m_state;
            // The enumerator's spelling, which GetDiagStateName has to return exactly.
            const char* m_name;
            const char* m_sqlState;
        };

        // The order is that of the enum values, starting at 0 with DIAG_GENERAL_WARNING. A new
        // state needs its row at the position of its value; appending it elsewhere shifts the rows
        // in between and fails the index check.
        const StateRow s_states[] = {
            {DIAG_GENERAL_WARNING, "DIAG_GENERAL_WARNING", "01000"},
            {DIAG_CURSOR_OPER_CONFLICT, "DIAG_CURSOR_OPER_CONFLICT", "01001"},
            {DIAG_DISCONNECT_ERR, "DIAG_DISCONNECT_ERR", "01002"},
            {DIAG_NULL_VAL_ELIM_IN_SET_FUNC, "DIAG_NULL_VAL_ELIM_IN_SET_FUNC", "01003"},
            {DIAG_STR_RIGHT_TRUNC_WARNING, "DIAG_STR_RIGHT_TRUNC_WARNING", "01004"},
            {DIAG_PRIVILEGE_NOT_REVOKED, "DIAG_PRIVILEGE_NOT_REVOKED", "01006"},
            {DIAG_PRIVILEGE_NOT_GRANTED, "DIAG_PRIVILEGE_NOT_GRANTED", "01007"},
            {DIAG_INVALID_CONN_STR_ATTR, "DIAG_INVALID_CONN_STR_ATTR", "01S00"},
            {DIAG_ERR_IN_ROW, "DIAG_ERR_IN_ROW", "01S01"},
            {DIAG_OPT_VAL_CHANGED, "DIAG_OPT_VAL_CHANGED", "01S02"},
            {DIAG_CANCEL_TREATED_AS_CLOSE, "DIAG_CANCEL_TREATED_AS_CLOSE", "01S05"},
            {DIAG_FETCH_BEFORE_FIRST_ROWSET_RETURNED, "DIAG_FETCH_BEFORE_FIRST_ROWSET_RETURNED", "01S06"},
            {DIAG_FRACTIONAL_TRUNC, "DIAG_FRACTIONAL_TRUNC", "01S07"},
            {DIAG_ERR_SAVING_FILE_DSN, "DIAG_ERR_SAVING_FILE_DSN", "01S08"},
            {DIAG_INVALID_KEYWORD, "DIAG_INVALID_KEYWORD", "01S09"},
            {DIAG_WRONG_NUM_PARAMS, "DIAG_WRONG_NUM_PARAMS", "07001"},
            {DIAG_WRONG_COUNT_FIELD, "DIAG_WRONG_COUNT_FIELD", "07002"},
            {DIAG_PREPD_STMT_NOT_CURSOR_SPEC, "DIAG_PREPD_STMT_NOT_CURSOR_SPEC", "07005"},
            {DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, "DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION", "07006"},
            {DIAG_INVALID_DSCPTR_INDEX, "DIAG_INVALID_DSCPTR_INDEX", "07009"},
            {DIAG_INVALID_DFLT_PARAM, "DIAG_INVALID_DFLT_PARAM", "07S01"},
            {DIAG_CLIENT_CANT_CONNECT, "DIAG_CLIENT_CANT_CONNECT", "08001"},
            {DIAG_CONN_NAME_IN_USE, "DIAG_CONN_NAME_IN_USE", "08002"},
            {DIAG_CONN_DOES_NOT_EXIST, "DIAG_CONN_DOES_NOT_EXIST", "08003"},
            {DIAG_SERVER_REJECTED_CONN, "DIAG_SERVER_REJECTED_CONN", "08004"},
            {DIAG_CONN_FAILURE_IN_TRANSACTION, "DIAG_CONN_FAILURE_IN_TRANSACTION", "08007"},
            {DIAG_COMM_LINK_FAILURE, "DIAG_COMM_LINK_FAILURE", "08S01"},
            {DIAG_CARDINALITY_VIOLATION_MORE_THAN_ONE_ROW, "DIAG_CARDINALITY_VIOLATION_MORE_THAN_ONE_ROW", "21000"},
            {DIAG_INSERT_VAL_LIST_COL_LIST_MISMATCH, "DIAG_INSERT_VAL_LIST_COL_LIST_MISMATCH", "21S01"},
            {DIAG_DEGREE_DERIVED_TABLE_COL_LIST_MISMATCH, "DIAG_DEGREE_DERIVED_TABLE_COL_LIST_MISMATCH", "21S02"},
            {DIAG_STR_RIGHT_TRUNC_ERR, "DIAG_STR_RIGHT_TRUNC_ERR", "22001"},
            {DIAG_INDICATOR_VAR_NOT_SUPPLIED, "DIAG_INDICATOR_VAR_NOT_SUPPLIED", "22002"},
            {DIAG_NUM_VAL_OUT_OF_RANGE, "DIAG_NUM_VAL_OUT_OF_RANGE", "22003"},
            {DIAG_INVALID_DATETIME_FMAT, "DIAG_INVALID_DATETIME_FMAT", "22007"},
            {DIAG_DATETIME_OVERFLOW, "DIAG_DATETIME_OVERFLOW", "22008"},
            {DIAG_DIV_BY_ZERO, "DIAG_DIV_BY_ZERO", "22012"},
            {DIAG_INTERVAL_OVERFLOW, "DIAG_INTERVAL_OVERFLOW", "22015"},
            {DIAG_INVALID_CHAR_VAL_FOR_CAST, "DIAG_INVALID_CHAR_VAL_FOR_CAST", "22018"},
            {DIAG_INVALID_ESC_CHAR, "DIAG_INVALID_ESC_CHAR", "22019"},
            {DIAG_INVALID_ESC_SQNCE, "DIAG_INVALID_ESC_SQNCE", "22025"},
            {DIAG_STR_LEN_MISMATCH, "DIAG_STR_LEN_MISMATCH", "22026"},
            {DIAG_INTEG_CONSTRAINT_VIOLATION, "DIAG_INTEG_CONSTRAINT_VIOLATION", "23000"},
            {DIAG_INVALID_CURSOR_STATE, "DIAG_INVALID_CURSOR_STATE", "24000"},
            {DIAG_INVALID_TRANSACTION_STATE, "DIAG_INVALID_TRANSACTION_STATE", "25000"},
            {DIAG_TRANSACTION_STATE_UNKNOWN, "DIAG_TRANSACTION_STATE_UNKNOWN", "25S01"},
            {DIAG_TRANSACTION_STILL_ACTIVE, "DIAG_TRANSACTION_STILL_ACTIVE", "25S02"},
            {DIAG_TRANSACTION_ROLLED_BACK, "DIAG_TRANSACTION_ROLLED_BACK", "25S03"},
            {DIAG_INVALID_AUTH_SPEC, "DIAG_INVALID_AUTH_SPEC", "28000"},
            {DIAG_INVALID_CURSOR_NAME, "DIAG_INVALID_CURSOR_NAME", "34000"},
            {DIAG_DUPLICATE_CURSOR_NAME, "DIAG_DUPLICATE_CURSOR_NAME", "3C000"},
            {DIAG_INVALID_CATALOG_NAME, "DIAG_INVALID_CATALOG_NAME", "3D000"},
            {DIAG_INVALID_SCHEMA_NAME, "DIAG_INVALID_SCHEMA_NAME", "3F000"},
            {DIAG_TRANSACTION_SERIALIZATION_FAILURE, "DIAG_TRANSACTION_SERIALIZATION_FAILURE", "40001"},
            {DIAG_TRANSACTION_INTEG_CONSTRAINT_VIOLATION, "DIAG_TRANSACTION_INTEG_CONSTRAINT_VIOLATION", "40002"},
            {DIAG_STMT_COMPLETION_UNKNOWN, "DIAG_STMT_COMPLETION_UNKNOWN", "40003"},
            {DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, "DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION", "42000"},
            {DIAG_BASE_TABLE_OR_VIEW_EXISTS, "DIAG_BASE_TABLE_OR_VIEW_EXISTS", "42S01"},
            {DIAG_BASE_TABLE_OR_VIEW_MISSING, "DIAG_BASE_TABLE_OR_VIEW_MISSING", "42S02"},
            {DIAG_INDEX_EXISTS, "DIAG_INDEX_EXISTS", "42S11"},
            {DIAG_INDEX_MISSING, "DIAG_INDEX_MISSING", "42S12"},
            {DIAG_COLUMN_EXISTS, "DIAG_COLUMN_EXISTS", "42S21"},
            {DIAG_COLUMN_MISSING, "DIAG_COLUMN_MISSING", "42S22"},
            {DIAG_WITH_CHECK_OPTION_VIOLATION, "DIAG_WITH_CHECK_OPTION_VIOLATION", "44000"},
            {DIAG_GENERAL_ERROR, "DIAG_GENERAL_ERROR", "HY000"},
            {DIAG_MEM_ALLOC_ERR, "DIAG_MEM_ALLOC_ERR", "HY001"},
            {DIAG_INVALID_APP_BUFFER_TYPE, "DIAG_INVALID_APP_BUFFER_TYPE", "HY003"},
            {DIAG_INVALID_SQL_DATA_TYPE, "DIAG_INVALID_SQL_DATA_TYPE", "HY004"},
            {DIAG_STMT_NOT_PREPARED, "DIAG_STMT_NOT_PREPARED", "HY007"},
            {DIAG_OPER_CANCELED, "DIAG_OPER_CANCELED", "HY008"},
            {DIAG_INVALID_NULL_PTR, "DIAG_INVALID_NULL_PTR", "HY009"},
            {DIAG_FUNC_SQNCE_ERR, "DIAG_FUNC_SQNCE_ERR", "HY010"},
            {DIAG_ATTR_CANT_BE_SET, "DIAG_ATTR_CANT_BE_SET", "HY011"},
            {DIAG_INVALID_TRANSACTION_OPCODE, "DIAG_INVALID_TRANSACTION_OPCODE", "HY012"},
            {DIAG_MEM_MGMT_ERR, "DIAG_MEM_MGMT_ERR", "HY013"},
            {DIAG_TOO_MANY_HANDLES, "DIAG_TOO_MANY_HANDLES", "HY014"},
            {DIAG_NO_CURSOR_NAME, "DIAG_NO_CURSOR_NAME", "HY015"},
            {DIAG_CANT_MODIFY_ROW_DSCPTR, "DIAG_CANT_MODIFY_ROW_DSCPTR", "HY016"},
            {DIAG_INVALID_USE_AUTO_DSCPTR_HANDLE, "DIAG_INVALID_USE_AUTO_DSCPTR_HANDLE", "HY017"},
            {DIAG_SERVER_DECLINED_CANCEL, "DIAG_SERVER_DECLINED_CANCEL", "HY018"},
            {DIAG_NON_CHAR_NON_BINARY_SENT_IN_PIECES, "DIAG_NON_CHAR_NON_BINARY_SENT_IN_PIECES", "HY019"},
            {DIAG_NULL_CONCAT, "DIAG_NULL_CONCAT", "HY020"},
            {DIAG_INCONSISTENT_DSCPTR_INFO, "DIAG_INCONSISTENT_DSCPTR_INFO", "HY021"},
            {DIAG_INVALID_ATTR_VAL, "DIAG_INVALID_ATTR_VAL", "HY024"},
            {DIAG_INVALID_STR_OR_BUFFER_LENGTH, "DIAG_INVALID_STR_OR_BUFFER_LENGTH", "HY090"},
            {DIAG_INVALID_DSCPTR_FIELD_IDENT, "DIAG_INVALID_DSCPTR_FIELD_IDENT", "HY091"},
            {DIAG_INVALID_ATTR_OPT_IDENT, "DIAG_INVALID_ATTR_OPT_IDENT", "HY092"},
            {DIAG_FUNC_TYPE_OUT_OF_RANGE, "DIAG_FUNC_TYPE_OUT_OF_RANGE", "HY095"},
            {DIAG_INVALID_INFO_TYPE, "DIAG_INVALID_INFO_TYPE", "HY096"},
            {DIAG_COL_TYPE_OUT_OF_RANGE, "DIAG_COL_TYPE_OUT_OF_RANGE", "HY097"},
            {DIAG_SCOPE_TYPE_OUT_OF_RANGE, "DIAG_SCOPE_TYPE_OUT_OF_RANGE", "HY098"},
            {DIAG_NULLABLE_TYPE_OUT_OF_RANGE, "DIAG_NULLABLE_TYPE_OUT_OF_RANGE", "HY099"},
            {DIAG_UNIQUENESS_OPT_OUT_OF_RANGE, "DIAG_UNIQUENESS_OPT_OUT_OF_RANGE", "HY100"},
            {DIAG_ACCURACY_OPT_OUT_OF_RANGE, "DIAG_ACCURACY_OPT_OUT_OF_RANGE", "HY101"},
            {DIAG_INVALID_RETRIEVAL_CODE, "DIAG_INVALID_RETRIEVAL_CODE", "HY103"},
            {DIAG_INVALID_PRECISION_OR_SCALE, "DIAG_INVALID_PRECISION_OR_SCALE", "HY104"},
            {DIAG_INVALID_PARAM_TYPE, "DIAG_INVALID_PARAM_TYPE", "HY105"},
            {DIAG_FETCH_TYPE_OUT_OF_RANGE, "DIAG_FETCH_TYPE_OUT_OF_RANGE", "HY106"},
            {DIAG_ROW_VAL_OUT_OF_RANGE, "DIAG_ROW_VAL_OUT_OF_RANGE", "HY107"},
            {DIAG_INVALID_CURSOR_POS, "DIAG_INVALID_CURSOR_POS", "HY109"},
            {DIAG_INVALID_DRVR_COMPLETION, "DIAG_INVALID_DRVR_COMPLETION", "HY110"},
            {DIAG_INVALID_BOOKMARK_VALUE, "DIAG_INVALID_BOOKMARK_VALUE", "HY111"},
            {DIAG_OPTL_FEAT_NOT_IMPLD, "DIAG_OPTL_FEAT_NOT_IMPLD", "HYC00"},
            {DIAG_TIMEOUT_EXPIRED, "DIAG_TIMEOUT_EXPIRED", "HYT00"},
            {DIAG_CONN_TIMEOUT_EXPIRED, "DIAG_CONN_TIMEOUT_EXPIRED", "HYT01"},
            {DIAG_NO_DSN_OR_DRVR_AND_DIALOG_PROHIBITED, "DIAG_NO_DSN_OR_DRVR_AND_DIALOG_PROHIBITED", "IM007"},
            {DIAG_DIALOG_FAILED, "DIAG_DIALOG_FAILED", "IM008"},
            {DIAG_CANT_LOAD_TRANS_DLL, "DIAG_CANT_LOAD_TRANS_DLL", "IM009"},
        };
        // Stops the build when a state is added without a row, or a row without a state. It
        // compares only the number of rows; their order is checked when the test runs.
        static_assert(sizeof(s_states) / sizeof(s_states[0]) == DIAG_STATE_COUNT, "one row per state");

        TEST(SQLStateTest, EveryDiagnosticStateHasItsSqlState)
        {
            for (std::int32_t i = 0; i < DIAG_STATE_COUNT; ++i)
            {
                // For i = 63, for example, this is the row of DIAG_GENERAL_ERROR: its value must
                // be 63, its SQLSTATE HY000 and its name "DIAG_GENERAL_ERROR".
                const StateRow& row = s_states[i];
                SCOPED_TRACE(row.m_name);
                // Together with the count checked at compile time, this shows that the states run
                // from 0 to DIAG_STATE_COUNT - 1 without gaps.
                EXPECT_EQ(i, row.m_state);
                const SQLState state(row.m_state);
                EXPECT_TRUE(state.IsSet());
                EXPECT_STREQ(row.m_sqlState, state.GetCString());
                EXPECT_STREQ(row.m_name, GetDiagStateName(row.m_state));
            }
            // Unlike the constructor, the name lookup accepts values outside the table.
            // DIAG_INVALID has a name of its own.
            EXPECT_STREQ("DIAG_INVALID", GetDiagStateName(DIAG_INVALID));
            // The table has 107 rows, 0 to 106, so 107 is the first value past the end. This
            // number, and the one in the death test, must move up when a state is added.
            EXPECT_STREQ("DIAG_UNKNOWN", GetDiagStateName(DiagState(107)));
        }

        TEST(SQLStateTest, ValueLayoutAndUnsetState)
        {
            const SQLState unset;
            // A default-constructed state is distinct from the text "00000": it is not set and
            // reads as an empty string.
            EXPECT_FALSE(unset.IsSet());
            EXPECT_STREQ("", unset.GetCString());

            const SQLState state("42S02");
            // The copy reads eight bytes from the object, so SQLState must be at least that large.
            char bytes[8];
            std::memcpy(bytes, &state, sizeof(bytes));
            // Compares the raw bytes and not just the text: five characters, then three zero
            // bytes. A string comparison would stop at the first zero and miss leftover bytes in
            // the last two.
            EXPECT_EQ(0, std::memcmp(bytes, "42S02\0\0\0", 8));
            // The same value must come out equal whether it was made from a diagnostic state, a C
            // string or a kelvo_string.
            EXPECT_EQ(SQLState(DIAG_BASE_TABLE_OR_VIEW_MISSING), state);
            EXPECT_NE(SQLState(DIAG_GENERAL_ERROR), state);
            EXPECT_EQ(state, SQLState(kelvo_string("42S02")));
        }

        // GoogleTest runs suites whose names end in DeathTest before the others, which is why this
        // one is not part of SQLStateTest.
        TEST(SQLStateDeathTest, InvalidStatesEndTheProcess)
        {
            // The type of the argument selects the constructor under test: DiagState, C string or
            // kelvo_string. A string literal arrives as const char*, because a parameter declared
            // auto decays arrays.
            const auto make = [](auto in_argument) {
                const SQLState state(in_argument);
                return state.IsSet();
            };
            // The values 107 and -1 lie just outside the two ends of the valid range 0 to 106.
            EXPECT_DEATH(make(DiagState(107)), "Invalid enum value 107");
            EXPECT_DEATH(make(DIAG_INVALID), "Invalid enum value -1");
            // Four characters are one too few. The message gives the length found and the length
            // required, and its parentheses are escaped for the regular expression.
            EXPECT_DEATH(make("HY00"), "strlen\\(in_sqlState\\) == 4 != 5");
            // The cast is needed because a bare nullptr would be deduced as std::nullptr_t and not
            // as a C string.
            EXPECT_DEATH(make(static_cast<const char*>(nullptr)), "Assertion Failed: in_sqlState");
            // Six characters are one too many. This constructor checks size() and not strlen, so
            // its message differs from that of the C string.
            EXPECT_DEATH(make(kelvo_string("HY0000")), "CHAR_SIZE == in_sqlState.size\\(\\)");
        }

        // Texts from outside (a server's SQLSTATE): trimmed, padded or cut, never fatal.
        struct TrimmedRow
        {
            // A std::string because some inputs contain NUL bytes. Those rows pass the length
            // explicitly, since construction from a plain literal would stop at the first NUL.
            std::string m_input;
            const char* m_expected;
        };

        // White space is removed at the ends only, so "H Y" keeps its blank and is padded to "H
        // Y00". Short text is filled with zeros on the right ("42" gives 42000) and long text
        // loses its tail ("08S01X" gives 08S01). Replacement works byte by byte: the two bytes
        // \xC3\xA9 become two zeros, and with 123 after them the result is 00123. Some literals
        // are split in two because an escape would otherwise take in the characters after it, as
        // "\x01" followed by 2 would read as one longer hex number.
        const TrimmedRow s_trimmed[] = {
            {"  HY000\r\n", "HY000"},
            {"42", "42000"},
            {"", "00000"},
            {"\t", "00000"},
            {" \v\n\t\r\f", "00000"},
            {"08S01X", "08S01"},
            {"H Y", "H Y00"},
            // NUL and control bytes in the middle read as the padding digit.
            {std::string("HY\0" "00", 5), "HY000"},
            {std::string("\0\0\0\0\0", 5), "00000"},
            {"4\x01" "2\x7F" "1", "40201"},
            {"\xC3\xA9" "123", "00123"},
            {std::string("08\0", 3), "08000"},
        };

        // The constructors refuse a text of the wrong length, but here the same kind of input has
        // to give a usable state.
        TEST(SQLStateTest, FromTrimmedStringAcceptsAnyText)
        {
            for (const TrimmedRow& row : s_trimmed)
            {
                // PrintToString writes control and NUL bytes as escapes, so the trace of a failing
                // row stays readable.
                SCOPED_TRACE(::testing::PrintToString(row.m_input));
                const SQLState state = SQLState::FromTrimmedString(row.m_input);
                // Holds for empty and blank input too: these become "00000", which counts as set,
                // unlike a default-constructed state.
                EXPECT_TRUE(state.IsSet());
                // The comparison ends at the first NUL, so a NUL left in the middle would show as
                // a text shorter than the five characters expected.
                EXPECT_STREQ(row.m_expected, state.GetCString());
            }
        }
    }
}
