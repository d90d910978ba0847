// The SQL text generator over `WHERE a IN (...)` of 10,000 and 100,000 literals and over an
// OR chain as long as the parser's nesting limit allows, each against writing the same text
// with std::string appends in the same run (one append per piece the generator writes).
// Counters: generate_ms, append_ms and their ratio, which should stay within 10; since the
// generator appends into one string, the 100,000 list should take at most 12 times the
// 10,000 one (a text built from copies of its parts grows quadratically). walk_ms is one
// bare pass over the tree (each node's kind, each literal's text appended): the least any
// writer of the tree's text pays, for scale; the generator makes two passes (its scopes,
// then the text).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <unicode/unistr.h>

#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLizer/SQLizerTestSupport.h" // tests/ is on the include path

namespace
{
    using Kelvo::Support::kelvo_wstring;

    /// The column as the generator qualifies it in these statements.
    constexpr const char* COLUMN = "\"C_74\".\"a\"";
    constexpr const char* SELECT_FROM = "SELECT \"C_74\".\"a\"  FROM \"t\"  AS \"C_74\" WHERE ";

    /// An engine with the generator tests' tables and a generator over one statement.
    class SQLizerBenchEnvironment : public KelvoTest::SQLizerFixture
    {
    public:
        SQLizerBenchEnvironment()
        {
            SetUp();
        }

        void TestBody() override
        {
        }

        bool Build(const std::u16string& in_text)
        {
            return Prepare(in_text.c_str());
        }

        void Write(std::string& out_text)
        {
            m_generator->Generate(out_text);
        }

        /// One pass over the tree in a loop: every node's kind, every literal's text.
        void Walk(std::string& io_text)
        {
            using namespace Kelvo::SQLEngine;
            std::vector<AENode*> pending{m_statementTree.get()};
            while (!pending.empty())
            {
                AENode* node = pending.back();
                pending.pop_back();
                if (AE_NT_VX_LITERAL == node->GetNodeType())
                {
                    static_cast<AELiteral*>(node)->GetLiteralValue().GetICUString()->toUTF8String(io_text);
                    io_text += ", ";
                    continue;
                }
                for (std::uint32_t i = node->GetChildCount(); 0 != i; --i)
                {
                    pending.push_back(node->GetChild(i - 1));
                }
            }
        }

        /// The longest OR chain of the term the parser accepts, and its number of terms.
        std::uint32_t LongestOrChain(const std::u16string& in_term)
        {
            std::uint32_t terms = 0;
            KelvoTest::ParseLongest(
                Engine(), [&](std::uint32_t in_terms) { return u"SELECT a FROM t WHERE " + KelvoTest::RepeatTerm(in_term, u" OR ", in_terms); }, terms);
            return terms;
        }
    };

    /// Times the generator and the baseline writer alternately; both must give the same text.
    void RunAgainstBaseline(benchmark::State& io_state, const std::u16string& in_query, const std::function<void(std::string&)>& in_baseline)
    {
        SQLizerBenchEnvironment environment;
        if (!environment.Build(in_query))
        {
            io_state.SkipWithError("the statement was not built");
            return;
        }
        std::string generated;
        environment.Write(generated);
        std::string written;
        in_baseline(written);
        if (generated != written)
        {
            io_state.SkipWithError("the baseline writes another text than the generator");
            return;
        }
        double generateMs = 0;
        double appendMs = 0;
        double walkMs = 0;
        for (auto _ : io_state)
        {
            const auto t0 = std::chrono::steady_clock::now();
            std::string text;
            environment.Write(text);
            benchmark::DoNotOptimize(text.data());
            const auto t1 = std::chrono::steady_clock::now();
            std::string baseline;
            in_baseline(baseline);
            benchmark::DoNotOptimize(baseline.data());
            const auto t2 = std::chrono::steady_clock::now();
            std::string walked;
            environment.Walk(walked);
            benchmark::DoNotOptimize(walked.data());
            const auto t3 = std::chrono::steady_clock::now();
            generateMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            appendMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
            walkMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        }
        const double n = static_cast<double>(io_state.iterations());
        io_state.counters["generate_ms"] = generateMs / n;
        io_state.counters["append_ms"] = appendMs / n;
        io_state.counters["walk_ms"] = walkMs / n;
        io_state.counters["ratio"] = generateMs / appendMs;
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * generated.size()));
    }

    void BM_GenerateInList(benchmark::State& io_state)
    {
        const auto count = static_cast<std::uint32_t>(io_state.range(0));
        std::u16string query = u"SELECT a FROM t WHERE a IN (";
        std::vector<std::string> literals(count);
        for (std::uint32_t value = 0; value < count; ++value)
        {
            literals[value] = std::to_string(value);
            query += (0 == value) ? u"" : u", ";
            query += kelvo_wstring(literals[value].c_str()).GetAsPlatformWString();
        }
        query += u")";
        RunAgainstBaseline(io_state, query, [&](std::string& out_text) {
            out_text += SELECT_FROM;
            out_text += COLUMN;
            out_text += " IN (";
            for (std::uint32_t value = 0; value < count; ++value)
            {
                if (0 != value)
                {
                    out_text += ", ";
                }
                out_text += literals[value];
            }
            out_text += ")  ";
        });
    }
    BENCHMARK(BM_GenerateInList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

    void BM_GenerateOrChain(benchmark::State& io_state)
    {
        std::uint32_t terms = 0;
        {
            SQLizerBenchEnvironment probe;
            terms = probe.LongestOrChain(u"a = 1");
        }
        const std::u16string query = u"SELECT a FROM t WHERE " + KelvoTest::RepeatTerm(u"a = 1", u" OR ", terms);
        io_state.counters["terms"] = terms;
        RunAgainstBaseline(io_state, query, [&](std::string& out_text) {
            out_text += SELECT_FROM;
            out_text += '(';
            for (std::uint32_t term = 0; term < terms; ++term)
            {
                if (0 != term)
                {
                    out_text += " OR ";
                }
                out_text += '(';
                out_text += COLUMN;
                out_text += " = ";
                out_text += '1';
                out_text += ')';
            }
            out_text += ")  ";
        });
    }
    BENCHMARK(BM_GenerateOrChain)->Unit(benchmark::kMillisecond);
}
