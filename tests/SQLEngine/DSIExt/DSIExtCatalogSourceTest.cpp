/*
 * Drives the metadata sources behind the ODBC catalog functions against a test engine whose
 * tables, indexes and procedures are set up in memory. A test fills Engine(), builds a source from
 * restrictions and often a helper that lists names, then steps with Move and reads cells by column
 * tag through Walk or WalkTyped. Other tests ask the engine for a finished result through
 * MakeNewMetadataResult, which also filters and sorts and whose cells are read by position.
 * Connection settings must be in place before Engine() is called again after m_engine.reset(),
 * since that call works with a fresh engine.
 */
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IDataAccessApiContext.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtCatalogSchemasOnlyMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtCatalogsOnlyMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtColumnsMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtPrimaryKeysMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtProcedureColumnsMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtProceduresMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtStatisticsMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtSchemasOnlyMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtTablesMetadataSource.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::Ident;
    using KelvoTest::TestColumnSpec;
    using KelvoTest::TestMetadataHelper;
    using Kelvo::Support::AttributeData;

    /// An ODBC application with UTF-16 wide and UTF-8 narrow data.
    class CatalogSourceApiContext : public Kelvo::DSI::IDataAccessApiContext
    {
    public:
        std::int32_t GetDataAccessApiKind() const override { return 0; }
        Kelvo::Support::EncodingType GetNarrowCharEncoding() const override { return Kelvo::Support::ENC_UTF8; }
        Kelvo::Support::EncodingType GetWideCharEncoding() const override { return Kelvo::Support::ENC_UTF16_LE; }
    };

    /// A filter on one column that rejects one text.
    class RejectingFilter : public Kelvo::DSI::DSIMetadataFilter
    {
    public:
        // in_rejected is kept as a pointer and not copied, so the text must outlive the filter;
        // the tests pass literals. The holder is wide text whatever column the tag names.
        RejectingFilter(Kelvo::DSI::IConnection& in_connection, std::int32_t in_tag, const char16_t* in_rejected) :
            DSIMetadataFilter(in_tag),
            m_holder(in_connection, SQL_WVARCHAR),
            m_rejected(in_rejected)
        {
        }

        // A NULL passes, and so does text other than the rejected one. NULL is tested first
        // because a text is built from the data afterwards. The count goes up even when the row is
        // let through, so a count of zero means that the filter was not asked.
        bool Match() override
        {
            ++m_calls;
            return m_holder.m_data->IsNull() || (kelvo_wstring(m_holder.m_data.get()) != kelvo_wstring(m_rejected));
        }

        // The caller writes the cell into this buffer and then calls Match, which reads it; the
        // filter keeps ownership.
        Kelvo::Support::SqlData* GetData() override { return m_holder.m_data.get(); }
        void LogFilter(Kelvo::Support::ILogger*) override {}
        void Accept(Kelvo::DSI::DSIMetadataRestrictionGenerator*) override {}

        int m_calls = 0;

    private:
        KelvoTest::ConnectionHolder m_holder;
        const char16_t* m_rejected;
    };

    // Fixture with the steps shared by the catalog tests: walk a source, turn its cells into
    // strings and compare whole rows, so that a failure prints the full listing. SortedTablesTest
    // and ProcedureSourceTest build on it, and StatisticsTest is another name for it.
    class CatalogSourceTest : public KelvoTest::EngineFixture
    {
    protected:
        CatalogSourceTest()
        {
            // The connection is given the address of a member, which exists by now because members
            // are built before the constructor's body runs.
            m_connection->SetDataAccessApiContext(&m_apiContext);
        }

        /// The cells of every row a source gives for the tags: text, numbers as decimal text,
        /// "NULL" for NULL.
        std::vector<std::vector<std::string>> Walk(Kelvo::DSI::DSIMetadataSource& io_source, const std::vector<std::int32_t>& in_tags)
        {
            std::vector<std::vector<std::string>> rows;
            // A new source stands before its first row, so Move has to come before the first cell
            // is read. The walk leaves the source past its last row, so a test that lists twice
            // builds a second source.
            while (io_source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                std::vector<std::string> row;
                for (const std::int32_t tag : in_tags)
                {
                    row.push_back(Cell(io_source, tag));
                }
                rows.push_back(row);
            }
            return rows;
        }

        /// The same with the holder type of each tag given.
        std::vector<std::vector<std::string>> WalkTyped(Kelvo::DSI::DSIMetadataSource& io_source,
            const std::vector<std::pair<std::int32_t, std::int16_t>>& in_tags)
        {
            std::vector<std::vector<std::string>> rows;
            while (io_source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                std::vector<std::string> row;
                // The type cannot follow from the tag alone: tag 26 is read as SQL_INTEGER for
                // columns and as SQL_SMALLINT for statistics.
                for (const auto& [tag, type] : in_tags)
                {
                    row.push_back(Cell(io_source, tag, type));
                }
                rows.push_back(row);
            }
            return rows;
        }

        std::string Cell(Kelvo::DSI::DSIMetadataSource& io_source, std::int32_t in_tag)
        {
            return Cell(io_source, in_tag, TypeOfTag(in_tag));
        }

        // A new holder for each cell keeps the NULL mark or bytes of one cell from being taken for
        // the next. Its type decides how many bytes are read back below, so it must match what the
        // source gives for the tag.
        std::string Cell(Kelvo::DSI::DSIMetadataSource& io_source, std::int32_t in_tag, std::int16_t type)
        {
            KelvoTest::ConnectionHolder holder(*m_connection, type);
            io_source.GetMetadata(in_tag, holder.m_data.get(), 0, -1);
            // NULL is settled first because the buffer holds no value then, and a number copied
            // from it would look like a real cell.
            if (holder.m_data->IsNull())
            {
                return "NULL";
            }
            if (SQL_SMALLINT == type)
            {
                std::int16_t value = 0;
                std::memcpy(&value, holder.m_data->GetBuffer(), sizeof(value));
                return std::to_string(value);
            }
            if (SQL_INTEGER == type)
            {
                std::int32_t value = 0;
                std::memcpy(&value, holder.m_data->GetBuffer(), sizeof(value));
                return std::to_string(value);
            }
            return holder.Text();
        }

        // Serves the tests that use Walk. Tag 15 is DATA_TYPE, 17 COLUMN_SIZE and 58
        // UNSIGNED_ATTRIBUTE, for instance. An unlisted tag is read as wide text, so a test of
        // another numeric column must add it here or use WalkTyped.
        static std::int16_t TypeOfTag(std::int32_t in_tag)
        {
            switch (in_tag)
            {
                case 15: case 19: case 21: case 23: case 24: case 58: case 72:
                    return SQL_SMALLINT;
                case 17: case 18: case 20: case 25: case 26:
                    return SQL_INTEGER;
                default:
                    return SQL_WVARCHAR;
            }
        }

        // The source becomes the helper's owner, so a test with several sources makes a helper for
        // each of them.
        std::unique_ptr<TestMetadataHelper> Helper(std::vector<DSIExtIdentifier> in_tables)
        {
            return std::make_unique<TestMetadataHelper>(std::move(in_tables));
        }

        CatalogSourceApiContext m_apiContext;
    };

    // Restrictions compare whole names without regard to case, and a row must meet all that are
    // given. A row whose catalog is NULL drops out as soon as a catalog is asked for.
    TEST_F(CatalogSourceTest, TablesFollowRestrictionsIgnoringCase)
    {
        const std::vector<DSIExtIdentifier> tables = {
            Ident(u"cat", u"s", u"one"), Ident(u"CAT", u"S", u"Two"), Ident(u"dog", u"s", u"three"),
            Ident(nullptr, u"s", u"four"),
        };
        struct Case
        {
            Kelvo::DSI::DSIMetadataRestrictions m_restrictions;
            std::vector<std::vector<std::string>> m_rows;
        };
        // Tag 0 is the catalog, 1 the schema and 2 the table name. "Cat" finds both "cat" and
        // "CAT", which are given back in their own spelling; "thre" does not find "three", since a
        // restriction is no prefix.
        const std::vector<Case> cases = {
            {{}, {{"cat", "one"}, {"CAT", "Two"}, {"dog", "three"}, {"NULL", "four"}}},
            {{{0, kelvo_wstring(u"Cat")}}, {{"cat", "one"}, {"CAT", "Two"}}},
            {{{0, kelvo_wstring(u"cow")}}, {}},
            {{{1, kelvo_wstring(u"s")}, {2, kelvo_wstring(u"TWO")}}, {{"CAT", "Two"}}},
            {{{2, kelvo_wstring(u"thre")}}, {}},
        };
        for (const Case& c : cases)
        {
            DSIExtTablesMetadataSource source(c.m_restrictions, Helper(tables), &Engine());
            EXPECT_EQ(c.m_rows, Walk(source, {0, 2}));
        }
    }

    // TakeOverFilters moves the filters on the catalog and the table name, tags 0 and 2, out of
    // the vector and leaves those on tags 3 and 4 there in their order.
    TEST_F(CatalogSourceTest, TablesTakeOverOnlyTheirOwnFilters)
    {
        DSIExtTablesMetadataSource source({}, Helper({Ident(u"c", u"s", u"keep"), Ident(u"c", u"s", u"drop")}), &Engine());
        std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>> filters;
        filters.push_back(std::make_unique<RejectingFilter>(*m_connection, 3, u"VIEW"));
        filters.push_back(std::make_unique<RejectingFilter>(*m_connection, 2, u"drop"));
        filters.push_back(std::make_unique<RejectingFilter>(*m_connection, 4, u"x"));
        filters.push_back(std::make_unique<RejectingFilter>(*m_connection, 0, u"other"));
        source.TakeOverFilters(filters);
        // The test stops here if the count is wrong, since the indexes below would run past the
        // end of the vector.
        ASSERT_EQ(2u, filters.size());
        EXPECT_EQ(3, filters[0]->GetColumnTag());
        EXPECT_EQ(4, filters[1]->GetColumnTag());
        // The filter on tag 2 has removed "drop", while the one on tag 0 rejects nothing, as the
        // catalog of both tables is "c" and not "other".
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"keep", "TABLE", "NULL"}}), Walk(source, {2, 3, 4}));
        // The source did not ask the filter it left behind; applying it is up to whoever holds the
        // vector.
        EXPECT_EQ(0, static_cast<RejectingFilter*>(filters[0].get())->m_calls);
    }

    TEST_F(CatalogSourceTest, RefusalsOfTheSources)
    {
        DSIExtTablesMetadataSource tables({}, Helper({Ident(u"c", u"s", u"t")}), &Engine());
        DSIExtSchemasOnlyMetadataSource schemas({}, Helper({Ident(u"c", u"s", u"t")}));
        DSIExtCatalogsOnlyMetadataSource catalogs({}, Helper({Ident(u"c", u"s", u"t")}));
        KelvoTest::ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
        // The source must stand on a row first, so that the refusal below is due to the tag: a
        // listing of schemas has no catalog column.
        ASSERT_TRUE(schemas.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        const Failure schemaTag0 = CaptureFailure([&] { schemas.GetMetadata(0, holder.m_data.get(), 0, -1); });
        EXPECT_EQ("InvalidColumnNum", schemaTag0.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"0"}, schemaTag0.m_parameters);
        // This source has not been moved, and tag 10, the column name, is still refused as a
        // column that a listing of tables does not have.
        EXPECT_EQ("InvalidColumnNum",
            CaptureFailure([&] { tables.GetMetadata(10, holder.m_data.get(), 0, -1); }).m_keyOrText);

        // Direction 1 is not DSI_DIR_NEXT. The three sources refuse it and name it in the
        // failure's parameters. The vector holds plain pointers to the objects above and owns none
        // of them.
        for (Kelvo::DSI::DSIMetadataSource* source : std::vector<Kelvo::DSI::DSIMetadataSource*>{&tables, &schemas, &catalogs})
        {
            const Failure failure = CaptureFailure([&] { source->Move(1, 0); });
            EXPECT_EQ("ResultSetTraverseDirNotSupported", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{"1"}, failure.m_parameters);
        }
        // The constructors refuse a null helper, so the mistake shows where the source is made and
        // not at its first Move.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtTablesMetadataSource({}, nullptr, &Engine()); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtCatalogsOnlyMetadataSource({}, nullptr); }).m_keyOrText);
    }

    // Restrictions ignore case but the listings do not: "a" and "A" are two catalogs. The first
    // table to show a name sets its place in the list, and NULL counts as one name of its own.
    TEST_F(CatalogSourceTest, ListingsAreDistinctByCodeUnitInHelperOrder)
    {
        const std::vector<DSIExtIdentifier> tables = {
            Ident(u"a", u"x", u"t1"), Ident(u"A", u"X", u"t2"), Ident(u"a", u"y", u"t3"), Ident(nullptr, nullptr, u"t4"),
            Ident(u"a", u"x", u"t5"), Ident(u"A", u"x", u"t6"),
        };
        DSIExtCatalogsOnlyMetadataSource catalogs({}, Helper(tables));
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"a", "NULL"}, {"A", "NULL"}, {"NULL", "NULL"}}), Walk(catalogs, {0, 4}));

        DSIExtSchemasOnlyMetadataSource schemas({}, Helper(tables));
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"x"}, {"X"}, {"y"}, {"NULL"}}), Walk(schemas, {1}));

        DSIExtSchemasOnlyMetadataSource schemasOfA({{0, kelvo_wstring(u"A")}}, Helper(tables));
        // The restriction lets in the tables of "a" as well as those of "A"; the table without a
        // catalog drops out and takes the NULL schema with it.
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"x"}, {"X"}, {"y"}}), Walk(schemasOfA, {1}));

        DSIExtCatalogSchemasOnlyMetadataSource pairs({}, Helper(tables));
        // It is the pair that must be new: "A" and "x" have both been seen before t6, but not
        // together, so they are listed last. Table t5 repeats the first pair and adds nothing.
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"a", "x"}, {"A", "X"}, {"a", "y"}, {"NULL", "NULL"}, {"A", "x"}}),
            Walk(pairs, {0, 1}));
    }

    TEST_F(CatalogSourceTest, ColumnsSkipTablesWithoutColumnsAndVanishedTables)
    {
        // "empty" exists without columns and "gone" is not in m_tables at all, so the first Move
        // has to step over both to reach "t".
        Engine().m_tables["empty"] = {};
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_WVARCHAR, 20}};
        DSIExtColumnsMetadataSource source(
            {}, Helper({Ident(u"c", u"s", u"empty"), Ident(u"c", u"s", u"gone"), Ident(u"c", u"s", u"t")}), &Engine());
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"t", "a", "1"}, {"t", "b", "2"}}), Walk(source, {2, 10, 26}));
        // There is one open for each name the helper gives, the vanished table included; "t" is
        // not opened again for its second column.
        EXPECT_EQ(3, Engine().m_opens);
        // A closed source walks nothing more from this helper, and holds no table.
        source.CloseCursor();
        EXPECT_FALSE(source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
    }

    TEST_F(CatalogSourceTest, ColumnValuesByType)
    {
        // A column is given by name, type, size, nullability and a last flag which, when false,
        // leaves the sizes unknown. The size 3000000000 is above 2147483647 and so cannot be
        // reported in a 32-bit column.
        Engine().m_tables["t"] = {
            {u"d", SQL_TYPE_DATE},
            {u"f", SQL_DOUBLE},
            {u"w", SQL_WVARCHAR, 20, SQL_NO_NULLS},
            {u"huge", SQL_VARCHAR, std::int64_t{3000000000}, SQL_NULLABLE_UNKNOWN},
            {u"n", SQL_DECIMAL, 0, SQL_NULLABLE},
            {u"unknown", SQL_INTEGER, 0, SQL_NULLABLE, false},
        };
        DSIExtColumnsMetadataSource source({}, Helper({Ident(u"c", nullptr, u"t")}), &Engine());
        // The type metadata's own sizes pass (DECIMAL: precision 38, 136 octets).
        // DATA_TYPE, COLUMN_SIZE, BUFFER_LENGTH, DECIMAL_DIGITS, NUM_PREC_RADIX, NULLABLE,
        // SQL_DATA_TYPE, SQL_DATETIME_SUB, CHAR_OCTET_LENGTH, IS_NULLABLE, UNSIGNED_ATTRIBUTE.
        const std::vector<std::vector<std::string>> expected = {
            {"91", "10", "6", "NULL", "NULL", "1", "9", "1", "NULL", "YES", "NULL"},
            {"8", "53", "8", "NULL", "2", "1", "8", "NULL", "NULL", "YES", "0"},
            {"-9", "20", "40", "NULL", "NULL", "0", "-9", "NULL", "40", "NO", "NULL"},
            {"12", "-4", "-4", "NULL", "NULL", "2", "12", "NULL", "-4", "", "NULL"},
            {"3", "38", "136", "0", "10", "1", "3", "NULL", "NULL", "YES", "0"},
            {"4", "-4", "-4", "0", "10", "1", "4", "NULL", "NULL", "YES", "0"},
        };
        // The -4 is SQL_NO_TOTAL, expected where a size is unknown or too large. Wide text takes
        // two bytes for a UTF-16 unit, so a size of 20 makes 40 octets. A date has the general
        // type 9 with subcode 1. The nullabilities 0, 1 and 2 read "NO", "YES" and an empty text,
        // which is not the same as NULL.
        EXPECT_EQ(expected, Walk(source, {15, 17, 18, 19, 20, 21, 23, 24, 25, 27, 58}));
    }

    TEST_F(CatalogSourceTest, DateTypesFollowTheApplicationsOdbcVersion)
    {
        for (const std::int32_t version : {2, 3})
        {
            // The version is set before the old engine is dropped, so the engine made by the next
            // call works under the new version.
            SetOdbcVersion(version);
            m_engine.reset();
            Engine().m_tables["t"] = {{u"d", SQL_TYPE_DATE}, {u"t", SQL_TYPE_TIME}, {u"ts", SQL_TYPE_TIMESTAMP}, {u"i", SQL_INTEGER}};
            DSIExtColumnsMetadataSource source({}, Helper({Ident(u"c", u"s", u"t")}), &Engine());
            // ODBC 2 knows date, time and timestamp as 9, 10 and 11, ODBC 3 as 91, 92 and 93. The
            // integer column shows that other types keep their code.
            const std::vector<std::vector<std::string>> expected = (2 == version)
                ? std::vector<std::vector<std::string>>{{"9"}, {"10"}, {"11"}, {"4"}}
                : std::vector<std::vector<std::string>>{{"91"}, {"92"}, {"93"}, {"4"}};
            EXPECT_EQ(expected, Walk(source, {15})) << "ODBC " << version;
        }
    }

    TEST_F(CatalogSourceTest, ColumnValueBeforeTheFirstRowIsRefused)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        DSIExtColumnsMetadataSource source({}, Helper({Ident(u"c", u"s", u"t")}), &Engine());
        KelvoTest::ConnectionHolder holder(*m_connection, SQL_INTEGER);
        // Before the first Move there is no current column whose position could be given. The
        // holder has the right type, so the refusal is due to the missing row.
        EXPECT_ANY_THROW(source.GetMetadata(26, holder.m_data.get(), 0, -1));
        ASSERT_TRUE(source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        // A holder narrower than the value is refused, not overrun.
        KelvoTest::ConnectionHolder narrow(*m_connection, SQL_TINYINT);
        EXPECT_ANY_THROW(source.GetMetadata(26, narrow.m_data.get(), 0, -1));
    }

    /// The catalog road of the engine: the default sources, filtered and sorted.
    TEST_F(CatalogSourceTest, EngineAnswersTablesAndColumnsThroughItsHelper)
    {
        // "b" has no columns in m_tables and needs none, because the pattern "a%" leaves it out of
        // both results.
        Engine().SetHelper({Ident(u"c", u"s", u"b"), Ident(u"c", u"s", u"a"), Ident(u"c", u"s", u"ab")});
        Engine().m_tables["a"] = {{u"x", SQL_INTEGER}};
        Engine().m_tables["ab"] = {{u"y", SQL_INTEGER}, {u"z", SQL_INTEGER}};
        // The first argument picks the listing: 0 for tables, 5 for columns and, further down, 8
        // for primary keys. The names after it are catalog, schema, table and, for tables, the
        // type; a null one restricts nothing. "a%" works as a pattern here, unlike a restriction
        // given to a source directly.
        std::unique_ptr<Kelvo::DSI::IResult> tables = Engine().MakeNewMetadataResult(
            0, {KelvoTest::W(nullptr), KelvoTest::W(nullptr), KelvoTest::W(u"a%"), KelvoTest::W(nullptr)},
            kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        KelvoTest::ConnectionHolder name(*m_connection, SQL_WVARCHAR);
        std::vector<std::string> names;
        while (tables->Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
        {
            // Results are read by position from 0 and not by the tags of the sources. The table
            // name is at 2 under both, but the column name is at 3 here and has tag 10 in a
            // source.
            tables->RetrieveData(2, name.m_data.get(), std::uint64_t{0}, -1);
            names.push_back(name.Text());
        }
        EXPECT_EQ((std::vector<std::string>{"a", "ab"}), names);

        std::unique_ptr<Kelvo::DSI::IResult> columns = Engine().MakeNewMetadataResult(
            5, {KelvoTest::W(nullptr), KelvoTest::W(nullptr), KelvoTest::W(u"a%"), KelvoTest::W(u"%")},
            kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        // The list is reused, so the table names must go before the columns are gathered.
        names.clear();
        while (columns->Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
        {
            columns->RetrieveData(3, name.m_data.get(), std::uint64_t{0}, -1);
            names.push_back(name.Text());
        }
        // The columns of "a" come before those of "ab", and within a table they keep their
        // position.
        EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), names);
    }
}

namespace
{
    /// SQLTables through the engine: sorted by TABLE_TYPE, TABLE_CAT, TABLE_SCHEM, TABLE_NAME,
    /// NULL catalogs placed as the connection collates NULL.
    class SortedTablesTest : public CatalogSourceTest
    {
    protected:
        // Gives each row as one string in the order of the sort keys, such as "TABLE.a.s.t1", so
        // that a row out of place stands out when the lists are compared.
        std::vector<std::string> ReadTables()
        {
            std::unique_ptr<Kelvo::DSI::IResult> result = Engine().MakeNewMetadataResult(
                0, {KelvoTest::W(nullptr), KelvoTest::W(nullptr), KelvoTest::W(nullptr), KelvoTest::W(nullptr)},
                kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
            std::vector<std::string> rows;
            KelvoTest::ConnectionHolder text(*m_connection, SQL_WVARCHAR);
            while (result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                std::string row;
                // Position 3 is the table type, followed by catalog, schema and name. The name at
                // position 2 comes last and so gets no dot after it.
                for (const std::uint16_t column : {3, 0, 1, 2})
                {
                    result->RetrieveData(column, text.m_data.get(), std::uint64_t{0}, -1);
                    row += (text.m_data->IsNull() ? std::string("NULL") : text.Text()) + (2 == column ? "" : ".");
                }
                rows.push_back(row);
            }
            return rows;
        }
    };

    TEST_F(SortedTablesTest, OrderIsTypeCatalogSchemaName)
    {
        // SQL_NC_LOW puts NULL at the low end of an ascending sort and SQL_NC_HIGH at the high
        // end, so the same tables are expected in two orders.
        for (const std::uint16_t collation : {std::uint16_t{SQL_NC_LOW}, std::uint16_t{SQL_NC_HIGH}})
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_NULL_COLLATION, AttributeData::MakeNewUInt16AttributeData(collation));
            m_engine.reset();
            // The helper gives the names out of order, so the expected order has to come from the
            // sort.
            Engine().SetHelper({
                Ident(u"b", u"s", u"v1"), Ident(u"b", u"s", u"t2"), Ident(u"a", u"z", u"t3"), Ident(nullptr, u"s", u"t4"),
                Ident(u"a", u"s", u"t5"), Ident(u"a", u"s", u"t1"),
            });
            Engine().m_tableTypes = {
                {"v1", u"VIEW"}, {"t2", u"TABLE"}, {"t3", u"TABLE"}, {"t4", u"TABLE"}, {"t5", u"TABLE"}, {"t1", u"TABLE"},
            };
            const std::vector<std::string> sortedTables = {"TABLE.a.s.t1", "TABLE.a.s.t5", "TABLE.a.z.t3", "TABLE.b.s.t2"};
            std::vector<std::string> expected;
            // The NULL catalog moves within the rows of type TABLE, to their start or their end.
            // It stays ahead of VIEW in both cases, since the type is the first sort key.
            if (SQL_NC_LOW == collation)
            {
                expected.push_back("TABLE.NULL.s.t4");
            }
            expected.insert(expected.end(), sortedTables.begin(), sortedTables.end());
            if (SQL_NC_HIGH == collation)
            {
                expected.push_back("TABLE.NULL.s.t4");
            }
            expected.push_back("VIEW.b.s.v1");
            EXPECT_EQ(expected, ReadTables()) << "null collation " << collation;
        }
    }
}

namespace
{
    using StatisticsTest = CatalogSourceTest;

    /// A table with a primary key (b, a) and a unique index on c descending, plus a plain
    /// index without sort order and one without columns.
    void SetUpKeyedTable(KelvoTest::TestSqlEngine& io_engine, std::int64_t in_rowCount)
    {
        // The index parts below name columns by their position in this list, counted from 0, so 1
        // and then 0 in the primary key mean b and then a.
        io_engine.m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_WVARCHAR}};
        // The setup is stored and runs after this function has returned, so the row count is
        // captured by value; a reference would point at a parameter that is gone.
        io_engine.m_tableSetups["t"] = [in_rowCount](KelvoTest::EngineTestTable& io_table) {
            // The first flag marks the primary key and the second a unique index. No index type is
            // given here, and the statistics then report 3, SQL_INDEX_OTHER.
            io_table.AddIndex(u"plain", {{0, DSIEXT_SORT_NONE}}, false, false);
            io_table.AddIndex(u"empty", {}, false, true);
            io_table.AddIndex(u"pk", {{1, DSIEXT_SORT_ASCENDING}, {0, DSIEXT_SORT_ASCENDING}}, true, true, SQL_INDEX_CLUSTERED);
            io_table.AddIndex(u"uc", {{2, DSIEXT_SORT_DESCENDING}}, false, true, SQL_INDEX_HASHED);
            // A negative count stands for a table that does not know its number of rows.
            io_table.m_hasRowCount = in_rowCount >= 0;
            io_table.m_rowCount = in_rowCount;
        };
    }

    TEST_F(StatisticsTest, PrimaryKeysInKeyOrder)
    {
        SetUpKeyedTable(Engine(), -1);
        Engine().m_tables["nokey"] = {{u"a", SQL_INTEGER}};
        const std::vector<std::pair<std::int32_t, std::int16_t>> tags = {
            {31, SQL_WVARCHAR}, {32, SQL_WVARCHAR}, {38, SQL_SMALLINT}, {33, SQL_WVARCHAR}};
        // The order is that of the key and not of the table: b is the second column of the table
        // but the first of the key, so its sequence number is 1.
        DSIExtPrimaryKeysMetadataSource keys({{31, kelvo_wstring(u"t")}}, &Engine());
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"t", "b", "1", "pk"}, {"t", "a", "2", "pk"}}), WalkTyped(keys, tags));

        // A table without a key, no table name at all and a table the engine lacks give an empty
        // listing and no error. A null engine is refused by the constructor.
        DSIExtPrimaryKeysMetadataSource noKey({{31, kelvo_wstring(u"nokey")}}, &Engine());
        EXPECT_TRUE(WalkTyped(noKey, tags).empty());
        DSIExtPrimaryKeysMetadataSource noTable({}, &Engine());
        EXPECT_TRUE(WalkTyped(noTable, tags).empty());
        DSIExtPrimaryKeysMetadataSource missing({{31, kelvo_wstring(u"missing")}}, &Engine());
        EXPECT_TRUE(WalkTyped(missing, tags).empty());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtPrimaryKeysMetadataSource({}, nullptr); }).m_keyOrText);
    }

    TEST_F(StatisticsTest, IndexRowsAndTheTableRow)
    {
        // NON_UNIQUE, INDEX_NAME, TYPE, SEQ_IN_INDEX, COLUMN_NAME, ASC_OR_DESC, CARDINALITY.
        const std::vector<std::pair<std::int32_t, std::int16_t>> tags = {{43, SQL_SMALLINT}, {45, SQL_WVARCHAR},
            {46, SQL_SMALLINT}, {26, SQL_SMALLINT}, {10, SQL_WVARCHAR}, {47, SQL_WVARCHAR}, {48, SQL_INTEGER}};
        // The row about the table itself has TYPE 0, SQL_TABLE_STAT, and carries the row count as
        // CARDINALITY; the columns that describe an index are NULL.
        const std::vector<std::string> tableRow = {"NULL", "NULL", "0", "NULL", "NULL", "NULL", "0"};
        // The rows follow the order in which the indexes were added. "empty" has no columns and so
        // no row, and a part without a sort order has NULL in place of A or D.
        const std::vector<std::vector<std::string>> indexRows = {
            {"1", "plain", "3", "1", "a", "NULL", "NULL"},
            {"0", "pk", "1", "1", "b", "A", "NULL"},
            {"0", "pk", "1", "2", "a", "A", "NULL"},
            {"0", "uc", "2", "1", "c", "D", "NULL"},
        };
        struct Case
        {
            std::int64_t m_rowCount;
            const char16_t* m_unique;
            bool m_hasTableRow;
            bool m_isUniqueOnly;
        };
        // The table row is expected for a known count, even 0. It is missing for an unknown count
        // and for 2^32, which does not fit the 32-bit CARDINALITY. Under tag 69, "1" asks for all
        // indexes and "0" for the unique ones.
        for (const Case& c : std::vector<Case>{{0, u"1", true, false}, {-1, u"1", false, false}, {std::int64_t{1} << 32, u"0", false, true}})
        {
            m_engine.reset();
            SetUpKeyedTable(Engine(), c.m_rowCount);
            DSIExtStatisticsMetadataSource source({{2, kelvo_wstring(u"t")}, {69, kelvo_wstring(c.m_unique)}}, &Engine());
            std::vector<std::vector<std::string>> expected;
            if (c.m_hasTableRow)
            {
                expected.push_back(tableRow);
            }
            for (const auto& row : indexRows)
            {
                // NON_UNIQUE is "0" for a unique index, so asking for unique indexes alone drops
                // "plain".
                if (!c.m_isUniqueOnly || ("0" == row[0]))
                {
                    expected.push_back(row);
                }
            }
            EXPECT_EQ(expected, WalkTyped(source, tags)) << "row count " << c.m_rowCount;
        }
        // Without restrictions this source refuses to be built, unlike the primary keys source,
        // which then lists nothing.
        EXPECT_ANY_THROW(DSIExtStatisticsMetadataSource({}, &Engine()));
    }

    TEST_F(StatisticsTest, EngineAnswersPrimaryKeysSorted)
    {
        SetUpKeyedTable(Engine(), 5);
        std::unique_ptr<Kelvo::DSI::IResult> keys = Engine().MakeNewMetadataResult(
            8, {KelvoTest::W(nullptr), KelvoTest::W(nullptr), KelvoTest::W(u"t")}, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        KelvoTest::ConnectionHolder name(*m_connection, SQL_WVARCHAR);
        std::vector<std::string> names;
        while (keys->Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
        {
            keys->RetrieveData(3, name.m_data.get(), std::uint64_t{0}, -1);
            names.push_back(name.Text());
        }
        // By name "a" would come first; the sort goes by the sequence within the key, which puts b
        // ahead.
        EXPECT_EQ((std::vector<std::string>{"b", "a"}), names);
    }
}

namespace
{
    // Sets up two procedures: f, with a return value and one input parameter, and p, which has no
    // parameters but three results. A third name, "gone", is listed by the helper but has no entry
    // in m_procedures.
    class ProcedureSourceTest : public CatalogSourceTest
    {
    protected:
        ProcedureSourceTest()
        {
            // Two names for INTEGER: the first in ODBC order ("INT") wins.
            Engine({
                {{16, std::u16string(u"INTEGER")}, {15, std::int16_t{SQL_INTEGER}}},
                {{16, std::u16string(u"INT")}, {15, std::int16_t{SQL_INTEGER}}},
                {{16, std::u16string(u"VARCHAR")}, {15, std::int16_t{SQL_VARCHAR}}},
            });
            Engine().SetHelper({}, {Ident(u"c", u"s", u"f"), Ident(u"c", u"s", u"gone"), Ident(u"c", u"s", u"p")});
            // The entry is a function that makes a new procedure at each call, so one opened
            // earlier cannot leave its state to the next.
            Engine().m_procedures["f"] = [] {
                return Kelvo::Support::SharedPtr<DSIExtProcedure>(new KelvoTest::TestProcedure(
                    u"f", {DSIExtParameterMetadata(0, SQL_RETURN_VALUE, SQL_INTEGER, false, false),
                              DSIExtParameterMetadata(1, SQL_PARAM_INPUT, SQL_VARCHAR, false, false)}));
            };
            Kelvo::Support::SqlTypeMetadataFactory* factory = m_connection->GetSqlTypeMetadataFactory();
            // The lambda copies the factory pointer and runs when the procedure is opened, so the
            // factory taken from the connection must still exist then.
            Engine().m_procedures["p"] = [factory] {
                auto procedure = new KelvoTest::TestProcedure(u"p", {});
                procedure->m_ownResults = std::make_unique<Kelvo::DSI::DSIResults>();
                procedure->m_ownResults->AddResult(std::unique_ptr<Kelvo::DSI::IResult>(
                    new KelvoTest::EngineTestTable(factory, {{u"x", SQL_INTEGER}, {u"y", SQL_WVARCHAR, 5, SQL_NO_NULLS}})));
                // A row count stands between the two result sets on purpose for the walk: it has
                // no columns, so it must add no rows to the listing of procedure columns.
                procedure->m_ownResults->AddResult(std::make_unique<Kelvo::DSI::DSIRowCountResult>(3));
                procedure->m_ownResults->AddResult(
                    std::unique_ptr<Kelvo::DSI::IResult>(new KelvoTest::EngineTestTable(factory, {{u"z", SQL_DOUBLE}})));
                return Kelvo::Support::SharedPtr<DSIExtProcedure>(procedure);
            };
        }
    };

    TEST_F(ProcedureSourceTest, ProceduresAndTheirKinds)
    {
        // The kind is 2, SQL_PT_FUNCTION, for f with its return value and 1, SQL_PT_PROCEDURE, for
        // p. "gone" cannot be opened and gives no row.
        DSIExtProceduresMetadataSource source({}, std::make_unique<TestMetadataHelper>(std::vector<DSIExtIdentifier>{},
            std::vector<DSIExtIdentifier>{Ident(u"c", u"s", u"f"), Ident(u"c", u"s", u"gone"), Ident(u"c", u"s", u"p")}), &Engine());
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"f", "2", "-1", "-1", "-1"}, {"p", "1", "-1", "-1", "-1"}}),
            WalkTyped(source, {{5, SQL_WVARCHAR}, {9, SQL_SMALLINT}, {6, SQL_INTEGER}, {7, SQL_INTEGER}, {8, SQL_INTEGER}}));

        DSIExtProceduresMetadataSource restricted({{5, kelvo_wstring(u"P")}}, std::make_unique<TestMetadataHelper>(
            std::vector<DSIExtIdentifier>{}, std::vector<DSIExtIdentifier>{Ident(u"c", u"s", u"f"), Ident(u"c", u"s", u"p")}), &Engine());
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"p"}}), WalkTyped(restricted, {{5, SQL_WVARCHAR}}));
    }

    TEST_F(ProcedureSourceTest, ParametersThenTheColumnsOfEachResultSet)
    {
        // The rows of f are its return value, COLUMN_TYPE 5 at position 0, and its input
        // parameter, COLUMN_TYPE 1. The columns of p have COLUMN_TYPE 3, SQL_RESULT_COL, and their
        // positions start again in the second result set, so z is at 1. The type information has
        // no entry for SQL_DOUBLE, hence the standard name there.
        DSIExtProcedureColumnsMetadataSource source({}, std::make_unique<TestMetadataHelper>(std::vector<DSIExtIdentifier>{},
            std::vector<DSIExtIdentifier>{Ident(u"c", u"s", u"f"), Ident(u"c", u"s", u"gone"), Ident(u"c", u"s", u"p")}), &Engine());
        // PROCEDURE_NAME, COLUMN_NAME, COLUMN_TYPE, ORDINAL_POSITION, NULLABLE, IS_NULLABLE,
        // TYPE_NAME (the type information's, else the standard name), result-set column flag.
        const std::vector<std::vector<std::string>> expected = {
            {"f", "NULL", "5", "0", "0", "NO", "INT", "0"},
            {"f", "NULL", "1", "1", "1", "YES", "VARCHAR", "0"},
            {"p", "x", "3", "1", "1", "YES", "INT", "1"},
            {"p", "y", "3", "2", "0", "NO", "SQL_WVARCHAR", "1"},
            {"p", "z", "3", "1", "1", "YES", "SQL_DOUBLE", "1"},
        };
        EXPECT_EQ(expected, WalkTyped(source, {{5, SQL_WVARCHAR}, {10, SQL_WVARCHAR}, {28, SQL_SMALLINT}, {26, SQL_INTEGER},
                                 {21, SQL_SMALLINT}, {27, SQL_WVARCHAR}, {16, SQL_WVARCHAR}, {71, SQL_SMALLINT}}));
        // After the last row a further Move still answers false and does not start over.
        EXPECT_FALSE(source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
    }
}
