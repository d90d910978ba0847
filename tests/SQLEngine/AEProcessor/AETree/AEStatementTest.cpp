#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::SharedPtr;

    TEST(AEStatementParameterData, OneDatumPerNumberSharedByEveryRequest)
    {
        KelvoTest::TestAEStatement statement;
        const SharedPtr<ETParameterData> first = statement.GetOrCreateParameterData(2);
        const SharedPtr<ETParameterData> again = statement.GetOrCreateParameterData(2);
        const SharedPtr<ETParameterData> other = statement.GetOrCreateParameterData(1);
        EXPECT_EQ(first.Get(), again.Get());
        EXPECT_NE(first.Get(), other.Get());
        // NULL and not the default until the executor pours in a value.
        EXPECT_TRUE(first->IsNull());
        EXPECT_FALSE(first->UseDefaultValue());

        const auto& byNumber = statement.GetParameterData();
        ASSERT_EQ(2U, byNumber.size());
        EXPECT_EQ(other.Get(), byNumber.begin()->second.Get());
        EXPECT_EQ(first.Get(), byNumber.rbegin()->second.Get());

        // A value poured into the statement's datum is what every holder reads.
        const std::int32_t seven = 7;
        first->SetData(&seven, sizeof(seven));
        EXPECT_FALSE(statement.GetOrCreateParameterData(2)->IsNull());
    }

    TEST(AEStatementParameterData, NumbersWithoutADatumAreRefused)
    {
        KelvoTest::TestAEStatement statement;
        for (const std::uint16_t number : {std::uint16_t{0}, AE_DEFAULT_VALUE_PARAMETER_NUMBER})
        {
            SCOPED_TRACE(number);
            EXPECT_THROW(statement.GetOrCreateParameterData(number), SEInvalidArgumentException);
        }
        EXPECT_TRUE(statement.GetParameterData().empty());
    }

    TEST(AEStatementParameterData, CopyStartsWithoutTheSourcesDatums)
    {
        KelvoTest::TestAEStatement statement;
        const SharedPtr<ETParameterData> original = statement.GetOrCreateParameterData(1);
        const std::unique_ptr<AENode> copyNode(statement.Clone());
        AEStatement& copy = *copyNode->GetAsStatement();
        EXPECT_TRUE(copy.GetParameterData().empty());
        // The copy's tree gets datums of its own: listeners of one tree never sit on another's.
        EXPECT_NE(original.Get(), copy.GetOrCreateParameterData(1).Get());
        EXPECT_EQ(original.Get(), statement.GetOrCreateParameterData(1).Get());
    }

    TEST(AEStatementParameterData, AResetDropsTheDatumsAndTheNextRequestMakesANewOne)
    {
        KelvoTest::TestAEStatement statement;
        const SharedPtr<ETParameterData> before = statement.GetOrCreateParameterData(1);
        const std::int32_t seven = 7;
        before->SetData(&seven, sizeof(seven));
        statement.ResetForExecution();
        EXPECT_TRUE(statement.GetParameterData().empty());
        const SharedPtr<ETParameterData> after = statement.GetOrCreateParameterData(1);
        EXPECT_NE(before.Get(), after.Get());
        EXPECT_TRUE(after->IsNull());
    }
}
