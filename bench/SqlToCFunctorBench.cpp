// SQL-to-C conversion bodies, each next to the plainest code that produces the same bytes
// (std::to_chars, memcpy, the exact numeric's own text), so each pair's ratio shows what
// the conversion contract (lengths, capacity checks, results) costs per value.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>
#include <unicode/ucnv.h>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "tools/siconv.h"

namespace
{
    using namespace Kelvo::Support;

    // Every value list below holds exactly this many entries; the item counts multiply by it
    // rather than by the list's size, so a list of another length would falsify the rates.
    constexpr std::size_t COUNT = 1024;

    class IgnoringListener : public IConversionListener
    {
    public:
        void PostWarning(const ConversionResult&) override
        {
        }
    };

    // Returns the same COUNT values for a given T throughout the run. The list is built on the
    // first call from a fixed seed, so a conversion and its baseline work on identical input, and
    // it is never freed, so the reference stays valid until exit.
    template <typename T>
    const std::vector<T>& Values()
    {
        static const std::vector<T>* const s_values = [] {
            auto* values = new std::vector<T>();
            std::mt19937_64 engine(7);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                if constexpr (std::is_floating_point_v<T>)
                {
                    std::uniform_real_distribution<T> spread(-1e6, 1e6);
                    values->push_back(spread(engine));
                }
                else
                {
                    // Picks a bit length first, 0 to 30 for a 32-bit T and 0 to 62 for a 64-bit
                    // one, so short and long numbers are equally represented. A uniform draw over
                    // the whole range would give almost only the longest texts.
                    const auto bits = static_cast<int>(engine() % (8 * sizeof(T) - 1));
                    // Keeps the top bits of a fresh draw: with bits = 5 the shifts are 58 and 1,
                    // leaving 0 to 31. The shift is split because bits = 0 would need a shift by
                    // 64, which is undefined; 63 and then 1 gives 0. The result stays below
                    // 2^bits, so it fits T and can be negated.
                    const auto magnitude = static_cast<T>(engine() >> (64 - bits - 1) >> 1);
                    values->push_back((0 == (i & 1)) ? magnitude : static_cast<T>(-magnitude));
                }
            }
            return values;
        }();
        return *s_values;
    }

    const std::vector<TDWExactNumericType>& Decimals()
    {
        static const std::vector<TDWExactNumericType>* const s_values = [] {
            auto* values = new std::vector<TDWExactNumericType>();
            std::mt19937_64 engine(11);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                // DECIMAL(38,10): up to 28 integer digits and 10 fraction digits.
                std::string text = (0 == (i & 1)) ? "" : "-";
                // One to 28 digits, so the text lengths vary; with sign, point and fraction the
                // longest text is 40 characters, which the 64-byte targets below hold with its
                // terminator.
                const std::size_t integerDigits = 1 + engine() % 28;
                for (std::size_t d = 0; d < integerDigits; ++d)
                {
                    // The first digit is drawn from 1 to 9, so the integer part has no leading
                    // zero.
                    text += static_cast<char>('0' + ((0 == d) ? 1 + engine() % 9 : engine() % 10));
                }
                text += '.';
                for (std::size_t d = 0; d < 10; ++d)
                {
                    text += static_cast<char>('0' + engine() % 10);
                }
                values->emplace_back(text.data(), text.size(), true);
            }
            return values;
        }();
        return *s_values;
    }

    // S and C select the conversion, T must be the C++ type behind S, and Capacity is the target's
    // size in bytes. The functor and its settings are prepared outside the timed loop.
    template <TDWType S, TDWType C, typename T, std::int32_t Capacity>
    void BM_Functor(benchmark::State& io_state)
    {
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = Capacity;
        const SqlToCFunctor<S, C> functor(settings);
        IgnoringListener listener;
        const std::vector<T>& values = Values<T>();
        char target[Capacity];
        for (auto _ : io_state)
        {
            for (const T& value : values)
            {
                // Set again for each value, so that a length written by one call cannot act as the
                // next call's capacity.
                std::int32_t length = Capacity;
                functor(&value, sizeof(T), target, length, listener);
                benchmark::DoNotOptimize(target);
                benchmark::DoNotOptimize(length);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    // Integer counterpart of BM_Functor's text cases. The longest 64-bit text has 20 characters,
    // so the 31 bytes offered are enough and one is left for the terminator.
    template <typename T>
    void BM_ToCharsBaseline(benchmark::State& io_state)
    {
        const std::vector<T>& values = Values<T>();
        char target[32];
        for (auto _ : io_state)
        {
            for (const T& value : values)
            {
                char* end = std::to_chars(target, target + sizeof(target) - 1, value).ptr;
                *end = '\0';
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    // Separate from the integer baseline because to_chars without a format writes the shortest
    // text that reads back to the same double. Here 15 significant digits are asked for: one third
    // gives 0.333333333333333, where the shortest form is 0.3333333333333333.
    void BM_DoubleToCharsBaseline(benchmark::State& io_state)
    {
        const std::vector<double>& values = Values<double>();
        char target[32];
        for (auto _ : io_state)
        {
            for (const double value : values)
            {
                char* end = std::to_chars(target, target + sizeof(target) - 1, value, std::chars_format::general, 15).ptr;
                *end = '\0';
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    // The floor for conversions between identical types. DoNotOptimize after each copy keeps the
    // compiler from reducing the loop to a single copy of the last value.
    template <typename T>
    void BM_MemcpyBaseline(benchmark::State& io_state)
    {
        const std::vector<T>& values = Values<T>();
        T target;
        for (auto _ : io_state)
        {
            for (const T& value : values)
            {
                std::memcpy(&target, &value, sizeof(T));
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    void BM_DecimalToChar(benchmark::State& io_state)
    {
        const SqlToCFunctor<TDW_SQL_DECIMAL, TDW_C_CHAR> functor{SqlToCFunctorSettings()};
        IgnoringListener listener;
        char target[64];
        for (auto _ : io_state)
        {
            for (const TDWExactNumericType& value : Decimals())
            {
                std::int32_t length = sizeof(target);
                functor(&value, 68, target, length, listener);
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    void BM_DecimalOwnTextBaseline(benchmark::State& io_state)
    {
        char target[64];
        for (auto _ : io_state)
        {
            for (const TDWExactNumericType& value : Decimals())
            {
                benchmark::DoNotOptimize(value.ToCharArray(target, sizeof(target), false));
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }
}

namespace
{
    // Text of about 1 KB: mostly ASCII with accented letters and CJK characters mixed in.
    const std::string& Utf8Text()
    {
        static const std::string* const s_text = [] {
            auto* text = new std::string();
            std::mt19937 engine(3);
            // Whole characters are appended until 1024 bytes are reached, so the text is valid
            // UTF-8 and ends at 1024 to 1026 bytes, depending on the last character.
            while (text->size() < 1024)
            {
                // Of 16 outcomes, 12 give a one-byte letter, 3 a two-byte and 1 a three-byte
                // character, on average 21/16 or about 1.3 bytes each.
                const unsigned pick = engine() % 16;
                if (pick < 12)
                    *text += static_cast<char>('a' + engine() % 26);
                else if (pick < 15)
                    *text += "\xC3\xA9";
                else
                    *text += "\xE4\xB8\xAD";
            }
            return text;
        }();
        return *s_text;
    }

    void BM_Utf8ToUtf16(benchmark::State& io_state)
    {
        SqlToCFunctorSettings settings;
        settings.m_sourceEncoding = ENC_UTF8;
        settings.m_targetEncoding = ENC_UTF16_LE;
        // Ample: each character of the text takes two bytes in UTF-16, so the source yields at
        // most 2,052 bytes.
        settings.m_bufferLength = 4096;
        const SqlToCFunctor<TDW_SQL_VARCHAR, TDW_C_WCHAR> functor(settings);
        IgnoringListener listener;
        const std::string& text = Utf8Text();
        std::vector<char> target(4096);
        for (auto _ : io_state)
        {
            std::int32_t length = 4096;
            functor(text.data(), static_cast<std::int32_t>(text.size()), target.data(), length, listener);
            benchmark::DoNotOptimize(target.data());
        }
        io_state.SetBytesProcessed(io_state.iterations() * static_cast<std::int64_t>(text.size()));
    }

    void BM_Utf8ToUtf16_Siconv(benchmark::State& io_state)
    {
        const std::string& text = Utf8Text();
        std::vector<char> target(4096);
        for (auto _ : io_state)
        {
            std::size_t consumed = 0;
            std::size_t produced = 0;
            // Two bytes of the target are held back for the UTF-16 terminator written below, so
            // produced + 1 stays inside the vector even when the output fills the rest.
            Kelvo::siconv_convert(Kelvo::SICONV_UTF8, Kelvo::SICONV_UTF16LE, text.data(), text.size(), target.data(), target.size() - 2,
                                  Kelvo::SICONV_FINAL, consumed, produced);
            target[produced] = 0;
            target[produced + 1] = 0;
            benchmark::DoNotOptimize(target.data());
        }
        io_state.SetBytesProcessed(io_state.iterations() * static_cast<std::int64_t>(text.size()));
    }

    void BM_Utf8ToUtf16_Icu(benchmark::State& io_state)
    {
        const std::string& text = Utf8Text();
        std::vector<char> target(4096);
        for (auto _ : io_state)
        {
            // Must be reset on each pass: ICU functions return at once when the status passed in
            // already holds a failure. ucnv_convert also opens both converters by name on every
            // call, so that setup is part of this figure.
            UErrorCode status = U_ZERO_ERROR;
            benchmark::DoNotOptimize(ucnv_convert("UTF-16LE", "UTF-8", target.data(), static_cast<std::int32_t>(target.size()), text.data(),
                                                  static_cast<std::int32_t>(text.size()), &status));
        }
        io_state.SetBytesProcessed(io_state.iterations() * static_cast<std::int64_t>(text.size()));
    }

    // Texts of the same numbers that Values gives. Both lists are built on the first call,
    // whichever is asked for, and the callers make that call before their timed loops.
    const std::vector<std::string>& NumberTexts(bool in_floating)
    {
        static const std::vector<std::string>* const s_integers = [] {
            auto* texts = new std::vector<std::string>();
            for (std::int32_t value : Values<std::int32_t>())
                texts->push_back(std::to_string(value));
            return texts;
        }();
        static const std::vector<std::string>* const s_doubles = [] {
            auto* texts = new std::vector<std::string>();
            char buffer[32];
            // to_chars runs while the arguments are evaluated, before the string is built from the
            // range, so no terminator is needed. It writes the shortest round-trip form, which
            // means up to 17 significant digits to parse.
            for (double value : Values<double>())
                texts->emplace_back(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
            return texts;
        }();
        return in_floating ? *s_doubles : *s_integers;
    }

    // C and T must name the same type, since the functor writes into a T: TDW_C_SLONG with
    // std::int32_t, TDW_C_DOUBLE with double. T also chooses the list of texts.
    template <TDWType C, typename T>
    void BM_TextTo(benchmark::State& io_state)
    {
        const SqlToCFunctor<TDW_SQL_VARCHAR, C> functor{SqlToCFunctorSettings()};
        IgnoringListener listener;
        const std::vector<std::string>& texts = NumberTexts(std::is_floating_point_v<T>);
        T target{};
        for (auto _ : io_state)
        {
            for (const std::string& text : texts)
            {
                std::int32_t length = sizeof(T);
                functor(text.data(), static_cast<std::int32_t>(text.size()), &target, length, listener);
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    void BM_TextToSLong_FromChars(benchmark::State& io_state)
    {
        const std::vector<std::string>& texts = NumberTexts(false);
        std::int32_t target = 0;
        for (auto _ : io_state)
        {
            for (const std::string& text : texts)
            {
                // The result is dropped because each text was made from a std::int32_t and
                // therefore parses completely and in range.
                std::from_chars(text.data(), text.data() + text.size(), target);
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    void BM_TextToDouble_FastFloat(benchmark::State& io_state)
    {
        const std::vector<std::string>& texts = NumberTexts(true);
        double target = 0;
        for (auto _ : io_state)
        {
            for (const std::string& text : texts)
            {
                fast_float::from_chars(text.data(), text.data() + text.size(), target);
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    const std::vector<TDWDaySecondInterval>& DaySeconds()
    {
        static const std::vector<TDWDaySecondInterval>* const s_values = [] {
            auto* values = new std::vector<TDWDaySecondInterval>();
            std::mt19937 engine(9);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                TDWDaySecondInterval value;
                value.Day = engine() % 100000;
                value.Hour = engine() % 24;
                value.Minute = engine() % 60;
                value.Second = engine() % 60;
                value.Fraction = engine() % 1000000;
                value.IsNegative = 0 == (i & 1);
                values->push_back(value);
            }
            return values;
        }();
        return *s_values;
    }

    void BM_DaySecondToChar(benchmark::State& io_state)
    {
        SqlToCFunctorSettings settings;
        // The two precisions must cover the generated data: days up to 99,999 need five leading
        // digits and fractions up to 999,999 need six.
        settings.m_sourceLeadingPrecision = 5;
        settings.m_sourcePrecision = 6;
        settings.m_bufferLength = 64;
        const SqlToCFunctor<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR> functor(settings);
        IgnoringListener listener;
        char target[64];
        for (auto _ : io_state)
        {
            for (const TDWDaySecondInterval& value : DaySeconds())
            {
                std::int32_t length = sizeof(target);
                functor(&value, sizeof(value), target, length, listener);
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

    // The same text by plain to_chars calls of each field.
    void BM_DaySecondToChar_ToChars(benchmark::State& io_state)
    {
        // The longest text is a sign, 5 day digits, a space, 8 characters of time, a point and 6
        // fraction digits, 22 in all. A negative 42 days 07:05:09 with fraction 1234 comes out as
        // -42 07:05:09.001234.
        char target[64];
        for (auto _ : io_state)
        {
            for (const TDWDaySecondInterval& value : DaySeconds())
            {
                char* p = target;
                if (value.IsNegative)
                    *p++ = '-';
                // The day is not padded, so p moves by its actual digit count and the fixed-width
                // fields follow from there. Sign and day take at most six characters.
                p = std::to_chars(p, target + 20, value.Day).ptr;
                *p++ = ' ';
                *p++ = static_cast<char>('0' + value.Hour / 10);
                *p++ = static_cast<char>('0' + value.Hour % 10);
                *p++ = ':';
                *p++ = static_cast<char>('0' + value.Minute / 10);
                *p++ = static_cast<char>('0' + value.Minute % 10);
                *p++ = ':';
                *p++ = static_cast<char>('0' + value.Second / 10);
                *p++ = static_cast<char>('0' + value.Second % 10);
                *p++ = '.';
                // A copy, because the loop consumes it digit by digit from the right. Running all
                // six positions pads on the left by itself: 1234 fills 4, 3, 2, 1, 0, 0 from p[5]
                // down to p[0].
                std::uint32_t fraction = value.Fraction;
                for (int i = 5; i >= 0; --i)
                {
                    p[i] = static_cast<char>('0' + fraction % 10);
                    fraction /= 10;
                }
                // p was not advanced over the fraction, so the end lies six places on.
                p[6] = '\0';
                benchmark::DoNotOptimize(target);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }
}

// Each conversion is followed by its reference, named with _Baseline, so pairs can be matched in
// the output; this text has ICU as a second reference.
BENCHMARK(BM_Utf8ToUtf16)->Name("Utf8ToUtf16_1KB");
BENCHMARK(BM_Utf8ToUtf16_Siconv)->Name("Utf8ToUtf16_1KB_Baseline");
BENCHMARK(BM_Utf8ToUtf16_Icu)->Name("Utf8ToUtf16_1KB_Icu");
BENCHMARK(BM_TextTo<TDW_C_SLONG, std::int32_t>)->Name("TextToSLong");
BENCHMARK(BM_TextToSLong_FromChars)->Name("TextToSLong_Baseline");
BENCHMARK(BM_TextTo<TDW_C_DOUBLE, double>)->Name("TextToDouble");
BENCHMARK(BM_TextToDouble_FastFloat)->Name("TextToDouble_Baseline");
BENCHMARK(BM_DaySecondToChar)->Name("DaySecondToChar");
BENCHMARK(BM_DaySecondToChar_ToChars)->Name("DaySecondToChar_Baseline");

BENCHMARK(BM_Functor<TDW_SQL_SINTEGER, TDW_C_CHAR, std::int32_t, 32>)->Name("SIntegerToChar");
BENCHMARK(BM_ToCharsBaseline<std::int32_t>)->Name("SIntegerToChar_Baseline");
BENCHMARK(BM_Functor<TDW_SQL_SBIGINT, TDW_C_CHAR, std::int64_t, 32>)->Name("SBigIntToChar");
BENCHMARK(BM_ToCharsBaseline<std::int64_t>)->Name("SBigIntToChar_Baseline");
BENCHMARK(BM_Functor<TDW_SQL_DOUBLE, TDW_C_CHAR, double, 32>)->Name("DoubleToChar");
BENCHMARK(BM_DoubleToCharsBaseline)->Name("DoubleToChar_Baseline");
// The capacity 4 is the exact size of the target std::int32_t, and 8 below that of the double;
// fixed-size targets take no terminator.
BENCHMARK(BM_Functor<TDW_SQL_SINTEGER, TDW_C_SLONG, std::int32_t, 4>)->Name("SLongIdentity");
BENCHMARK(BM_MemcpyBaseline<std::int32_t>)->Name("SLongIdentity_Baseline");
BENCHMARK(BM_Functor<TDW_SQL_DOUBLE, TDW_C_DOUBLE, double, 8>)->Name("DoubleIdentity");
BENCHMARK(BM_MemcpyBaseline<double>)->Name("DoubleIdentity_Baseline");
BENCHMARK(BM_DecimalToChar)->Name("Decimal38_10ToChar");
BENCHMARK(BM_DecimalOwnTextBaseline)->Name("Decimal38_10ToChar_Baseline");
