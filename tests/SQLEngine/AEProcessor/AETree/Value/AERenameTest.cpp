#include <sqlext.h>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    TEST(AERenameTest, AliasKeepsItsNameWhileFollowingTheOperand)
    {
        const auto column = KelvoTest::Column(u"a", SQL_INTEGER);
        const Kelvo::Support::SharedPtr<AERename> alias(new AERename(column, kelvo_wstring(u"x")));
        EXPECT_EQ("x", alias->GetLabel().GetAsUTF8());
        EXPECT_EQ("x", alias->GetName().GetAsUTF8());
        EXPECT_EQ("AERename: x", alias->GetLogString().GetAsUTF8());
        EXPECT_EQ(SQL_INTEGER, alias->GetMetadata()->GetSqlType());

        // The operand's attributes change: the alias follows them, its name stays.
        column->ColumnMetadata().m_nullable = SQL_NO_NULLS;
        column->ColumnMetadata().m_tableName = kelvo_wstring(u"t");
        EXPECT_EQ(SQL_NO_NULLS, alias->GetColumnMetadata()->m_nullable);
        EXPECT_EQ("t", alias->GetColumnMetadata()->m_tableName.GetAsUTF8());
        EXPECT_EQ("x", alias->GetLabel().GetAsUTF8());
        EXPECT_EQ("x", alias->GetName().GetAsUTF8());
        EXPECT_FALSE(alias->IsUnnamed());
        EXPECT_EQ(alias.Get(), alias->GetAsRename());

        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AERename(column, kelvo_wstring(u"")); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AERename(AEValueExprPtr(), kelvo_wstring(u"x")); }).m_keyOrText);
    }
}
