/*
 * Checks how long the values of RAND and of the current-timestamp functions stay fixed: over
 * repeated reads of a row, or over repeated reads in an execution. Build gets a function node from
 * the factory along with the metadata it was made from, Read fetches the node's current value, and
 * NextRow tells a RAND node that its row has moved on. Nodes are opened before they are read, and
 * the test that runs two executions closes them in between. Seeded results are compared with
 * ValuesOfSeed, which recomputes the sequence independently of the node.
 */
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtRandomGenerator.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// The first in_count values of a seed: each two twister outputs, the second one's 32
        /// bits above the first one's top 21, scaled by 2^-53.
        std::vector<double> ValuesOfSeed(std::uint32_t in_seed, int in_count)
        {
            std::mt19937 engine(in_seed);
            std::vector<double> values;
            for (int i = 0; i < in_count; ++i)
            {
                // The draws are separate statements because two calls within one expression have
                // no fixed order, and swapping them would change the value. Holding them in 64
                // bits lets the shift by 21 keep the upper bits.
                const std::uint64_t low = engine();
                const std::uint64_t high = engine();
                // The sum stays below 2^53, so it converts to double without rounding and the
                // result is below 1. For example, high = 2^31 and low = 0 give 2^52, which scales
                // to 0.5.
                values.push_back(std::ldexp(static_cast<double>((high << 21) + (low >> 11)), -53));
            }
            return values;
        }

        // Owns the metadata whose raw pointers Build puts into the call. It sits on the heap, so
        // those pointers still hold after the Node is returned or moved.
        struct Node
        {
            ETValueExprPtr m_fn;
            std::unique_ptr<Support::SqlTypeMetadata> m_result;
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_arguments;

            // T has to match the buffer layout of the result type, such as double for SQL_DOUBLE,
            // because the bytes are copied without conversion. A new request per read means no
            // earlier value can be left over in it.
            template <typename T>
            T Read()
            {
                ETDataRequest request(m_result.get(), true);
                m_fn->RetrieveData(request);
                T value{};
                std::memcpy(&value, request.GetSqlData()->GetBuffer(), sizeof(T));
                return value;
            }
        };

        Node Build(SEScalarFnId in_id, std::int16_t in_result, ETValueExprPtr in_argument, DSIExtRandomGenerator* in_random)
        {
            Node node;
            node.m_result = Metadata(in_result);
            ETScalarFnCall call;
            call.m_id = in_id;
            call.m_result = node.m_result.get();
            call.m_random = in_random;
            std::vector<ETValueExprPtr> nodes;
            // A null in_argument means a call without arguments, which leaves both lists empty.
            // Otherwise the expected types and the operand nodes get one entry each, so they stay
            // the same length.
            if (!in_argument.IsNull())
            {
                node.m_arguments.push_back(Metadata(SQL_INTEGER));
                call.m_expected.push_back(node.m_arguments.back().get());
                nodes.push_back(in_argument);
            }
            node.m_fn = ETValueExprPtr(ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
            return node;
        }

        /// What the operators a RAND node reads its rows from tell it when they move on.
        void NextRow(Node& io_node)
        {
            auto* listener = dynamic_cast<ETCacheInvalidationListener*>(io_node.m_fn.Get());
            // A failed ASSERT returns from this helper only, before the null pointer is used; the
            // calling test carries on.
            ASSERT_NE(nullptr, listener);
            listener->SetInvalidated(true);
        }

        TEST(ETPerExecutionValues, RandGivesOneValuePerRowAndASeedItsSequenceAtEachExecution)
        {
            constexpr int ROWS = 100;
            // The three nodes share this generator on purpose: a seeded node that took its values
            // from common state would be thrown off by the others' draws.
            DSIExtRandomGenerator generator;
            Node seeded = Build(SE_FN_RAND1, SQL_DOUBLE, ETValueExprPtr(new ETFixedLiteral<std::int32_t>(7)), &generator);
            Node twin = Build(SE_FN_RAND1, SQL_DOUBLE, ETValueExprPtr(new ETFixedLiteral<std::int32_t>(7)), &generator);
            Node unseeded = Build(SE_FN_RAND, SQL_DOUBLE, ETValueExprPtr(), &generator);
            const std::vector<double> expected = ValuesOfSeed(7, ROWS);
            std::vector<double> unseededRows[2];
            for (int execution = 0; execution < 2; ++execution)
            {
                for (Node* node : {&seeded, &twin, &unseeded})
                {
                    // Opening again has to restart the seeded sequence, since both executions are
                    // compared with the same expected values.
                    node->m_fn->Open();
                }
                for (int row = 0; row < ROWS; ++row)
                {
                    // The first row is read straight after Open; only later rows need the signal
                    // that moves the node on.
                    if (0 < row)
                    {
                        NextRow(seeded);
                        NextRow(twin);
                        NextRow(unseeded);
                    }
                    // A row read twice (a CASE, a second read of the column) is one value; the
                    // unseeded node and the other seeded one, drawing between, disturb nothing.
                    const double value = unseeded.Read<double>();
                    // Exact comparison of doubles is sound here, because the expected values are
                    // built without rounding.
                    EXPECT_EQ(expected[row], seeded.Read<double>()) << "row " << row;
                    EXPECT_EQ(expected[row], twin.Read<double>()) << "row " << row;
                    EXPECT_EQ(value, unseeded.Read<double>());
                    EXPECT_EQ(expected[row], seeded.Read<double>()) << "row " << row;
                    EXPECT_GE(value, 0.0);
                    EXPECT_LT(value, 1.0);
                    unseededRows[execution].push_back(value);
                }
                for (Node* node : {&seeded, &twin, &unseeded})
                {
                    node->m_fn->Close();
                }
            }
            // RAND() draws anew on each row and at each execution.
            for (const std::vector<double>& rows : unseededRows)
            {
                std::vector<double> distinct = rows;
                std::sort(distinct.begin(), distinct.end());
                // std::unique drops only adjacent duplicates, hence the sort. More than 50
                // distinct values out of 100 are required, which leaves room for chance repeats
                // but fails a value that stays constant.
                EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), ROWS / 2);
            }
            EXPECT_NE(unseededRows[0], unseededRows[1]);
        }

        TEST(ETPerExecutionValues, RandOfANullSeedIsTheSequenceOfZero)
        {
            DSIExtRandomGenerator generator;
            Node seeded = Build(SE_FN_RAND1, SQL_DOUBLE, ETValueExprPtr(new ETNull()), &generator);
            // The expected sequence is that of seed 0, so a null seed must give neither a null
            // result nor an unseeded one.
            const std::vector<double> expected = ValuesOfSeed(0, 3);
            seeded.m_fn->Open();
            for (int row = 0; row < 3; ++row)
            {
                if (0 < row)
                {
                    NextRow(seeded);
                }
                EXPECT_EQ(expected[row], seeded.Read<double>()) << "row " << row;
            }
        }

        TEST(ETPerExecutionValues, CurrentTimestampIsOneInstantPerExecution)
        {
            for (const SEScalarFnId id : {SE_FN_CURRENT_TIMESTAMP, SE_FN_NOW})
            {
                Node now = Build(id, SQL_TYPE_TIMESTAMP, ETValueExprPtr(), nullptr);
                now.m_fn->Open();
                const Support::TDWTimestamp first = now.Read<Support::TDWTimestamp>();
                for (int row = 0; row < 1000; ++row)
                {
                    // The reads are spread over passing time, so a node that consulted the clock
                    // on each one would soon differ from the first value.
                    ASSERT_EQ(first, now.Read<Support::TDWTimestamp>());
                }
                // To the microsecond, as the server's timestamps.
                EXPECT_EQ(0U, first.Fraction % 1000U);
                EXPECT_GE(first.Year, 2020);
            }
            Node precise = Build(SE_FN_CURRENT_TIMESTAMP1, SQL_TYPE_TIMESTAMP, ETValueExprPtr(new ETFixedLiteral<std::int32_t>(1)), nullptr);
            precise.m_fn->Open();
            const Support::TDWTimestamp value = precise.Read<Support::TDWTimestamp>();
            // Fraction counts nanoseconds, so a precision of 1 leaves whole tenths of a second:
            // 700000000 passes, 710000000 does not.
            EXPECT_EQ(0U, value.Fraction % 100000000U);
            EXPECT_EQ(value, precise.Read<Support::TDWTimestamp>());
        }
    }
}
