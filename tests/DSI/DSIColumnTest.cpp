#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../Support/TypedDataWrapper/ValueTestHelpers.h"
#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/DSIColumn.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDefaultCollation.h"
#include "DSI/ICollation.h"
#include "MemoryDSILogger.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWGuid.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    std::unique_ptr<SqlTypeMetadata> Type(std::int16_t in_sqlType)
    {
        return Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType);
    }

    /// A collation with another GUID than the binary one.
    class OtherCollation : public DSIBinaryCollation
    {
    public:
        const TDWGuid& GetGUID() const override
        {
            return m_guid;
        }

    private:
        TDWGuid m_guid{"0F3B1C2D-0000-4000-8000-000000000001", true};
    };

    TEST(DSIColumnMetadataTest, Defaults)
    {
        DSIColumnMetadata metadata;
        EXPECT_EQ(DSIDefaultCollation::Get().Get(), metadata.GetCollation().Get());
        EXPECT_EQ("BINARY", metadata.GetCollation()->GetName().GetAsUTF8());
        EXPECT_TRUE(metadata.m_label.IsNull());
        EXPECT_TRUE(metadata.m_baseColumnName.IsNull());
        EXPECT_TRUE(metadata.m_baseTableName.IsNull());
        for (const kelvo_wstring* name :
             {&metadata.m_name, &metadata.m_tableName, &metadata.m_schemaName, &metadata.m_catalogName})
        {
            EXPECT_FALSE(name->IsNull());
            EXPECT_EQ(0, name->GetLength());
        }
        EXPECT_EQ(SQL_NULLABLE_UNKNOWN, metadata.m_nullable);
        EXPECT_EQ(SQL_PRED_SEARCHABLE, metadata.m_searchable);
        EXPECT_EQ(SQL_ATTR_READONLY, metadata.m_updatable);
        EXPECT_EQ(2, metadata.m_collatingCoercibility);
        EXPECT_FALSE(metadata.m_autoUnique);
        EXPECT_TRUE(metadata.m_caseSensitive);
        EXPECT_TRUE(metadata.m_unnamed);
        EXPECT_TRUE(metadata.m_sortable);
        EXPECT_EQ(0, metadata.GetType());

        // The default collation is one object with a counted reference per holder.
        const SharedPtr<ICollation> collation = metadata.GetCollation();
        const std::uint32_t before = collation->GetRefCount();
        {
            DSIColumnMetadata second;
            EXPECT_EQ(before + 1, collation->GetRefCount());
        }
        EXPECT_EQ(before, collation->GetRefCount());
    }

    // The label and the unnamed flag alone are what IsEqualButLabel leaves out; the column's
    // own four names alone are what CopyWithoutColumnNames leaves at their defaults.
    TEST(DSIColumnMetadataTest, EqualityComparesEveryField)
    {
        const DSIColumnMetadata base;
        EXPECT_TRUE(base == DSIColumnMetadata());
        EXPECT_TRUE(base == *base.Clone());

        const struct
        {
            const char* m_field;
            bool m_isEqualButLabel;
            bool m_isColumnsOwnName;
            void (*m_change)(DSIColumnMetadata&);
        } cases[] = {
            {"label", true, true, [](DSIColumnMetadata& m) { m.m_label = kelvo_wstring(u""); }},
            {"base column", false, true, [](DSIColumnMetadata& m) { m.m_baseColumnName = kelvo_wstring(u"c"); }},
            {"name", false, true, [](DSIColumnMetadata& m) { m.m_name = kelvo_wstring(u"c"); }},
            {"base table", false, true, [](DSIColumnMetadata& m) { m.m_baseTableName = kelvo_wstring(u"t"); }},
            {"table", false, false, [](DSIColumnMetadata& m) { m.m_tableName = kelvo_wstring(u"t"); }},
            {"schema", false, false, [](DSIColumnMetadata& m) { m.m_schemaName = kelvo_wstring(); }},
            {"catalog", false, false, [](DSIColumnMetadata& m) { m.m_catalogName = kelvo_wstring(u"C"); }},
            {"nullable", false, false, [](DSIColumnMetadata& m) { m.m_nullable = SQL_NULLABLE; }},
            {"searchable", false, false, [](DSIColumnMetadata& m) { m.m_searchable = SQL_PRED_NONE; }},
            {"updatable", false, false, [](DSIColumnMetadata& m) { m.m_updatable = SQL_ATTR_WRITE; }},
            {"coercibility", false, false, [](DSIColumnMetadata& m) { m.m_collatingCoercibility = 0; }},
            {"auto-unique", false, false, [](DSIColumnMetadata& m) { m.m_autoUnique = true; }},
            {"case-sensitive", false, false, [](DSIColumnMetadata& m) { m.m_caseSensitive = false; }},
            {"unnamed", true, false, [](DSIColumnMetadata& m) { m.m_unnamed = false; }},
            {"sortable", false, false, [](DSIColumnMetadata& m) { m.m_sortable = false; }},
            {"collation", false, false, [](DSIColumnMetadata& m) { m.SetCollation(SharedPtr<ICollation>(new OtherCollation())); }},
        };
        for (const auto& c : cases)
        {
            DSIColumnMetadata changed;
            c.m_change(changed);
            EXPECT_FALSE(base == changed) << c.m_field;
            EXPECT_FALSE(changed == base) << c.m_field;
            // A clone carries the change along.
            EXPECT_TRUE(changed == *changed.Clone()) << c.m_field;
            EXPECT_EQ(c.m_isEqualButLabel, base.IsEqualButLabel(changed)) << c.m_field;
            EXPECT_EQ(c.m_isEqualButLabel, changed.IsEqualButLabel(base)) << c.m_field;
            // The copy without the column's names is the base record where the change was
            // one of them, else it carries the change.
            EXPECT_TRUE((c.m_isColumnsOwnName ? base : changed) == *changed.CopyWithoutColumnNames()) << c.m_field;
        }
    }

    TEST(DSIColumnMetadataTest, ATypeOutsideTheReservedRangeFailsTheComparison)
    {
        class Foreign : public DSIColumnMetadata
        {
        public:
            std::int32_t GetType() const override
            {
                return KELVO_RESERVED_TYPE_UPPER + 1;
            }
        };
        EXPECT_THROW((void)(DSIColumnMetadata() == Foreign()), std::runtime_error);
    }

    TEST(DSIColumnMetadataTest, CloneSharesTheCollation)
    {
        SharedPtr<ICollation> collation(new OtherCollation());
        DSIColumnMetadata metadata(collation);
        metadata.m_name = kelvo_wstring(u"price");
        std::unique_ptr<DSIColumnMetadata> clone = metadata.Clone();
        EXPECT_EQ(collation.Get(), clone->GetCollation().Get());
        EXPECT_EQ("price", clone->m_name.GetAsUTF8());
        // A null collation stands for the default.
        clone->SetCollation(SharedPtr<ICollation>());
        EXPECT_EQ(DSIDefaultCollation::Get().Get(), clone->GetCollation().Get());
    }

    TEST(DSIColumnTest, NamesAndAttributesComeFromTheMetadata)
    {
        auto metadata = std::make_unique<DSIColumnMetadata>();
        metadata->m_name = kelvo_wstring(u"AMOUNT");
        metadata->m_tableName = kelvo_wstring(u"ORDERS");
        metadata->m_label = kelvo_wstring(u"Amount");
        metadata->m_nullable = SQL_NO_NULLS;
        metadata->m_sortable = false;
        DSIColumnMetadata* const kept = metadata.get();
        DSIColumn column(Type(SQL_INTEGER), std::move(metadata));

        // Base names never set stand in for by the name and the table name.
        EXPECT_EQ("AMOUNT", column.GetBaseColumnName().GetAsUTF8());
        EXPECT_EQ("ORDERS", column.GetBaseTableName().GetAsUTF8());
        kept->m_baseColumnName = kelvo_wstring(u"amt");
        kept->m_baseTableName = kelvo_wstring(u"orders_2024");
        EXPECT_EQ("amt", column.GetBaseColumnName().GetAsUTF8());
        EXPECT_EQ("orders_2024", column.GetBaseTableName().GetAsUTF8());

        EXPECT_EQ("Amount", column.GetLabel().GetAsUTF8());
        EXPECT_EQ(SQL_NO_NULLS, column.IsNullable());
        EXPECT_FALSE(column.IsSortable());
        EXPECT_TRUE(column.IsUnnamed());
        EXPECT_TRUE(column.IsCaseSensitive());
        EXPECT_FALSE(column.IsAutoUnique());
        EXPECT_EQ(SQL_PRED_SEARCHABLE, column.GetSearchable());
        EXPECT_EQ(SQL_ATTR_READONLY, column.GetUpdatable());
        EXPECT_EQ(2, column.GetCollatingCoercibility());
        EXPECT_EQ(kept, column.GetColumnMetadata());
        EXPECT_EQ(SQL_INTEGER, column.GetMetadata()->GetSqlType());
        EXPECT_EQ(kept->GetCollation().Get(), column.GetCollation().Get());
    }

    TEST(DSIColumnTest, ColumnMetadataIsRequired)
    {
        try
        {
            DSIColumn column(Type(SQL_INTEGER), nullptr);
            FAIL() << "no exception";
        }
        catch (const InvalidArgumentException& e)
        {
            ASSERT_EQ(2u, e.GetMessageParameters().size());
            EXPECT_NE(std::string::npos, e.GetMessageParameters()[0].GetAsUTF8().find("DSIColumn.cpp"));
        }
    }

    TEST(DSIColumnTest, LogColumnWritesNameAndType)
    {
        KelvoTest::MemoryDSILogger logger(LOG_TRACE, "");
        auto metadata = std::make_unique<DSIColumnMetadata>();
        metadata->m_name = kelvo_wstring(u"TABLE_NAME");
        DSIColumn column(Type(SQL_WVARCHAR), std::move(metadata));
        column.LogColumn(&logger);

        const auto lines = logger.Lines();
        ASSERT_EQ(3u, lines.size());
        EXPECT_EQ("+++++ enter +++++", lines[0].m_message);
        EXPECT_EQ("\tName: TABLE_NAME", lines[1].m_message);
        EXPECT_EQ("\tType: " + column.GetMetadata()->GetTypeName().GetAsUTF8(), lines[2].m_message);
        for (const auto& line : lines)
        {
            EXPECT_EQ(LOG_TRACE, line.m_level);
            EXPECT_EQ("Kelvo::DSI", line.m_namespace);
            EXPECT_EQ("DSIColumn", line.m_className);
            EXPECT_EQ("LogColumn", line.m_functionName);
        }

        KelvoTest::MemoryDSILogger quiet(LOG_DEBUG, "");
        column.LogColumn(&quiet);
        EXPECT_EQ(0u, quiet.Count());
        EXPECT_THROW(column.LogColumn(nullptr), std::runtime_error);
    }

    TEST(DSIOutputMetadataColumnTest, ReplaceMetadataKeepsWhatIsNotGiven)
    {
        auto metadata = std::make_unique<DSIColumnMetadata>();
        metadata->m_name = kelvo_wstring(u"TABLE_TYPE");
        DSIOutputMetadataColumn column(Type(SQL_WVARCHAR), std::move(metadata), 3, 200);
        EXPECT_EQ(3, column.GetColumnTag());
        EXPECT_EQ(200, column.GetColumnKind());

        column.ReplaceMetadata(Type(SQL_INTEGER), nullptr);
        EXPECT_EQ(SQL_INTEGER, column.GetMetadata()->GetSqlType());
        EXPECT_EQ("TABLE_TYPE", column.GetName().GetAsUTF8());

        auto replacement = std::make_unique<DSIColumnMetadata>();
        replacement->m_name = kelvo_wstring(u"TYPE");
        column.ReplaceMetadata(nullptr, std::move(replacement));
        EXPECT_EQ(SQL_INTEGER, column.GetMetadata()->GetSqlType());
        EXPECT_EQ("TYPE", column.GetName().GetAsUTF8());

        // A column made without a type description cannot take replacements.
        DSIOutputMetadataColumn bare(nullptr, std::make_unique<DSIColumnMetadata>(), 4, 201);
        EXPECT_THROW(bare.ReplaceMetadata(Type(SQL_INTEGER), nullptr), std::runtime_error);
    }
}
