#include <array>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/Parser/PSParseTypes.h"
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
            const auto link = [&standIns](std::size_t in_index) { return reinterpret_cast<ETValueExpr*>(&standIns[in_index]); };
            for (int round = 0; round < ROUNDS; ++round)
            {
                std::vector<AEValueExprPtr> values;
                for (std::size_t index = 0; index < EXPRESSIONS; ++index)
                {
                    const std::string digits = std::to_string(index);
                    values.emplace_back(new AELiteral(PS_LITERAL_USINT, std::string_view(digits), false, true));
                    values.back()->SetExecutionNode(link(index));
                }
                for (std::size_t index = 0; index < EXPRESSIONS; index += 2)
                {
                    values[index]->SetExecutionNode(nullptr);
                }
                for (std::size_t index = 0; index < EXPRESSIONS; ++index)
                {
                    if (values[index]->GetExecutionNode() != ((0 == index % 2) ? nullptr : link(index)))
                    {
                        out_mismatches.push_back(std::to_string(round) + ":" + std::to_string(index));
                    }
                }
            }
        };
        std::array<std::vector<std::string>, THREADS> mismatches;
        std::vector<std::thread> threads;
        for (int thread = 1; thread < THREADS; ++thread)
        {
            threads.emplace_back(materialize, std::ref(mismatches[thread]));
        }
        materialize(mismatches[0]);
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (const std::vector<std::string>& each : mismatches)
        {
            EXPECT_TRUE(each.empty()) << each.front();
        }
    }
}
