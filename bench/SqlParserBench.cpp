// The SQL parser over the grammar test corpus against the scanner alone on the same texts
// (the parse should cost a small multiple of the scan), the same for the statement cost
// benchmark's 20-column SELECT alone (the ratio is printed as "parse_per_scan"), and the
// parse of a 1 MB and a 2 MB IN list (the time should grow linearly with the text).

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchThreadClock.h"
#include "SQLEngine/Parser/Generated/PSParseTreeGrammar.hpp"
#include "SQLEngine/Parser/PSLexer.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSParseTreeBuilder.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "tests/SQLEngine/Parser/PSGrammarTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoBench::ThreadCpuSeconds;
    using Kelvo::Support::kelvo_wstring;

    /// The statement cost benchmark's 20-column SELECT.
    const char* const WIDE_SELECT =
        "SELECT c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20 "
        "FROM cost_wide WHERE c1 > 0 AND {fn ABS(c2)} >= 0 AND {fn MOD(c3, 7)} >= 0 ORDER BY c4, c5";

    std::vector<kelvo_wstring> CorpusTexts()
    {
        std::vector<kelvo_wstring> texts;
        for (const KelvoTest::GoldenCase& row : KelvoTest::GOLDEN_CASES)
        {
            texts.push_back(kelvo_wstring::CreateFromUTF8(row.m_sql));
        }
        return texts;
    }

    /// The baseline: the builder is made (the text converted) and the scanner run to the end.
    void Scan(const kelvo_wstring& in_text)
    {
        PSLimitChecker checker(nullptr, true, false);
        PSParseTreeBuilder builder(nullptr, checker, in_text);
        builder.GetLexer().SetStringToParse(builder.GetSqlText());
        PSSTYPE value{};
        PSLTYPE location{1, 1, 1, 1};
        int tokens = 0;
        while (0 != pslex(&value, &location, builder.GetLexer().GetScanner(), &builder))
        {
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }

    void Parse(const kelvo_wstring& in_text)
    {
        std::unique_ptr<PSRootParseNode> root = PSParser::Parse(nullptr, in_text, false);
        benchmark::DoNotOptimize(root.get());
    }

    void BM_ScanCorpus(benchmark::State& io_state)
    {
        const std::vector<kelvo_wstring> texts = CorpusTexts();
        for (auto _ : io_state)
        {
            for (const kelvo_wstring& text : texts)
            {
                Scan(text);
            }
        }
    }
    BENCHMARK(BM_ScanCorpus);

    /// One statement of the usual size: each iteration scans it and parses it 100 times,
    /// and the parse's time is the one measured.
    void BM_ParseWideSelect(benchmark::State& io_state)
    {
        const kelvo_wstring text = kelvo_wstring::CreateFromUTF8(WIDE_SELECT);
        constexpr int REPEATS = 100;
        double scanSeconds = 0;
        double parseSeconds = 0;
        for (auto _ : io_state)
        {
            const double start = ThreadCpuSeconds();
            for (int i = 0; i < REPEATS; ++i)
            {
                Scan(text);
            }
            const double scanned = ThreadCpuSeconds();
            for (int i = 0; i < REPEATS; ++i)
            {
                Parse(text);
            }
            const double parsed = ThreadCpuSeconds();
            scanSeconds += scanned - start;
            parseSeconds += parsed - scanned;
            io_state.SetIterationTime(parsed - scanned);
        }
        io_state.counters["parse_per_scan"] = parseSeconds / scanSeconds;
        io_state.SetItemsProcessed(io_state.iterations() * REPEATS);
    }
    BENCHMARK(BM_ParseWideSelect)->UseManualTime()->Unit(benchmark::kMicrosecond);

    void BM_ParseCorpus(benchmark::State& io_state)
    {
        const std::vector<kelvo_wstring> texts = CorpusTexts();
        for (auto _ : io_state)
        {
            for (const kelvo_wstring& text : texts)
            {
                Parse(text);
            }
        }
    }
    BENCHMARK(BM_ParseCorpus);

    /// "SELECT a FROM t WHERE a IN (1000000, 1000001, ...)" of about the given bytes.
    void BM_ParseInList(benchmark::State& io_state)
    {
        std::string text = "SELECT a FROM t WHERE a IN (1000000";
        const auto bytes = static_cast<std::size_t>(io_state.range(0));
        for (int value = 1000001; text.size() < bytes; ++value)
        {
            text += ", " + std::to_string(value);
        }
        text += ")";
        const kelvo_wstring sql = kelvo_wstring::CreateFromUTF8(text);
        for (auto _ : io_state)
        {
            std::unique_ptr<PSRootParseNode> root = PSParser::Parse(nullptr, sql, true);
            benchmark::DoNotOptimize(root.get());
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * text.size()));
    }
    BENCHMARK(BM_ParseInList)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);
}
