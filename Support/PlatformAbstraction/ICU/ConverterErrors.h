#pragma once

// The failures shared by the pooled, ODBC and stream converters: opening an ICU
// converter and the exceptions they raise. Internal to this folder; includes ICU, so
// only sources include it.

#include <cstddef>
#include <cstdint>

#include <unicode/ucnv.h>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    /// An ErrorException of the Support component, general-error state, no parameters.
    [[noreturn]] void ThrowConverterError(const char* in_messageKey);

    /// "ICUCreateUConverterErr" naming the converter.
    [[noreturn]] void ThrowCreateConverterError(const char* in_converterName);

    /// "ICUConvError" with the ICU status as decimal text and its name.
    [[noreturn]] void ThrowICUConvError(UErrorCode in_status);

    /// A new ICU converter for the encoding. ucnv_open failures (a null converter, or a
    /// status other than success and the ambiguous-alias warning) close what was returned,
    /// trace "ucnv_open() failed with %s" and throw "ICUCreateUConverterErr".
    UConverter* OpenConverter(EncodingType in_encoding);

    /// Upper-case hexadecimal digits of the bytes (two per byte, in order), for messages.
    void FormatBytesAsHex(const void* in_bytes, std::size_t in_count, char* out_text);
}
