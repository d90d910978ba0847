#include "Support/SQLState.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    namespace
    {
        // The ODBC 3 SQLSTATE of each diagnostic state, indexed by the state.
        constexpr std::array<const char*, DIAG_STATE_COUNT> s_sqlStates = {
            "01000", // DIAG_GENERAL_WARNING
            "01001", // DIAG_CURSOR_OPER_CONFLICT
            "01002", // DIAG_DISCONNECT_ERR
            "01003", // DIAG_NULL_VAL_ELIM_IN_SET_FUNC
            "01004", // DIAG_STR_RIGHT_TRUNC_WARNING
            "01006", // DIAG_PRIVILEGE_NOT_REVOKED
            "01007", // DIAG_PRIVILEGE_NOT_GRANTED
            "01S00", // DIAG_INVALID_CONN_STR_ATTR
            "01S01", // DIAG_ERR_IN_ROW
            "01S02", // DIAG_OPT_VAL_CHANGED
            "01S05", // DIAG_CANCEL_TREATED_AS_CLOSE
            "01S06", // DIAG_FETCH_BEFORE_FIRST_ROWSET_RETURNED
            "01S07", // DIAG_FRACTIONAL_TRUNC
            "01S08", // DIAG_ERR_SAVING_FILE_DSN
            "01S09", // DIAG_INVALID_KEYWORD
            "07001", // DIAG_WRONG_NUM_PARAMS
            "07002", // DIAG_WRONG_COUNT_FIELD
            "07005", // DIAG_PREPD_STMT_NOT_CURSOR_SPEC
            "07006", // DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION
            "07009", // DIAG_INVALID_DSCPTR_INDEX
            "07S01", // DIAG_INVALID_DFLT_PARAM
            "08001", // DIAG_CLIENT_CANT_CONNECT
            "08002", // DIAG_CONN_NAME_IN_USE
            "08003", // DIAG_CONN_DOES_NOT_EXIST
            "08004", // DIAG_SERVER_REJECTED_CONN
            "08007", // DIAG_CONN_FAILURE_IN_TRANSACTION
            "08S01", // DIAG_COMM_LINK_FAILURE
            "21000", // DIAG_CARDINALITY_VIOLATION_MORE_THAN_ONE_ROW
            "21S01", // DIAG_INSERT_VAL_LIST_COL_LIST_MISMATCH
            "21S02", // DIAG_DEGREE_DERIVED_TABLE_COL_LIST_MISMATCH
            "22001", // DIAG_STR_RIGHT_TRUNC_ERR
            "22002", // DIAG_INDICATOR_VAR_NOT_SUPPLIED
            "22003", // DIAG_NUM_VAL_OUT_OF_RANGE
            "22007", // DIAG_INVALID_DATETIME_FMAT
            "22008", // DIAG_DATETIME_OVERFLOW
            "22012", // DIAG_DIV_BY_ZERO
            "22015", // DIAG_INTERVAL_OVERFLOW
            "22018", // DIAG_INVALID_CHAR_VAL_FOR_CAST
            "22019", // DIAG_INVALID_ESC_CHAR
            "22025", // DIAG_INVALID_ESC_SQNCE
            "22026", // DIAG_STR_LEN_MISMATCH
            "23000", // DIAG_INTEG_CONSTRAINT_VIOLATION
            "24000", // DIAG_INVALID_CURSOR_STATE
            "25000", // DIAG_INVALID_TRANSACTION_STATE
            "25S01", // DIAG_TRANSACTION_STATE_UNKNOWN
            "25S02", // DIAG_TRANSACTION_STILL_ACTIVE
            "25S03", // DIAG_TRANSACTION_ROLLED_BACK
            "28000", // DIAG_INVALID_AUTH_SPEC
            "34000", // DIAG_INVALID_CURSOR_NAME
            "3C000", // DIAG_DUPLICATE_CURSOR_NAME
            "3D000", // DIAG_INVALID_CATALOG_NAME
            "3F000", // DIAG_INVALID_SCHEMA_NAME
            "40001", // DIAG_TRANSACTION_SERIALIZATION_FAILURE
            "40002", // DIAG_TRANSACTION_INTEG_CONSTRAINT_VIOLATION
            "40003", // DIAG_STMT_COMPLETION_UNKNOWN
            "42000", // DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION
            "42S01", // DIAG_BASE_TABLE_OR_VIEW_EXISTS
            "42S02", // DIAG_BASE_TABLE_OR_VIEW_MISSING
            "42S11", // DIAG_INDEX_EXISTS
            "42S12", // DIAG_INDEX_MISSING
            "42S21", // DIAG_COLUMN_EXISTS
            "42S22", // DIAG_COLUMN_MISSING
            "44000", // DIAG_WITH_CHECK_OPTION_VIOLATION
            "HY000", // DIAG_GENERAL_ERROR
            "HY001", // DIAG_MEM_ALLOC_ERR
            "HY003", // DIAG_INVALID_APP_BUFFER_TYPE
            "HY004", // DIAG_INVALID_SQL_DATA_TYPE
            "HY007", // DIAG_STMT_NOT_PREPARED
            "HY008", // DIAG_OPER_CANCELED
            "HY009", // DIAG_INVALID_NULL_PTR
            "HY010", // DIAG_FUNC_SQNCE_ERR
            "HY011", // DIAG_ATTR_CANT_BE_SET
            "HY012", // DIAG_INVALID_TRANSACTION_OPCODE
            "HY013", // DIAG_MEM_MGMT_ERR
            "HY014", // DIAG_TOO_MANY_HANDLES
            "HY015", // DIAG_NO_CURSOR_NAME
            "HY016", // DIAG_CANT_MODIFY_ROW_DSCPTR
            "HY017", // DIAG_INVALID_USE_AUTO_DSCPTR_HANDLE
            "HY018", // DIAG_SERVER_DECLINED_CANCEL
            "HY019", // DIAG_NON_CHAR_NON_BINARY_SENT_IN_PIECES
            "HY020", // DIAG_NULL_CONCAT
            "HY021", // DIAG_INCONSISTENT_DSCPTR_INFO
            "HY024", // DIAG_INVALID_ATTR_VAL
            "HY090", // DIAG_INVALID_STR_OR_BUFFER_LENGTH
            "HY091", // DIAG_INVALID_DSCPTR_FIELD_IDENT
            "HY092", // DIAG_INVALID_ATTR_OPT_IDENT
            "HY095", // DIAG_FUNC_TYPE_OUT_OF_RANGE
            "HY096", // DIAG_INVALID_INFO_TYPE
            "HY097", // DIAG_COL_TYPE_OUT_OF_RANGE
            "HY098", // DIAG_SCOPE_TYPE_OUT_OF_RANGE
            "HY099", // DIAG_NULLABLE_TYPE_OUT_OF_RANGE
            "HY100", // DIAG_UNIQUENESS_OPT_OUT_OF_RANGE
            "HY101", // DIAG_ACCURACY_OPT_OUT_OF_RANGE
            "HY103", // DIAG_INVALID_RETRIEVAL_CODE
            "HY104", // DIAG_INVALID_PRECISION_OR_SCALE
            "HY105", // DIAG_INVALID_PARAM_TYPE
            "HY106", // DIAG_FETCH_TYPE_OUT_OF_RANGE
            "HY107", // DIAG_ROW_VAL_OUT_OF_RANGE
            "HY109", // DIAG_INVALID_CURSOR_POS
            "HY110", // DIAG_INVALID_DRVR_COMPLETION
            "HY111", // DIAG_INVALID_BOOKMARK_VALUE
            "HYC00", // DIAG_OPTL_FEAT_NOT_IMPLD
            "HYT00", // DIAG_TIMEOUT_EXPIRED
            "HYT01", // DIAG_CONN_TIMEOUT_EXPIRED
            "IM007", // DIAG_NO_DSN_OR_DRVR_AND_DIALOG_PROHIBITED
            "IM008", // DIAG_DIALOG_FAILED
            "IM009", // DIAG_CANT_LOAD_TRANS_DLL
        };

        // Characters trimmed from SQLSTATEs that come from outside.
        constexpr const char* WHITE_SPACE = " \v\n\t\r\f";

        bool IsPrintableAscii(char in_char)
        {
            const unsigned char c = static_cast<unsigned char>(in_char);
            return (c >= 0x20) && (c < 0x7F);
        }
    }

    SQLState::SQLState(DiagState in_state)
    {
        if (static_cast<std::uint32_t>(in_state) >= static_cast<std::uint32_t>(DIAG_STATE_COUNT))
        {
            kelvo_abort("Invalid enum value %lld", static_cast<long long>(in_state));
        }
        std::memcpy(m_state, s_sqlStates[static_cast<std::size_t>(in_state)], CHAR_SIZE);
    }

    SQLState::SQLState(const char* in_sqlState)
    {
        KELVO_ABORT_ASSERT(in_sqlState);
        const std::size_t length = std::strlen(in_sqlState);
        if (CHAR_SIZE != length)
        {
            kelvo_abort("strlen(in_sqlState) == %zu != %zu", length, CHAR_SIZE);
        }
        std::memcpy(m_state, in_sqlState, CHAR_SIZE);
    }

    SQLState::SQLState(const kelvo_string& in_sqlState)
    {
        KELVO_ABORT_ASSERT(CHAR_SIZE == in_sqlState.size());
        // A NUL inside the five characters would make the state shorter than it claims.
        KELVO_ABORT_ASSERT(std::strlen(in_sqlState.c_str()) == CHAR_SIZE);
        std::memcpy(m_state, in_sqlState.data(), CHAR_SIZE);
    }

    SQLState SQLState::FromTrimmedString(const kelvo_string& in_sqlState)
    {
        char state[CHAR_SIZE + 1] = {'0', '0', '0', '0', '0', '\0'};
        const std::size_t first = in_sqlState.find_first_not_of(WHITE_SPACE);
        if (kelvo_string::npos != first)
        {
            const std::size_t last = in_sqlState.find_last_not_of(WHITE_SPACE);
            const std::size_t count = std::min(last - first + 1, CHAR_SIZE);
            for (std::size_t i = 0; i < count; ++i)
            {
                // A server may send anything: a NUL or a control byte would end or corrupt
                // the state, so it reads as the padding digit instead.
                const char c = in_sqlState[first + i];
                state[i] = IsPrintableAscii(c) ? c : '0';
            }
        }
        return SQLState(state);
    }

    bool SQLState::IsSet() const
    {
        for (char c : m_state)
        {
            if ('\0' != c)
            {
                return true;
            }
        }
        return false;
    }

    bool SQLState::operator==(const SQLState& in_other) const
    {
        return 0 == std::memcmp(m_state, in_other.m_state, sizeof(m_state));
    }
}
