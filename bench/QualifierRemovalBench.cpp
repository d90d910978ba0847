// The qualifier removal every statement's preparation runs (the temporary schema and the
// catalog, in one pass), against a plain copy of the same text and against the two removals
// run one after the other, all in the same run and alternating within each iteration.
// Counters (thread CPU time): clean_ms_per_mb, copy_ms_per_mb, two_pass_ms_per_mb, ratio (one
// pass against the copy) and two_pass_ratio. Texts: statements mixing qualifiers, literals,
// quoted names and comments; one literal of escaped quotation marks, where a scan that looked
// back or searched again from the start of the literal would grow faster than the text; and a
// multi-row INSERT of short literals, where the cost per literal counts. And the cost per
// statement of short ones, most of which hold no qualifier to remove: the removal of both
// against a copy of the text, the same number of each alternating in blocks.
// Counters: clean_ns_per_statement, copy_ns_per_statement and ratio.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "BenchThreadClock.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace
{
    using Kelvo::ThriftExtension::TEUtils;

    constexpr std::size_t MEGABYTE = 1024 * 1024;

    double ThreadCpuMs()
    {
        return KelvoBench::ThreadCpuSeconds() * 1000.0;
    }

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

    std::string MakeInsertValues(std::size_t in_size)
    {
        std::string text = "INSERT INTO spark.sales.orders VALUES ";
        text.reserve(in_size + 64);
        for (std::size_t row = 0; text.size() < in_size; ++row)
        {
            text += "(" + std::to_string(row) + ", 'Zürich', \"it's\", 12.5, NULL, 'x'), ";
        }
        return text + "(0, '', '', 0, NULL, '')";
    }

    void BM_QualifierRemovalAgainstCopy(benchmark::State& io_state)
    {
        const std::size_t size = static_cast<std::size_t>(io_state.range(0)) * MEGABYTE;
        const std::string text = (0 == io_state.range(1))   ? MakeStatements(size)
                                 : (1 == io_state.range(1)) ? MakeEscapedLiteral(size)
                                                            : MakeInsertValues(size);
        double cleanMs = 0;
        double copyMs = 0;
        double twoPassMs = 0;
        for (auto _ : io_state)
        {
            const double t0 = ThreadCpuMs();
            std::string twoPass = text;
            benchmark::DoNotOptimize(twoPass.data());
            const double t1 = ThreadCpuMs();
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString("#[Tt][Ee][Mm][Pp]", twoPass, true, nullptr);
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString("[Ss][Pp][Aa][Rr][Kk]", twoPass, false, nullptr);
            benchmark::DoNotOptimize(twoPass.data());
            const double t2 = ThreadCpuMs();
            std::string copy = text;
            benchmark::DoNotOptimize(copy.data());
            const double t3 = ThreadCpuMs();
            TEUtils::RemoveTempSchemaAndCatalogFromQueryString("#[Tt][Ee][Mm][Pp]", "[Ss][Pp][Aa][Rr][Kk]", copy, nullptr);
            benchmark::DoNotOptimize(copy.data());
            const double t4 = ThreadCpuMs();
            if (copy.size() >= text.size())
            {
                io_state.SkipWithError("no qualifier was removed");
                return;
            }
            if (copy != twoPass)
            {
                io_state.SkipWithError("one pass and two passes differ");
                return;
            }
            copyMs += (t1 - t0) + (t3 - t2);
            twoPassMs += t2 - t1;
            cleanMs += t4 - t3;
        }
        const double megabytes = static_cast<double>(text.size()) / MEGABYTE;
        const double n = static_cast<double>(io_state.iterations());
        io_state.counters["clean_ms_per_mb"] = cleanMs / n / megabytes;
        // Two copies are timed each iteration.
        io_state.counters["copy_ms_per_mb"] = copyMs / 2 / n / megabytes;
        io_state.counters["two_pass_ms_per_mb"] = twoPassMs / n / megabytes;
        io_state.counters["ratio"] = 2 * cleanMs / copyMs;
        io_state.counters["two_pass_ratio"] = 2 * twoPassMs / copyMs;
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) *
                                   static_cast<std::int64_t>(text.size()));
    }

    void BM_QualifierRemovalOfShortStatement(benchmark::State& io_state)
    {
        static const char* const statements[] = {
            "SELECT 1",
            "SELECT c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20 "
            "FROM cost_wide WHERE c1 > 0.5 AND s.c2 >= 0 AND 'it''s' <> c3 ORDER BY c4, c5",
            "SELECT a, b FROM spark.sales.orders WHERE a > 1"};
        const std::string text = statements[io_state.range(0)];
        constexpr int block = 1000;
        double cleanMs = 0;
        double copyMs = 0;
        for (auto _ : io_state)
        {
            const double t0 = ThreadCpuMs();
            for (int i = 0; i < block; ++i)
            {
                std::string copy = text;
                benchmark::DoNotOptimize(copy.data());
            }
            const double t1 = ThreadCpuMs();
            for (int i = 0; i < block; ++i)
            {
                std::string copy = text;
                TEUtils::RemoveTempSchemaAndCatalogFromQueryString("#[Tt][Ee][Mm][Pp]", "[Ss][Pp][Aa][Rr][Kk]", copy,
                                                                   nullptr);
                benchmark::DoNotOptimize(copy.data());
            }
            const double t2 = ThreadCpuMs();
            copyMs += t1 - t0;
            cleanMs += t2 - t1;
        }
        const double statementCount = static_cast<double>(io_state.iterations()) * block;
        // The removal's block copies each text too: its own cost is what it adds to a copy.
        io_state.counters["clean_ns_per_statement"] = (cleanMs - copyMs) * 1.0e6 / statementCount;
        io_state.counters["copy_ns_per_statement"] = copyMs * 1.0e6 / statementCount;
        io_state.counters["ratio"] = cleanMs / copyMs;
    }
}

// Arguments: megabytes of text; 0 statements, 1 one literal of escapes, 2 a multi-row INSERT
// of short literals.
BENCHMARK(BM_QualifierRemovalAgainstCopy)
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({1, 1})
    ->Args({100, 1})
    ->Args({1, 2})
    ->Args({100, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Arguments: 0 "SELECT 1"; 1 a 20-column SELECT with periods but no qualifier; 2 a SELECT with a
// catalog qualifier.
BENCHMARK(BM_QualifierRemovalOfShortStatement)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
