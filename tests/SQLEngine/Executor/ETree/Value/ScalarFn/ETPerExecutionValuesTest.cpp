#include <sqlext.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtRandomGenerator.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// The first value of a seed: two twister outputs, the second one's 32 bits above the
        /// first one's top 21, scaled by 2^-53.
        double FirstValueOfSeed(std::uint32_t in_seed)
        {
            std::mt19937 engine(in_seed);
            const std::uint64_t low = engine();
            const std::uint64_t high = engine();
            return std::ldexp(static_cast<double>((high << 21) + (low >> 11)), -53);
        }

        struct Node
        {
            ETValueExprPtr m_fn;
            std::unique_ptr<Support::SqlTypeMetadata> m_result;
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_arguments;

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
            if (!in_argument.IsNull())
            {
                node.m_arguments.push_back(Metadata(SQL_INTEGER));
                call.m_expected.push_back(node.m_arguments.back().get());
                nodes.push_back(in_argument);
            }
            node.m_fn = ETValueExprPtr(ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
            return node;
        }

        TEST(ETPerExecutionValues, RandWithASeedGivesTheSeedsValueOnEveryRowAndExecution)
        {
            DSIExtRandomGenerator generator;
            Node seeded = Build(SE_FN_RAND1, SQL_DOUBLE, ETValueExprPtr(new ETFixedLiteral<std::int32_t>(7)), &generator);
            Node unseeded = Build(SE_FN_RAND, SQL_DOUBLE, ETValueExprPtr(), &generator);
            const double expected = FirstValueOfSeed(7);
            for (int execution = 0; execution < 2; ++execution)
            {
                seeded.m_fn->Open();
                unseeded.m_fn->Open();
                const double once = unseeded.Read<double>();
                for (int row = 0; row < 3; ++row)
                {
                    // The unseeded node sharing the generator does not disturb the seeded one.
                    EXPECT_EQ(expected, seeded.Read<double>());
                    EXPECT_EQ(once, unseeded.Read<double>());
                }
                EXPECT_GE(once, 0.0);
                EXPECT_LT(once, 1.0);
                seeded.m_fn->Close();
                unseeded.m_fn->Close();
            }
            // Each execution of RAND() draws anew.
            unseeded.m_fn->Open();
            const double first = unseeded.Read<double>();
            unseeded.m_fn->Open();
            EXPECT_NE(first, unseeded.Read<double>());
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
                    ASSERT_EQ(first, now.Read<Support::TDWTimestamp>());
                }
                // To the microsecond, as the server's timestamps.
                EXPECT_EQ(0U, first.Fraction % 1000U);
                EXPECT_GE(first.Year, 2020);
            }
            Node precise = Build(SE_FN_CURRENT_TIMESTAMP1, SQL_TYPE_TIMESTAMP, ETValueExprPtr(new ETFixedLiteral<std::int32_t>(1)), nullptr);
            precise.m_fn->Open();
            const Support::TDWTimestamp value = precise.Read<Support::TDWTimestamp>();
            EXPECT_EQ(0U, value.Fraction % 100000000U);
            EXPECT_EQ(value, precise.Read<Support::TDWTimestamp>());
        }
    }
}
