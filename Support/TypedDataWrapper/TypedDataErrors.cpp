/*
 * Builds the exceptions of the typed-data layer and raises them through KELVO_THROW. Each thrower
 * pairs an error code with a list of localizable parameters. The two that report a source position
 * get their list from MakePositionParameters; the other two carry a bare operation name or the
 * caller's own list.
 */
#include "Support/TypedDataWrapper/TypedDataErrors.h"

#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    std::vector<LocalizableString> MakePositionParameters(const char* in_name, const char* in_file, int in_line)
    {
        std::vector<LocalizableString> parameters;
        parameters.reserve(3);
        // Narrow text is decoded in the application encoding. Non-ASCII text before
        // InitializeAppCharEncoding raises std::runtime_error instead of the intended error, so
        // names and paths passed that early must be ASCII.
        parameters.emplace_back(kelvo_wstring(in_name));
        parameters.emplace_back(kelvo_wstring(in_file));
        parameters.emplace_back(NumberConverter::ConvertIntNativeToWString(in_line));
        return parameters;
    }

    void ThrowInvalidArgumentParam(const char* in_argumentName, const char* in_file, int in_line)
    {
        KELVO_THROW(InvalidArgumentException(
            SupportError(KV_ERR_INVALID_ARG_PARAM),
            MakePositionParameters(in_argumentName, in_file, in_line)));
    }

    void ThrowInvalidOperation(const char* in_operationName, const char* in_file, int in_line)
    {
        KELVO_THROW(InvalidOperationException(
            SupportError(KV_ERR_INVALID_OPR),
            MakePositionParameters(in_operationName, in_file, in_line)));
    }

    void ThrowNumericArithmeticError(const char* in_operation)
    {
        KELVO_THROW(SupportException(
            SupportError(KV_ERR_TDW_NUMERIC_ARITHMETIC),
            LocalizableStringVecBuilder(1).AddParameter(in_operation).GetParameters()));
    }

    void ThrowSupportError(SupportErrorType in_errorType, std::vector<LocalizableString>&& in_parameters)
    {
        // A named && parameter is an lvalue, so std::move is needed to pass the list on as an
        // rvalue.
        KELVO_THROW(SupportException(SupportError(in_errorType), std::move(in_parameters)));
    }
}
