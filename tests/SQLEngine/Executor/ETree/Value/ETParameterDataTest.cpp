/*
 * Checks how a parameter's value stays in step with the caches that depend on it. ETParameterData
 * holds a copy of the bytes, a NULL state and a default mark; ETParameter reads it through a
 * shared pointer, so a later SetData shows at the next RetrieveData. Listeners are registered by
 * plain pointer and are told through their invalidated flag, which Take() reads and clears between
 * steps.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "../ETreeTestSupport.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"
#include "Support/SharedPtr.h"

namespace
{
    using Kelvo::SQLEngine::ETCacheInvalidationListener;
    using Kelvo::SQLEngine::ETParameterData;
    using Kelvo::Support::SharedPtr;

    class CountingInvalidationListener : public ETCacheInvalidationListener
    {
    public:
        CountingInvalidationListener() : ETCacheInvalidationListener(false)
        {
        }

        /// Counts the notifications seen since the last look (each one sets the flag).
        int Take()
        {
            // The flag holds no number: two notifications between two calls still give 1. It has
            // to be cleared here, or the next call would report the same notification again.
            const int seen = IsInvalidated() ? 1 : 0;
            SetInvalidated(false);
            return seen;
        }
    };

    TEST(ETParameterData, CopiesTheInputOrIsNull)
    {
        std::string input = "value";
        const SharedPtr<ETParameterData> value(new ETParameterData(input.data(), 5, false, nullptr));
        // Changing the source after construction shows that the bytes were copied; a kept pointer
        // would read "Xalue" below.
        input[0] = 'X';
        EXPECT_FALSE(value->IsNull());
        EXPECT_EQ(5U, value->GetLength());
        EXPECT_EQ("value", std::string(reinterpret_cast<const char*>(value->GetData()), 5));
        EXPECT_FALSE(value->UseDefaultValue());

        // A null pointer alone makes the value NULL; the length 7 given with it does not matter.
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
        EXPECT_EQ(1, first.Take());
        EXPECT_EQ(1, second.Take());
    }
}

namespace Kelvo::SQLEngine
{
    namespace
    {
        class Flag : public ETCacheInvalidationListener
        {
        public:
            Flag() : ETCacheInvalidationListener(false)
            {
            }

            int Take()
            {
                const int seen = IsInvalidated() ? 1 : 0;
                SetInvalidated(false);
                return seen;
            }
        };

        TEST(ETParameterData, NotifiesOnlyRealChanges)
        {
            const std::int32_t one = 1;
            const std::int32_t two = 2;
            const Support::SharedPtr<ETParameterData> data(new ETParameterData(&one, 4, false, nullptr));
            Flag flag;
            data->RegisterCacheInvalidationListener(&flag);
            // Registering the same listener again is accepted, and the counts below stay at 0 or 1
            // because the flag cannot tell one call from two.
            data->RegisterCacheInvalidationListener(&flag);
            EXPECT_THROW(data->RegisterCacheInvalidationListener(nullptr), SEInvalidArgumentException);

            struct Step
            {
                const void* m_data;
                int m_notified;
            };
            // Each step is compared with the value the step before it left, beginning with the 1
            // from the constructor, so the order of the rows matters.
            const Step steps[] = {
                {&one, 0},     // the same bytes again
                {&two, 1},     // a new value
                {&two, 0},     // equal bytes twice: once
                {nullptr, 1},  // value to NULL
                {nullptr, 0},  // NULL to NULL
                {&two, 1},     // NULL to the old value: a change
            };
            for (const Step& step : steps)
            {
                data->SetData(step.m_data, 4);
                EXPECT_EQ(step.m_notified, flag.Take());
            }

            // Setting the mark is a change, setting it again is not. The last value set was 2, so
            // the SetData below brings equal bytes and the default mark is the one thing that
            // differs.
            data->SetIsDefault(true);
            EXPECT_EQ(1, flag.Take());
            data->SetIsDefault(true);
            EXPECT_EQ(0, flag.Take());
            // Leaving the default with the value it had is a change for the caches.
            data->SetData(&two, 4);
            EXPECT_EQ(1, flag.Take());
            EXPECT_FALSE(data->UseDefaultValue());
        }

        TEST(ETParameterData, ReadsValuesNullAndRefusesTheDefault)
        {
            const std::int32_t seven = 7;
            const Support::SharedPtr<ETParameterData> data(new ETParameterData(nullptr, 0, true, nullptr));
            ETParameter parameter(data);
            ETDataRequest request(ETTesting::IntegerType(), false);
            // While the default mark is set there is no value to read, so retrieval throws instead
            // of answering NULL.
            EXPECT_THROW(parameter.RetrieveData(request), SEInvalidOperationException);

            // SetData also clears the default mark, so the same parameter and request now give 7.
            data->SetData(&seven, 4);
            EXPECT_FALSE(parameter.RetrieveData(request));
            EXPECT_EQ(ETTesting::OptionalInt(7), ETTesting::IntOf(request));

            data->SetData(nullptr, 0);
            EXPECT_FALSE(parameter.RetrieveData(request));
            EXPECT_TRUE(request.GetSqlData()->IsNull());

            // A value after NULL clears the holder's NULL flag.
            data->SetData(&seven, 4);
            parameter.RetrieveData(request);
            EXPECT_EQ(ETTesting::OptionalInt(7), ETTesting::IntOf(request));

            // A parameter is a leaf: it has no child even at index 0, and asking for it as another
            // node class throws rather than returning null.
            EXPECT_EQ(ET_NT_PARAMETER, parameter.GetNodeType());
            EXPECT_EQ(&parameter, parameter.GetAsParameter());
            EXPECT_THROW(parameter.GetChild(0), SEInvalidArgumentException);
            EXPECT_THROW(parameter.GetAsColumnRef(), SEInvalidOperationException);
            EXPECT_THROW(parameter.GetAsETConvertBase(), SEInvalidOperationException);
        }
    }
}
