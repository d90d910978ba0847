#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// Builds, opens and reads one function of no or one timestamp argument.
        std::string ReadFunction(SEScalarFnId in_id, std::int16_t in_result, const Support::TDWTimestamp* in_argument)
        {
            std::unique_ptr<Support::SqlTypeMetadata> result = Metadata(in_result);
            result->SetLength(200);
            std::unique_ptr<Support::SqlTypeMetadata> argument = Metadata(SQL_TYPE_TIMESTAMP);
            ETScalarFnCall call;
            call.m_id = in_id;
            call.m_result = result.get();
            std::vector<ETValueExprPtr> nodes;
            if (nullptr != in_argument)
            {
                call.m_expected.push_back(argument.get());
                nodes.emplace_back(new ETFixedLiteral<Support::TDWTimestamp>(*in_argument));
            }
            ETValueExprPtr fn(ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
            fn->Open();
            ETDataRequest request(result.get(), true);
            request.SetMaxSize(-1);
            fn->RetrieveData(request);
            const Support::SqlData* data = request.GetSqlData();
            if (SQL_TYPE_DATE == in_result)
            {
                const auto* date = static_cast<const Support::TDWDate*>(data->GetBuffer());
                return std::to_string(date->Year) + "-" + std::to_string(date->Month) + "-" + std::to_string(date->Day);
            }
            if (SQL_TYPE_TIMESTAMP == in_result)
            {
                const auto* stamp = static_cast<const Support::TDWTimestamp*>(data->GetBuffer());
                return std::to_string(stamp->Year) + "-" + std::to_string(stamp->Month) + "-" + std::to_string(stamp->Day);
            }
            return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
        }

        TEST(ETCurrentTimeConcurrent, NowDayNameAndCurrentDateOnEightThreads)
        {
            ::setenv("TZ", "Pacific/Kiritimati", 1);
            ::setenv("LC_ALL", "C", 1);
            tzset();
            // The local date at +14:00, from the same clock.
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            const std::string today = std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                                      std::to_string(local.tm_mday);
            const Support::TDWTimestamp sunday = [] {
                Support::TDWTimestamp value;
                value.Year = 2023;
                value.Month = 1;
                value.Day = 1;
                return value;
            }();
            std::vector<std::thread> threads;
            std::vector<int> failures(8, 0);
            for (int t = 0; t < 8; ++t)
            {
                threads.emplace_back([t, &failures, &today, &sunday] {
                    for (int i = 0; i < 200; ++i)
                    {
                        const std::string date = ReadFunction(SE_FN_CURRENT_DATE, SQL_TYPE_DATE, nullptr);
                        const std::string stamp = ReadFunction(SE_FN_NOW, SQL_TYPE_TIMESTAMP, nullptr);
                        const std::string name = ReadFunction(SE_FN_DAYNAME, SQL_VARCHAR, &sunday);
                        if ((date != today) || (stamp != today) || (name != "Sun"))
                        {
                            ++failures[t];
                        }
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            const std::time_t after = std::time(nullptr);
            std::tm localAfter{};
            localtime_r(&after, &localAfter);
            ::unsetenv("TZ");
            ::unsetenv("LC_ALL");
            tzset();
            if (localAfter.tm_mday != local.tm_mday)
            {
                GTEST_SKIP() << "the run crossed midnight at +14:00";
            }
            for (int t = 0; t < 8; ++t)
            {
                EXPECT_EQ(0, failures[t]) << "thread " << t;
            }
        }
    }
}
