/*
 * Exercises the catalog side of the data engine: a test asks a CatalogDataEngine for a metadata
 * result and checks which restrictions reached the source, which rows were left and how the
 * columns are described. A scripted source stands behind the engine, serves fixed rows and records
 * in a shared log the restrictions it was given. The log is thus read after a request, while the
 * rows are read by moving through the returned result. The ODBC version, client kind, filtering
 * switch and name limits are set on the fixture before the engine that should reflect them is
 * made. The later tests ask the catalog helper for sizes and collations directly, and let a source
 * override column metadata.
 */
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "CatalogRoadTestSupport.h"
#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDirection.h"
#include "DSI/ICollation.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IResult.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using namespace KelvoTest;

namespace
{
    // The position in the returned vector is the column index, so names[6] is the name of
    // GetColumn(6). GetName is read, not GetLabel.
    std::vector<std::string> ColumnNames(IResult& in_result)
    {
        std::vector<std::string> names;
        IColumns* const columns = in_result.GetSelectColumns();
        for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
        {
            names.push_back(columns->GetColumn(i)->GetName().GetAsUTF8());
        }
        return names;
    }

    // Keeps three outcomes apart: nullopt when the source got no restriction for the tag, "<NULL>"
    // when it got one holding NULL, and the text otherwise. Without the marker, a restriction held
    // back by the engine could not be told from one handed over as NULL.
    std::optional<std::string> Restriction(const DSIMetadataRestrictions& in_map, std::int32_t in_tag)
    {
        const auto found = in_map.find(in_tag);
        if (in_map.end() == found)
        {
            return std::nullopt;
        }
        return found->second.IsNull() ? std::string("<NULL>") : found->second.GetAsUTF8();
    }

    // Only key 2 is filled, the table name that TableNames reads back from column 2. Two of the
    // three names match ORD% and CUSTOMERS does not, so filtered and unfiltered results differ in
    // length.
    std::vector<Row> TableRows()
    {
        return {{{2, u"ORDERS"}}, {{2, u"CUSTOMERS"}}, {{2, u"ORDER_LINES"}}};
    }

    class DSIDataEngineTest : public CatalogFixture
    {
    protected:
        // An engine whose sources serve the rows given, recording what they saw in m_log.
        std::unique_ptr<CatalogDataEngine> MakeScriptedEngine(std::vector<Row> in_rows)
        {
            // The rows are captured by value because the lambda runs for later requests too, after
            // in_rows of the enclosing call is gone. Capturing this gives the sources the address
            // of m_log, so an engine must not be used once the fixture is destroyed. The last
            // argument is the row count the source reports, which comes back through GetRowCount.
            return MakeEngine([this, in_rows](std::int32_t, const DSIMetadataRestrictions& in_restrictions,
                                              std::vector<std::unique_ptr<DSIMetadataFilter>>&) {
                return std::make_unique<ScriptedMetadataSource>(in_restrictions, in_rows, &m_log, in_rows.size());
            });
        }

        // METADATA_TABLES takes four filter values: catalog, schema, table name and table type.
        // Only the name is given; the other three are NULL.
        std::unique_ptr<IResult> Tables(CatalogDataEngine& io_engine, const char16_t* in_tableName)
        {
            return io_engine.MakeNewMetadataResult(
                METADATA_TABLES, {W(nullptr), W(nullptr), W(in_tableName), W(nullptr)}, kelvo_wstring(u"\\"),
                kelvo_wstring(u"\""), false);
        }

        // Reads the result forward until Move returns false, which leaves it past its last row.
        // One holder serves all rows, so its text is copied out before the next Move and
        // RetrieveData replace it.
        std::vector<std::string> TableNames(IResult& io_result)
        {
            std::vector<std::string> names;
            ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
            while (io_result.Move(DSI_DIR_NEXT, 0))
            {
                io_result.RetrieveData(2, holder.m_data.get(), std::int32_t(0), -1);
                names.push_back(holder.Text());
            }
            return names;
        }

        // Filled through a raw pointer by whichever source was made last: after two requests
        // m_restrictions shows those of the second. Check it before asking for another result.
        SourceLog m_log;
    };

    // Driver-side filtering is not switched on here, so the test relies on it being the fixture's
    // default.
    TEST_F(DSIDataEngineTest, PatternFilteredByTheDriverWhenFilteringIsOn)
    {
        auto engine = MakeScriptedEngine(TableRows());
        auto result = Tables(*engine, u"ORD%");
        // The source would take the pattern literally: it is not handed over.
        EXPECT_EQ(std::nullopt, Restriction(m_log.m_restrictions, DSI_TABLE_NAME_COLUMN_TAG));
        // The source still delivers three rows; the engine's own filter matches ORD% against each
        // and drops CUSTOMERS.
        EXPECT_EQ((std::vector<std::string>{"ORDERS", "ORDER_LINES"}), TableNames(*result));

        // A name without a wildcard is handed to the source, and the driver filters as well: this
        // source ignores the restriction and serves all three rows, yet one is left.
        auto plain = Tables(*engine, u"ORDERS");
        EXPECT_EQ(std::optional<std::string>("ORDERS"), Restriction(m_log.m_restrictions, DSI_TABLE_NAME_COLUMN_TAG));
        EXPECT_EQ((std::vector<std::string>{"ORDERS"}), TableNames(*plain));
    }

    TEST_F(DSIDataEngineTest, SourceTrustedWhenFilteringIsOff)
    {
        // With filtering off the pattern goes to the source unchanged and its rows are not checked
        // again. CUSTOMERS stays in the result although it does not match ORD%, which makes three
        // names instead of two.
        SetDriverSideFiltering(false);
        auto engine = MakeScriptedEngine(TableRows());
        auto result = Tables(*engine, u"ORD%");
        EXPECT_EQ(std::optional<std::string>("ORD%"), Restriction(m_log.m_restrictions, DSI_TABLE_NAME_COLUMN_TAG));
        EXPECT_EQ(3u, TableNames(*result).size());
        // The count can be passed on because no row is dropped by the driver: it is the size
        // MakeScriptedEngine gave the source, 3 for TableRows.
        std::uint64_t count = 0;
        EXPECT_TRUE(result->GetRowCount(count));
        EXPECT_EQ(3u, count);
    }

    TEST_F(DSIDataEngineTest, NoSourceGivesAnEmptyResultWithEveryColumn)
    {
        // MakeEngine without an argument supplies no source. The request must still succeed, since
        // an application may describe the columns of a catalog result that has no rows.
        auto engine = MakeEngine();
        auto result = engine->MakeNewMetadataResult(
            METADATA_COLUMNS, {W(u"c"), W(u"s"), W(u"t%"), W(nullptr)}, kelvo_wstring(u"\\"), kelvo_wstring(u"\""),
            false);
        EXPECT_EQ(19u, result->GetSelectColumns()->GetColumnCount());
        EXPECT_FALSE(result->Move(DSI_DIR_NEXT, 0));
        ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
        // No row is current after the failed Move. Retrieving then sets the data to NULL and does
        // not throw.
        result->RetrieveData(0, holder.m_data.get(), std::int32_t(0), -1);
        EXPECT_TRUE(holder.m_data->IsNull());
    }

    TEST_F(DSIDataEngineTest, ColumnNamesFollowTheApplicationsVersion)
    {
        auto engine = MakeEngine();
        // The same arguments serve both engines, so a difference in the names can come from the
        // version alone.
        const std::vector<Variant> arguments = {W(nullptr), W(nullptr), W(u"t"), W(nullptr)};
        auto odbc3 = engine->MakeNewMetadataResult(METADATA_COLUMNS, arguments, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        EXPECT_EQ("TABLE_CAT", ColumnNames(*odbc3)[0]);
        EXPECT_EQ("COLUMN_SIZE", ColumnNames(*odbc3)[6]);
        EXPECT_TRUE(engine->IsODBC3Behavior());

        // The version is changed before a second engine is made; the first engine and its result
        // belong to the version 3 part of the test.
        SetOdbcVersion(2);
        auto odbc2Engine = MakeEngine();
        EXPECT_FALSE(odbc2Engine->IsODBC3Behavior());
        auto odbc2 = odbc2Engine->MakeNewMetadataResult(
            METADATA_COLUMNS, arguments, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        const std::vector<std::string> names = ColumnNames(*odbc2);
        // An ASSERT, because the lines below index up to names[9]. The number of columns is the
        // same for both versions; only names change, such as COLUMN_SIZE to PRECISION at index 6.
        ASSERT_EQ(19u, names.size());
        EXPECT_EQ("TABLE_QUALIFIER", names[0]);
        EXPECT_EQ("TABLE_OWNER", names[1]);
        EXPECT_EQ("PRECISION", names[6]);
        EXPECT_EQ("LENGTH", names[7]);
        EXPECT_EQ("SCALE", names[8]);
        EXPECT_EQ("RADIX", names[9]);
    }

    // One request for type information: the application's ODBC version, the type code it passes
    // and the code that must arrive at the source.
    struct TypeCodeCase
    {
        std::int32_t m_odbcVersion;
        std::int16_t m_given;
        std::optional<std::string> m_atSource; // restriction of DATA_TYPE; none for all types
    };

    // TEST_P needs a fixture that carries the parameter, so WithParamInterface is added to the
    // fixture of the plain tests.
    class TypeInfoMappingTest : public DSIDataEngineTest, public ::testing::WithParamInterface<TypeCodeCase>
    {
    };

    TEST_P(TypeInfoMappingTest, DateAndTimeCodesFollowTheApplicationsVersion)
    {
        SetOdbcVersion(GetParam().m_odbcVersion);
        // No rows are needed: the test looks at the restriction in the log and the number of
        // columns.
        auto engine = MakeScriptedEngine({});
        auto result = engine->MakeNewMetadataResult(
            METADATA_TYPE_INFO, {I16(GetParam().m_given)}, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        EXPECT_EQ(GetParam().m_atSource, Restriction(m_log.m_restrictions, DSI_DATA_TYPE_COLUMN_TAG));
        EXPECT_EQ(20u, result->GetSelectColumns()->GetColumnCount());
    }

    // ODBC 2 numbers date, time and timestamp 9, 10 and 11, ODBC 3 uses 91, 92 and 93. A code from
    // the other version is translated, so {2, 91} reaches the source as 9 and {3, 9} as 91. Codes
    // already in the right form, and others such as 12 or -9, pass unchanged. The code 0 asks for
    // all types and leaves no restriction.
    INSTANTIATE_TEST_SUITE_P(
        Codes,
        TypeInfoMappingTest,
        ::testing::Values(
            TypeCodeCase{2, 91, "9"}, TypeCodeCase{2, 92, "10"}, TypeCodeCase{2, 93, "11"}, TypeCodeCase{2, 9, "9"},
            TypeCodeCase{3, 9, "91"}, TypeCodeCase{3, 10, "92"}, TypeCodeCase{3, 11, "93"}, TypeCodeCase{3, 93, "93"},
            TypeCodeCase{3, 12, "12"}, TypeCodeCase{2, 12, "12"}, TypeCodeCase{3, -9, "-9"},
            TypeCodeCase{3, 0, std::nullopt}, TypeCodeCase{2, 0, std::nullopt}));

    TEST_F(DSIDataEngineTest, TypeMappingRules)
    {
        auto engine = MakeEngine();
        // With 3 as the second argument the whole list shrinks to a single 0, the code for all
        // types. With 0, below, length and order are kept: 9 becomes 91 under ODBC 3 and 5 stays
        // 5.
        const std::vector<Variant> allTypes = engine->MapTypeValuesIfNecessary({I16(9), I16(5)}, 3);
        ASSERT_EQ(1u, allTypes.size());
        EXPECT_EQ(0, allTypes[0].GetInt16());
        const std::vector<Variant> mapped = engine->MapTypeValuesIfNecessary({I16(9), I16(5)}, 0);
        ASSERT_EQ(2u, mapped.size());
        EXPECT_EQ(91, mapped[0].GetInt16());
        EXPECT_EQ(5, mapped[1].GetInt16());
        // Only int16 values are type codes.
        EXPECT_THROW(engine->MapTypeValuesIfNecessary({W(u"9")}, 0), std::runtime_error);
    }

    TEST_F(DSIDataEngineTest, SchemaRowsetClientIsNotSupported)
    {
        // The client kind 3 is what makes IsOLEDBClient true. Such an engine can be made and
        // queried, but its request for tables fails with a message key instead of returning an
        // empty result.
        SetClientKind(3);
        auto engine = MakeEngine();
        EXPECT_TRUE(engine->IsOLEDBClient());
        EXPECT_EQ("FuncNotSupported", CaptureFailure([&]() {
                      engine->MakeNewMetadataResult(
                          METADATA_TABLES, {W(nullptr), W(nullptr), W(nullptr), W(nullptr)}, kelvo_wstring(u"\\"),
                          kelvo_wstring(u"\""), false);
                  }).m_keyOrText);
    }

    TEST_F(DSIDataEngineTest, CollaboratorFailuresPassThrough)
    {
        // The return type must be written out: the body only throws, so it would otherwise be
        // deduced as void and would not fit the factory's signature.
        auto engine = MakeEngine([](std::int32_t, const DSIMetadataRestrictions&,
                                    std::vector<std::unique_ptr<DSIMetadataFilter>>&) -> std::unique_ptr<DSIMetadataSource> {
            throw std::runtime_error("server gone");
        });
        EXPECT_THROW(Tables(*engine, u"T"), std::runtime_error);
        // One filter value is given where METADATA_TABLES takes four. The factory of this engine
        // throws whenever it runs, so getting CatFnTooFewFilters and not "server gone" shows that
        // the values are counted before a source is made.
        EXPECT_EQ("CatFnTooFewFilters", CaptureFailure([&]() {
                      engine->MakeNewMetadataResult(
                          METADATA_TABLES, {W(nullptr)}, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
                  }).m_keyOrText);
    }

    TEST_F(DSIDataEngineTest, InternalFlag)
    {
        auto engine = MakeEngine();
        EXPECT_FALSE(engine->IsInternal());
        engine->SetInternalFlag();
        EXPECT_TRUE(engine->IsInternal());
        // Compared by address: the engine hands back the fixture's own statement.
        EXPECT_EQ(m_statement.get(), engine->GetStatement());
    }

    // The catalog helper ----------------------------------------------------------------------

    struct SizeCase
    {
        // Column tag passed to GetColumnSize, with the size it must return.
        std::int32_t m_tag;
        std::uint16_t m_expected;
    };

    class CatalogHelperSizeTest : public DSIDataEngineTest, public ::testing::WithParamInterface<SizeCase>
    {
    };

    TEST_P(CatalogHelperSizeTest, ColumnSize)
    {
        // Limits: catalog 0 (unknown), schema 64, table 128, column 30; the others as set.
        m_connection->SetProperty(DSI_CONN_MAX_CATALOG_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(0));
        // The limits all differ, so a tag that reads the wrong connection property gives a wrong
        // number and not a chance match.
        m_connection->SetProperty(DSI_CONN_MAX_SCHEMA_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(64));
        m_connection->SetProperty(DSI_CONN_MAX_TABLE_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(128));
        m_connection->SetProperty(DSI_CONN_MAX_COLUMN_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(30));
        m_connection->SetProperty(DSI_CONN_MAX_PROCEDURE_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(40));
        m_connection->SetProperty(DSI_CONN_MAX_USER_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(50));
        m_connection->SetProperty(DSI_CONN_MAX_IDENTIFIER_LEN, AttributeData::MakeNewUInt16AttributeData(60));
        auto engine = MakeEngine();
        EXPECT_EQ(GetParam().m_expected, engine->GetCatalogFunctionHelper()->GetColumnSize(GetParam().m_tag, METADATA_COLUMNS))
            << "tag " << GetParam().m_tag;
    }

    // Several tags share one limit: 2 and 36 both give the table limit of 128, and 10, 33 and 122
    // the column limit of 30. Tags 0, 29 and 113 read the catalog limit, and because that is 0,
    // meaning unknown, they fall back to 1024. Sizes such as 32 for tag 3 or 4000 for tag 22 equal
    // none of the limits set. A size of 0 is a valid answer, as for tag 15.
    INSTANTIATE_TEST_SUITE_P(
        Tags,
        CatalogHelperSizeTest,
        ::testing::Values(
            SizeCase{0, 1024}, SizeCase{29, 1024}, SizeCase{113, 1024}, SizeCase{1, 64}, SizeCase{35, 64},
            SizeCase{2, 128}, SizeCase{36, 128}, SizeCase{10, 30}, SizeCase{33, 30}, SizeCase{122, 30},
            SizeCase{5, 40}, SizeCase{73, 40}, SizeCase{11, 50}, SizeCase{92, 50}, SizeCase{44, 60},
            SizeCase{3, 32}, SizeCase{4, 254}, SizeCase{14, 3}, SizeCase{16, 128}, SizeCase{22, 4000},
            SizeCase{47, 1}, SizeCase{15, 0}, SizeCase{17, 0}, SizeCase{129, 0}));

    TEST_F(DSIDataEngineTest, HelperRejectsTagsWithoutColumns)
    {
        auto engine = MakeEngine();
        // Gaps inside the range of tags are refused as well as values outside it. Tag 129 in the
        // size cases is accepted and 130 here is not, which fixes the upper end.
        for (const std::int32_t tag : {51, 52, 67, 68, 69, 70, 74, 130, -1})
        {
            const Failure failure =
                CaptureFailure([&]() { engine->GetCatalogFunctionHelper()->GetColumnSize(tag, METADATA_TABLES); });
            EXPECT_EQ("InvalidColumnTag", failure.m_keyOrText) << tag;
            // The tag, as decimal text, is the only message parameter, so the failure tells which
            // tag was asked for.
            EXPECT_EQ(std::vector<std::string>{std::to_string(tag)}, failure.m_parameters);
        }
        SharedPtr<ICollation> collation = engine->GetCatalogFunctionHelper()->GetCollation(0, METADATA_TABLES);
        ASSERT_FALSE(collation.IsNull());
        EXPECT_EQ(std::string("BINARY"), collation->GetName().GetAsUTF8());
    }

    // The result columns -----------------------------------------------------------------------

    TEST_F(DSIDataEngineTest, ColumnsCarryTypeLengthAndNullability)
    {
        // The length expected of TABLE_NAME below is this limit, so it has to be in place before
        // the engine and the result are made.
        m_connection->SetProperty(DSI_CONN_MAX_TABLE_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(128));
        auto engine = MakeEngine();
        auto result = engine->MakeNewMetadataResult(
            METADATA_STATISTICS, {W(nullptr), W(nullptr), W(u"t"), I16(0), I16(0)}, kelvo_wstring(u"\\"),
            kelvo_wstring(u"\""), false);
        IColumns* const columns = result->GetSelectColumns();
        ASSERT_EQ(13u, columns->GetColumnCount());

        IColumn* const tableName = columns->GetColumn(2);
        EXPECT_EQ(SQL_WVARCHAR, tableName->GetMetadata()->GetSqlType());
        EXPECT_EQ(128, tableName->GetMetadata()->GetLength());
        EXPECT_EQ(1, tableName->IsNullable());
        EXPECT_EQ("TABLE_NAME", tableName->GetLabel().GetAsUTF8());
        EXPECT_FALSE(tableName->IsUnnamed());
        EXPECT_EQ(std::string("BINARY"), tableName->GetCollation()->GetName().GetAsUTF8());

        // TYPE is the non-nullable column of the test, in contrast to TABLE_NAME above: IsNullable
        // returns 0 here and 1 there.
        IColumn* const type = columns->GetColumn(6);
        EXPECT_EQ("TYPE", type->GetName().GetAsUTF8());
        EXPECT_EQ(SQL_SMALLINT, type->GetMetadata()->GetSqlType());
        EXPECT_EQ(0, type->IsNullable());

        // One character is enough, since ODBC defines this column as A for ascending or D for
        // descending.
        IColumn* const ascOrDesc = columns->GetColumn(9);
        EXPECT_EQ(SQL_WCHAR, ascOrDesc->GetMetadata()->GetSqlType());
        EXPECT_EQ(1, ascOrDesc->GetMetadata()->GetLength());

        IColumn* const cardinality = columns->GetColumn(10);
        EXPECT_EQ(SQL_INTEGER, cardinality->GetMetadata()->GetSqlType());
        EXPECT_FALSE(cardinality->GetMetadata()->IsUnsigned());
    }

    // A source that renames the table-name column of its results.
    class OverridingSource : public ScriptedMetadataSource
    {
    public:
        using ScriptedMetadataSource::ScriptedMetadataSource;

        // Both maps are keyed by column tag and take ownership of what is put in. Leaving the type
        // map empty keeps the engine's own type descriptions; an entry in the column map replaces
        // that column's metadata.
        void GetMetadataOverrides(
            std::map<std::int32_t, std::unique_ptr<SqlTypeMetadata>>& /* io_typeMetadata */,
            std::map<std::int32_t, std::unique_ptr<DSIColumnMetadata>>& io_columnMetadata) override
        {
            auto renamed = std::make_unique<DSIColumnMetadata>();
            renamed->m_name = kelvo_wstring(u"RENAMED");
            io_columnMetadata[DSI_TABLE_NAME_COLUMN_TAG] = std::move(renamed);
            // A tag the table does not have is dropped.
            io_columnMetadata[DSI_PAGES_COLUMN_TAG] = std::make_unique<DSIColumnMetadata>();
        }
    };

    TEST_F(DSIDataEngineTest, SourceOverridesReplaceColumnMetadata)
    {
        auto engine = MakeEngine([this](std::int32_t, const DSIMetadataRestrictions& in_restrictions,
                                        std::vector<std::unique_ptr<DSIMetadataFilter>>&) {
            return std::make_unique<OverridingSource>(in_restrictions, std::vector<Row>{}, &m_log);
        });
        auto result = Tables(*engine, u"T");
        const std::vector<std::string> names = ColumnNames(*result);
        // Five names and no sixth: the entry for the pages tag added no column, and the four
        // columns without an override keep their names.
        EXPECT_EQ((std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "RENAMED", "TABLE_TYPE", "REMARKS"}), names);
        // The type description stays the column's own.
        EXPECT_EQ(SQL_WVARCHAR, result->GetSelectColumns()->GetColumn(2)->GetMetadata()->GetSqlType());
    }
}
