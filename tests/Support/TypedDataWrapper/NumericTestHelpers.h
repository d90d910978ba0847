#pragma once

// Shared by the tests of the large integer and the exact numeric value: an independent
// big-integer reference (Boost.Multiprecision), random operands and a compact description
// of the error an action raises.

#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/TypedDataWrapper/LargeInteger.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::Support::NumericTest
{
    using BigInt = boost::multiprecision::cpp_int;

    /// An exact numeric of decimal text, a malformed text raising its error.
    inline TDWExactNumericType Num(const std::string& in_text)
    {
        return TDWExactNumericType(in_text.data(), in_text.size(), true);
    }

    inline BigInt ToBig(const LargeInteger& in_value)
    {
        BigInt result = 0;
        for (int i = in_value.GetWordCount() - 1; 0 <= i; --i)
        {
            result <<= 32;
            result += in_value.GetWords()[i];
        }
        return result;
    }

    /// The value, which must fit 448 bits.
    inline LargeInteger FromBig(BigInt in_value)
    {
        std::uint32_t words[LargeInteger::WORD_ARRAY_SIZE] = {};
        std::uint16_t count = 0;
        while (0 != in_value)
        {
            if (LargeInteger::WORD_ARRAY_SIZE == count)
            {
                throw std::logic_error("test value beyond 448 bits");
            }
            words[count++] = static_cast<std::uint32_t>(in_value & 0xFFFFFFFFu);
            in_value >>= 32;
        }
        return LargeInteger(words, count);
    }

    inline BigInt Pow(unsigned in_base, unsigned in_exponent)
    {
        return boost::multiprecision::pow(BigInt(in_base), in_exponent);
    }

    inline const BigInt& LargestValue()
    {
        static const BigInt largest = (BigInt(1) << 448) - 1;
        return largest;
    }

    /// Random values with the word patterns that stress carries, borrows and the
    /// normalisation of Knuth division: all-ones words, zero words, small top words.
    class RandomWords
    {
    public:
        explicit RandomWords(std::uint64_t in_seed) : m_engine(in_seed)
        {
        }

        std::uint32_t Word()
        {
            switch (m_engine() % 8)
            {
                case 0: return 0;
                case 1: return 0xFFFFFFFFu;
                case 2: return static_cast<std::uint32_t>(m_engine() % 16);
                case 3: return 0x80000000u;
                default: return static_cast<std::uint32_t>(m_engine());
            }
        }

        /// A value of exactly in_wordCount words (top word non-zero).
        LargeInteger Value(std::uint16_t in_wordCount)
        {
            std::uint32_t words[LargeInteger::WORD_ARRAY_SIZE] = {};
            for (std::uint16_t i = 0; i < in_wordCount; ++i)
            {
                words[i] = Word();
            }
            if ((0 < in_wordCount) && (0 == words[in_wordCount - 1]))
            {
                words[in_wordCount - 1] = 1 + static_cast<std::uint32_t>(m_engine() % 0xFFFFFFFEu);
            }
            return LargeInteger(words, in_wordCount);
        }

        std::uint64_t Below(std::uint64_t in_limit)
        {
            return m_engine() % in_limit;
        }

        /// A decimal digit text of in_length digits, the first one non-zero.
        std::string Digits(std::size_t in_length)
        {
            std::string digits;
            for (std::size_t i = 0; i < in_length; ++i)
            {
                digits += static_cast<char>('0' + ((0 == i) ? 1 + Below(9) : Below(10)));
            }
            return digits;
        }

        std::mt19937_64& Engine()
        {
            return m_engine;
        }

    private:
        std::mt19937_64 m_engine;
    };

    inline std::string DescribeError(const ErrorException& in_error, std::size_t in_parameterCount)
    {
        std::string text = in_error.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8() + "(";
        const auto& parameters = in_error.GetMessageParameters();
        for (std::size_t i = 0; (i < parameters.size()) && (i < in_parameterCount); ++i)
        {
            text += ((0 == i) ? "" : ",") + parameters[i].GetAsUTF8();
        }
        return text + ")";
    }

    /// "ok", "support:<key>(<parameters>)", "arg:<key>(<operation>)" (file and line left
    /// out) or "assert" for a failed assertion.
    inline std::string Outcome(const std::function<void()>& in_action)
    {
        try
        {
            in_action();
            return "ok";
        }
        catch (const InvalidArgumentException& e)
        {
            return "arg:" + DescribeError(e, 1);
        }
        catch (const SupportException& e)
        {
            return "support:" + DescribeError(e, 8);
        }
        catch (const ErrorException& e)
        {
            return "other:" + DescribeError(e, 8);
        }
        catch (const std::runtime_error&)
        {
            return "assert";
        }
    }
}
