#pragma once

#include <cstdint>
#include <vector>

#include "Support/ErrorException.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    /// Message keys of the engine's own exceptions.
    inline constexpr const char16_t* SE_EK_LOGIC_ERROR = u"LogicError";
    inline constexpr const char16_t* SE_EK_INVALID_PT = u"InvalidParseTree";
    inline constexpr const char16_t* SE_EK_OPERATION_CANCELED = u"OperationCanceled";
    inline constexpr const char16_t* SE_EK_QUERY_TIMEOUT_EXPIRED = u"QueryTimeoutExpired";
    inline constexpr const char16_t* SE_EK_RESULT_SET_NOT_OPEN = u"ResultSetNotOpen";
    inline constexpr const char16_t* SE_EK_SET_OPERATION_NOT_RUN_HERE = u"SetOperationNotRunHere";
    inline constexpr const char16_t* KV_EK_INVALID_ARG = u"InvalidArgument";
    inline constexpr const char16_t* KV_EK_INVALID_OPR = u"InvalidOperation";

    /// The base of every error the SQL engine raises: a state and a message of the SQL engine
    /// messages (or a given diagnostic).
    class SESqlEngineException : public Support::ErrorException
    {
    public:
        SESqlEngineException(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        SESqlEngineException(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        SESqlEngineException(
            Support::DiagState in_diagState,
            const Support::LocalizableDiagnostic& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// The state, with a SQLSTATE reported in its place when set.
        SESqlEngineException(
            Support::DiagState in_diagState,
            Support::SQLState in_customState,
            const Support::LocalizableDiagnostic& in_message,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber);

        /// DIAG_GENERAL_ERROR, no row, no column.
        SESqlEngineException(
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams);

        ~SESqlEngineException() override;
    };

    /// The parameters of the errors that name where they were raised: the source file's name
    /// (without its folders, so the text does not change with the build) and the line.
    std::vector<Support::LocalizableString> SEMakeSourceParams(const char* in_file, int in_line);

    /// The same, led by the name of the refused operation.
    std::vector<Support::LocalizableString> SEMakeOperationParams(
        const char* in_operation,
        const char* in_file,
        int in_line);
}

/// Traces and throws the engine's argument and operation refusals with their position.
#define SETHROW_INVALID_ARG()                                                                    \
    KELVO_THROW(::Kelvo::SQLEngine::SEInvalidArgumentException(                                 \
        ::Kelvo::SQLEngine::SEMakeSourceParams(__FILE__, __LINE__)))

#define SETHROW_INVALID_OPR(in_operation)                                                        \
    KELVO_THROW(::Kelvo::SQLEngine::SEInvalidOperationException(                                \
        ::Kelvo::SQLEngine::SEMakeOperationParams((in_operation), __FILE__, __LINE__)))

#define SETHROW_LOGIC_ERROR()                                                                    \
    KELVO_THROW(::Kelvo::SQLEngine::SELogicErrorException(::Kelvo::SQLEngine::SEMakeSourceParams(__FILE__, __LINE__)))
