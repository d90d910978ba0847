#pragma once

#include <cstdint>
#include <vector>

#include "Support/Exceptions/SupportError.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Support
{
    /// The parameters of the errors that name a failing argument or operation and where it
    /// failed: the name, the source file and the line as decimal text.
    std::vector<LocalizableString> MakePositionParameters(const char* in_name, const char* in_file, int in_line);

    /// Raises InvalidArgumentException (InvalidArgumentParam) naming the argument and the
    /// source position.
    [[noreturn]] void ThrowInvalidArgumentParam(const char* in_argumentName, const char* in_file, int in_line);

    /// Raises InvalidOperationException (InvalidOperation) naming the operation and the
    /// source position.
    [[noreturn]] void ThrowInvalidOperation(const char* in_operationName, const char* in_file, int in_line);

    /// Raises SupportException (the numeric arithmetic error) naming the operation whose
    /// result cannot be stored.
    [[noreturn]] void ThrowNumericArithmeticError(const char* in_operation);

    /// Raises a SupportException of the error type with the given parameters.
    [[noreturn]] void ThrowSupportError(SupportErrorType in_errorType, std::vector<LocalizableString>&& in_parameters);
}
