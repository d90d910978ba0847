// DATABASE() and USER() run here read the connection's current catalog and user name.
#include <sqlext.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../Materializer/MaterializerTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;

    /// A connection with a current catalog and a user, and a table of one row.
    class ETConnectionTextFnTest : public KelvoTest::MaterializerFixture
    {
    protected:
        ETConnectionTextFnTest()
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"sales")));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_USER_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"alice")));
            // An engine keeps the connection's properties as it first read them: a new one
            // reads these.
            m_context = nullptr;
            m_executor.reset();
            m_engine.reset();
            Engine().m_tables["one"] = {{u"k", SQL_SMALLINT}};
            Engine().m_tableSetups["one"] = [](KelvoTest::EngineTestTable& io_table) { io_table.m_rows = {{std::int16_t{1}}}; };
            m_context = MakeExecutor().GetExecutorContext();
            m_context->SetWarningListener(&m_statementListener);
        }
    };

    TEST_F(ETConnectionTextFnTest, DatabaseAndUserAreTheConnectionsCatalogAndUser)
    {
        ETKelvoMaterializer materializer(m_context);
        ETRelationalExpr* query = BuiltTree(materializer, u"SELECT {fn DATABASE()}, {fn USER()} FROM one");
        ASSERT_NE(nullptr, query);
        ASSERT_NE(nullptr, KelvoTest::FindET(query, ET_NT_SCALAR_FN));
        EXPECT_EQ(std::vector<std::string>{"sales|alice"}, KelvoTest::Rows(*query));
    }
}
