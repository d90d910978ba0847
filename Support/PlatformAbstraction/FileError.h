#pragma once

// Throw and text helpers shared by the file classes.

#include <cstdint>
#include <initializer_list>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support::FileError
{
    /// Traces the throw site and throws a ProductException with a Support message key and its
    /// parameters in order.
    [[noreturn]] void Throw(const char16_t* in_messageKey, std::initializer_list<kelvo_wstring> in_parameters);

    /// The C library's text of an errno value, as UTF-8.
    kelvo_string ErrorText(int in_error);

    /// ErrorText as a wide string, for message parameters.
    kelvo_wstring WideErrorText(int in_error);

    /// Decimal text of a number, for message parameters.
    kelvo_wstring Decimal(std::int64_t in_value);
    kelvo_wstring Decimal(std::uint64_t in_value);
}
