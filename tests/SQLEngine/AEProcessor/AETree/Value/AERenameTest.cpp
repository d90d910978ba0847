/*
 * Checks which answers an alias gives for itself and which it passes on from the value under it:
 * label and name belong to the alias, the other attributes of its column record come from the
 * operand. The tests put an AERename over a column or a constant, change the operand's record or
 * the alias's name, and read the result back through the alias. Call order matters, because the
 * alias has a record of its own only once GetColumnMetadata has been called on it. Some tests
 * therefore take the names first and the record later, while others change the operand after a
 * read.
 */
#include <cstdint>
#include <string>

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

    // SetName is not called in this test, so each "x" read after the operand has changed shows
    // that following the operand does not overwrite the label.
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
        // Both writes go into the operand's record and the alias is not touched in between, so "t"
        // and SQL_NO_NULLS can reach the alias only by way of the operand.
        column->ColumnMetadata().m_tableName = kelvo_wstring(u"t");
        EXPECT_EQ(SQL_NO_NULLS, alias->GetColumnMetadata()->m_nullable);
        EXPECT_EQ("t", alias->GetColumnMetadata()->m_tableName.GetAsUTF8());
        EXPECT_EQ("x", alias->GetLabel().GetAsUTF8());
        EXPECT_EQ("x", alias->GetName().GetAsUTF8());
        EXPECT_FALSE(alias->IsUnnamed());
        // Compares pointers: the conversion has to give back this very node, not a copy of it.
        EXPECT_EQ(alias.Get(), alias->GetAsRename());

        // The constructor needs a non-empty name and a non-null operand. Each call breaks just one
        // of the two, so each failure belongs to its own check.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AERename(column, kelvo_wstring(u"")); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AERename(AEValueExprPtr(), kelvo_wstring(u"x")); }).m_keyOrText);
    }

    TEST(AERenameTest, ANameHandedInByTheCallerStaysTheCallers)
    {
        // Names are taken over when made for the rename alone; one the caller keeps is copied,
        // and both renames made from it answer with it.
        const auto column = KelvoTest::Column(u"a", SQL_INTEGER);
        // A named const object cannot be moved from, so both constructors have to copy it. Reading
        // it back after the second one would show lost text if either had taken the contents over.
        const kelvo_wstring kept(u"x");
        const Kelvo::Support::SharedPtr<AERename> first(new AERename(column, kept));
        const Kelvo::Support::SharedPtr<AERename> second(new AERename(column, kept));
        EXPECT_EQ("x", kept.GetAsUTF8());
        // The braces copy the shared pointers, not the nodes, so the loop looks at the two renames
        // made above. Both stand over the same operand as well as the same name.
        for (const auto& alias : {first, second})
        {
            EXPECT_EQ("x", alias->GetName().GetAsUTF8());
            EXPECT_EQ("x", alias->GetColumnMetadata()->m_label.GetAsUTF8());
            EXPECT_FALSE(alias->IsUnnamed());
        }
    }

    TEST(AERenameTest, AnAliasOfAConstantIsNamedBeforeAndAfterItsRecordIsRead)
    {
        // A constant is not asked for its record while only the alias's names are read; the
        // record read afterwards is still the constant's under the alias.
        Kelvo::Support::Testing::InstallTypedDataServices();
        const AEValueExprPtr constant = KelvoTest::Literal(PS_LITERAL_USINT, "1");
        const Kelvo::Support::SharedPtr<AERename> alias(new AERename(constant, kelvo_wstring(u"one")));
        // Fatal on purpose: the next line dereferences the pointer.
        ASSERT_NE(nullptr, alias->GetKeptName());
        EXPECT_EQ("one", alias->GetKeptName()->GetAsUTF8());
        EXPECT_EQ("one", alias->GetName().GetAsUTF8());
        EXPECT_EQ("one", alias->GetLabel().GetAsUTF8());
        // The alias's record is read here for the first time; everything above had to be answered
        // without it. The expected values are asked from the constant itself, so the test does not
        // fix what a literal's nullability or type is.
        EXPECT_EQ(constant->GetColumnMetadata()->m_nullable, alias->GetColumnMetadata()->m_nullable);
        EXPECT_EQ(constant->GetMetadata()->GetSqlType(), alias->GetMetadata()->GetSqlType());
        EXPECT_EQ("one", alias->GetColumnMetadata()->m_label.GetAsUTF8());
        // Asked a second time to show that reading the record neither drops nor replaces the kept
        // name.
        EXPECT_EQ("one", alias->GetKeptName()->GetAsUTF8());
        EXPECT_FALSE(alias->IsUnnamed());
    }

    TEST(AERenameTest, EveryAttributeTheOperandChangesAfterAReadIsFollowed)
    {
        using Kelvo::DSI::DSIColumnMetadata;
        struct Change
        {
            // Used only for the trace text, to tell the rows apart in a failure message.
            const char* m_field;
            // Plain function pointers are enough because the lambdas in the table capture nothing;
            // a row whose lambda captured something would not compile.
            void (*m_apply)(DSIColumnMetadata&);
            bool (*m_followed)(const DSIColumnMetadata&);
        };
        // Each row pairs a write to the operand's record with a check on the alias's. The two rows
        // that flip a flag also rest on the starting value: "auto unique" passes only if the
        // column starts with false, "case sensitive" only if it starts with true.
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
        // Column and alias are made anew for each row, so one row's change cannot make a later row
        // pass.
        for (const Change& change : changes)
        {
            SCOPED_TRACE(change.m_field);
            const auto column = KelvoTest::Column(u"a", SQL_INTEGER);
            const Kelvo::Support::SharedPtr<AERename> alias(new AERename(column, kelvo_wstring(u"x")));
            // The first read takes the operand's record under the alias's label.
            EXPECT_EQ("a", alias->GetColumnMetadata()->m_name.GetAsUTF8());
            EXPECT_EQ("x", alias->GetColumnMetadata()->m_label.GetAsUTF8());
            // The alias has already read the record twice by now. If it had merely kept a snapshot
            // from the first read, the next check would still see the old value.
            change.m_apply(column->ColumnMetadata());
            EXPECT_TRUE(change.m_followed(*alias->GetColumnMetadata()));
            EXPECT_EQ("x", alias->GetColumnMetadata()->m_label.GetAsUTF8());
            EXPECT_FALSE(alias->GetColumnMetadata()->m_unnamed);
            // Renamed again, the alias shows the new label over the same record.
            alias->SetName(kelvo_wstring(u"y"));
            EXPECT_EQ("y", alias->GetName().GetAsUTF8());
            // The changed attribute has to survive the new name. In the "name" row the record's
            // m_name is still n2 while GetName answers y.
            EXPECT_TRUE(change.m_followed(*alias->GetColumnMetadata()));
        }
    }

    TEST(AERenameTest, AnAliasAnswersAlikeBeforeAndAfterItsRecordIsRead)
    {
        // The rename's own record is made when first asked for: the attributes it answers
        // from it before then are a default record's under the alias, as after a read they
        // are the operand's under the alias. A clone and a new name before the first read
        // carry the alias as after it.
        struct Answers
        {
            // The texts are copies, so a snapshot taken before the record is read stays as it was
            // when the alias changes later. The lambda below fills the members by position; a new
            // member needs its getter at the same place there.
            std::string m_label, m_name, m_baseColumn, m_table, m_baseTable, m_schema, m_catalog, m_log;
            std::int32_t m_updatable;
            bool m_sortable, m_unnamed;
        };
        // Goes through the single getters and must not call GetColumnMetadata itself: that would
        // make the record and spoil the snapshot meant to be taken before it.
        const auto answers = [](const AERename& in_alias) {
            return Answers{in_alias.GetLabel().GetAsUTF8(),
                           in_alias.GetName().GetAsUTF8(),
                           in_alias.GetBaseColumnName().GetAsUTF8(),
                           in_alias.GetTableName().GetAsUTF8(),
                           in_alias.GetBaseTableName().GetAsUTF8(),
                           in_alias.GetSchemaName().GetAsUTF8(),
                           in_alias.GetCatalogName().GetAsUTF8(),
                           in_alias.GetLogString().GetAsUTF8(),
                           in_alias.GetUpdatable(),
                           in_alias.IsSortable(),
                           in_alias.IsUnnamed()};
        };
        // An untouched record supplies the expected values, so the test does not repeat what the
        // defaults are.
        const Kelvo::DSI::DSIColumnMetadata defaults;
        const auto column = KelvoTest::Column(u"a", SQL_INTEGER);
        // Both attributes are set before the alias exists, yet the first snapshot is expected to
        // show defaults. Only the answers taken after the read show "t" and SQL_ATTR_READONLY.
        column->ColumnMetadata().m_tableName = kelvo_wstring(u"t");
        column->ColumnMetadata().m_updatable = SQL_ATTR_READONLY;
        const Kelvo::Support::SharedPtr<AERename> alias(new AERename(column, kelvo_wstring(u"x")));

        const Answers before = answers(*alias);
        EXPECT_EQ("x", before.m_label);
        EXPECT_EQ("x", before.m_name);
        // Without a record the base column is answered with the alias x, not with the operand's
        // name a. In the same way the base table is compared with the default table name.
        EXPECT_EQ("x", before.m_baseColumn);
        EXPECT_EQ(defaults.m_tableName.GetAsUTF8(), before.m_table);
        EXPECT_EQ(defaults.m_tableName.GetAsUTF8(), before.m_baseTable);
        EXPECT_EQ(defaults.m_schemaName.GetAsUTF8(), before.m_schema);
        EXPECT_EQ(defaults.m_catalogName.GetAsUTF8(), before.m_catalog);
        EXPECT_EQ("AERename: x", before.m_log);
        EXPECT_EQ(defaults.m_updatable, before.m_updatable);
        EXPECT_EQ(defaults.m_sortable, before.m_sortable);
        EXPECT_FALSE(before.m_unnamed);

        // Renamed and cloned before the first read: both read the operand under their alias.
        alias->SetName(kelvo_wstring(u"y"));
        // Clone returns a bare pointer to a new node, which the SharedPtr takes charge of.
        const Kelvo::Support::SharedPtr<AERename> copy(static_cast<AERename*>(alias->Clone()));
        for (const AERename* renamed : {alias.Get(), copy.Get()})
        {
            // First read of the record for each of the two nodes; the second set of answers is
            // taken only after it.
            const Kelvo::DSI::DSIColumnMetadata& record = *renamed->GetColumnMetadata();
            EXPECT_EQ("y", record.m_label.GetAsUTF8());
            EXPECT_EQ("a", record.m_name.GetAsUTF8());
            EXPECT_EQ("t", record.m_tableName.GetAsUTF8());
            EXPECT_FALSE(record.m_unnamed);
            const Answers after = answers(*renamed);
            EXPECT_EQ("y", after.m_label);
            EXPECT_EQ("y", after.m_name);
            EXPECT_EQ("t", after.m_table);
            EXPECT_EQ("AERename: y", after.m_log);
            EXPECT_EQ(SQL_ATTR_READONLY, after.m_updatable);
        }

        // A label written into the record by its holder is the alias from then on, as before.
        alias->GetColumnMetadata()->m_label = kelvo_wstring(u"z");
        // The label z went straight into the record without SetName, so these reads show that
        // label and log text follow m_label once the record exists.
        EXPECT_EQ("z", alias->GetLabel().GetAsUTF8());
        EXPECT_EQ("z", alias->GetColumnMetadata()->m_label.GetAsUTF8());
        EXPECT_EQ("AERename: z", alias->GetLogString().GetAsUTF8());
    }
}
