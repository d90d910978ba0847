/*
 * Turns size and count texts into 64-bit numbers, cuts C strings at a delimiter and rewrites text
 * by regular expression. The number reader moves one position through blanks, digits, blanks and
 * unit, takes its default units from GetByteSizeUnitTable, and reports bad input through the log
 * and a false return. The regex replacement is the part with state: a process-wide pattern cache
 * behind a mutex, which is held for lookup and compilation but not for matching.
 */
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* CLASS_NAME = "DSStringUtils";

        // Compares with fixed characters, so unlike isspace the result does not depend on the C
        // locale, and a negative char needs no cast.
        bool IsParseBlank(char in_char)
        {
            return (' ' == in_char) || ('\t' == in_char) || ('\n' == in_char) || ('\v' == in_char) ||
                   ('\f' == in_char) || ('\r' == in_char);
        }
    }

    bool DSStringUtils::ParseNumericValueStrWithMiltiplier(
        const kelvo_string& in_value,
        std::uint64_t in_defaultMultiplier,
        std::uint64_t& out_result,
        const std::map<char, std::uint64_t>* in_unitTable,
        Support::ILogger* in_logger)
    {
        if (in_value.empty())
        {
            KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, CLASS_NAME, "Empty value string.");
            return false;
        }
        std::size_t position = 0;
        while ((position < in_value.size()) && IsParseBlank(in_value[position]))
        {
            ++position;
        }
        const std::size_t digitsStart = position;
        while ((position < in_value.size()) && (in_value[position] >= '0') && (in_value[position] <= '9'))
        {
            ++position;
        }
        if (digitsStart == position)
        {
            KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, CLASS_NAME, "Malformed value string: %s", in_value.c_str());
            return false;
        }
        std::uint64_t number = 0;
        try
        {
            // Only the digit run is cut out, so a sign or a unit never reaches the converter. An
            // ErrorException from it becomes a warning and a false return.
            number = Support::NumberConverter::ConvertStringToUInt64(in_value.substr(digitsStart, position - digitsStart), true);
        }
        catch (const Support::ErrorException&)
        {
            KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, CLASS_NAME, "Malformed value string: %s", in_value.c_str());
            return false;
        }

        std::uint64_t multiplier = in_defaultMultiplier;
        while ((position < in_value.size()) && IsParseBlank(in_value[position]))
        {
            ++position;
        }
        if (position < in_value.size())
        {
            // One character decides: in "10 KB" the K gives 1024 and the B is not looked at. The
            // unit replaces the default multiplier, so with a default of 1024 the text "10 B" is
            // still 10, while a bare "10" is 10240.
            const std::map<char, std::uint64_t>& table = (nullptr != in_unitTable) ? *in_unitTable : GetByteSizeUnitTable();
            const auto unit = table.find(in_value[position]);
            if (table.end() != unit)
            {
                multiplier = unit->second;
            }
            else
            {
                KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, CLASS_NAME,
                                  "No matching multiplier found for %s, using default multiplier %llu.",
                                  in_value.c_str(), static_cast<unsigned long long>(in_defaultMultiplier));
            }
        }
        // Dividing first avoids an overflowing product, and the zero test avoids a division by
        // zero. For K the quotient is 18014398509481983: that number still passes, one more is
        // refused.
        if ((0 != multiplier) && (number > UINT64_MAX / multiplier))
        {
            KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, CLASS_NAME, "Value too large: %s", in_value.c_str());
            return false;
        }
        out_result = number * multiplier;
        return true;
    }

    void DSStringUtils::Split(
        const char* in_text,
        char in_delimiter,
        std::vector<kelvo_string>& out_parts,
        bool in_keepEmptyParts)
    {
        if (nullptr == in_text)
        {
            return;
        }
        const char* start = in_text;
        while (true)
        {
            const char* end = start;
            while (('\0' != *end) && (in_delimiter != *end))
            {
                ++end;
            }
            // With ';' as the delimiter, "a;;b" gives "a" and "b", or "a", "" and "b" when empty
            // parts are kept.
            if ((end != start) || in_keepEmptyParts)
            {
                out_parts.emplace_back(start, static_cast<std::size_t>(end - start));
            }
            if ('\0' == *end)
            {
                return;
            }
            // The step past a delimiter lands at most on the terminating NUL, so the next round
            // still reads inside the text and sees the empty part after a trailing delimiter.
            start = end + 1;
        }
    }

    void DSStringUtils::RegexReplace(
        const char* in_pattern,
        const char* in_replacement,
        kelvo_string& io_text,
        Support::ILogger* in_logger)
    {
        if (io_text.empty())
        {
            return;
        }
        // Each pattern is compiled once into an object no use changes, and every match keeps
        // its state in the call's own objects, so any number of threads match at once. (The
        // other regular-expression library takes its match state from a process-wide block
        // cache, where concurrent preparations raced.) The patterns are the driver's own, a
        // handful; past the bound a pattern is compiled for the one use.
        constexpr std::size_t maxCachedPatterns = 64;
        // Lock and map are allocated and never freed, so a call during static destruction still
        // finds them alive.
        static std::mutex& s_patternsLock = *new std::mutex;
        static auto& s_patterns = *new std::map<std::string, std::shared_ptr<const std::regex>, std::less<>>;
        std::shared_ptr<const std::regex> pattern;
        {
            std::lock_guard<std::mutex> lock(s_patternsLock);
            // std::less<> lets the map compare its keys with a string_view, so a cache hit builds
            // no std::string.
            const auto found = s_patterns.find(std::string_view(in_pattern));
            if (s_patterns.end() != found)
            {
                pattern = found->second;
            }
            else
            {
                // An invalid pattern throws here, before the emplace: the guard releases the lock,
                // and neither the cache nor io_text has changed.
                pattern = std::make_shared<const std::regex>(in_pattern, std::regex::ECMAScript);
                if (s_patterns.size() < maxCachedPatterns)
                {
                    s_patterns.emplace(in_pattern, pattern);
                }
            }
        }
        // The replacement is literal: a "$" of it is written "$$".
        std::string replacement;
        // A replacement of "$1" becomes "$$1", which regex_replace writes out as "$1" instead of
        // inserting a capture group.
        for (const char* character = in_replacement; '\0' != *character; ++character)
        {
            replacement += ('$' == *character) ? "$$" : std::string(1, *character);
        }
        // Runs outside the lock. The local shared pointer keeps the regex alive, also when the
        // cache was full and did not take it.
        io_text = std::regex_replace(io_text, *pattern, replacement);
    }
}
