/*
 * Maps an error type to its diagnostic state and message key through a constant table indexed by
 * the type's numeric value. The order of the rows is checked over the whole table at compile time
 * and again, by an assertion, on the row that is read. The constructor lets Init copy the row into
 * the object and then asserts that the row supplied a real state. Row and column are not touched
 * here and keep their default of -1.
 */
#include "Support/Exceptions/SupportError.h"

#include <array>

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    namespace
    {
        // One table row. Its members can all be constant expressions, so the table is constexpr
        // and needs no initialisation at run time.
        struct SupportErrorRecord
        {
            // Must equal the row's index: the row of KV_ERR_INVALID_ARG sits at index 32 and holds
            // 32. It serves the order checks and is not copied into the SupportError.
            SupportErrorType m_errType;
            // Several types may share a state. KV_ERR_INVALID_DATE_FORMAT and
            // KV_ERR_INVALID_TIME_FORMAT both give DIAG_INVALID_DATETIME_FMAT and differ only in
            // their key, so the type cannot be recovered from the state.
            DiagState m_diagState;
            // Points to a string literal, which lives as long as the program, so nobody frees it.
            const char* m_messageKey;
        };

        // One row per error type, in type order; each row repeats its type so that a row
        // out of place is caught when it is read.
        constexpr std::array<SupportErrorRecord, KV_ERR_MAX + 1> s_supportErrors = {{
            {KV_ERR_STR_RIGHT_TRUNC, DIAG_STR_RIGHT_TRUNC_WARNING, "StrRightTrunc"},
            {KV_ERR_FRACTIONAL_TRUNC, DIAG_FRACTIONAL_TRUNC, "FractionalTrunc"},
            {KV_ERR_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, "RestrictedDataTypeAttrViolation"},
            {KV_ERR_INVALID_MULTI_FIELD_INTERVAL_CONVERSION, DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, "InvalidMultiFieldIntervalConversion"},
            {KV_ERR_STR_RIGHT_TRUNC_ERR, DIAG_STR_RIGHT_TRUNC_ERR, "StrRightTruncErr"},
            {KV_ERR_NUMERIC_VAL_OUT_OF_RANGE, DIAG_NUM_VAL_OUT_OF_RANGE, "NumericValOutOfRange"},
            {KV_ERR_INVALID_DATETIME_FORMAT, DIAG_INVALID_DATETIME_FMAT, "InvalidDatetimeFormat"},
            {KV_ERR_INVALID_DATE_FORMAT, DIAG_INVALID_DATETIME_FMAT, "InvalidDateFormat"},
            {KV_ERR_INVALID_TIME_FORMAT, DIAG_INVALID_DATETIME_FMAT, "InvalidTimeFormat"},
            {KV_ERR_INVALID_TIMESTAMP_FORMAT, DIAG_INVALID_DATETIME_FMAT, "InvalidTimestampFormat"},
            {KV_ERR_INVALID_DATETIME_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidDatetimeValue"},
            {KV_ERR_INVALID_DATE_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidDateValue"},
            {KV_ERR_INVALID_TIME_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidTimeValue"},
            {KV_ERR_INVALID_TIMESTAMP_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidTimestampValue"},
            {KV_ERR_INVALID_YEARMONTH_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidYearMonthIntervalValue"},
            {KV_ERR_INVALID_DAYHOUR_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidDayHourIntervalValue"},
            {KV_ERR_INVALID_DAYMINUTE_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidDayMinuteIntervalValue"},
            {KV_ERR_INVALID_DAYSECOND_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidDaySecondIntervalValue"},
            {KV_ERR_INVALID_HOURMINUTE_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidHourMinuteIntervalValue"},
            {KV_ERR_INVALID_HOURSECOND_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidHourSecondIntervalValue"},
            {KV_ERR_INVALID_MINUTESECOND_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidMinuteSecondIntervalValue"},
            {KV_ERR_INVALID_SECOND_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidSecondIntervalValue"},
            {KV_ERR_INVALID_SINGLE_FIELD_INTERVAL_VALUE, DIAG_INVALID_DATETIME_FMAT, "InvalidSingleFieldIntervalValue"},
            {KV_ERR_INTERVAL_ARITH_OVERFLOW, DIAG_DATETIME_OVERFLOW, "IntervalArithOverflow"},
            {KV_ERR_DATETIME_FIELD_OVERFLOW, DIAG_DATETIME_OVERFLOW, "DatetimeFieldOverflow"},
            {KV_ERR_INTERVAL_FIELD_OVERFLOW, DIAG_INTERVAL_OVERFLOW, "IntervalFieldOverflow"},
            {KV_ERR_LEADING_PRECISION_EXCEEDED, DIAG_INTERVAL_OVERFLOW, "LeadingPrecisionExceeded"},
            {KV_ERR_FRACTIONAL_PRECISION_EXCEEDED, DIAG_INTERVAL_OVERFLOW, "FractionalPrecisionExceeded"},
            {KV_ERR_INVALID_CHAR_VAL_FOR_CAST, DIAG_INVALID_CHAR_VAL_FOR_CAST, "InvalidCharValForCast"},
            {KV_ERR_INVALID_GUID_VALUE, DIAG_INVALID_CHAR_VAL_FOR_CAST, "InvalidGuidValue"},
            {KV_ERR_CONV_INVALID_DATA, DIAG_GENERAL_ERROR, "ConvInvalidData"},
            {KV_ERR_CONV_LOGIC_ERROR, DIAG_GENERAL_ERROR, "ConvLogicError"},
            {KV_ERR_INVALID_ARG, DIAG_GENERAL_ERROR, "InvalidArgument"},
            {KV_ERR_INVALID_ARG_PARAM, DIAG_GENERAL_ERROR, "InvalidArgumentParam"},
            {KV_ERR_INVALID_OPR, DIAG_GENERAL_ERROR, "InvalidOperation"},
            {KV_ERR_DATA_CONV_ALG_ERROR, DIAG_GENERAL_ERROR, "DataConvAlgorithmError"},
            {KV_ERR_DATA_CONV_NOT_SUPPORTED, DIAG_GENERAL_ERROR, "DataConvNotSupported"},
            {KV_ERR_DATA_CONV_ALG_NOT_SUPPORTED, DIAG_GENERAL_ERROR, "DataConvAlgorithmNotSupported"},
            {KV_ERR_SEM_MAX_VALUE, DIAG_GENERAL_ERROR, "ErrSemaphoreMaxValue"},
            {KV_ERR_SEM_INIT, DIAG_GENERAL_ERROR, "ErrSemaphoreInit"},
            {KV_ERR_TDW_C_TYPE_NOT_FOUND, DIAG_GENERAL_ERROR, "TDWTypeNotFoundForCType"},
            {KV_ERR_TDW_NUMERIC_ARITHMETIC, DIAG_GENERAL_ERROR, "TDWNumericArithmeticError"},
            {KV_ERR_TDW_NUMERIC_OPERATION_ON_INVALID, DIAG_GENERAL_ERROR, "TDWNumericOperationOnInvalid"},
            {KV_ERR_TDW_NUMERIC_STRING, DIAG_INVALID_CHAR_VAL_FOR_CAST, "TDWNumericStringError"},
            {KV_ERR_TDW_NUMERIC_VALUE, DIAG_GENERAL_ERROR, "TDWNumericValueError"},
            {KV_ERR_TDW_NUMERIC_RANGE, DIAG_GENERAL_ERROR, "TDWNumericOutOfRangeError"},
            {KV_ERR_TDW_SQL_TYPE_NOT_FOUND, DIAG_GENERAL_ERROR, "TDWTypeNotFoundForSqlType"},
            {KV_ERR_UNEXPECTED_BUFFER_END, DIAG_GENERAL_ERROR, "UnexpectedBufferEnd"},
            {KV_ERR_DETECTED_BUFFER_DESCRIPTOR_LOOP, DIAG_GENERAL_ERROR, "DetectedBufferDescriptorLoop"},
            {KV_ERR_CANNOT_GENERATE_HANDLE, DIAG_GENERAL_ERROR, "CannotGenerateHandle"},
            {KV_ERR_WARNING_LISTENER_NOT_VALID, DIAG_GENERAL_ERROR, "WarningListenerNotValid"},
            {KV_ERR_PREC_LESS_THAN_ZERO, DIAG_GENERAL_ERROR, "PrecLessThanZero"},
            {KV_ERR_PREC_EXCEEDED, DIAG_GENERAL_ERROR, "MaxPrecisionExceeded"},
            {KV_ERR_SCALE_LESS_THAN_ZERO, DIAG_GENERAL_ERROR, "ScaleLessThanZero"},
            {KV_ERR_HANDLE_INSERTION_FAILED, DIAG_GENERAL_ERROR, "HandleInsertionFailed"},
            {KV_ERR_INVALID_SQL_TDW_TYPE, DIAG_GENERAL_ERROR, "SQLTDWTypeNotSupported"},
            {KV_ERR_INVALID_SQL_TYPE, DIAG_GENERAL_ERROR, "SQLTypeNotSupported"},
            {KV_ERR_INVALID_PARAM_SQL_TYPE, DIAG_INVALID_SQL_DATA_TYPE, "InvalidParamSqlDataType"},
            {KV_ERR_OUT_OF_MEMORY, DIAG_MEM_MGMT_ERR, "OutOfMemoryError"},
            {KV_ERR_OUT_OF_MEM_TO_SERIALIZE, DIAG_MEM_MGMT_ERR, "OutOfMemToSerialize"},
            {KV_ERR_IS_AUTH_FAILED, DIAG_GENERAL_ERROR, "IntegratedSecurityAuthFailed"},
            {KV_ERR_IS_ACQUIRE_CRED_FAILED, DIAG_GENERAL_ERROR, "FailedToAcquireCredentials"},
            {KV_ERR_GSSAPI_DELAY_LOAD_FAILED, DIAG_GENERAL_ERROR, "GSSAPILoadFailed"},
            {KV_ERR_IS_IMPERSONATION_FAILED, DIAG_GENERAL_ERROR, "ThreadImpersonationFailed"},
            {KV_ERR_FAILED_GET_USERNAME, DIAG_GENERAL_ERROR, "FailedToGetUsername"},
            {KV_ERR_SEC_CONTEXT_IN_PROGRESS, DIAG_GENERAL_ERROR, "SecurityContextInProgress"},
            {KV_ERR_NO_SECURITY_API, DIAG_GENERAL_ERROR, "NoSecurityAPI"},
            {KV_ERR_INVALID_NUMERIC, DIAG_GENERAL_ERROR, "InvalidNumeric"},
            {KV_ERR_LIB_LOAD, DIAG_GENERAL_ERROR, "LibLoadErr"},
            {KV_ERR_LIBS_LOAD, DIAG_GENERAL_ERROR, "LibsLoadErr"},
            {KV_ERR_LIB_FCT_LOAD, DIAG_GENERAL_ERROR, "LibFunctLoadErr"},
            {KV_ERR_SWAP_ENCRYPT, DIAG_GENERAL_ERROR, "SwapFileEncryptErr"},
            {KV_ERR_SWAP_LIMIT, DIAG_GENERAL_ERROR, "SwapLimitErr"},
            {KV_ERR_SWAP_WRITE, DIAG_GENERAL_ERROR, "SwapWriteError"},
            {KV_ERR_PARSE_CONN_STR, DIAG_GENERAL_ERROR, "InvalidConnStr"},
            {KV_ERR_CHECK_VALIDITY_FAILED, DIAG_GENERAL_ERROR, "CheckValidityFailed"},
            {KV_ERR_ICU, DIAG_GENERAL_ERROR, "ICUError"},
            {KV_ERR_LOAD_FCT_MAIN_PROC, DIAG_GENERAL_ERROR, "MainProcFunctLoadErr"},
            {KV_ERR_PROCESS_HANDLE, DIAG_GENERAL_ERROR, "ProcessHandleError"},
        }};

        // Compares the type in each row with the row's index. The array has KV_ERR_MAX + 1 = 79
        // elements: a surplus row does not compile, and a missing one leaves the last element
        // zero-filled. That element then holds type 0 at index 78, and the comparison fails.
        constexpr bool TableIsInOrder()
        {
            for (std::size_t i = 0; i < s_supportErrors.size(); ++i)
            {
                // Both sides are unsigned after the cast; a negative type would become a huge
                // value and could not match an index.
                if (static_cast<std::size_t>(s_supportErrors[i].m_errType) != i)
                {
                    // The first misplaced row settles the result: with rows 10 and 11 swapped,
                    // index 10 holds type 11 and the loop ends there.
                    return false;
                }
            }
            return true;
        }
        // A new last type needs its enumerator, a moved KV_ERR_MAX and its row together. If
        // KV_ERR_MAX moves but the row is forgotten, the build stops here.
        static_assert(TableIsInOrder(), "each row of the Support error table sits at its type");
    }

    SupportError::SupportError(SupportErrorType in_errorType)
    {
        Init(in_errorType);
        // DIAG_INVALID is the member's initial value, so meeting it after Init would mean that the
        // table row carries no usable state.
        KELVO_ASSERT(DIAG_INVALID != m_diagState);
    }

    // Copies the state and key of the row at in_errType. For KV_ERR_INVALID_GUID_VALUE, which is
    // 29, it reads element 29 and stores DIAG_INVALID_CHAR_VAL_FOR_CAST and "InvalidGuidValue".
    void SupportError::Init(SupportErrorType in_errType)
    {
        // Both bounds have to hold before the type is used as an index. The enum has a fixed
        // 32-bit base, so a cast can produce any such value, and operator[] of std::array is not
        // required to check its range. A type of -1 would turn into an enormous index.
        KELVO_ASSERT(in_errType >= KV_ERR_MIN);
        // The bound is inclusive: 78 is the last type and also the last index of the 79 rows.
        KELVO_ASSERT(in_errType <= KV_ERR_MAX);
        const SupportErrorRecord& rec = s_supportErrors[static_cast<std::size_t>(in_errType)];
        // Repeats the compile-time order check for the one row in use, before anything is taken
        // from it.
        KELVO_ASSERT(rec.m_errType == in_errType);
        // Assigned only after the assertions, so a type that fails one of them never gets a state
        // or key.
        m_diagState = rec.m_diagState;
        // The keys are ASCII, so reading them as application ANSI text is exact.
        m_messageKey = rec.m_messageKey;
    }
}
