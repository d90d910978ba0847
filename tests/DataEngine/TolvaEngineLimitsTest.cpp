// The SQL engine's own limits end preparation with the engine's reason: a statement with too
// many markers, too long a name or too deep a tree is not sent to the server as written
// (where it would fail with whatever the server says, or run where the engine could not).
// A statement the engine cannot read still goes to the server as written.
#include <gtest/gtest.h>

#include <string>

#include "DataEngine/TolvaDataEngineTestSupport.h"

namespace
{
    using KelvoTest::DataEngineFixture;

    KelvoTest::ServiceServerOptions LimitsServerOptions()
    {
        KelvoTest::ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        return options;
    }

    std::string Repeated(const std::string& in_first, const std::string& in_next, std::size_t in_count)
    {
        std::string text = in_first;
        for (std::size_t i = 1; i < in_count; ++i)
        {
            text += in_next;
        }
        return text;
    }

    TEST(TolvaEngineLimitsTest, LimitRefusalsReachTheApplication)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}}, LimitsServerOptions());
        KelvoTest::ServiceCatalogModel model;
        KelvoTest::ServiceCatalogTable table;
        table.m_catalog = "spark_catalog";
        table.m_schema = "default";
        table.m_name = "t";
        KelvoTest::ServiceCatalogColumn id;
        id.m_name = "id";
        id.m_type = KelvoTest::engine_thrift::TTypeId::INT_TYPE;
        id.m_typeName = "INT";
        table.m_columns.push_back(id);
        model.m_tables.push_back(table);
        fixture.m_server.SetCatalog(model);

        const struct
        {
            const char* m_label;
            std::string m_text;
            const char* m_key;
        } cases[] = {
            {"65,535 markers", "SELECT id FROM t WHERE id IN (" + Repeated("?", ", ?", 65535) + ")", "TooManyParameterMarkers"},
            {"a 129-character name", "SELECT id AS " + std::string(129, 'n') + " FROM t", "MaxIdentifierLenExceeded"},
            {"an OR chain deeper than the tree limit", "SELECT id FROM t WHERE " + Repeated("id = 1", " OR id = 1", 3000), "ParsingFailure"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            try
            {
                fixture.Engine()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_text), true);
                ADD_FAILURE() << "prepared";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ(c.m_key, e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, e.GetDiagState());
            }
        }
        // A text the engine cannot read still goes as written.
        EXPECT_NO_THROW(fixture.Engine()->Prepare(Kelvo::Support::kelvo_wstring(u"SELECT id FROM t LATERAL VIEW explode(a) x AS y"), true));
    }
}
