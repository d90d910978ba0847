#include "Support/IntervalParser/IntervalScanner.h"

#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::Support
{
namespace
{
    struct Keyword
    {
        std::string_view m_text;
        std::int32_t m_token;
    };

    constexpr Keyword KEYWORDS[] = {
        {"INTERVAL", IntervalScanner::INTERVAL_T}, {"YEAR", IntervalScanner::YEAR_T},
        {"MONTH", IntervalScanner::MONTH_T},       {"DAY", IntervalScanner::DAY_T},
        {"HOUR", IntervalScanner::HOUR_T},         {"MINUTE", IntervalScanner::MINUTE_T},
        {"SECOND", IntervalScanner::SECOND_T},     {"TO", IntervalScanner::TO_T},
    };
}

IntervalScanner::IntervalScanner(std::string_view in_text) :
    m_text(in_text)
{
}

IntervalScanner::Token IntervalScanner::Next()
{
    while ((m_position < m_text.size()) &&
           ((' ' == m_text[m_position]) || ('\t' == m_text[m_position]) || ('\n' == m_text[m_position])))
    {
        ++m_position;
    }

    Token token;
    if (m_position >= m_text.size())
    {
        return token;
    }

    const std::string_view rest = m_text.substr(m_position);

    // Longest keyword; among equal lengths the first in the table.
    const Keyword* best = nullptr;
    for (const Keyword& keyword : KEYWORDS)
    {
        if (StartsWithNoCase(rest.data(), rest.size(), keyword.m_text.data(), keyword.m_text.size()) &&
            ((nullptr == best) || (keyword.m_text.size() > best->m_text.size())))
        {
            best = &keyword;
        }
    }
    if (nullptr != best)
    {
        token.m_type = best->m_token;
        token.m_text = rest.substr(0, best->m_text.size());
        m_position += best->m_text.size();
        return token;
    }

    if ('\'' == rest[0])
    {
        // A quote, characters other than a quote or pairs of quotes, a quote: the longest
        // such prefix. A pair at the very end may still close the value at its first quote.
        std::size_t closing = std::string_view::npos;
        std::size_t i = 1;
        while (i < rest.size())
        {
            if ('\'' == rest[i])
            {
                closing = i;
                if ((i + 1 < rest.size()) && ('\'' == rest[i + 1]))
                {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        if (std::string_view::npos != closing)
        {
            token.m_type = INTERVALVALUE_T;
            token.m_text = rest.substr(0, closing + 1);
            m_position += closing + 1;
            return token;
        }
    }

    if (TDWValueUtils::IsDigit(rest[0]))
    {
        std::size_t length = 1;
        while ((length < rest.size()) && TDWValueUtils::IsDigit(rest[length]))
        {
            ++length;
        }
        token.m_type = PRECISION_T;
        token.m_text = rest.substr(0, length);
        token.m_precision = NumberConverter::ConvertCharArrayToInt32(token.m_text.data(), token.m_text.size(), true);
        m_position += length;
        return token;
    }

    // A NUL inside the text is no end of input: it comes back as a token no rule expects.
    token.m_type = ('\0' == rest[0]) ? static_cast<std::int32_t>(UNEXPECTED_T) : static_cast<std::int32_t>(static_cast<unsigned char>(rest[0]));
    token.m_text = rest.substr(0, 1);
    ++m_position;
    return token;
}
}
