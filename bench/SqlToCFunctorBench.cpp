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

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace
{
    using namespace Kelvo::Support;

    constexpr std::size_t COUNT = 1024;

    class IgnoringListener : public IConversionListener
    {
    public:
        void PostWarning(const ConversionResult&) override
        {
        }
    };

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
                    const auto bits = static_cast<int>(engine() % (8 * sizeof(T) - 1));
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
                const std::size_t integerDigits = 1 + engine() % 28;
                for (std::size_t d = 0; d < integerDigits; ++d)
                {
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
                std::int32_t length = Capacity;
                functor(&value, sizeof(T), target, length, listener);
                benchmark::DoNotOptimize(target);
                benchmark::DoNotOptimize(length);
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * COUNT);
    }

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

BENCHMARK(BM_Functor<TDW_SQL_SINTEGER, TDW_C_CHAR, std::int32_t, 32>)->Name("SIntegerToChar");
BENCHMARK(BM_ToCharsBaseline<std::int32_t>)->Name("SIntegerToChar_Baseline");
BENCHMARK(BM_Functor<TDW_SQL_SBIGINT, TDW_C_CHAR, std::int64_t, 32>)->Name("SBigIntToChar");
BENCHMARK(BM_ToCharsBaseline<std::int64_t>)->Name("SBigIntToChar_Baseline");
BENCHMARK(BM_Functor<TDW_SQL_DOUBLE, TDW_C_CHAR, double, 32>)->Name("DoubleToChar");
BENCHMARK(BM_DoubleToCharsBaseline)->Name("DoubleToChar_Baseline");
BENCHMARK(BM_Functor<TDW_SQL_SINTEGER, TDW_C_SLONG, std::int32_t, 4>)->Name("SLongIdentity");
BENCHMARK(BM_MemcpyBaseline<std::int32_t>)->Name("SLongIdentity_Baseline");
BENCHMARK(BM_Functor<TDW_SQL_DOUBLE, TDW_C_DOUBLE, double, 8>)->Name("DoubleIdentity");
BENCHMARK(BM_MemcpyBaseline<double>)->Name("DoubleIdentity_Baseline");
BENCHMARK(BM_DecimalToChar)->Name("Decimal38_10ToChar");
BENCHMARK(BM_DecimalOwnTextBaseline)->Name("Decimal38_10ToChar_Baseline");
