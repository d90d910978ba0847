#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Support/ErrorException.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The component of the driver-support messages (message file "DSMessages").
    inline constexpr std::int32_t DS_ERROR = 110;

    /// The namespace text of the driver-support log lines.
    inline constexpr const char* DS_NAMESPACE = "Kelvo::DriverSupport";

    /// Throws a general error (HY000) of the driver-support component with the key and its
    /// parameters, traced as a throw site.
    [[noreturn]] void ThrowDSError(const kelvo_wstring& in_messageKey, const std::vector<kelvo_wstring>& in_parameters = {});

    /// Throws a copy of the exception (the copy shares the message cache): the support
    /// library's helper.
    using Support::ThrowErrorException;

    /// The exception's English text through the process driver's message source; a NULL
    /// string when no driver is installed.
    kelvo_wstring& GetErrorExceptionMessage(kelvo_wstring& out_message, const Support::ErrorException& in_exception);

    /// The English text for a log line: GetErrorExceptionMessage, or the exception's own
    /// text when no driver is installed. Never throws.
    kelvo_string GetErrorExceptionLogText(const Support::ErrorException& in_exception);

    /// The byte count of a size text such as "20971520", "10 MB" or "1.5K": a decimal number
    /// (fraction allowed), optional blanks, an optional K, M or G (1024-based) and an
    /// optional B, in any case. in_default for an empty, malformed, negative or NaN text; at
    /// most 4294967295.
    std::uint32_t ParseByteSize(const kelvo_string& in_text, std::uint32_t in_default);

    /// Fills the unit table of byte sizes (b and B 1, k and K 1024, m and M 1048576, g and G
    /// 1073741824) and returns it.
    std::map<char, std::uint64_t>& BuildByteSizeUnitTable(std::map<char, std::uint64_t>& io_table);

    /// The process-wide byte-size unit table; built once, never destroyed.
    const std::map<char, std::uint64_t>& GetByteSizeUnitTable();

    /// True for an absolute path ('/' first) without a ".." segment.
    bool IsValidAbsolutePath(const kelvo_string& in_path);

    /// True when the language of the ICU default locale is exactly "tr" or "az": setting keys
    /// are then compared on case-folded copies, so that "I" matches "i" whatever the locale.
    bool IsTurkishDefaultLocale();

    /// The case comparison mode of setting keys that IsTurkishDefaultLocale selects.
    Support::CaseCompareMode GetSettingKeyCompareMode();
}
