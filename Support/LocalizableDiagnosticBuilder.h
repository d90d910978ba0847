#pragma once

#include <cstdint>
#include <vector>

#include "Support/LocalizableDiagnostic.h"

namespace Kelvo::Support
{
    /// Builds a LocalizableDiagnostic at a throw site:
    /// LocalizableDiagnosticBuilder(SUPPORT_ERROR, "ICUConvError", 2).AddParameter(a)
    ///     .AddParameter(b).Build().
    /// Build() without keep spends the builder; any later use, and a NULL key, throw an
    /// InvalidOperationException ("InvalidOperation") and leave the builder unchanged.
    class LocalizableDiagnosticBuilder
    {
    public:
        /// The expected count only reserves room; it is never checked.
        LocalizableDiagnosticBuilder(
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::uint32_t in_expectedParameterCount = 0);

        LocalizableDiagnosticBuilder& AddParameter(const LocalizableString& in_parameter);
        LocalizableDiagnosticBuilder& AddParameter(const kelvo_wstring& in_parameter);

        /// Application ANSI encoding.
        LocalizableDiagnosticBuilder& AddParameter(const kelvo_string& in_parameter);

        /// NUL-terminated, application ANSI encoding.
        LocalizableDiagnosticBuilder& AddParameter(const char* in_parameter);

        /// Bytes (or KELVO_NTS) of the given encoding.
        LocalizableDiagnosticBuilder& AddParameter(
            const void* in_buffer,
            std::int32_t in_byteLength,
            EncodingType in_encoding);

        /// UTF-16 code units (or KELVO_NTS).
        LocalizableDiagnosticBuilder& AddParameter(const char16_t* in_parameter, std::int32_t in_count);

        /// The diagnostic. Without keep, the key and parameters move into it and the builder is
        /// spent; with keep they are copied and the builder stays usable.
        LocalizableDiagnostic Build(bool in_keep = false);

    private:
        [[noreturn]] void ThrowInvalidOperation(const char* in_operation, int in_line) const;

        kelvo_wstring m_messageKey;
        std::int32_t m_componentId;
        std::vector<LocalizableString> m_parameters;
    };
}
