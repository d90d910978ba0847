/*
 * Checks tables backed by a server query and the system-environment table without a server: a
 * recording client notes statements and fetches, and the tests compare them with what the table
 * calls should have caused. The client's records and failure switches are static, so the fixture
 * clears them before each test. Where a test needs certain settings, column counts or failures, it
 * sets them before it makes the table, because the system-environment table already sends its
 * statement while it is being built.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DataEngine/TemporaryTableTestSupport.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaSysEnvTable.h"
#include "DataEngine/TolvaTable.h"
#include "Support/Exceptions/InvalidArgumentException.h"

namespace
{
    using Kelvo::Tolva::TolvaSysEnvTable;
    using Kelvo::Tolva::TolvaTable;
    using ServerTableClient = KelvoTest::TemporaryTableRecordingClient;

    /// Server tables over a recording client and a plain metadata cache.
    class TolvaServerTableTest : public ::testing::Test
    {
    protected:
        TolvaServerTableTest()
            : m_settings(KelvoTest::TemporaryTableSettings("/tmp/kelvo", 14)),
              m_cache(std::make_unique<Kelvo::Tolva::TolvaMetadataCache>(&m_client, m_settings.get(), nullptr, "", nullptr))
        {
            // Static records outlive the fixture object, which gtest builds anew for each test, so
            // clearing them here keeps the statements and failures of one test out of the next.
            ServerTableClient::Clear();
        }

        Kelvo::Support::SharedPtr<TolvaTable> MakeTable(const std::string& in_catalog,
                                                        const std::string& in_schema,
                                                        const std::string& in_table)
        {
            return Kelvo::Support::SharedPtr<TolvaTable>(
                new TolvaTable(&m_client, nullptr, m_settings.get(), m_cache.get(), in_catalog, "", in_schema, in_table));
        }

        Kelvo::Support::SharedPtr<TolvaSysEnvTable> MakeSysEnvTable()
        {
            return Kelvo::Support::SharedPtr<TolvaSysEnvTable>(
                new TolvaSysEnvTable(&m_client, nullptr, m_settings.get(), m_cache.get(), "", "3.5.0"));
        }

        static int CountRows(TolvaTable& io_table)
        {
            int rows = 0;
            while (io_table.MoveToNextRow())
            {
                ++rows;
            }
            return rows;
        }

        // The order of these three matters: members are initialised in declaration order, and the
        // cache is built from the client's address and the settings pointer. Destruction runs the
        // other way, so the cache goes first.
        ServerTableClient m_client;
        std::unique_ptr<Kelvo::Tolva::TolvaSettings> m_settings;
        std::unique_ptr<Kelvo::Tolva::TolvaMetadataCache> m_cache;
    };

    TEST_F(TolvaServerTableTest, RowsAreAskedAtTheFirstMoveWithTheNamesQuoted)
    {
        // A backquote inside a name is doubled so that it cannot end the quoted name: t`; DROP
        // TABLE x becomes `t``; DROP TABLE x`. The catalog SPARK is left out of the statement.
        const auto table = MakeTable("SPARK", "my db", "t`; DROP TABLE x");
        EXPECT_EQ("SELECT * FROM `my db`.`t``; DROP TABLE x`", table->GetTableDataRetrievalStatment());
        EXPECT_TRUE(ServerTableClient::Statements().empty());
        EXPECT_FALSE(table->MoveToNextRow());
        // A second move after the end must not send the query again; the list below holds the
        // statement once.
        EXPECT_FALSE(table->MoveToNextRow());
        EXPECT_EQ((std::vector<std::string>{"SELECT * FROM `my db`.`t``; DROP TABLE x`"}), ServerTableClient::Statements());
    }

    TEST_F(TolvaServerTableTest, NamesMustBeGivenAndCatalogUnlessTheServerHasCatalogs)
    {
        const std::pair<const char*, std::vector<const char*>> cases[] = {
            {"empty schema", {"SPARK", "", "t"}},
            {"empty table", {"SPARK", "db", ""}},
            {"empty catalog", {"", "db", "t"}},
        };
        for (const auto& [label, names] : cases)
        {
            SCOPED_TRACE(label);
            EXPECT_THROW(MakeTable(names[0], names[1], names[2]), Kelvo::Support::InvalidArgumentException);
        }
        // Set after the loop, because the empty-catalog case above counts on catalogs being
        // unsupported.
        m_settings->m_isServerSupportsCatalogs = true;
        EXPECT_NO_THROW(MakeTable("", "db", "t"));
    }

    // The names handed out are the stored ones whatever texts the opener offered: a text
    // that differs from its stored name (another case, another name, a NULL, non-ASCII units
    // that UTF-8 would not give back alike) is not kept.
    TEST_F(TolvaServerTableTest, NamesAreTheStoredOnesWhateverTextsTheOpenerGives)
    {
        using Kelvo::Support::kelvo_wstring;
        struct Case
        {
            const char* m_label;
            std::optional<std::u16string> m_given;
            std::string m_stored;
        };
        // In the last case 0xD800 is half of a surrogate pair and has no UTF-8 form. The stored
        // name carries EF BF BD, the replacement character U+FFFD, so the given text is not the
        // stored one and must not be handed out.
        const Case cases[] = {
            {"same", u"sales", "sales"},
            {"other case", u"SPARK", "spark"},
            {"other name", u"default", "db"},
            {"longer", u"sales_x", "sales"},
            {"none", std::nullopt, "t1"},
            {"non-ASCII", u"t\u00EBst", "t\xC3\xABst"},
            {"lone surrogate", std::u16string(u"a") + char16_t(0xD800), "a\xEF\xBF\xBD"},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            const auto table = MakeTable(testCase.m_stored, testCase.m_stored, testCase.m_stored);
            const kelvo_wstring given = testCase.m_given ? kelvo_wstring(testCase.m_given->c_str(),
                                                                         static_cast<std::int32_t>(testCase.m_given->size()))
                                                         : kelvo_wstring();
            // Without a given text, the first two arguments point to a default-constructed string
            // and the third is a null pointer, which tries both ways of offering nothing.
            table->KeepGivenNames(&given, &given, testCase.m_given ? &given : nullptr);
            const kelvo_wstring expected = kelvo_wstring::CreateFromUTF8(testCase.m_stored);
            kelvo_wstring name;
            table->GetCatalogName(name);
            EXPECT_EQ(expected, name);
            table->GetSchemaName(name);
            EXPECT_EQ(expected, name);
            table->GetTableName(name);
            EXPECT_EQ(expected, name);
        }
    }

    // A writer of UTF-8 takes the stored bytes for the wide names only where they are the
    // same text: all ASCII, whatever the opener gave; one byte outside ASCII in any of the
    // three (well-formed or not) sends it to the wide names.
    TEST_F(TolvaServerTableTest, NarrowNamesServeOnlyWhereTheyAreTheWideOnes)
    {
        using Kelvo::Support::kelvo_wstring;
        struct Case
        {
            const char* m_label;
            std::string m_catalog;
            std::string m_schema;
            std::string m_table;
            bool m_isASCII;
        };
        // The explicit length 4 keeps the NUL and the x after it in the table name; built from the
        // literal alone, the string would end after two characters. Quote, space and NUL are
        // ASCII, so this case expects true.
        const Case cases[] = {
            {"plain", "SPARK", "db", "t1", true},
            {"quote, space, NUL", "SPARK", "my db", std::string("t`\0x", 4), true},
            {"no catalog", "", "default", "t", true},
            {"non-ASCII table", "SPARK", "db", "t\xC3\xABst", false},
            {"non-ASCII catalog", "c\xC3\xAB", "db", "t", false},
            {"malformed schema", "SPARK", "d\xFF", "t", false},
        };
        // Needed for the case with an empty catalog, which making the table would refuse
        // otherwise.
        m_settings->m_isServerSupportsCatalogs = true;
        // Copies by length and not up to a terminator, so that a name with a NUL inside is
        // compared whole.
        const auto unitsOf = [](const kelvo_wstring& in_name) {
            return std::u16string(in_name.GetConstBuffer(), static_cast<std::size_t>(in_name.GetLength()));
        };
        // Widens byte by byte, which gives the right units only below 0x80; it is used after the
        // non-ASCII cases have left the loop body.
        const auto asciiUnits = [](const std::string& in_name) { return std::u16string(in_name.begin(), in_name.end()); };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            const auto table = MakeTable(testCase.m_catalog, testCase.m_schema, testCase.m_table);
            // Another case given for the schema: the stored name is still the one handed out.
            const kelvo_wstring given(u"DB");
            table->KeepGivenNames(nullptr, &given, nullptr);
            // Its address serves as a marker: the non-ASCII cases compare pointers, not texts, to
            // show that the call left its three outputs alone.
            const std::string untouched;
            const std::string* catalog = &untouched;
            const std::string* schema = &untouched;
            const std::string* name = &untouched;
            ASSERT_EQ(testCase.m_isASCII, table->GetNamesIfASCII(catalog, schema, name));
            if (!testCase.m_isASCII)
            {
                EXPECT_EQ(&untouched, catalog);
                EXPECT_EQ(&untouched, schema);
                EXPECT_EQ(&untouched, name);
                continue;
            }
            EXPECT_EQ(testCase.m_catalog, *catalog);
            EXPECT_EQ(testCase.m_schema, *schema);
            EXPECT_EQ(testCase.m_table, *name);
            kelvo_wstring wide;
            table->GetCatalogName(wide);
            EXPECT_EQ(asciiUnits(*catalog), unitsOf(wide));
            table->GetSchemaName(wide);
            EXPECT_EQ(asciiUnits(*schema), unitsOf(wide));
            table->GetTableName(wide);
            EXPECT_EQ(asciiUnits(*name), unitsOf(wide));
        }
    }

    TEST_F(TolvaServerTableTest, ServerTablesRefuseChangesAndVanishedOnesFail)
    {
        const auto table = MakeTable("cat", "db", "t");
        const std::pair<const char*, std::function<void()>> cases[] = {
            {"InsertNotSupportedError", [&] { table->AppendRow(); }},
            {"DeleteNotSupportedError", [&] { table->DeleteRow(); }},
            {"WriteBackNotSupportedError", [&] { table->WriteData(0, nullptr, 0, true); }},
            {"WriteBackNotSupportedError", [&] { table->OnStartRowUpdate(); }},
        };
        for (const auto& [key, call] : cases)
        {
            try
            {
                call();
                ADD_FAILURE() << key;
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ(key, KelvoTest::TemporaryTableErrorKey(e));
                // Message parameter 0 is the full name: catalog, schema and table joined by dots.
                EXPECT_EQ("cat.db.t", e.GetMessageParameters().at(0).GetAsUTF8());
            }
        }
        try
        {
            // No column count was entered for t, so asking for its columns fails as for a table
            // that is gone, while u, given 3 below, has its columns.
            table->GetSelectColumns();
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TolvaTableNoLongerExistError", KelvoTest::TemporaryTableErrorKey(e));
            EXPECT_EQ(Kelvo::Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, e.GetDiagState());
        }
        ServerTableClient::TableColumnCounts()["u"] = 3;
        EXPECT_EQ(3, MakeTable("cat", "db", "u")->GetSelectColumns()->GetColumnCount());
    }

    TEST_F(TolvaServerTableTest, SystemEnvironmentTableEndsWithTheDriverRows)
    {
        m_settings->m_distro = "ACME";
        ServerTableClient::TableColumnCounts()["spark_system"] = 2;
        const auto table = MakeSysEnvTable();
        // Sent before any row was asked for, unlike the query of a plain server table, which waits
        // for the first move.
        EXPECT_EQ((std::vector<std::string>{"set -v"}), ServerTableClient::Statements());
        EXPECT_EQ((std::vector<std::string>{"sys.env.server.version=3.5.0", "sys.env.distribution.vendor=ACME"}),
                  ServerTableClient::SysEnvRows());
        // Two rows are the driver's pair alone: the one fetch brought none of its own.
        EXPECT_EQ(2, CountRows(*table));
        EXPECT_EQ(1, ServerTableClient::FetchCalls().load());
    }

    TEST_F(TolvaServerTableTest, RefusedSetCommandOrFailedFetchLeavesTheDriverRows)
    {
        ServerTableClient::TableColumnCounts()["spark_system"] = 2;
        m_settings->m_useSetCommandForSystemTable = true;
        // The prefix matches the statement, so there is no result to fetch: the two driver rows
        // still come and the fetch count stays at 0.
        ServerTableClient::FailingPrefix() = "set";
        const auto refused = MakeSysEnvTable();
        EXPECT_EQ((std::vector<std::string>{"set"}), ServerTableClient::Statements());
        EXPECT_EQ(2, CountRows(*refused));
        EXPECT_EQ(0, ServerTableClient::FetchCalls().load());

        // Lets the statement through again, so that this time it is the fetch that fails.
        ServerTableClient::FailingPrefix().clear();
        ServerTableClient::FetchFails() = true;
        const auto failedFetch = MakeSysEnvTable();
        EXPECT_EQ(2, CountRows(*failedFetch));
    }

    TEST_F(TolvaServerTableTest, CancelledSetCommandIsRaisedNotAbsorbed)
    {
        ServerTableClient::TableColumnCounts()["spark_system"] = 2;
        ServerTableClient::FailingPrefix() = "set";
        // The statement fails as in the test above, but with the cancel state, and that has to
        // come out of MakeSysEnvTable as an exception: absorbed, a cancel would look like a table
        // that merely has two rows.
        ServerTableClient::FailureState() = Kelvo::Support::DIAG_OPER_CANCELED;
        try
        {
            MakeSysEnvTable();
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ(Kelvo::Support::DIAG_OPER_CANCELED, e.GetDiagState());
        }
    }
}
