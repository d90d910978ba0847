#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/Executor/ETree/Value/ETParameterData.h"
#include "Support/SharedPtr.h"

namespace
{
    using Kelvo::SQLEngine::ETCacheInvalidationListener;
    using Kelvo::SQLEngine::ETParameterData;
    using Kelvo::Support::SharedPtr;

    class CountingInvalidationListener : public ETCacheInvalidationListener
    {
    public:
        void OnCacheInvalidation() override
        {
            ++m_count;
        }

        int m_count = 0;
    };

    TEST(ETParameterData, CopiesTheInputOrIsNull)
    {
        std::string input = "value";
        const SharedPtr<ETParameterData> value(new ETParameterData(input.data(), 5, false, nullptr));
        input[0] = 'X';
        EXPECT_FALSE(value->IsNull());
        EXPECT_EQ(5U, value->GetLength());
        EXPECT_EQ("value", std::string(reinterpret_cast<const char*>(value->GetData()), 5));
        EXPECT_FALSE(value->UseDefaultValue());

        const SharedPtr<ETParameterData> null(new ETParameterData(nullptr, 7, true, nullptr));
        EXPECT_TRUE(null->IsNull());
        EXPECT_EQ(nullptr, null->GetData());
        EXPECT_TRUE(null->UseDefaultValue());
    }

    TEST(ETParameterData, InvalidationReachesEveryListener)
    {
        const SharedPtr<ETParameterData> value(new ETParameterData("", 0, false, nullptr));
        CountingInvalidationListener first;
        CountingInvalidationListener second;
        value->RegisterCacheInvalidationListener(&first);
        value->RegisterCacheInvalidationListener(&second);
        value->InvalidateListeners();
        EXPECT_EQ(1, first.m_count);
        EXPECT_EQ(1, second.m_count);
    }
}
