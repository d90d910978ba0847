// The SQL parser over the grammar test corpus against the scanner alone on the same texts
// (the parse should cost a small multiple of the scan), and the parse of a 1 MB and a 2 MB
// IN list (the time should grow linearly with the text).

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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
    using Kelvo::Support::kelvo_wstring;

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
    void BM_ScanCorpus(benchmark::State& io_state)
    {
        const std::vector<kelvo_wstring> texts = CorpusTexts();
        for (auto _ : io_state)
        {
            for (const kelvo_wstring& text : texts)
            {
                PSLimitChecker checker(nullptr, true, false);
                PSParseTreeBuilder builder(nullptr, checker, text);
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
        }
    }
    BENCHMARK(BM_ScanCorpus);

    void BM_ParseCorpus(benchmark::State& io_state)
    {
        const std::vector<kelvo_wstring> texts = CorpusTexts();
        for (auto _ : io_state)
        {
            for (const kelvo_wstring& text : texts)
            {
                std::unique_ptr<PSRootParseNode> root = PSParser::Parse(nullptr, text, false);
                benchmark::DoNotOptimize(root.get());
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
