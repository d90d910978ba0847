// Native parameter rendering and string-literal escaping of the driver utilities, each
// against a plain baseline in the same run: std::to_chars for integers, a copy loop for text.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Utils/TolvaUtils.h"

namespace
{
    using namespace Kelvo::Support;
    using Kelvo::Tolva::TolvaUtils;

    // The integer benchmarks use this many values per pass. The text benchmarks use a tenth of it,
    // 100,000 strings of 64 bytes, or 6.4 million characters.
    constexpr int BENCH_VALUE_COUNT = 1000000;

    // Fills the vector from a fixed seed, so the renderer and its baseline get the same numbers in
    // the same order, and repeated runs stay comparable.
    std::vector<std::int64_t> MakeIntegers()
    {
        std::vector<std::int64_t> values(BENCH_VALUE_COUNT);
        std::uint64_t state = 88172645463325252ULL;
        for (std::int64_t& value : values)
        {
            // A xorshift step works on an unsigned state, because left shifts of signed values
            // could overflow. Each of the three lines is reversible, so a nonzero seed can never
            // reach zero, where the sequence would stick. The cast below yields negative numbers
            // as well as positive ones.
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            value = static_cast<std::int64_t>(state);
        }
        return values;
    }

    std::vector<std::string> MakeTexts()
    {
        // 64 bytes each; one in eight characters needs escaping, as in ordinary text.
        std::vector<std::string> texts(BENCH_VALUE_COUNT / 10);
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            std::string& text = texts[i];
            text.resize(64);
            for (std::size_t j = 0; j < 64; ++j)
            {
                // Adding i moves the quotes from string to string: string 0 has them at 0, 8, up
                // to 56, and string 1 at 7, 15, up to 63. Any 64 consecutive sums hold eight
                // multiples of 8, so each string has exactly eight quotes.
                text[j] = (0 == ((i + j) % 8)) ? '\'' : static_cast<char>('a' + ((i + j) % 26));
            }
        }
        return texts;
    }

    void BM_ParameterText_Integers(benchmark::State& io_state)
    {
        const std::vector<std::int64_t> values = MakeIntegers();
        SqlTypeMetadataFactory metadataFactory(ENC_UTF8, ENC_UTF16_LE);
        SqlDataFactory dataFactory;
        // The data object is made from a raw pointer to this metadata. Declaring the metadata
        // first means it is destroyed after the data object.
        const std::unique_ptr<SqlTypeMetadata> metadata = metadataFactory.CreateNewSqlTypeMetadata(SQL_BIGINT);
        const std::unique_ptr<SqlData> data = dataFactory.CreateNewSqlData(metadata.get());
        std::string text;
        for (auto _ : io_state)
        {
            std::size_t total = 0;
            for (const std::int64_t value : values)
            {
                *static_cast<std::int64_t*>(data->GetBuffer()) = value;
                // One data object and one output string serve all values, so the timed loop holds
                // the buffer write and the rendering, not the setup.
                TolvaUtils::GetParameterValueAsString(text, *data);
                total += text.size();
            }
            // Summing the sizes and handing the sum to DoNotOptimize gives every rendered text a
            // visible use, so the work can't be dropped as dead code.
            benchmark::DoNotOptimize(total);
        }
        // One iteration is a whole pass over the vector, so the count is multiplied to report a
        // rate per value.
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_VALUE_COUNT);
    }

    void BM_Baseline_ToChars(benchmark::State& io_state)
    {
        const std::vector<std::int64_t> values = MakeIntegers();
        std::string text;
        for (auto _ : io_state)
        {
            std::size_t total = 0;
            for (const std::int64_t value : values)
            {
                // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 bytes
                // always suffice and the error code needs no check.
                char buffer[24];
                const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
                // std::to_chars writes no terminator, so result.ptr marks the end. The copy into a
                // string makes the baseline end with the same kind of result as the driver's
                // function.
                text.assign(buffer, result.ptr);
                total += text.size();
            }
            benchmark::DoNotOptimize(total);
        }
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_VALUE_COUNT);
    }

    void BM_EscapeString_64Bytes(benchmark::State& io_state)
    {
        const std::vector<std::string> texts = MakeTexts();
        // The map is fetched once, outside the timed loop, so only the escaping itself is
        // measured.
        const Kelvo::Tolva::TolvaCharEscapeMap& map = TolvaUtils::GetStringLiteralEscapeMap();
        std::string out;
        for (auto _ : io_state)
        {
            std::size_t total = 0;
            for (const std::string& text : texts)
            {
                TolvaUtils::EscapeString(map, text, out);
                total += out.size();
            }
            benchmark::DoNotOptimize(total);
        }
        io_state.SetItemsProcessed(io_state.iterations() * static_cast<std::int64_t>(texts.size()));
    }

    void BM_Baseline_CopyLoop(benchmark::State& io_state)
    {
        const std::vector<std::string> texts = MakeTexts();
        std::string out;
        for (auto _ : io_state)
        {
            std::size_t total = 0;
            for (const std::string& text : texts)
            {
                // Makes room for two output characters per input character, 128 bytes for 64, and
                // is cut back to the written length below. Growing again for each text also fills
                // the added bytes with zeros, which is part of the baseline's cost.
                out.resize(2 * text.size());
                char* target = &out[0];
                for (const char character : text)
                {
                    *target++ = character;
                }
                out.resize(static_cast<std::size_t>(target - out.data()));
                total += out.size();
            }
            benchmark::DoNotOptimize(total);
        }
        io_state.SetItemsProcessed(io_state.iterations() * static_cast<std::int64_t>(texts.size()));
    }
}

BENCHMARK(BM_ParameterText_Integers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscapeString_64Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_CopyLoop)->Unit(benchmark::kMillisecond);
