/*
 * Runs the driver support metadata sources for tables, columns, catalogs and schemas row by row
 * and compares one column of their output at a time. A table helper supplies the identifiers, the
 * engine fixture supplies the column definitions, and TestMetadataCache answers for types and
 * remarks. Column drives a source to its end and turns the cells into text, so a source has to be
 * rebuilt or its cursor closed before it can be read again.
 */
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIDirection.h"
#include "DSI/IDataAccessApiContext.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "shared-driversupport/Source/DSIExt/DSCatalogListMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSDSIExtColumnMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSDSIExtTablesMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSSchemaListMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/IRemarksMetadataHelper.h"
#include "shared-driversupport/Source/DSIExt/ITableTypeMetadataHelper.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::SQLEngine::DSIExtIdentifier;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::Ident;

    /// The metadata cache's answers: types and remarks by table name, column remarks by
    /// "table.column" (absent: no remarks).
    class TestMetadataCache : public ITableTypeMetadataHelper, public IRemarksMetadataHelper
    {
    public:
        // Looks up by table name alone. A table missing from m_types makes at() throw, so each
        // table a test lists needs an entry.
        Kelvo::kelvo_string GetTableType(const kelvo_wstring&, const kelvo_wstring&, const kelvo_wstring& in_table) override
        {
            return m_types.at(in_table.GetAsUTF8());
        }

        kelvo_wstring GetColumnRemarks(const kelvo_wstring&, const kelvo_wstring&, const kelvo_wstring& in_table,
            const kelvo_wstring& in_column, std::uint32_t in_position) override
        {
            // Recorded before the lookup, so columns without remarks leave a position too.
            m_positions.push_back(in_position);
            const auto found = m_columnRemarks.find(in_table.GetAsUTF8() + "." + in_column.GetAsUTF8());
            // Absent remarks are returned as an empty string, which the column source reports as
            // NULL.
            return (m_columnRemarks.end() == found) ? kelvo_wstring() : kelvo_wstring::CreateFromUTF8(found->second);
        }

        // An entry must exist here, but it may be empty: the table source passes an empty remark
        // on as an empty text and not as NULL.
        kelvo_wstring GetTableRemarks(const kelvo_wstring&, const kelvo_wstring&, const kelvo_wstring& in_table) override
        {
            return kelvo_wstring::CreateFromUTF8(m_tableRemarks.at(in_table.GetAsUTF8()));
        }

        std::map<std::string, std::string> m_types;
        std::map<std::string, std::string> m_tableRemarks;
        std::map<std::string, std::string> m_columnRemarks;
        // Positions in the order of the calls, across all tables.
        std::vector<std::uint32_t> m_positions;
    };

    // Fixes the encodings of the connection, UTF-8 for narrow and little-endian UTF-16 for wide
    // text, so the tests do not depend on the platform's own.
    class DriverSupportApiContext : public Kelvo::DSI::IDataAccessApiContext
    {
    public:
        std::int32_t GetDataAccessApiKind() const override { return 0; }
        Kelvo::Support::EncodingType GetNarrowCharEncoding() const override { return Kelvo::Support::ENC_UTF8; }
        Kelvo::Support::EncodingType GetWideCharEncoding() const override { return Kelvo::Support::ENC_UTF16_LE; }
    };

    // Joins the engine fixture with the cache answers for the two tables that Helper lists, "t"
    // and "v".
    class DriverSupportSourceTest : public KelvoTest::EngineFixture
    {
    protected:
        DriverSupportSourceTest()
        {
            // Passed by address, so the context is a member and not a local of this constructor.
            m_connection->SetDataAccessApiContext(&m_apiContext);
            m_cache.m_types = {{"t", "TABLE"}, {"v", "VIEW"}};
            m_cache.m_tableRemarks = {{"t", "orders"}, {"v", ""}};
        }

        /// The text of each row's cell (through a holder of the given type), "NULL" for NULL.
        std::vector<std::string> Column(Kelvo::DSI::DSIMetadataSource& io_source, std::int32_t in_tag, std::int16_t in_type)
        {
            std::vector<std::string> cells;
            while (io_source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                // A new holder for each row keeps a value or a NULL from carrying over into the
                // next cell.
                KelvoTest::ConnectionHolder holder(*m_connection, in_type);
                io_source.GetMetadata(in_tag, holder.m_data.get(), 0, -1);
                cells.push_back(holder.m_data->IsNull() ? "NULL" : holder.Text());
            }
            return cells;
        }

        // Builds a new helper on each call because every source takes ownership of its own. The
        // order, "t" before "v", sets the order of the expected rows.
        std::unique_ptr<KelvoTest::TestMetadataHelper> Helper()
        {
            return std::make_unique<KelvoTest::TestMetadataHelper>(std::vector<DSIExtIdentifier>{Ident(u"c", u"s", u"t"), Ident(u"c", u"s", u"v")});
        }

        DriverSupportApiContext m_apiContext;
        TestMetadataCache m_cache;
    };

    TEST_F(DriverSupportSourceTest, TablesReportTheServersTypesAndRemarks)
    {
        // One source per column checked, since Column uses up the rows. Tag 3 gives the type, 4
        // the remarks and 2 the name.
        DSDSIExtTablesMetadataSource types({}, Helper(), &m_cache, &m_cache, &Engine(), nullptr);
        EXPECT_EQ((std::vector<std::string>{"TABLE", "VIEW"}), Column(types, 3, SQL_VARCHAR));
        DSDSIExtTablesMetadataSource remarks({}, Helper(), &m_cache, &m_cache, &Engine(), nullptr);
        EXPECT_EQ((std::vector<std::string>{"orders", ""}), Column(remarks, 4, SQL_VARCHAR));
        // A null remarks helper is allowed and turns every remark into NULL, unlike the empty text
        // for "v" above.
        DSDSIExtTablesMetadataSource withoutRemarks({}, Helper(), &m_cache, nullptr, &Engine(), nullptr);
        EXPECT_EQ((std::vector<std::string>{"NULL", "NULL"}), Column(withoutRemarks, 4, SQL_VARCHAR));
        DSDSIExtTablesMetadataSource names({}, Helper(), &m_cache, nullptr, &Engine(), nullptr);
        EXPECT_EQ((std::vector<std::string>{"t", "v"}), Column(names, 2, SQL_WVARCHAR));
    }

    TEST_F(DriverSupportSourceTest, ColumnRemarksAndColumnsWithout)
    {
        // Two columns in "t" and one in "v" make three rows, in table order.
        Engine().m_tables["t"] = {{u"id", SQL_INTEGER}, {u"note", SQL_WVARCHAR}};
        Engine().m_tables["v"] = {{u"x", SQL_INTEGER}};
        m_cache.m_columnRemarks = {{"t.note", "free text"}};
        DSDSIExtColumnMetadataSource remarks({}, Helper(), &m_cache, &Engine(), nullptr);
        EXPECT_EQ((std::vector<std::string>{"NULL", "free text", "NULL"}), Column(remarks, 4, SQL_WVARCHAR));
        // Positions count from 0 and restart with each table: "id" 0, "note" 1, then "x" 0. Three
        // entries also show one lookup per column.
        EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 0}), m_cache.m_positions);
        DSDSIExtColumnMetadataSource names({}, Helper(), &m_cache, &Engine(), nullptr);
        EXPECT_EQ((std::vector<std::string>{"id", "note", "x"}), Column(names, 10, SQL_WVARCHAR));
    }

    TEST_F(DriverSupportSourceTest, NameListsInTheGivenOrder)
    {
        // Deliberately unsorted, so a source that sorted its names would fail.
        const std::vector<kelvo_wstring> three = {kelvo_wstring(u"b"), kelvo_wstring(u"a"), kelvo_wstring(u"c")};
        DSCatalogListMetadataSource catalogs({}, three);
        EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Column(catalogs, 0, SQL_WVARCHAR));
        // Closing the cursor puts the source back before its first row; the second pass then
        // returns the full list again.
        catalogs.CloseCursor();
        EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Column(catalogs, 0, SQL_WVARCHAR));
        DSSchemaListMetadataSource schemas({}, three);
        EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Column(schemas, 1, SQL_WVARCHAR));
        DSSchemaListMetadataSource none({}, {});
        // With an empty list the very first move fails, so there is no row to read.
        EXPECT_FALSE(none.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        DSCatalogListMetadataSource empty({}, {});
        EXPECT_TRUE(Column(empty, 0, SQL_WVARCHAR).empty());
    }

    TEST_F(DriverSupportSourceTest, UnknownTagLeavesTheOutputUntouched)
    {
        const std::vector<kelvo_wstring> names = {kelvo_wstring(u"n")};
        DSCatalogListMetadataSource catalogs({}, names);
        DSSchemaListMetadataSource schemas({}, names);
        // Each source gets the tag that the other one answers: 1 is the schema name, 0 the catalog
        // name.
        for (auto [source, otherTag] : std::vector<std::pair<Kelvo::DSI::DSIMetadataSource*, std::int32_t>>{{&catalogs, 1}, {&schemas, 0}})
        {
            ASSERT_TRUE(source->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            KelvoTest::ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
            // Puts a known text into the cell first; only then can a call that writes nothing be
            // told from one that clears the cell or sets NULL.
            Kelvo::DSI::DSITypeUtilities::OutputWVarCharStringData(kelvo_wstring(u"before"), holder.m_data.get(), 0, -1);
            EXPECT_FALSE(source->GetMetadata(otherTag, holder.m_data.get(), 0, -1));
            EXPECT_FALSE(holder.m_data->IsNull());
            EXPECT_EQ("before", holder.Text());
        }
    }
}
