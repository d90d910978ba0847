// Integer and floating-point text conversions, each next to the standard library's
// locale-free path for the same numbers (std::to_chars, std::from_chars), so the ratio of
// each pair shows what the conversions of the typed-data layer cost over the baseline.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Support/TypedDataWrapper/NumberConverter.h"

namespace
{
    using Kelvo::Support::NumberConverter;

    // Must stay a power of two, because the benchmarks wrap their index with & (COUNT - 1) instead
    // of a division: index 1023 is followed by 1024 & 1023 = 0. Each table holds exactly this many
    // entries, so the masked index stays in range.
    constexpr std::size_t COUNT = 1024;

    // Magnitudes spread over every digit count, both signs.
    const std::vector<std::int64_t>& Integers()
    {
        // Built once, on the first call, and held through a pointer that is never deleted, so no
        // destructor runs at exit. The fixed seed repeats the same values in every run, which
        // keeps runs comparable.
        static const std::vector<std::int64_t>* const s_values = [] {
            auto* values = new std::vector<std::int64_t>();
            std::mt19937_64 engine(1);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                // bits is 0 to 62, so the shift below is 1 to 63 and never reaches the undefined
                // shift by 64. With bits = 9 the shift is 54, which leaves 10 bits, a value of at
                // most 1023.
                const auto bits = static_cast<int>(engine() % 63);
                auto value = static_cast<std::int64_t>(engine() >> (63 - bits));
                // At least one bit was shifted out, so value lies between 0 and 2^63 - 1 and its
                // negation cannot overflow. Even positions stay positive, odd ones turn negative.
                values->push_back((0 == (i & 1)) ? value : -value);
            }
            return values;
        }();
        return *s_values;
    }

    const std::vector<std::string>& IntegerTexts()
    {
        static const std::vector<std::string>* const s_texts = [] {
            auto* texts = new std::vector<std::string>();
            for (std::int64_t value : Integers())
            {
                texts->push_back(std::to_string(value));
            }
            return texts;
        }();
        return *s_texts;
    }

    // Column-like doubles: prices and ratios in the fixed range, and values of any exponent.
    const std::vector<double>& Doubles(int in_kind)
    {
        static const std::vector<double>* const s_fixed = [] {
            auto* values = new std::vector<double>();
            std::mt19937_64 engine(2);
            std::uniform_real_distribution<double> distribution(0.0, 100000.0);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                // Cuts the number to two decimals through an integer: 12345.678 becomes 1234567
                // and then 12345.67. The division comes last, so the result is the double nearest
                // to that short decimal.
                values->push_back(static_cast<double>(static_cast<std::int64_t>(distribution(engine) * 100)) / 100);
            }
            return values;
        }();
        static const std::vector<double>* const s_any = [] {
            auto* values = new std::vector<double>();
            std::mt19937_64 engine(3);
            std::uniform_real_distribution<double> mantissa(1.0, 10.0);
            std::uniform_int_distribution<int> exponent(-300, 300);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                // The product stays between about 1e-300 and 1e301, inside the normal range of a
                // double, so neither infinities nor subnormals enter the set.
                values->push_back(mantissa(engine) * std::pow(10.0, exponent(engine)));
            }
            return values;
        }();
        // Both sets are built on the first call, whichever is asked for; every kind other than 0
        // gets the wide-exponent set.
        return (0 == in_kind) ? *s_fixed : *s_any;
    }

    const std::vector<std::string>& DoubleTexts(int in_kind)
    {
        // Both lists are filled on the first call, from the converter's own output, so the two
        // parsing benchmarks read identical text. Unlike in Doubles, the kind indexes this array
        // directly and must be 0 or 1.
        static const std::vector<std::string>* const s_texts[2] = {
            [] {
                auto* texts = new std::vector<std::string>();
                for (double value : Doubles(0))
                {
                    texts->push_back(NumberConverter::ConvertDoubleToString(value));
                }
                return texts;
            }(),
            [] {
                auto* texts = new std::vector<std::string>();
                for (double value : Doubles(1))
                {
                    texts->push_back(NumberConverter::ConvertDoubleToString(value));
                }
                return texts;
            }()};
        return *s_texts[in_kind];
    }

    // Integer to text -------------------------------------------------------------------

    void BM_Int64ToText_NumberConverter(benchmark::State& io_state)
    {
        // Fetched before the loop so that building the table on first use is not timed.
        const auto& values = Integers();
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(NumberConverter::ConvertInt64ToString(values[i++ & (COUNT - 1)]));
        }
    }
    BENCHMARK(BM_Int64ToText_NumberConverter);

    void BM_Int64ToText_ToCharsBaseline(benchmark::State& io_state)
    {
        const auto& values = Integers();
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            // The longest value, -9223372036854775808, takes 20 characters, and std::to_chars
            // writes no terminator.
            char buffer[21];
            const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & (COUNT - 1)]);
            // The string is built inside the loop, so its construction counts towards the
            // baseline.
            benchmark::DoNotOptimize(std::string(buffer, result.ptr));
        }
    }
    BENCHMARK(BM_Int64ToText_ToCharsBaseline);

    void BM_Int32IntoBuffer_NumberConverter(benchmark::State& io_state)
    {
        const auto& values = Integers();
        std::size_t i = 0;
        // Room for -2147483648, 11 characters, and the terminator.
        char buffer[12];
        for (auto _ : io_state)
        {
            // The upper half always fits an int. Values below 2^32 in magnitude, about half of the
            // table, collapse to 0, or to -1 when negative, so short texts dominate here.
            const auto value = static_cast<int>(values[i++ & (COUNT - 1)] >> 32);
            benchmark::DoNotOptimize(NumberConverter::Int_And_Float_Impl<int>::ConvertToString(value, sizeof(buffer), buffer, true));
        }
    }
    BENCHMARK(BM_Int32IntoBuffer_NumberConverter);

    void BM_Int32IntoBuffer_ToCharsBaseline(benchmark::State& io_state)
    {
        const auto& values = Integers();
        std::size_t i = 0;
        char buffer[12];
        for (auto _ : io_state)
        {
            const auto value = static_cast<int>(values[i++ & (COUNT - 1)] >> 32);
            // One byte is held back from std::to_chars so that the terminator written next always
            // fits.
            char* end = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value).ptr;
            *end = '\0';
            benchmark::DoNotOptimize(buffer);
        }
    }
    BENCHMARK(BM_Int32IntoBuffer_ToCharsBaseline);

    // Text to integer -------------------------------------------------------------------

    void BM_TextToInt64_NumberConverter(benchmark::State& io_state)
    {
        const auto& texts = IntegerTexts();
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            const std::string& text = texts[i++ & (COUNT - 1)];
            benchmark::DoNotOptimize(NumberConverter::ConvertCharArrayToInt64(text.data(), text.size(), true));
        }
    }
    BENCHMARK(BM_TextToInt64_NumberConverter);

    void BM_TextToInt64_FromCharsBaseline(benchmark::State& io_state)
    {
        const auto& texts = IntegerTexts();
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            const std::string& text = texts[i++ & (COUNT - 1)];
            std::int64_t value = 0;
            // The result code can be ignored: each text came from std::to_string on an int64 and
            // therefore parses.
            std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
    BENCHMARK(BM_TextToInt64_FromCharsBaseline);

    // Double to text --------------------------------------------------------------------

    void BM_DoubleToText_NumberConverter(benchmark::State& io_state)
    {
        const auto& values = Doubles(static_cast<int>(io_state.range(0)));
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(NumberConverter::ConvertDoubleToString(values[i++ & (COUNT - 1)]));
        }
    }
    // Argument 0 runs the two-decimal values, 1 those of wide exponent; the baseline takes the
    // same arguments so that rows pair up.
    BENCHMARK(BM_DoubleToText_NumberConverter)->Arg(0)->Arg(1);

    void BM_DoubleToText_ToCharsBaseline(benchmark::State& io_state)
    {
        const auto& values = Doubles(static_cast<int>(io_state.range(0)));
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            char buffer[32];
            // 17 significant digits are enough to restore any double exactly, but are not the
            // shortest form: 0.1 would give 0.10000000000000001. The longest output here, with
            // point and exponent, fits well within 32 characters.
            const std::to_chars_result result =
                std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & (COUNT - 1)], std::chars_format::general, 17);
            benchmark::DoNotOptimize(std::string(buffer, result.ptr));
        }
    }
    BENCHMARK(BM_DoubleToText_ToCharsBaseline)->Arg(0)->Arg(1);

    // Text to double --------------------------------------------------------------------

    void BM_TextToDouble_NumberConverter(benchmark::State& io_state)
    {
        const auto& texts = DoubleTexts(static_cast<int>(io_state.range(0)));
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            const std::string& text = texts[i++ & (COUNT - 1)];
            benchmark::DoNotOptimize(
                NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(text.data(), text.size(), true));
        }
    }
    BENCHMARK(BM_TextToDouble_NumberConverter)->Arg(0)->Arg(1);

    void BM_TextToDouble_FromCharsBaseline(benchmark::State& io_state)
    {
        const auto& texts = DoubleTexts(static_cast<int>(io_state.range(0)));
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            const std::string& text = texts[i++ & (COUNT - 1)];
            double value = 0;
            // The default format accepts both plain and exponent notation, so one call serves both
            // sets.
            std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
    BENCHMARK(BM_TextToDouble_FromCharsBaseline)->Arg(0)->Arg(1);
}
