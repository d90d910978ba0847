#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;

    /// Stateless text helpers of the driver-support library.
    class DSStringUtils
    {
    public:
        /// Replaces every match of the pattern (ECMAScript syntax) by the literal replacement.
        /// An invalid pattern raises std::regex_error. Safe from any number of threads.
        static void RegexReplace(
            const char* in_pattern,
            const char* in_replacement,
            kelvo_string& io_text,
            Support::ILogger* in_logger);

        /// Reads leading decimal digits (after blanks) and an optional unit character after
        /// further blanks, looked up exactly in the unit table (the byte-size table when
        /// null); an unknown unit keeps the default multiplier with a warning, and everything
        /// after the unit is ignored ("10 KB" is 10 x 1024). False, with a warning and
        /// out_result untouched, for an empty or malformed text or a product beyond 2^64 - 1.
        /// Never throws.
        static bool ParseNumericValueStrWithMiltiplier(
            const kelvo_string& in_value,
            std::uint64_t in_defaultMultiplier,
            std::uint64_t& out_result,
            const std::map<char, std::uint64_t>* in_unitTable,
            Support::ILogger* in_logger);

        /// Appends the parts of the NUL-terminated text between delimiters; empty parts only
        /// with in_keepEmptyParts (then an empty text gives one empty part).
        static void Split(
            const char* in_text,
            char in_delimiter,
            std::vector<kelvo_string>& out_parts,
            bool in_keepEmptyParts);
    };
}
