/*
 * Runs the same work on four threads at once, three started and one the test's own, to check state
 * that expressions share across the process. Each thread writes its findings into a slot of its
 * own, and the slots are read only after every started thread has been joined. The first test sets
 * and clears execution node links while expressions come and go, and the second compares the type
 * records that literals read.
 */
#include <array>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;

    TEST(AEValueExprConcurrentTest, StatementsOnSeveralThreadsLinkTheirExpressionsAtOnce)
    {
        // The links of every expression are kept in one table of the process, as statements
        // on several connections are materialized and freed at the same time.
        Kelvo::Support::Testing::InstallTypedDataServices();
        constexpr int THREADS = 4;
        constexpr int ROUNDS = 20;
        constexpr std::size_t EXPRESSIONS = 200;
        auto materialize = [](std::vector<std::string>& out_mismatches)
        {
            // Never followed: distinct addresses stand for built nodes.
            std::array<int, EXPRESSIONS> standIns{};
            // Each index gives a different address, and each thread has its own array, so a link
            // that ended up on the wrong expression can be told from the right one.
            const auto link = [&standIns](std::size_t in_index) { return reinterpret_cast<ETValueExpr*>(&standIns[in_index]); };
            for (int round = 0; round < ROUNDS; ++round)
            {
                // Lives for one round only, so expressions are released on one thread while others
                // are still linking theirs.
                std::vector<AEValueExprPtr> values;
                for (std::size_t index = 0; index < EXPRESSIONS; ++index)
                {
                    // Has to outlive the constructor call below, which receives only a view of
                    // these characters.
                    const std::string digits = std::to_string(index);
                    values.emplace_back(new AELiteral(PS_LITERAL_USINT, std::string_view(digits), false, true));
                    values.back()->SetExecutionNode(link(index));
                }
                // Clearing every second link leaves linked and unlinked expressions side by side.
                for (std::size_t index = 0; index < EXPRESSIONS; index += 2)
                {
                    values[index]->SetExecutionNode(nullptr);
                }
                for (std::size_t index = 0; index < EXPRESSIONS; ++index)
                {
                    if (values[index]->GetExecutionNode() != ((0 == index % 2) ? nullptr : link(index)))
                    {
                        // Round and index, so "3:17" is expression 17 in round 3.
                        out_mismatches.push_back(std::to_string(round) + ":" + std::to_string(index));
                    }
                }
            }
        };
        // One vector per thread makes a lock needless, and the fixed array keeps the references
        // valid while the threads run.
        std::array<std::vector<std::string>, THREADS> mismatches;
        std::vector<std::thread> threads;
        for (int thread = 1; thread < THREADS; ++thread)
        {
            // std::thread copies its arguments, so std::ref is needed to let the thread fill this
            // very vector.
            threads.emplace_back(materialize, std::ref(mismatches[thread]));
        }
        // The test's own thread takes slot 0, which is why the loop above starts at 1.
        materialize(mismatches[0]);
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (const std::vector<std::string>& each : mismatches)
        {
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(each.empty()) << each.front();
        }
    }

    TEST(AEValueExprConcurrentTest, LiteralsTypedOnSeveralThreadsReadOneSharedRecordPerShape)
    {
        // Statements on several connections type their literals at once through the records
        // the process keeps per shape: each shape is kept once, and reads as a literal's own.
        Kelvo::Support::Testing::InstallTypedDataServices();
        constexpr int THREADS = 4;
        struct Shape
        {
            std::int32_t m_kind;
            const char* m_text;
        };
        const std::array<Shape, 4> shapes = {{{PS_LITERAL_USINT, "7"}, {PS_LITERAL_USINT, "70000"}, {PS_LITERAL_DECIMAL, "1.25"},
                                              {PS_LITERAL_TIMESTAMP, "2024-01-02 10:11:12.5"}}};
        using Seen = std::array<const Kelvo::Support::SqlTypeMetadata*, 4>;
        auto type = [&shapes](Seen& out_seen, std::vector<std::string>& out_mismatches)
        {
            for (std::size_t index = 0; index < shapes.size(); ++index)
            {
                // Built anew for each shape and released at the end of the iteration, before the
                // threads' results are compared.
                const AEValueExprPtr literal(new AELiteral(shapes[index].m_kind, std::string_view(shapes[index].m_text), false, true));
                const Kelvo::Support::SqlTypeMetadata& read = literal->GetAsLiteral()->ReadTypeRecord();
                // Only the address is kept, to be compared later and not followed.
                out_seen[index] = &read;
                // The literal's own metadata is the yardstick: the shared record must agree with
                // it in type, precision and scale.
                const Kelvo::Support::SqlTypeMetadata& own = *literal->GetMetadata();
                if ((own.GetSqlType() != read.GetSqlType()) || (own.GetPrecision() != read.GetPrecision()) ||
                    (own.GetScale() != read.GetScale()))
                {
                    out_mismatches.push_back(shapes[index].m_text);
                }
            }
        };
        std::array<Seen, THREADS> seen{};
        std::array<std::vector<std::string>, THREADS> mismatches;
        std::vector<std::thread> threads;
        for (int thread = 1; thread < THREADS; ++thread)
        {
            threads.emplace_back(type, std::ref(seen[thread]), std::ref(mismatches[thread]));
        }
        type(seen[0], mismatches[0]);
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int thread = 0; thread < THREADS; ++thread)
        {
            EXPECT_TRUE(mismatches[thread].empty()) << mismatches[thread].front();
            // Comparing the arrays compares addresses, so equality means that each shape led all
            // threads to one and the same record, not just to equal ones.
            EXPECT_EQ(seen[0], seen[thread]);
        }
    }
}
