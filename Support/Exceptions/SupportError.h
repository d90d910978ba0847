/*
 * Numbers the Support errors and carries the state, position and message key of one of them as a
 * value. The enumerators double as indexes into the table in SupportError.cpp, so they must run
 * without gaps from KV_ERR_MIN to KV_ERR_MAX. A SupportError is filled on construction and has no
 * setters; exception classes read it through the getters to build their ErrorException base.
 */
#pragma once

#include <cstdint>

#include "Support/DiagState.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// The error types of the Support runtime; each has a row in the Support error table
    /// (diagnostic state and message key of the Support component).
    enum SupportErrorType : std::int32_t
    {
        KV_ERR_STR_RIGHT_TRUNC = 0,
        KV_ERR_FRACTIONAL_TRUNC = 1,
        KV_ERR_RESTRICTED_DATA_TYPE_ATTR_VIOLATION = 2,
        // Has the same diagnostic state as type 2; only the message key tells the two apart.
        KV_ERR_INVALID_MULTI_FIELD_INTERVAL_CONVERSION = 3,
        // The error counterpart of type 0, which maps to DIAG_STR_RIGHT_TRUNC_WARNING, while this
        // one maps to DIAG_STR_RIGHT_TRUNC_ERR.
        KV_ERR_STR_RIGHT_TRUNC_ERR = 4,
        KV_ERR_NUMERIC_VAL_OUT_OF_RANGE = 5,
        KV_ERR_INVALID_DATETIME_FORMAT = 6,
        KV_ERR_INVALID_DATE_FORMAT = 7,
        KV_ERR_INVALID_TIME_FORMAT = 8,
        KV_ERR_INVALID_TIMESTAMP_FORMAT = 9,
        KV_ERR_INVALID_DATETIME_VALUE = 10,
        KV_ERR_INVALID_DATE_VALUE = 11,
        KV_ERR_INVALID_TIME_VALUE = 12,
        KV_ERR_INVALID_TIMESTAMP_VALUE = 13,
        KV_ERR_INVALID_YEARMONTH_INTERVAL_VALUE = 14,
        KV_ERR_INVALID_DAYHOUR_INTERVAL_VALUE = 15,
        KV_ERR_INVALID_DAYMINUTE_INTERVAL_VALUE = 16,
        KV_ERR_INVALID_DAYSECOND_INTERVAL_VALUE = 17,
        KV_ERR_INVALID_HOURMINUTE_INTERVAL_VALUE = 18,
        KV_ERR_INVALID_HOURSECOND_INTERVAL_VALUE = 19,
        KV_ERR_INVALID_MINUTESECOND_INTERVAL_VALUE = 20,
        KV_ERR_INVALID_SECOND_INTERVAL_VALUE = 21,
        KV_ERR_INVALID_SINGLE_FIELD_INTERVAL_VALUE = 22,
        KV_ERR_INTERVAL_ARITH_OVERFLOW = 23,
        KV_ERR_DATETIME_FIELD_OVERFLOW = 24,
        KV_ERR_INTERVAL_FIELD_OVERFLOW = 25,
        KV_ERR_LEADING_PRECISION_EXCEEDED = 26,
        KV_ERR_FRACTIONAL_PRECISION_EXCEEDED = 27,
        KV_ERR_INVALID_CHAR_VAL_FOR_CAST = 28,
        KV_ERR_INVALID_GUID_VALUE = 29,
        KV_ERR_CONV_INVALID_DATA = 30,
        KV_ERR_CONV_LOGIC_ERROR = 31,
        KV_ERR_INVALID_ARG = 32,
        KV_ERR_INVALID_ARG_PARAM = 33,
        KV_ERR_INVALID_OPR = 34,
        KV_ERR_DATA_CONV_ALG_ERROR = 35,
        KV_ERR_DATA_CONV_NOT_SUPPORTED = 36,
        KV_ERR_DATA_CONV_ALG_NOT_SUPPORTED = 37,
        KV_ERR_SEM_MAX_VALUE = 38,
        KV_ERR_SEM_INIT = 39,
        KV_ERR_TDW_C_TYPE_NOT_FOUND = 40,
        KV_ERR_TDW_NUMERIC_ARITHMETIC = 41,
        KV_ERR_TDW_NUMERIC_OPERATION_ON_INVALID = 42,
        // Maps to DIAG_INVALID_CHAR_VAL_FOR_CAST, unlike the other TDW types, which map to
        // DIAG_GENERAL_ERROR.
        KV_ERR_TDW_NUMERIC_STRING = 43,
        KV_ERR_TDW_NUMERIC_VALUE = 44,
        KV_ERR_TDW_NUMERIC_RANGE = 45,
        KV_ERR_TDW_SQL_TYPE_NOT_FOUND = 46,
        KV_ERR_UNEXPECTED_BUFFER_END = 47,
        KV_ERR_DETECTED_BUFFER_DESCRIPTOR_LOOP = 48,
        KV_ERR_CANNOT_GENERATE_HANDLE = 49,
        KV_ERR_WARNING_LISTENER_NOT_VALID = 50,
        KV_ERR_PREC_LESS_THAN_ZERO = 51,
        KV_ERR_PREC_EXCEEDED = 52,
        KV_ERR_SCALE_LESS_THAN_ZERO = 53,
        KV_ERR_HANDLE_INSERTION_FAILED = 54,
        KV_ERR_INVALID_SQL_TDW_TYPE = 55,
        KV_ERR_INVALID_SQL_TYPE = 56,
        KV_ERR_INVALID_PARAM_SQL_TYPE = 57,
        KV_ERR_OUT_OF_MEMORY = 58,
        KV_ERR_OUT_OF_MEM_TO_SERIALIZE = 59,
        KV_ERR_IS_AUTH_FAILED = 60,
        KV_ERR_IS_ACQUIRE_CRED_FAILED = 61,
        KV_ERR_GSSAPI_DELAY_LOAD_FAILED = 62,
        KV_ERR_IS_IMPERSONATION_FAILED = 63,
        KV_ERR_FAILED_GET_USERNAME = 64,
        KV_ERR_SEC_CONTEXT_IN_PROGRESS = 65,
        KV_ERR_NO_SECURITY_API = 66,
        KV_ERR_INVALID_NUMERIC = 67,
        KV_ERR_LIB_LOAD = 68,
        KV_ERR_LIBS_LOAD = 69,
        KV_ERR_LIB_FCT_LOAD = 70,
        KV_ERR_SWAP_ENCRYPT = 71,
        KV_ERR_SWAP_LIMIT = 72,
        KV_ERR_SWAP_WRITE = 73,
        KV_ERR_PARSE_CONN_STR = 74,
        KV_ERR_CHECK_VALIDITY_FAILED = 75,
        KV_ERR_ICU = 76,
        KV_ERR_LOAD_FCT_MAIN_PROC = 77,
        // A further type would follow with 79. Inserting one in the middle would shift the later
        // values, and their table rows would have to move with them.
        KV_ERR_PROCESS_HANDLE = 78,

        KV_ERR_MIN = KV_ERR_STR_RIGHT_TRUNC,
        // Sizes the table and is the highest type that Init accepts, so it must name the
        // enumerator with the largest value.
        KV_ERR_MAX = KV_ERR_PROCESS_HANDLE
    };

    /// One Support error: its diagnostic state, row and column (-1: not given) and the
    /// message key of the Support component, taken from the Support error table.
    class SupportError
    {
    public:
        /// The row of the table for the type; a type outside the table throws an assertion
        /// exception.
        explicit SupportError(SupportErrorType in_errorType);

        DiagState GetDiagState() const
        {
            return m_diagState;
        }

        std::int32_t GetRowNumber() const
        {
            return m_rowNumber;
        }

        std::int32_t GetColumnNumber() const
        {
            return m_columnNumber;
        }

        // The reference points into this object; a caller that needs the key for longer must copy
        // it.
        const kelvo_wstring& GetMessageKey() const
        {
            return m_messageKey;
        }

    private:
        // Run by the constructor; it asserts the range of the type before it reads the table.
        void Init(SupportErrorType in_errorType);

        // Holds DIAG_INVALID until Init stores the row's state; the constructor asserts that it
        // was replaced.
        DiagState m_diagState = DIAG_INVALID;
        // Neither the constructor nor Init sets the position, so exceptions built from a
        // SupportError receive -1 for row and column.
        std::int32_t m_rowNumber = -1;
        std::int32_t m_columnNumber = -1;
        kelvo_wstring m_messageKey;
    };
}
