// The result of SQLPrimaryKeys and SQLForeignKeys: the standard columns under ODBC 2 and 3
// names, empty results that ask nothing, and the rows the driver drops for the request's
// restrictions, against the service test server's key model.
#include "DataEngine/TolvaPrimaryKeysForeignKeysResult.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/BulkFetchRequest.h"
#include "DSI/DSIDirection.h"
#include "DSI/CatalogRoadTestSupport.h"
#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIMetadataFilterFactory.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using Kelvo::Support::kelvo_wstring;
using Kelvo::Support::Variant;
using Kelvo::Tolva::TolvaPrimaryKeysForeignKeysResult;

namespace
{
    // Both ids come from the result class, so a test names the table exactly as the result's
    // constructor and the filter factory receive it.
    constexpr std::int32_t KEYS_TEST_FOREIGN = TolvaPrimaryKeysForeignKeysResult::FOREIGN_KEYS_TABLE_ID;
    constexpr std::int32_t KEYS_TEST_PRIMARY = TolvaPrimaryKeysForeignKeysResult::PRIMARY_KEYS_TABLE_ID;

    /// orders (key id, name) and customers (key id); lines refers to both.
    KelvoTest::ServiceCatalogModel KeysTestModel()
    {
        KelvoTest::ServiceCatalogModel model;
        model.m_schemas = {{"SPARK", {"default"}}};
        KelvoTest::ServiceCatalogTable orders = KelvoTest::SessionCatalogTable("SPARK", "default", "orders");
        // Two key columns make the order of a key visible: id has to come back before name.
        orders.m_primaryKey = {"id", "name"};
        KelvoTest::ServiceCatalogTable customers = KelvoTest::SessionCatalogTable("SPARK", "default", "customers");
        customers.m_primaryKey = {"id"};
        KelvoTest::ServiceCatalogTable lines = KelvoTest::SessionCatalogTable("SPARK", "default", "lines");
        // Without filters the tests expect one row for each of these references, in this order:
        // orders|lines, then customers|lines. Both refer to a column named id, so a column-name
        // check alone cannot tell the two rows apart.
        lines.m_foreignKeys = {{"order_id", "SPARK", "default", "orders", "id"},
                               {"customer_id", "SPARK", "default", "customers", "id"}};
        model.m_tables = {orders, customers, lines};
        return model;
    }

    // Holds the server, the client and the builders that the tests share. The server starts only
    // when the first result is made, because Make() is what calls Client(); the catalog set in the
    // constructor is therefore in place before anything connects.
    class KeysResultTest : public KelvoTest::CatalogFixture
    {
    protected:
        KeysResultTest()
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_server.m_server.SetCatalog(KeysTestModel());
        }

        ~KeysResultTest() override
        {
            // The client was built on the logger, settings, pool and session of m_server and on
            // m_listeners, so it has to go while they still exist. The declaration order gives the
            // same guarantee: m_client comes last and is destroyed first.
            m_client.reset();
        }

        Kelvo::Tolva::TolvaTCLIServiceClient& Client()
        {
            // Only the first call starts the server and connects; later calls return the same
            // client, so all results made in one test share one session.
            if (!m_client)
            {
                m_server.Start();
                m_client = std::make_unique<Kelvo::Tolva::TolvaTCLIServiceClient>(&m_server.m_logger, m_server.m_settings, nullptr,
                                                                                   nullptr, *m_server.m_pool, *m_server.m_session,
                                                                                   m_listeners);
                m_client->TestConnection();
            }
            return *m_client;
        }

        static std::vector<Variant> Values(const std::vector<const char16_t*>& in_texts)
        {
            std::vector<Variant> values;
            for (const char16_t* text : in_texts)
            {
                // Null entries are passed on as they are. In these tests a null stands for a name
                // that is not restricted.
                values.push_back(KelvoTest::W(text));
            }
            return values;
        }

        /// A result whose filters are made from the given values (the server gets the
        /// restrictions).
        std::unique_ptr<TolvaPrimaryKeysForeignKeysResult> Make(std::int32_t in_tableId,
                                                                const std::vector<const char16_t*>& in_restrictions,
                                                                const std::vector<const char16_t*>& in_filterValues,
                                                                bool in_isIdentifiers = false,
                                                                bool in_isEmpty = false)
        {
            // Two lists feed one result. The filter values become filters that the driver applies
            // to the rows it receives, while the restrictions go to the result for its request.
            // Giving them different contents, such as a filter on "other" beside six null
            // restrictions, makes the server return rows that only the driver can drop.
            std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>> filters;
            Kelvo::DSI::DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
                Values(in_filterValues), in_tableId, kelvo_wstring(u"\\"), kelvo_wstring(u"`"), false, filters, m_connection.get());
            // Client() runs for an empty result too, so the server is already up when a test
            // checks that no key request arrived. The filters are moved in and belong to the
            // result from here on.
            return std::make_unique<TolvaPrimaryKeysForeignKeysResult>(m_statement.get(), &Client(), &m_server.m_logger,
                                                                       &m_server.m_settings, in_tableId, Values(in_restrictions),
                                                                       std::move(filters), in_isIdentifiers, in_isEmpty);
        }

        static std::vector<std::string> ColumnNames(TolvaPrimaryKeysForeignKeysResult& in_result)
        {
            std::vector<std::string> names;
            Kelvo::DSI::IColumns* const columns = in_result.GetSelectColumns();
            // Reads column metadata only and never moves the cursor, so it also works on a result
            // that has no rows.
            for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
            {
                names.push_back(columns->GetColumn(i)->GetName().GetAsUTF8());
            }
            return names;
        }

        /// The cells of the chosen columns of every row, joined with "|".
        std::vector<std::string> Rows(TolvaPrimaryKeysForeignKeysResult& io_result, const std::vector<std::uint16_t>& in_columns)
        {
            std::vector<std::string> rows;
            // The cursor starts before the first row, so a move has to come before each row's
            // first read. The loop uses up the result: call this once for each result.
            while (io_result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                std::string row;
                for (const std::uint16_t column : in_columns)
                {
                    // The type is taken from the result's own metadata, so the holder that
                    // receives the cell fits whatever type the column reports.
                    const std::int16_t type =
                        io_result.GetSelectColumns()->GetColumn(column)->GetMetadata()->GetSqlType();
                    KelvoTest::ConnectionHolder holder(*m_connection, type);
                    io_result.RetrieveData(column, holder.m_data.get(), std::int32_t(0), std::int32_t(-1));
                    // The separator is written only once the row has some text: "orders" and then
                    // "id" give "orders|id". An empty first cell leaves no mark, so "" and "id"
                    // would give just "id"; choose columns whose first cell is filled.
                    row += (row.empty() ? "" : "|") + holder.Text();
                }
                rows.push_back(row);
            }
            return rows;
        }

        KelvoTest::SessionFixture m_server;
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceClient> m_client;
    };

    // Passes in_isEmpty for both tables and both versions and checks that the columns are complete
    // although there is nothing to fetch.
    TEST_F(KeysResultTest, EmptyResultsReportTheirColumnsUnderTheNamesOfTheVersion)
    {
        struct Case
        {
            std::int32_t m_tableId;
            std::int32_t m_odbcVersion;
            std::vector<std::string> m_names;
        };
        // Between the versions only the catalog and schema columns change their names, for example
        // TABLE_CAT to TABLE_QUALIFIER and TABLE_SCHEM to TABLE_OWNER. Everything else, including
        // the order, stays the same.
        const Case cases[] = {
            {KEYS_TEST_PRIMARY, 3, {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"}},
            {KEYS_TEST_PRIMARY, 2, {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"}},
            {KEYS_TEST_FOREIGN, 3, {"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT", "FKTABLE_SCHEM",
                                    "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE", "FK_NAME", "PK_NAME",
                                    "DEFERRABILITY"}},
            {KEYS_TEST_FOREIGN, 2, {"PKTABLE_QUALIFIER", "PKTABLE_OWNER", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_QUALIFIER",
                                    "FKTABLE_OWNER", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE",
                                    "FK_NAME", "PK_NAME", "DEFERRABILITY"}},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::to_string(test.m_tableId) + " ODBC " + std::to_string(test.m_odbcVersion));
            // The result is given the address of these settings, so the version has to be set
            // before the result is made.
            m_server.m_settings.m_odbcVersion = test.m_odbcVersion;
            // A primary-key request names one table by catalog, schema and table, three values; a
            // foreign-key request names two tables, six values.
            const std::vector<const char16_t*> none(KEYS_TEST_PRIMARY == test.m_tableId ? 3 : 6, nullptr);
            std::unique_ptr<TolvaPrimaryKeysForeignKeysResult> result = Make(test.m_tableId, none, none, false, true);
            // Whole vectors are compared, so a missing, extra or misplaced column fails as well as
            // a wrong name: 6 columns for primary keys, 14 for foreign keys.
            EXPECT_EQ(test.m_names, ColumnNames(*result));
            const std::uint16_t bound[] = {0, 1};
            EXPECT_FALSE(result->IsBulkFetchSupported(Kelvo::DSI::BulkFetchRequest(bound)));
            EXPECT_FALSE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            EXPECT_FALSE(result->MoveToNextRow());
        }
        // Checked after the loop, so it covers all four results at once.
        EXPECT_TRUE(m_server.m_server.Requests("GetPrimaryKeys").empty());
        EXPECT_TRUE(m_server.m_server.Requests("GetCrossReference").empty());
    }

    TEST_F(KeysResultTest, PrimaryKeysComeFromTheServerInKeyOrder)
    {
        std::unique_ptr<TolvaPrimaryKeysForeignKeysResult> result =
            Make(KEYS_TEST_PRIMARY, {nullptr, u"default", u"orders"}, {nullptr, u"default", u"orders"});
        // Columns 2 and 3 are TABLE_NAME and COLUMN_NAME, counted from zero.
        EXPECT_EQ((std::vector<std::string>{"orders|id", "orders|name"}), Rows(*result, {2, 3}));
        // An assertion rather than an expectation, because the next line reads element 0 and must
        // not run on an empty list.
        ASSERT_EQ(1u, m_server.m_server.Requests("GetPrimaryKeys").size());
        EXPECT_EQ("orders", m_server.m_server.Requests("GetPrimaryKeys")[0].As<KelvoTest::tcli::TGetPrimaryKeysReq>().tableName);
    }

    TEST_F(KeysResultTest, TheDriverDropsTheRowsThatFailARestriction)
    {
        struct Case
        {
            std::vector<const char16_t*> m_filterValues;
            bool m_isIdentifiers;
            std::vector<std::string> m_rows;
        };
        // The six values are catalog, schema and table of the primary-key side, then the same
        // three of the foreign-key side. In the fourth case the catalog fits and only the schema
        // differs, "Default" against the model's "default", so the comparison heeds case.
        const Case cases[] = {
            // No restriction: every row the server gave.
            {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, false, {"orders|lines", "customers|lines"}},
            // The primary-key table.
            {{nullptr, nullptr, u"orders", nullptr, nullptr, nullptr}, false, {"orders|lines"}},
            // The foreign-key side rejects every row although the server gave some.
            {{nullptr, nullptr, nullptr, nullptr, nullptr, u"other"}, false, {}},
            {{nullptr, nullptr, nullptr, u"SPARK", u"Default", nullptr}, false, {}},
            {{u"SPARK", u"default", nullptr, u"SPARK", u"default", u"lines"}, false, {"orders|lines", "customers|lines"}},
            // Restrictions that are identifiers were the server's to apply: nothing is dropped.
            {{nullptr, nullptr, nullptr, nullptr, nullptr, u"other"}, true, {"orders|lines", "customers|lines"}},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(&test - cases);
            // The request restrictions are null in every case, so the server has no reason to
            // leave a row out; whatever is absent from the rows was dropped by the driver's
            // filters.
            std::unique_ptr<TolvaPrimaryKeysForeignKeysResult> result =
                Make(KEYS_TEST_FOREIGN, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, test.m_filterValues,
                     test.m_isIdentifiers);
            // Columns 2 and 6 are PKTABLE_NAME and FKTABLE_NAME.
            EXPECT_EQ(test.m_rows, Rows(*result, {2, 6}));
        }
    }

    TEST_F(KeysResultTest, APrimaryKeyColumnNameIsNeverFiltered)
    {
        // The foreign-key filters check the three primary-table and the three foreign-table
        // names; a filter of the column name's position would reject both rows.
        std::unique_ptr<TolvaPrimaryKeysForeignKeysResult> result =
            Make(KEYS_TEST_FOREIGN, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
                 {nullptr, nullptr, nullptr, u"SPARK", nullptr, nullptr});
        // Column 3 is PKCOLUMN_NAME, which lies between the two groups of names. The fourth
        // filter, "SPARK", therefore belongs to column 4, FKTABLE_CAT; applied to column 3 it
        // would meet "id" and leave no row.
        EXPECT_EQ((std::vector<std::string>{"id|lines", "id|lines"}), Rows(*result, {3, 6}));
    }
}
