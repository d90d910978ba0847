#include "DSI/Client/MatchLikePattern.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "DSI/Client/DSIBinaryLikeMatcher.h"
#include "DSI/Client/DSILikeMatcher.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"

namespace Kelvo::DSI
{
    namespace
    {
        // The escape of the rewritten pattern.
        constexpr char STRICT_ESCAPE = '\\';

        void AppendLiteral(std::string& io_pattern, char in_byte)
        {
            if (('%' == in_byte) || ('_' == in_byte) || (STRICT_ESCAPE == in_byte))
            {
                io_pattern += STRICT_ESCAPE;
            }
            io_pattern += in_byte;
        }

        // The pattern in the strict form of the compiled matcher: wildcards as they are,
        // every literal that looks like a wildcard or the escape preceded by a backslash.
        // Multi-byte characters never contain ASCII bytes, so working on bytes keeps every
        // sequence intact.
        std::string ToStrictPattern(const char* in_pattern, const char* in_escape)
        {
            std::string strict;
            const std::size_t length = std::strlen(in_pattern);
            strict.reserve(2 * length);
            for (std::size_t position = 0; position < length; ++position)
            {
                const char current = in_pattern[position];
                if ((nullptr != in_escape) && (current == *in_escape))
                {
                    const char next = (position + 1 < length) ? in_pattern[position + 1] : '\0';
                    if ((position + 1 < length) && (('_' == next) || ('%' == next) || (*in_escape == next)))
                    {
                        AppendLiteral(strict, next);
                        ++position;
                    }
                    else
                    {
                        AppendLiteral(strict, current);
                    }
                    continue;
                }
                if (('%' == current) || ('_' == current))
                {
                    strict += current;
                }
                else
                {
                    AppendLiteral(strict, current);
                }
            }
            return strict;
        }

        bool IsMatch(const std::string& in_subject, const std::string& in_strictPattern)
        {
            DSILikeMatcher matcher(
                std::make_unique<DSIBinaryLikeMatcher>(Support::ENC_UTF8),
                in_strictPattern.data(),
                Support::NumericCast<std::uint32_t>(in_strictPattern.size(), __func__, __FILE__, __LINE__),
                &STRICT_ESCAPE,
                1);
            return matcher.IsMatch(
                in_subject.data(), Support::NumericCast<std::uint32_t>(in_subject.size(), __func__, __FILE__, __LINE__));
        }

        // With "%" as the escape no "%" is a wildcard, yet a subject that runs out while the
        // rest of the pattern is nothing but "%" characters still matches (as it does when
        // they are wildcards). The rest can only be part of the pattern's closing run of
        // "%", which reads as literal "%" characters ("%%" each, a lone one last): the
        // subject matches when it equals the text before the run followed by fewer of them
        // than the run holds. A NUL closing both subject and pattern makes the match exact
        // (the subject holds no NUL), so trailing blanks are not ignored there.
        bool MatchesBeforeClosingEscapes(const std::string& in_subject, const char* in_pattern)
        {
            const std::size_t length = std::strlen(in_pattern);
            std::size_t runStart = length;
            while ((runStart > 0) && ('%' == in_pattern[runStart - 1]))
            {
                --runStart;
            }
            const std::size_t literalCount = (length - runStart + 1) / 2;
            // The subject can end in no more "%" characters than it has.
            const std::size_t subjectPercents =
                in_subject.size() - std::min(in_subject.size(), in_subject.find_last_not_of('%') + 1);
            const std::size_t candidates = std::min(literalCount, subjectPercents + 1);
            const std::string subject = in_subject + '\0';
            std::string pattern(in_pattern, runStart);
            for (std::size_t taken = 0; taken < candidates; ++taken)
            {
                if (IsMatch(subject, ToStrictPattern(pattern.c_str(), "%") + '\0'))
                {
                    return true;
                }
                pattern += "%%";
            }
            return false;
        }
    }

    bool MatchLikePattern(const char* in_subject, const char* in_pattern, const char* in_escape)
    {
        KELVO_ASSERT(in_subject);
        KELVO_ASSERT(in_pattern);

        const std::string subject(in_subject);
        const std::string strict = ToStrictPattern(in_pattern, in_escape);
        // A name matches its pattern with any run of its trailing spaces left off (a name
        // padded by its source still matches), which LIKE over values no longer does.
        for (std::size_t end = subject.size();; --end)
        {
            if (IsMatch(subject.substr(0, end), strict))
            {
                return true;
            }
            if ((0 == end) || (' ' != subject[end - 1]))
            {
                break;
            }
        }
        return (nullptr != in_escape) && ('%' == *in_escape) && MatchesBeforeClosingEscapes(subject, in_pattern);
    }
}
