// The join algorithms against baselines over the same vectors, in the same run: the
// nested-block join against a plain nested loop (the same work without the operator
// machinery) and an std::unordered_multimap build and probe; the hybrid hash join, in memory,
// under 16 MiB and spilling under 1 MiB, against the unordered_multimap build and probe of its
// inputs. Rows carry a BIGINT key and a 16-byte payload.

#include <cstdint>
#include <iterator>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DSI/DSIDirection.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HybridHashJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/TextRelation.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;

namespace
{
    constexpr std::size_t PROBE_ROWS = 10000;
    constexpr std::size_t BUILD_ROWS = 1000;
    /// The hash join's inputs: a fifth of a million probe rows against 40,000 build rows.
    constexpr std::size_t HASH_PROBE_ROWS = 200000;
    constexpr std::size_t HASH_BUILD_ROWS = 40000;

    struct Side
    {
        std::vector<std::int64_t> m_keys;
        std::vector<std::string> m_payloads;
    };

    Side MakeSide(std::size_t in_rows, std::uint32_t in_seed, std::size_t in_buildRows = BUILD_ROWS)
    {
        std::mt19937 random(in_seed);
        std::uniform_int_distribution<std::int64_t> key(0, static_cast<std::int64_t>(in_buildRows) * 2);
        Side side;
        for (std::size_t i = 0; i < in_rows; ++i)
        {
            side.m_keys.push_back(key(random));
            side.m_payloads.push_back(std::string(16, static_cast<char>('a' + i % 26)));
        }
        return side;
    }

    const Side& Probe()
    {
        static const Side side = MakeSide(PROBE_ROWS, 1);
        return side;
    }

    const Side& Build()
    {
        static const Side side = MakeSide(BUILD_ROWS, 2);
        return side;
    }

    const Side& HashProbe()
    {
        static const Side side = MakeSide(HASH_PROBE_ROWS, 3, HASH_BUILD_ROWS);
        return side;
    }

    const Side& HashBuild()
    {
        static const Side side = MakeSide(HASH_BUILD_ROWS, 4, HASH_BUILD_ROWS);
        return side;
    }

    /// (BIGINT, BINARY(16)) rows of a side: the key's 8 bytes and the payload.
    JoinTesting::TextRelation* SideRows(const Side& in_side)
    {
        std::vector<JoinTesting::TextRow> rows;
        for (std::size_t i = 0; i < in_side.m_keys.size(); ++i)
        {
            std::string key(sizeof(std::int64_t), '\0');
            std::memcpy(key.data(), &in_side.m_keys[i], sizeof(std::int64_t));
            rows.push_back({key, in_side.m_payloads[i]});
        }
        return new JoinTesting::TextRelation(DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}, {SQL_BINARY, 16}}),
                                             std::move(rows));
    }

    /// left key = right key, read through the join.
    class KeysEqual : public ETBooleanExpr
    {
    public:
        KeysEqual(ETRelationalExpr* in_join, Support::SqlTypeMetadata* in_type) :
            m_join(in_join),
            m_left(in_type, false),
            m_right(in_type, false)
        {
        }

        ETBoolean Evaluate() override
        {
            m_join->RetrieveData(0, m_left);
            m_join->RetrieveData(2, m_right);
            return (0 == std::memcmp(m_left.GetSqlData()->GetBuffer(), m_right.GetSqlData()->GetBuffer(), sizeof(std::int64_t)))
                       ? ET_TRUE
                       : ET_FALSE;
        }
        void AcceptVisitor(ETNodeVisitor*) override
        {
        }
        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE;
        }
        std::size_t GetChildCount() const override
        {
            return 0;
        }
        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("KeysEqual");
        }
        void Open() override
        {
        }
        void Close() override
        {
        }
        void Reset() override
        {
        }

    private:
        ETRelationalExpr* m_join;
        ETDataRequest m_left;
        ETDataRequest m_right;
    };

    /// The nested-block join, the build side (left) held in blocks of the given memory.
    void BM_NestedBlockJoin(benchmark::State& io_state)
    {
        const std::uint64_t memory = static_cast<std::uint64_t>(io_state.range(0));
        std::atomic<bool> canceled{false};
        std::size_t matches = 0;
        for (auto _ : io_state)
        {
            io_state.PauseTiming();
            auto* build = SideRows(Build());
            auto* probe = SideRows(Probe());
            io_state.ResumeTiming();
            auto algorithm = std::make_unique<NBJoinAlgorithm>(build, probe, JoinAlgorithmBase::INNER_JOIN, &canceled);
            ETConditionedJoin join(nullptr, ETRelationalExprPtr(build), ETRelationalExprPtr(probe), std::move(algorithm),
                                   &canceled);
            join.SetJoinCondition(ETBooleanExprPtr(new KeysEqual(&join, build->GetColumn(0)->GetMetadata())));
            join.AssignMemory(memory);
            join.Open(ETRelationalExpr::Context{});
            matches = 0;
            while (join.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
            {
                ++matches;
            }
            join.Close();
        }
        io_state.counters["matches"] = static_cast<double>(matches);
    }
    BENCHMARK(BM_NestedBlockJoin)->Arg(1 << 20)->Arg(16 << 10)->Unit(benchmark::kMillisecond);

    /// The hybrid hash join of the hash inputs, the build side on the left, under a limit.
    void BM_HybridHashJoin(benchmark::State& io_state)
    {
        const std::uint64_t memory = static_cast<std::uint64_t>(io_state.range(0));
        std::atomic<bool> canceled{false};
        DSIExtOperatorFunctorFactory comparisonContext;
        DSI::DSIColumnMetadata keyColumn;
        std::size_t matches = 0;
        for (auto _ : io_state)
        {
            // Copying the rows into the test relations is not part of the join.
            io_state.PauseTiming();
            auto* build = SideRows(HashBuild());
            auto* probe = SideRows(HashProbe());
            io_state.ResumeTiming();
            std::vector<ETValueExprPtr> buildKeys;
            buildKeys.emplace_back(new ETColumnRef(build, 0));
            std::vector<ETValueExprPtr> probeKeys;
            probeKeys.emplace_back(new ETColumnRef(probe, 0));
            auto algorithm = std::make_unique<HybridHashJoinAlgorithm>(
                build, probe, std::make_unique<ETValueList>(std::move(buildKeys)),
                std::make_unique<ETValueList>(std::move(probeKeys)), JoinAlgorithmBase::INNER_JOIN,
                std::vector<Support::SqlTypeMetadata*>{build->GetColumn(0)->GetMetadata()},
                std::vector<DSI::DSIColumnMetadata*>{&keyColumn}, nullptr, &comparisonContext, &canceled);
            ETConditionedJoin join(nullptr, ETRelationalExprPtr(build), ETRelationalExprPtr(probe), std::move(algorithm),
                                   &canceled);
            join.AssignMemory(memory);
            join.Open(ETRelationalExpr::Context{});
            matches = 0;
            while (join.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
            {
                ++matches;
            }
            join.Close();
        }
        io_state.counters["matches"] = static_cast<double>(matches);
    }
    BENCHMARK(BM_HybridHashJoin)->Arg(std::int64_t(1) << 30)->Arg(std::int64_t(16) << 20)->Arg(std::int64_t(1) << 20)->Unit(benchmark::kMillisecond);

    /// Matches of an unordered_multimap build of one side probed by the other.
    std::size_t MultimapJoin(const Side& in_build, const Side& in_probe)
    {
        std::unordered_multimap<std::int64_t, const std::string*> table;
        for (std::size_t i = 0; i < in_build.m_keys.size(); ++i)
        {
            table.emplace(in_build.m_keys[i], &in_build.m_payloads[i]);
        }
        std::size_t matches = 0;
        for (const std::int64_t key : in_probe.m_keys)
        {
            const auto range = table.equal_range(key);
            matches += static_cast<std::size_t>(std::distance(range.first, range.second));
        }
        return matches;
    }

    /// Baseline of the hash join: unordered_multimap build and probe of the hash inputs.
    void BM_HashInputsUnorderedMultimap(benchmark::State& io_state)
    {
        std::size_t matches = 0;
        for (auto _ : io_state)
        {
            matches = MultimapJoin(HashBuild(), HashProbe());
            benchmark::DoNotOptimize(matches);
        }
        io_state.counters["matches"] = static_cast<double>(matches);
    }
    BENCHMARK(BM_HashInputsUnorderedMultimap)->Unit(benchmark::kMillisecond);

    /// Baseline: the same pairs tested in a plain double loop over the vectors.
    void BM_PlainNestedLoop(benchmark::State& io_state)
    {
        std::size_t matches = 0;
        for (auto _ : io_state)
        {
            matches = 0;
            for (const std::int64_t key : Probe().m_keys)
            {
                for (const std::int64_t other : Build().m_keys)
                {
                    matches += (key == other) ? 1 : 0;
                }
            }
            benchmark::DoNotOptimize(matches);
        }
        io_state.counters["matches"] = static_cast<double>(matches);
    }
    BENCHMARK(BM_PlainNestedLoop)->Unit(benchmark::kMillisecond);

    /// Baseline: hash build and probe of the same vectors.
    void BM_UnorderedMultimap(benchmark::State& io_state)
    {
        std::size_t matches = 0;
        for (auto _ : io_state)
        {
            matches = MultimapJoin(Build(), Probe());
            benchmark::DoNotOptimize(matches);
        }
        io_state.counters["matches"] = static_cast<double>(matches);
    }
    BENCHMARK(BM_UnorderedMultimap)->Unit(benchmark::kMillisecond);
}
