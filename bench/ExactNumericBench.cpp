// DECIMAL parse, print and conversion to double, each next to the C library's path for
// the same numbers (strtod, std::to_chars), so the ratio shows what exact decimals cost.

#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace
{
    using Kelvo::Support::TDWExactNumericType;

    // Typical DECIMAL(18, 4) and DECIMAL(38, 10) column texts.
    std::vector<std::string> MakeTexts(std::size_t in_integerDigits, std::size_t in_fractionDigits)
    {
        // The fixed seed gives the same texts in every run, and the C library benchmarks read the
        // very numbers the exact ones do.
        std::mt19937_64 engine(42);
        std::vector<std::string> texts;
        // 1024 is a power of two because the timed loops wrap their index with & 1023. A different
        // count needs the masks changed with it.
        for (int i = 0; i < 1024; ++i)
        {
            std::string text = (0 == engine() % 3) ? "-" : "";
            // Between 1 and in_integerDigits digits, so MakeTexts(14, 4) yields at most 18 digits
            // and MakeTexts(28, 10) at most 38.
            const std::size_t integerDigits = 1 + engine() % in_integerDigits;
            for (std::size_t d = 0; d < integerDigits; ++d)
            {
                // The first digit comes from 1 to 9, so no text has a leading zero and no value is
                // zero.
                text += static_cast<char>('0' + ((0 == d) ? 1 + engine() % 9 : engine() % 10));
            }
            text += '.';
            for (std::size_t d = 0; d < in_fractionDigits; ++d)
            {
                text += static_cast<char>('0' + engine() % 10);
            }
            texts.push_back(text);
        }
        return texts;
    }

    // Both sets are built on the first call, whichever kind is asked for, and are never freed, so
    // the returned references hold until the process ends. Kind 0 is the short set; any other
    // value gives the long one.
    const std::vector<std::string>& Texts(int in_kind)
    {
        static const std::vector<std::string>* const s_short = new std::vector<std::string>(MakeTexts(14, 4));
        static const std::vector<std::string>* const s_long = new std::vector<std::string>(MakeTexts(28, 10));
        return (0 == in_kind) ? *s_short : *s_long;
    }

    void BM_ParseExact(benchmark::State& io_state)
    {
        const auto& texts = Texts(static_cast<int>(io_state.range(0)));
        // One value is reused for all texts, which keeps its construction out of the timed loop.
        TDWExactNumericType value;
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            const std::string& text = texts[i++ & 1023];
            value.Set(text.data(), text.size(), true);
            benchmark::DoNotOptimize(value);
        }
    }
    BENCHMARK(BM_ParseExact)->Arg(0)->Arg(1);

    // The C library reading the same text: the baseline of parsing and of the decimal to
    // double conversion.
    void BM_ParseStrtod(benchmark::State& io_state)
    {
        const auto& texts = Texts(static_cast<int>(io_state.range(0)));
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(std::strtod(texts[i++ & 1023].c_str(), nullptr));
        }
    }
    BENCHMARK(BM_ParseStrtod)->Arg(0)->Arg(1);

    void BM_PrintExact(benchmark::State& io_state)
    {
        const auto& texts = Texts(static_cast<int>(io_state.range(0)));
        std::vector<TDWExactNumericType> values;
        for (const std::string& text : texts)
        {
            // Parsing happens ahead of the timed loop, so only printing is measured.
            values.emplace_back(text.data(), text.size(), true);
        }
        char buffer[256];
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(values[i++ & 1023].ToCharArray(buffer, sizeof(buffer), true));
        }
    }
    BENCHMARK(BM_PrintExact)->Arg(0)->Arg(1);

    // These doubles are already rounded, and to_chars writes the shortest text that reads back to
    // the same double: at most 17 significant digits where the long set can have 38. The ratio for
    // that set therefore compares unequal amounts of text.
    void BM_PrintToChars(benchmark::State& io_state)
    {
        const auto& texts = Texts(static_cast<int>(io_state.range(0)));
        std::vector<double> values;
        for (const std::string& text : texts)
        {
            values.push_back(std::strtod(text.c_str(), nullptr));
        }
        char buffer[64];
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & 1023]).ptr);
        }
    }
    BENCHMARK(BM_PrintToChars)->Arg(0)->Arg(1);

    void BM_ExactToDouble(benchmark::State& io_state)
    {
        const auto& texts = Texts(static_cast<int>(io_state.range(0)));
        std::vector<TDWExactNumericType> values;
        for (const std::string& text : texts)
        {
            values.emplace_back(text.data(), text.size(), true);
        }
        std::size_t i = 0;
        // The values stay below 10^28 in magnitude, far inside the range of a double, so the flag
        // is not looked at.
        bool overflow = false;
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(values[i++ & 1023].GetDouble(overflow));
        }
    }
    BENCHMARK(BM_ExactToDouble)->Arg(0)->Arg(1);
}
