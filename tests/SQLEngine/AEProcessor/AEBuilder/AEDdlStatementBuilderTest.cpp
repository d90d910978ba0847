/*
 * Feeds DDL texts to KelvoTest::BuildStatement and checks either the error key and parameters of
 * the refusal or the statement node that comes out. What the data source supports travels as a
 * Support value through Configure into the connection properties, and a new engine then stands
 * ready for the build. A changed Support therefore has no effect until Configure runs again, which
 * also enters the tables t and u afresh. Most tests walk a list of cases in a loop and configure
 * anew for each one.
 */
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AEBuilderTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::Failure;

    /// A listing that still shows a table the data source no longer opens: what a table
    /// dropped by someone else looks like between two calls.
    class VanishingTableEngine : public KelvoTest::TestSqlEngine
    {
    public:
        using TestSqlEngine::TestSqlEngine;

        // Says yes to any name, so a check against the listing passes and a missing table can only
        // show when it is opened.
        bool DoesTableExist(const kelvo_wstring&, const kelvo_wstring&, const kelvo_wstring&) override
        {
            return true;
        }
    };

    /// What the data source says about DDL.
    struct Support
    {
        // With 0x1 alone CREATE TABLE still builds, but a table constraint is refused with
        // TableConstraintNotSupported; 0x1000 lets constraints through. Zero refuses the whole
        // statement.
        std::uint32_t m_createTable = 0x1 | 0x1000;
        // 0x1 alone allows CREATE INDEX and still refuses DROP INDEX, so the tests can switch the
        // two apart.
        std::uint32_t m_ddlIndex = 0x1 | 0x2;
        std::uint32_t m_dropTable = 0x1;
        bool m_readOnly = false;
        // Under 4, unquoted names that differ only in case are the same name; under 3 they are two
        // names. The case lists below switch between these two values.
        std::uint16_t m_identifierCase = 4;
    };

    // Holds one engine at a time. A test that needs nothing special can build at once, since the
    // constructor has already configured the default support.
    class DdlStatementBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        DdlStatementBuilderTest()
        {
            // These two properties are the same for all tests, so they are set once here and
            // Configure leaves them alone.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_SCHEMA_TERM, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"schema")));
            Configure(Support{});
        }

        static std::vector<KelvoTest::Row> TypeRows()
        {
            // BLOB is not in this list, and the refusal tests depend on that: a column of type
            // BLOB gives InvalidSqlDataTypeSpecified once the earlier checks have passed.
            const std::vector<std::pair<const char16_t*, std::int16_t>> types = {
                {u"INTEGER", SQL_INTEGER},
                {u"VARCHAR", SQL_VARCHAR},
                {u"INTERVAL DAY", SQL_INTERVAL_DAY},
                {u"INTERVAL DAY TO SECOND", SQL_INTERVAL_DAY_TO_SECOND},
            };
            std::vector<KelvoTest::Row> rows;
            for (const auto& [name, type] : types)
            {
                // Tag 16 carries the type's name and tag 15 its SQL type code, kept as a 16-bit
                // integer.
                rows.push_back({{16, std::u16string(name)}, {15, type}});
            }
            return rows;
        }

        /// A fresh engine (and context, which caches the properties) on a source with this
        /// support, with tables t (a, b) and u (k, K).
        void Configure(const Support& in_support, bool in_vanishing = false)
        {
            // The old engine goes first because its context keeps the property values it has read;
            // a later build on it could still follow the previous support.
            m_engine.reset();
            using Kelvo::DSI::DSIConnPropertyKey;
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_CREATE_TABLE, AttributeData::MakeNewUInt32AttributeData(in_support.m_createTable));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_DDL_INDEX, AttributeData::MakeNewUInt32AttributeData(in_support.m_ddlIndex));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_DROP_TABLE, AttributeData::MakeNewUInt32AttributeData(in_support.m_dropTable));
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_DATA_SOURCE_READ_ONLY,
                AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_support.m_readOnly ? u"Y" : u"N")));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(in_support.m_identifierCase));
            if (in_vanishing)
            {
                // This engine must be in place before Engine is called below. The test of the
                // vanished table relies on it still being the current one afterwards.
                m_engine = std::make_unique<VanishingTableEngine>(m_statement.get(), TypeRows());
            }
            Engine(TypeRows());
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            // The columns k and K differ only in case: an index on both is a duplicate under
            // identifier case 4 and has two separate keys under 3.
            Engine().m_tables["u"] = {{u"k", SQL_INTEGER}, {u"K", SQL_INTEGER}};
        }

        // A refusal comes back as a value instead of an exception, so callers look at m_thrown
        // before they touch out_statement.
        Failure Build(const char16_t* in_text, std::unique_ptr<AEStatement>& out_statement)
        {
            return KelvoTest::BuildStatement(Engine(), in_text, out_statement);
        }

        /// Builds a text that must be refused with the error and parameters.
        void ExpectRefused(const char16_t* in_text, const char* in_error, const std::vector<std::string>& in_parameters)
        {
            SCOPED_TRACE(kelvo_wstring(in_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const Failure failure = Build(in_text, statement);
            // The key and parameters mean something only after a throw. A failed assertion leaves
            // just this helper, so the caller's loop goes on with its next case.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(in_error, failure.m_keyOrText);
            EXPECT_EQ(in_parameters, failure.m_parameters);
        }
    };

    // Most texts carry several faults at once, and the expected error shows which check comes
    // first. CREATE TABLE t (a BLOB) names an existing table and an unknown type, yet on a
    // read-only source only InvalidOpDriverReadOnly is reported.
    TEST_F(DdlStatementBuilderTest, RefusalsComeInOneOrderSupportReadOnlyExistenceColumns)
    {
        Support none;
        none.m_createTable = 0;
        none.m_ddlIndex = 0;
        none.m_dropTable = 0;
        Support readOnly;
        readOnly.m_readOnly = true;
        Support noConstraints;
        noConstraints.m_createTable = 0x1;
        // The bit for DROP INDEX is gone while the one for CREATE INDEX stays, which shows that
        // DROP INDEX looks at its own bit.
        Support createIndexOnly;
        createIndexOnly.m_ddlIndex = 0x1;
        struct Case
        {
            const char16_t* m_text;
            Support m_support;
            const char* m_error;
            std::vector<std::string> m_parameters;
        };
        // The CREATE TABLE AS cases also select from a missing table. With full support they still
        // report t as existing, so the target is checked before the query is built.
        const std::vector<Case> cases = {
            // Without support nothing else is looked at, not even the table.
            {u"CREATE INDEX i ON missing (a)", none, "CreateIndexNotSupported", {}},
            {u"DROP INDEX i ON missing", createIndexOnly, "DropIndexNotSupported", {}},
            {u"CREATE TABLE t (a BLOB)", none, "CreateTableNotSupported", {}},
            {u"CREATE TABLE t AS SELECT a FROM missing", none, "CreateTableNotSupported", {}},
            {u"DROP TABLE missing", none, "DropTableNotSupported", {}},
            // Read-only before the table.
            {u"CREATE INDEX i ON missing (a)", readOnly, "InvalidOpDriverReadOnly", {"CREATE"}},
            {u"DROP INDEX i ON missing", readOnly, "InvalidOpDriverReadOnly", {"DROP"}},
            {u"CREATE TABLE t (a BLOB)", readOnly, "InvalidOpDriverReadOnly", {"CREATE"}},
            {u"CREATE TABLE t AS SELECT a FROM missing", readOnly, "InvalidOpDriverReadOnly", {"CREATE"}},
            {u"DROP TABLE missing", readOnly, "InvalidOpDriverReadOnly", {"DROP"}},
            // The table before its columns; the bare name even when qualified.
            {u"CREATE INDEX i ON cat.sch.missing (zz)", Support{}, "TableOrViewNotFound", {"missing"}},
            {u"DROP INDEX i ON missing", Support{}, "TableOrViewNotFound", {"missing"}},
            {u"CREATE TABLE cat.sch.t (a BLOB)", Support{}, "TableOrViewAlreadyExists", {"t"}},
            {u"CREATE TABLE t AS SELECT a FROM missing", Support{}, "TableOrViewAlreadyExists", {"t"}},
            {u"DROP TABLE cat.sch.missing", Support{}, "TableOrViewNotFound", {"missing"}},
            // Columns before constraints, constraints only where supported.
            {u"CREATE TABLE n (a BLOB, PRIMARY KEY (a))", noConstraints, "InvalidSqlDataTypeSpecified", {"BLOB"}},
            {u"CREATE TABLE n (a INTEGER, PRIMARY KEY (a))", noConstraints, "TableConstraintNotSupported", {}},
        };
        for (const Case& c : cases)
        {
            Configure(c.m_support);
            ExpectRefused(c.m_text, c.m_error, c.m_parameters);
        }
    }

    // One text covers the qualified name, five columns and two constraints, so positions in the
    // constraints can be checked against the columns of the same table.
    TEST_F(DdlStatementBuilderTest, CreateTableKeepsColumnsNullabilityAndConstraints)
    {
        std::unique_ptr<AEStatement> statement;
        const Failure failure = Build(
            u"CREATE TABLE cat.sch.n (a INTEGER NOT NULL, b VARCHAR(12) NULL, c INTERVAL DAY(3) TO SECOND(2) NOT NULL, "
            u"d INTERVAL DAY, e INTEGER, PRIMARY KEY (a), UNIQUE (c, b))",
            statement);
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        // The casts to a statement class in these tests hold only once the node type is known, so
        // a mismatch has to end the test here.
        ASSERT_EQ(AE_NT_STMT_CREATETABLE, statement->GetNodeType());
        const auto specification = static_cast<AECreateTable&>(*statement).GetTableSpecification();
        EXPECT_EQ(kelvo_wstring(u"cat"), specification->GetCatalogName());
        EXPECT_EQ(kelvo_wstring(u"sch"), specification->GetSchemaName());
        EXPECT_EQ(kelvo_wstring(u"n"), specification->GetTableName());

        struct Expected
        {
            const char* m_name;
            std::int16_t m_sqlType;
            // Nullability has three outcomes: NOT NULL gives SQL_NO_NULLS, a written NULL gives
            // SQL_NULLABLE, and saying nothing, as for d and e, gives SQL_NULLABLE_UNKNOWN.
            std::int32_t m_nullable;
        };
        // An interval's NOT NULL holds as any other type's.
        const Expected expected[] = {
            {"a", SQL_INTEGER, SQL_NO_NULLS},
            {"b", SQL_VARCHAR, SQL_NULLABLE},
            {"c", SQL_INTERVAL_DAY_TO_SECOND, SQL_NO_NULLS},
            {"d", SQL_INTERVAL_DAY, SQL_NULLABLE_UNKNOWN},
            {"e", SQL_INTEGER, SQL_NULLABLE_UNKNOWN},
        };
        const Kelvo::DSI::DSIResultSetColumns& columns = *specification->GetColumns();
        // Stops on a wrong count, because the loop below uses the column index to read the
        // expected array as well.
        ASSERT_EQ(std::size(expected), columns.GetColumnCount());
        for (std::uint16_t i = 0; i < columns.GetColumnCount(); ++i)
        {
            SCOPED_TRACE(expected[i].m_name);
            EXPECT_EQ(expected[i].m_name, columns.GetColumn(i)->GetName().GetAsUTF8());
            EXPECT_EQ(expected[i].m_sqlType, columns.GetColumn(i)->GetMetadata()->GetSqlType());
            EXPECT_EQ(expected[i].m_nullable, columns.GetColumn(i)->IsNullable());
        }
        EXPECT_EQ(12, columns.GetColumn(1)->GetMetadata()->GetLength());
        // In DAY(3) TO SECOND(2) the leading field's 3 is the interval precision, while the 2 for
        // the fractional seconds is the ordinary precision.
        EXPECT_EQ(3, columns.GetColumn(2)->GetMetadata()->GetIntervalPrecision());
        EXPECT_EQ(2, columns.GetColumn(2)->GetMetadata()->GetPrecision());

        const auto& constraints = specification->GetConstraints();
        ASSERT_EQ(2U, constraints.size());
        EXPECT_EQ(TC_PRIMARY_KEY, constraints[0]->GetConstraintType());
        EXPECT_EQ((std::vector<std::uint16_t>{0}), constraints[0]->GetColumns());
        EXPECT_EQ(TC_UNIQUE, constraints[1]->GetConstraintType());
        // Constraints hold zero-based column positions in the order written. UNIQUE (c, b)
        // therefore gives 2, 1 and not the table's own order 1, 2.
        EXPECT_EQ((std::vector<std::uint16_t>{2, 1}), constraints[1]->GetColumns());
    }

    // Duplicate checks and the lookup of constraint columns follow the same identifier case, so
    // the same text can build under 3 and be refused under 4.
    TEST_F(DdlStatementBuilderTest, CreateTableNamesFollowTheCaseRules)
    {
        struct Case
        {
            const char16_t* m_text;
            std::uint16_t m_identifierCase;
            const char* m_error; // null: builds
            std::vector<std::string> m_parameters;
        };
        // Under 4, PRIMARY KEY (a, A) finds column a twice and is refused as a duplicate. Under 3,
        // A matches no column, so PRIMARY KEY (A) ends in ColumnNotFound. The last case has
        // nothing to do with case: INTEGER takes no parameter here, so INTEGER(3) is refused.
        const Case cases[] = {
            {u"CREATE TABLE n (a INTEGER, A INTEGER)", 4, "NonUniqueColRef", {"A"}},
            {u"CREATE TABLE n (a INTEGER, A INTEGER)", 3, nullptr, {}},
            // Quoted names are told apart by their own rule (3 here).
            {u"CREATE TABLE n (\"a\" INTEGER, \"A\" INTEGER)", 4, nullptr, {}},
            {u"CREATE TABLE n (a INTEGER, PRIMARY KEY (a, A))", 4, "DuplicatedColumnName", {"a"}},
            {u"CREATE TABLE n (a INTEGER, PRIMARY KEY (A))", 3, "ColumnNotFound", {"A"}},
            {u"CREATE TABLE n (a INTEGER, UNIQUE (z))", 4, "ColumnNotFound", {"z"}},
            {u"CREATE TABLE n (a INTEGER(3))", 4, "InvalidNumberTypeParameters", {"INTEGER"}},
        };
        for (const Case& c : cases)
        {
            Support support;
            support.m_identifierCase = c.m_identifierCase;
            Configure(support);
            if (nullptr != c.m_error)
            {
                ExpectRefused(c.m_text, c.m_error, c.m_parameters);
                continue;
            }
            std::unique_ptr<AEStatement> statement;
            const Failure failure = Build(c.m_text, statement);
            EXPECT_FALSE(failure.m_thrown) << kelvo_wstring(c.m_text).GetAsUTF8() << ": " << failure.m_keyOrText;
        }
    }

    // The sort order has three values in these keys: 0 for ASC, 1 for DESC and 2 when the text
    // gives no direction. An unwritten direction is thus not turned into ASC.
    TEST_F(DdlStatementBuilderTest, CreateIndexListsItsKeysWithTheirOrders)
    {
        struct Case
        {
            const char16_t* m_text;
            std::uint16_t m_identifierCase;
            const char* m_error; // null: builds
            // In the cases that fail, this holds the error's single parameter instead of a key
            // list, and the two members after it are not looked at.
            std::string m_keys;  // name:order,...
            bool m_isUnique;
            const char* m_type;
        };
        // A key carries the table's spelling and not the text's: A ASC on table t comes out as
        // a:0. The word before INDEX, such as btree, becomes the index type, which is empty when
        // none is written.
        const Case cases[] = {
            {u"CREATE UNIQUE INDEX i ON t (b DESC, a)", 4, nullptr, "b:1,a:2", true, ""},
            {u"CREATE btree INDEX i ON t (A ASC)", 4, nullptr, "a:0", false, "btree"},
            {u"CREATE UNIQUE INDEX i ON u (k, K)", 3, nullptr, "k:2,K:2", true, ""},
            {u"CREATE UNIQUE INDEX i ON u (k, K)", 4, "NonUniqueColRef", "k", false, ""},
            {u"CREATE INDEX i ON t (a, z)", 4, "ColumnNotFound", "z", false, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            Support support;
            support.m_identifierCase = c.m_identifierCase;
            Configure(support);
            if (nullptr != c.m_error)
            {
                ExpectRefused(c.m_text, c.m_error, {c.m_keys});
                continue;
            }
            std::unique_ptr<AEStatement> statement;
            const Failure failure = Build(c.m_text, statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(AE_NT_STMT_CREATEINDEX, statement->GetNodeType());
            const auto& index = static_cast<const AECreateIndex&>(*statement);
            std::string keys;
            for (const DSIExtIndexColumn& key : index.GetKeyColumns())
            {
                // The comma goes in front of all keys but the first: b DESC, a grows from b:1 to
                // b:1,a:2.
                keys += (keys.empty() ? "" : ",") + key.GetName().GetAsUTF8() + ":" + std::to_string(key.GetSortOrder());
            }
            EXPECT_EQ(c.m_keys, keys);
            EXPECT_EQ(c.m_isUnique, index.IsUnique());
            EXPECT_EQ(c.m_type, index.GetIndexType().GetAsUTF8());
            EXPECT_EQ("i", index.GetIndexName().GetAsUTF8());
        }
    }

    // Opening the table also settles whether it exists, so the build must cope with a table that
    // is listed but does not open.
    TEST_F(DdlStatementBuilderTest, IndexStatementsOpenTheirTableOnceAndMissAVanishedOne)
    {
        for (const char16_t* text : {u"CREATE INDEX i ON t (a)", u"DROP INDEX i ON t"})
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            Configure(Support{});
            std::unique_ptr<AEStatement> statement;
            ASSERT_FALSE(Build(text, statement).m_thrown);
            // Configure has just made a new engine, so the count belongs to this one build.
            EXPECT_EQ(1, Engine().m_opens);
        }
        // The listing still shows the table, the data source no longer opens it.
        for (const char16_t* text : {u"CREATE INDEX i ON gone (a)", u"DROP INDEX i ON gone"})
        {
            // The second argument selects the engine that lists any name. The table gone is not
            // among its tables, so the open is what fails, and the error is the same as for an
            // unlisted table.
            Configure(Support{}, true);
            ExpectRefused(text, "TableOrViewNotFound", {"gone"});
            // The failed open counts too, and one means that it was not tried again.
            EXPECT_EQ(1, Engine().m_opens);
        }
    }

    TEST_F(DdlStatementBuilderTest, DropStatementsNameWhatTheyDrop)
    {
        std::unique_ptr<AEStatement> statement;
        ASSERT_FALSE(Build(u"DROP TABLE cat.sch.t", statement).m_thrown);
        ASSERT_EQ(AE_NT_STMT_DROPTABLE, statement->GetNodeType());
        const auto& drop = static_cast<const AEDropTable&>(*statement);
        EXPECT_EQ("cat", drop.GetCatalogName().GetAsUTF8());
        EXPECT_EQ("sch", drop.GetSchemaName().GetAsUTF8());
        EXPECT_EQ("t", drop.GetTableName().GetAsUTF8());

        // This build replaces the statement that drop refers to, so drop must not be used from
        // here on.
        ASSERT_FALSE(Build(u"DROP INDEX ix ON t", statement).m_thrown);
        ASSERT_EQ(AE_NT_STMT_DROPINDEX, statement->GetNodeType());
        const auto& dropIndex = static_cast<const AEDropIndex&>(*statement);
        EXPECT_EQ("ix", dropIndex.GetIndexName().GetAsUTF8());
        // The statement keeps the table it opened along with the index name.
        EXPECT_FALSE(dropIndex.GetTable().IsNull());
    }

    // Column names come from the list after the table name or, without one, from the query. Either
    // way they must be unique under the identifier case.
    TEST_F(DdlStatementBuilderTest, CreateTableAsSelectChecksTheNamesOfItsColumns)
    {
        struct Case
        {
            const char16_t* m_text;
            std::uint16_t m_identifierCase;
            const char* m_error; // null: builds
            std::vector<std::string> m_details; // the names given, or the error's parameters
            std::vector<std::string> m_queryColumns;
        };
        // Three query columns against two names give the parameters 3 and 2, the query's count
        // first. A column list does not rename the query: with (x, y) the query still shows a and
        // b, and the unnamed a + 1 shows as EXPR_1.
        const Case cases[] = {
            {u"CREATE TABLE n AS SELECT a, b FROM t", 4, nullptr, {}, {"a", "b"}},
            {u"CREATE TABLE n (x, y) AS SELECT a, b FROM t ORDER BY b", 4, nullptr, {"x", "y"}, {"a", "b"}},
            {u"CREATE TABLE n (x, y) AS SELECT a, b, a FROM t", 4, "AsClauseColumnListInvalidNumColumns", {"3", "2"}, {}},
            {u"CREATE TABLE n AS SELECT a, a FROM t", 4, "NonUniqueColRef", {"a"}, {}},
            // Mixed case stores names as written but compares them ignoring case.
            {u"CREATE TABLE n AS SELECT a AS c, b AS C FROM t", 4, "NonUniqueColRef", {"C"}, {}},
            {u"CREATE TABLE n (c, C) AS SELECT a, b FROM t", 4, "NonUniqueColRef", {"C"}, {}},
            {u"CREATE TABLE n AS SELECT a AS c, b AS C FROM t", 3, nullptr, {}, {"c", "C"}},
            // An unnamed column needs the column list.
            {u"CREATE TABLE n AS SELECT a + 1 FROM t", 4, "NoColumnNameSpecifiedRelationNameUnknown", {}, {}},
            {u"CREATE TABLE n (x) AS SELECT a + 1 FROM t", 4, nullptr, {"x"}, {"EXPR_1"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            Support support;
            support.m_identifierCase = c.m_identifierCase;
            Configure(support);
            std::unique_ptr<AEStatement> statement;
            const Failure failure = Build(c.m_text, statement);
            if (nullptr != c.m_error)
            {
                ASSERT_TRUE(failure.m_thrown);
                EXPECT_EQ(c.m_error, failure.m_keyOrText);
                // An empty list leaves the parameters unchecked, as in the case of the unnamed
                // column.
                if (!c.m_details.empty())
                {
                    EXPECT_EQ(c.m_details, failure.m_parameters);
                }
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(AE_NT_STMT_CREATETABLEASSELECT, statement->GetNodeType());
            const auto& create = static_cast<const AECreateTableAsSelect&>(*statement);
            EXPECT_EQ("n", create.GetTableName().GetAsUTF8());
            std::vector<std::string> names;
            for (const kelvo_wstring& name : create.GetColumnNames())
            {
                names.push_back(name.GetAsUTF8());
            }
            // Without a column list in the text the statement holds no names at all; the query's
            // names are not copied into it.
            EXPECT_EQ(c.m_details, names);
            EXPECT_EQ(c.m_queryColumns, KelvoTest::ColumnNames(*static_cast<const AERelationalExpr*>(create.GetChild(0))));
        }
    }
}
