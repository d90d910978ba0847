#include <sqlext.h>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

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

    TEST(AERenameTest, AnAliasOfAConstantIsNamedBeforeAndAfterItsRecordIsRead)
    {
        // A constant is not asked for its record while only the alias's names are read; the
        // record read afterwards is still the constant's under the alias.
        Kelvo::Support::Testing::InstallTypedDataServices();
        const AEValueExprPtr constant = KelvoTest::Literal(PS_LITERAL_USINT, "1");
        const Kelvo::Support::SharedPtr<AERename> alias(new AERename(constant, kelvo_wstring(u"one")));
        ASSERT_NE(nullptr, alias->GetKeptName());
        EXPECT_EQ("one", alias->GetKeptName()->GetAsUTF8());
        EXPECT_EQ("one", alias->GetName().GetAsUTF8());
        EXPECT_EQ("one", alias->GetLabel().GetAsUTF8());
        EXPECT_EQ(constant->GetColumnMetadata()->m_nullable, alias->GetColumnMetadata()->m_nullable);
        EXPECT_EQ(constant->GetMetadata()->GetSqlType(), alias->GetMetadata()->GetSqlType());
        EXPECT_EQ("one", alias->GetColumnMetadata()->m_label.GetAsUTF8());
        EXPECT_EQ("one", alias->GetKeptName()->GetAsUTF8());
        EXPECT_FALSE(alias->IsUnnamed());
    }

    TEST(AERenameTest, EveryAttributeTheOperandChangesAfterAReadIsFollowed)
    {
        using Kelvo::DSI::DSIColumnMetadata;
        struct Change
        {
            const char* m_field;
            void (*m_apply)(DSIColumnMetadata&);
            bool (*m_followed)(const DSIColumnMetadata&);
        };
        const Change changes[] = {
            {"name", [](DSIColumnMetadata& m) { m.m_name = kelvo_wstring(u"n2"); }, [](const DSIColumnMetadata& m) { return m.m_name == kelvo_wstring(u"n2"); }},
            {"base column", [](DSIColumnMetadata& m) { m.m_baseColumnName = kelvo_wstring(u"b"); }, [](const DSIColumnMetadata& m) { return m.m_baseColumnName == kelvo_wstring(u"b"); }},
            {"base table", [](DSIColumnMetadata& m) { m.m_baseTableName = kelvo_wstring(u"bt"); }, [](const DSIColumnMetadata& m) { return m.m_baseTableName == kelvo_wstring(u"bt"); }},
            {"schema", [](DSIColumnMetadata& m) { m.m_schemaName = kelvo_wstring(u"s"); }, [](const DSIColumnMetadata& m) { return m.m_schemaName == kelvo_wstring(u"s"); }},
            {"catalog", [](DSIColumnMetadata& m) { m.m_catalogName = kelvo_wstring(u"c"); }, [](const DSIColumnMetadata& m) { return m.m_catalogName == kelvo_wstring(u"c"); }},
            {"searchable", [](DSIColumnMetadata& m) { m.m_searchable = 1; }, [](const DSIColumnMetadata& m) { return 1 == m.m_searchable; }},
            {"updatable", [](DSIColumnMetadata& m) { m.m_updatable = 1; }, [](const DSIColumnMetadata& m) { return 1 == m.m_updatable; }},
            {"coercibility", [](DSIColumnMetadata& m) { m.m_collatingCoercibility = 0; }, [](const DSIColumnMetadata& m) { return 0 == m.m_collatingCoercibility; }},
            {"auto unique", [](DSIColumnMetadata& m) { m.m_autoUnique = !m.m_autoUnique; }, [](const DSIColumnMetadata& m) { return m.m_autoUnique; }},
            {"case sensitive", [](DSIColumnMetadata& m) { m.m_caseSensitive = !m.m_caseSensitive; }, [](const DSIColumnMetadata& m) { return !m.m_caseSensitive; }},
            {"sortable", [](DSIColumnMetadata& m) { m.m_sortable = false; }, [](const DSIColumnMetadata& m) { return !m.m_sortable; }},
        };
        for (const Change& change : changes)
        {
            SCOPED_TRACE(change.m_field);
            const auto column = KelvoTest::Column(u"a", SQL_INTEGER);
            const Kelvo::Support::SharedPtr<AERename> alias(new AERename(column, kelvo_wstring(u"x")));
            // The first read takes the operand's record under the alias's label.
            EXPECT_EQ("a", alias->GetColumnMetadata()->m_name.GetAsUTF8());
            EXPECT_EQ("x", alias->GetColumnMetadata()->m_label.GetAsUTF8());
            change.m_apply(column->ColumnMetadata());
            EXPECT_TRUE(change.m_followed(*alias->GetColumnMetadata()));
            EXPECT_EQ("x", alias->GetColumnMetadata()->m_label.GetAsUTF8());
            EXPECT_FALSE(alias->GetColumnMetadata()->m_unnamed);
            // Renamed again, the alias shows the new label over the same record.
            alias->SetName(kelvo_wstring(u"y"));
            EXPECT_EQ("y", alias->GetName().GetAsUTF8());
            EXPECT_TRUE(change.m_followed(*alias->GetColumnMetadata()));
        }
    }
}
