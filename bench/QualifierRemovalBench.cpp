// The qualifier removal every statement's preparation runs (the temporary schema, then the
// catalog), against a plain copy of the same text in the same run. Counters: clean_ms_per_mb,
// copy_ms_per_mb and their ratio. Texts: statements mixing qualifiers, literals, quoted names
// and comments; and one literal of escaped quotation marks, where a scan that looked back or
// searched again from the start of the literal would grow faster than the text.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace
{
    using Kelvo::ThriftExtension::TEUtils;

    constexpr std::size_t MEGABYTE = 1024 * 1024;

    std::string MakeStatements(std::size_t in_size)
    {
        const std::string chunk =
            "SELECT spark.s.t.a, 'it''s spark.x', \"q\\\" #temp.y\", `col spark.z` FROM spark.s.t JOIN #temp.u "
            "ON (spark.s.t.k = u.k) -- don't spark.w\n/* #temp.v */ WHERE a = 'Zürich' AND b IN (1, 2, 3)\n";
        std::string text;
        text.reserve(in_size + chunk.size());
        while (text.size() < in_size)
        {
            text += chunk;
        }
        return text;
    }

    std::string MakeEscapedLiteral(std::size_t in_size)
    {
        std::string text = "SELECT '";
        text.reserve(in_size + 16);
        while (text.size() < in_size)
        {
            text += "\\' spark.x \\\\";
        }
        return text + "' FROM spark.t";
    }

    void BM_QualifierRemovalAgainstCopy(benchmark::State& io_state)
    {
        const std::size_t size = static_cast<std::size_t>(io_state.range(0)) * MEGABYTE;
        const std::string text = (0 == io_state.range(1)) ? MakeStatements(size) : MakeEscapedLiteral(size);
        double cleanMs = 0;
        double copyMs = 0;
        for (auto _ : io_state)
        {
            const auto t0 = std::chrono::steady_clock::now();
            std::string copy = text;
            benchmark::DoNotOptimize(copy.data());
            const auto t1 = std::chrono::steady_clock::now();
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString("#[Tt][Ee][Mm][Pp]", copy, true, nullptr);
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString("[Ss][Pp][Aa][Rr][Kk]", copy, false, nullptr);
            benchmark::DoNotOptimize(copy.data());
            const auto t2 = std::chrono::steady_clock::now();
            if (copy.size() >= text.size())
            {
                io_state.SkipWithError("no qualifier was removed");
                return;
            }
            copyMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            cleanMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        }
        const double megabytes = static_cast<double>(text.size()) / MEGABYTE;
        const double n = static_cast<double>(io_state.iterations());
        io_state.counters["clean_ms_per_mb"] = cleanMs / n / megabytes;
        io_state.counters["copy_ms_per_mb"] = copyMs / n / megabytes;
        io_state.counters["ratio"] = cleanMs / copyMs;
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) *
                                   static_cast<std::int64_t>(text.size()));
    }
}

// Arguments: megabytes of text; 0 statements, 1 one literal of escapes.
BENCHMARK(BM_QualifierRemovalAgainstCopy)
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({1, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
