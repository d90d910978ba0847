/*
 * Opens ICU converters and raises the exceptions for conversion failures, so that the converters
 * report the same message keys and parameters. OpenConverter hands an open converter to its
 * caller, who must close it, or throws.
 */
#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"

#include "Support/ErrorException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    void ThrowConverterError(const char* in_messageKey)
    {
        KELVO_THROW(ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, kelvo_wstring(in_messageKey)));
    }

    void ThrowCreateConverterError(const char* in_converterName)
    {
        KELVO_THROW(ErrorException(
            DIAG_GENERAL_ERROR,
            SUPPORT_ERROR,
            kelvo_wstring("ICUCreateUConverterErr"),
            LocalizableStringVecBuilder(1).AddParameter(in_converterName).GetParameters()));
    }

    void ThrowICUConvError(UErrorCode in_status)
    {
        KELVO_THROW(ErrorException(
            DIAG_GENERAL_ERROR,
            SUPPORT_ERROR,
            kelvo_wstring("ICUConvError"),
            LocalizableStringVecBuilder(2)
                .AddParameter(static_cast<std::int64_t>(in_status))
                .AddParameter(u_errorName(in_status))
                .GetParameters()));
    }

    UConverter* OpenConverter(EncodingType in_encoding)
    {
        const char* name = ICUUtils::GetEncoding(in_encoding);
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name, &status);
        // The test is stricter than U_SUCCESS, which would let every ICU warning pass. An
        // ambiguous alias is accepted because ICU still picks a converter for the name.
        if ((nullptr == converter) || ((U_ZERO_ERROR != status) && (U_AMBIGUOUS_ALIAS_WARNING != status)))
        {
            if (nullptr != converter)
            {
                // ICU can return an open converter together with a warning; it has to be closed
                // here, since the throw below leaves nobody else holding it.
                ucnv_close(converter);
            }
            KELVO_TRACE(KELVO_TRACE_ERROR, "ucnv_open() failed with %s", u_errorName(status));
            ThrowCreateConverterError(name);
        }
        return converter;
    }

    void FormatBytesAsHex(const void* in_bytes, std::size_t in_count, char* out_text)
    {
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        const auto* bytes = static_cast<const unsigned char*>(in_bytes);
        for (std::size_t i = 0; i < in_count; ++i)
        {
            // The high half of the byte comes first, so 0x4A becomes "4A". The caller provides 2 *
            // in_count characters, and no NUL is added.
            out_text[2 * i] = DIGITS[bytes[i] >> 4];
            out_text[2 * i + 1] = DIGITS[bytes[i] & 0x0F];
        }
    }
}
