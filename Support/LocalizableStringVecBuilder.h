#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Support/LocalizableString.h"

namespace Kelvo::Support
{
    /// Builds the parameter list of an exception at a throw site:
    /// LocalizableStringVecBuilder(2).AddParameter(a).AddParameter(b).GetParameters().
    /// Every text form adds a literal LocalizableString.
    class LocalizableStringVecBuilder
    {
    public:
        /// Reserves room for the expected number of parameters.
        explicit LocalizableStringVecBuilder(std::uint32_t in_expectedCount = 0);

        LocalizableStringVecBuilder& AddParameter(const LocalizableString& in_parameter);
        LocalizableStringVecBuilder& AddParameter(const kelvo_wstring& in_parameter);

        /// Application ANSI encoding.
        LocalizableStringVecBuilder& AddParameter(const kelvo_string& in_parameter);

        /// NUL-terminated, application ANSI encoding.
        LocalizableStringVecBuilder& AddParameter(const char* in_parameter);

        /// UTF-16.
        LocalizableStringVecBuilder& AddParameter(const std::u16string& in_parameter);

        /// Decimal text with 17 significant digits.
        LocalizableStringVecBuilder& AddParameter(double in_parameter);

        /// Decimal text.
        LocalizableStringVecBuilder& AddParameter(std::uint64_t in_parameter);
        LocalizableStringVecBuilder& AddParameter(std::int64_t in_parameter);

        /// Bytes (or KELVO_NTS) of the given encoding.
        LocalizableStringVecBuilder& AddParameter(
            const void* in_buffer,
            std::int32_t in_byteLength,
            EncodingType in_encoding);

        /// UTF-16 code units (or KELVO_NTS).
        LocalizableStringVecBuilder& AddParameter(const char16_t* in_parameter, std::int32_t in_count);

        const std::vector<LocalizableString>& GetParameters() const
        {
            return m_parameters;
        }

        std::vector<LocalizableString>& GetParameters()
        {
            return m_parameters;
        }

    private:
        std::vector<LocalizableString> m_parameters;
    };
}
