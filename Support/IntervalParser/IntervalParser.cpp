#include "Support/IntervalParser/IntervalParser.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Support/Assertions.h"
#include "Support/IntervalParser/IntervalScanner.h"
#include "Support/NumericCast.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
namespace
{
    // The grammar, one function per rule, over a one-token lookahead:
    //   literal    : INTERVAL sign value qualifier | '{' INTERVAL sign value qualifier '}'
    //   sign       : '+' | '-' | (nothing)
    //   qualifier  : field leading_opt | SECOND seconds_opt | field leading_opt TO end
    //   end        : field | SECOND fraction_opt
    //   field      : YEAR | MONTH | DAY | HOUR | MINUTE
    //   leading_opt: '(' n ')' | (nothing)
    //   seconds_opt: '(' n ')' | '(' n ',' n ')' | (nothing)
    //   fraction_opt: '(' n ')' | (nothing)
    class Grammar
    {
    public:
        Grammar(std::string_view in_text, IntervalParserContext& io_context) :
            m_scanner(in_text),
            m_context(io_context)
        {
            Advance();
        }

        bool ParseLiteral()
        {
            const bool braced = Accept('{');
            if (!Accept(IntervalScanner::INTERVAL_T))
            {
                return false;
            }
            ParseSign();
            if (IntervalScanner::INTERVALVALUE_T != m_token.m_type)
            {
                return false;
            }
            m_context.OnIntervalStringParsed(m_token.m_text);
            Advance();
            if (!ParseQualifier())
            {
                return false;
            }
            if (braced && !Accept('}'))
            {
                return false;
            }
            return IntervalScanner::END_OF_INPUT == m_token.m_type;
        }

    private:
        void Advance()
        {
            m_token = m_scanner.Next();
        }

        bool Accept(std::int32_t in_type)
        {
            if (m_token.m_type != in_type)
            {
                return false;
            }
            Advance();
            return true;
        }

        IntervalData& Data()
        {
            return *m_context.GetIntervalData();
        }

        void ParseSign()
        {
            if (Accept('+'))
            {
                Data().m_isNegative = false;
            }
            else if (Accept('-'))
            {
                Data().m_isNegative = true;
            }
            else
            {
                Data().m_isNegative = false;
            }
        }

        // The kind of a single non-second field, -1 when the token is none.
        static std::int32_t SingleFieldKind(std::int32_t in_token)
        {
            switch (in_token)
            {
                case IntervalScanner::MONTH_T:
                    return INTERVAL_LITERAL_MONTH;
                case IntervalScanner::YEAR_T:
                    return INTERVAL_LITERAL_YEAR;
                case IntervalScanner::DAY_T:
                    return INTERVAL_LITERAL_DAY;
                case IntervalScanner::HOUR_T:
                    return INTERVAL_LITERAL_HOUR;
                case IntervalScanner::MINUTE_T:
                    return INTERVAL_LITERAL_MINUTE;
                default:
                    return INTERVAL_LITERAL_INVALID;
            }
        }

        static std::int32_t PairKind(std::int32_t in_start, std::int32_t in_end)
        {
            struct Pair
            {
                std::int32_t m_start;
                std::int32_t m_end;
                std::int32_t m_kind;
            };
            static constexpr Pair PAIRS[] = {
                {IntervalScanner::YEAR_T, IntervalScanner::MONTH_T, INTERVAL_LITERAL_YEAR_TO_MONTH},
                {IntervalScanner::DAY_T, IntervalScanner::HOUR_T, INTERVAL_LITERAL_DAY_TO_HOUR},
                {IntervalScanner::DAY_T, IntervalScanner::MINUTE_T, INTERVAL_LITERAL_DAY_TO_MINUTE},
                {IntervalScanner::DAY_T, IntervalScanner::SECOND_T, INTERVAL_LITERAL_DAY_TO_SECOND},
                {IntervalScanner::HOUR_T, IntervalScanner::MINUTE_T, INTERVAL_LITERAL_HOUR_TO_MINUTE},
                {IntervalScanner::HOUR_T, IntervalScanner::SECOND_T, INTERVAL_LITERAL_HOUR_TO_SECOND},
                {IntervalScanner::MINUTE_T, IntervalScanner::SECOND_T, INTERVAL_LITERAL_MINUTE_TO_SECOND},
            };
            for (const Pair& pair : PAIRS)
            {
                if ((pair.m_start == in_start) && (pair.m_end == in_end))
                {
                    return pair.m_kind;
                }
            }
            return INTERVAL_LITERAL_INVALID;
        }

        bool ParseQualifier()
        {
            const std::int32_t start = m_token.m_type;
            if (Accept(IntervalScanner::SECOND_T))
            {
                if (!ParseSecondsPrecisions())
                {
                    return false;
                }
                Data().m_intervalType = INTERVAL_LITERAL_SECOND;
                return true;
            }
            const std::int32_t kind = SingleFieldKind(start);
            if (INTERVAL_LITERAL_INVALID == kind)
            {
                return false;
            }
            Advance();
            if (!ParseLeadingPrecision())
            {
                return false;
            }
            if (!Accept(IntervalScanner::TO_T))
            {
                Data().m_intervalType = kind;
                return true;
            }

            const std::int32_t end = m_token.m_type;
            if (Accept(IntervalScanner::SECOND_T))
            {
                if (!ParseFractionalPrecision())
                {
                    return false;
                }
            }
            else if (INTERVAL_LITERAL_INVALID != SingleFieldKind(end))
            {
                Advance();
            }
            else
            {
                return false;
            }
            Data().m_intervalType = PairKind(start, end);
            return true;
        }

        // '(' n ')': the number, else false; nothing consumed when no '(' follows.
        bool ParseParenthesisedNumber(std::int32_t& out_number, bool& out_present)
        {
            out_present = false;
            if (!Accept('('))
            {
                return true;
            }
            if (IntervalScanner::PRECISION_T != m_token.m_type)
            {
                return false;
            }
            out_number = m_token.m_precision;
            out_present = true;
            Advance();
            return true;
        }

        // The fractional precision is kept in 16 bits. A larger number saturates rather than
        // keeping its low bits: 65545 must not turn into 9, nor 40000 into a negative
        // precision; the interval values clamp whatever is above 9.
        static std::int16_t FractionalPrecision(std::int32_t in_number)
        {
            return static_cast<std::int16_t>(std::min<std::int32_t>(in_number, std::numeric_limits<std::int16_t>::max()));
        }

        bool ParseLeadingPrecision()
        {
            std::int32_t leading = 0;
            bool present = false;
            if (!ParseParenthesisedNumber(leading, present) || (present && !Accept(')')))
            {
                return false;
            }
            Data().m_leadingPrecision = present ? leading : 2;
            Data().m_isLeadingPrecisionSet = present;
            Data().m_fractionalPrecision = 0;
            Data().m_isFractionalPrecisionSet = false;
            return true;
        }

        bool ParseFractionalPrecision()
        {
            std::int32_t fraction = 0;
            bool present = false;
            if (!ParseParenthesisedNumber(fraction, present) || (present && !Accept(')')))
            {
                return false;
            }
            Data().m_fractionalPrecision = present ? FractionalPrecision(fraction) : 6;
            Data().m_isFractionalPrecisionSet = present;
            return true;
        }

        bool ParseSecondsPrecisions()
        {
            std::int32_t leading = 0;
            bool present = false;
            if (!ParseParenthesisedNumber(leading, present))
            {
                return false;
            }
            std::int32_t fraction = 6;
            bool fractionPresent = false;
            if (present)
            {
                if (Accept(','))
                {
                    if (IntervalScanner::PRECISION_T != m_token.m_type)
                    {
                        return false;
                    }
                    fraction = m_token.m_precision;
                    fractionPresent = true;
                    Advance();
                }
                if (!Accept(')'))
                {
                    return false;
                }
            }
            Data().m_leadingPrecision = present ? leading : 2;
            Data().m_isLeadingPrecisionSet = present;
            Data().m_fractionalPrecision = FractionalPrecision(fraction);
            Data().m_isFractionalPrecisionSet = fractionPresent;
            return true;
        }

        IntervalScanner m_scanner;
        IntervalParserContext& m_context;
        IntervalScanner::Token m_token;
    };
}

bool IntervalParser::Parse(const char* in_text, std::size_t in_length, IntervalData& out_data)
{
    KELVO_ASSERT(in_text || (0 == in_length));
    out_data.m_intervalString.reset();
    m_context.m_intervalString.reset();
    try
    {
        // The counts handed around while parsing are 32-bit.
        const std::int32_t bufferLength = KELVO_NUMERIC_CAST(std::int32_t, in_length + 2);
        m_scanBuff.assign(in_text, in_length);
        m_scanBuff.append(2, '\0');
        KELVO_ASSERT(static_cast<std::size_t>(bufferLength) == m_scanBuff.size());

        m_context.m_intervalData = &out_data;
        out_data = IntervalData();
        Grammar grammar(std::string_view(m_scanBuff.data(), in_length), m_context);
        const bool parsed = grammar.ParseLiteral();
        if (parsed)
        {
            KELVO_ASSERT(m_context.m_intervalString);
            KELVO_ASSERT(m_context.m_intervalString->data() >= m_scanBuff.data());
            KELVO_ASSERT(m_context.m_intervalString->data() + m_context.m_intervalString->size() <=
                         m_scanBuff.data() + m_scanBuff.size());
            out_data.m_intervalString = m_context.m_intervalString;
        }
        m_context.m_intervalData = nullptr;
        return parsed;
    }
    catch (...)
    {
        m_context.m_intervalData = nullptr;
        KELVO_RETHROW();
    }
}
}
