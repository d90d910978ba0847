/*
 * Checks which tables a data engine opens for given names, and the exact statement text it sends
 * for them. Each test builds a fixture, loads the fixture's server with a catalog or scenario
 * where it needs one, then calls the engine and counts matching texts with Sent. The names carry
 * backticks and semicolons, so a slip in quoting changes the text and the count.
 */
#include <gtest/gtest.h>

#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "DataEngine/TolvaSysEnvTable.h"
#include "DataEngine/TolvaTable.h"

namespace
{
    using KelvoTest::DataEngineFixture;

    /// A catalog with one table whose name an application might choose badly.
    KelvoTest::ServiceCatalogModel DataEngineCatalogModel()
    {
        KelvoTest::ServiceCatalogModel model;
        KelvoTest::ServiceCatalogTable table;
        table.m_catalog = "spark_catalog";
        table.m_schema = "default";
        // Unescaped, the backtick would close a quoted identifier early and leave "; DROP x"
        // outside it as statement text.
        table.m_name = "a b`c; DROP x";
        KelvoTest::ServiceCatalogColumn column;
        column.m_name = "id";
        column.m_type = KelvoTest::engine_thrift::TTypeId::INT_TYPE;
        column.m_typeName = "INT";
        table.m_columns = {column};
        model.m_tables.push_back(table);
        return model;
    }

    TEST(TolvaDataEngineCatalogTest, SystemEnvironmentTableIsOpenedAndEndsWithTheDriverRows)
    {
        DataEngineFixture fixture;
        const auto engine = fixture.Engine();
        const auto table = engine->OpenTable(Kelvo::Support::kelvo_wstring(u"spark"), Kelvo::Support::kelvo_wstring(u"SPARK_SYSTEM"),
                                             Kelvo::Support::kelvo_wstring(u"spark_system"), 0);
        ASSERT_TRUE(table);
        auto* const sysEnv = dynamic_cast<Kelvo::Tolva::TolvaSysEnvTable*>(table.Get());
        ASSERT_NE(nullptr, sysEnv);
        const std::vector<std::vector<std::string>> rows = KelvoTest::EngineReadRows(*sysEnv);
        // This must stop the test: the size is unsigned, so with one row rows.size() - 2 would
        // wrap to a huge index.
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ("sys.env.server.version", rows[rows.size() - 2].at(0));
        EXPECT_EQ("sys.env.distribution.vendor", rows.back().at(0));
        EXPECT_EQ(1u, fixture.Sent("set -v"));
    }

    TEST(TolvaDataEngineCatalogTest, MissingTablesAreAbsentAndNamesArriveAsOneIdentifier)
    {
        DataEngineFixture fixture;
        fixture.m_server.SetCatalog(DataEngineCatalogModel());
        const auto engine = fixture.Engine();
        // An absent table comes back as an empty pointer; an exception here would fail the test.
        EXPECT_FALSE(engine->OpenTable(Kelvo::Support::kelvo_wstring(u"SPARK"), Kelvo::Support::kelvo_wstring(u"default"),
                                       Kelvo::Support::kelvo_wstring(u"gone"), 0));
        EXPECT_FALSE(engine->OpenTable(Kelvo::Support::kelvo_wstring(u"other"), Kelvo::Support::kelvo_wstring(u"default"),
                                       Kelvo::Support::kelvo_wstring(u"gone"), 0));
        const auto table = engine->OpenTable(Kelvo::Support::kelvo_wstring(u"SPARK"), Kelvo::Support::kelvo_wstring(u"default"),
                                             Kelvo::Support::kelvo_wstring(u"a b`c; DROP x"), 0);
        ASSERT_TRUE(table);
        auto* const serverTable = dynamic_cast<Kelvo::Tolva::TolvaTable*>(table.Get());
        ASSERT_NE(nullptr, serverTable);
        EXPECT_EQ(1, serverTable->GetSelectColumns()->GetColumnCount());
        try
        {
            // By this first move the SELECT must have gone out, as its text is counted below.
            serverTable->MoveToNextRow();
        }
        catch (const Kelvo::Support::ErrorException&)
        {
            // Whatever the server answers, the text it got is what counts here.
        }
        // The inner backtick is doubled, so a b`c becomes `a b``c`, and the catalog name is left
        // out of the text.
        EXPECT_EQ(1u, fixture.Sent("SELECT * FROM `default`.`a b``c; DROP x`"));
    }

    TEST(TolvaDataEngineCatalogTest, DropTableQuotesTheNames)
    {
        DataEngineFixture fixture;
        KelvoTest::ServiceScenario drop;
        // The pattern leaves the name open; the exact quoting is judged by the count at the end.
        drop.m_pattern = "DROP TABLE .*";
        drop.m_hasResultSet = false;
        fixture.m_server.AddScenario(drop);
        const auto engine = fixture.Engine();
        engine->DropTable(Kelvo::Support::kelvo_wstring(u"SPARK"), Kelvo::Support::kelvo_wstring(), Kelvo::Support::kelvo_wstring(u"t`; DROP y"));
        // The schema passed in is default-constructed, and `default` stands in its place.
        EXPECT_EQ(1u, fixture.Sent("DROP TABLE IF EXISTS `default`.`t``; DROP y`"));
    }
}
