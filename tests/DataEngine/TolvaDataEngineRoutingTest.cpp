// How the data engine routes each catalog function to its source or result, with the
// server's case rules, and what the rows of tables, columns and procedures hold when they
// come from the service test server's catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <sql.h>
#include <sqlext.h>

#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/IDataAccessApiContext.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "DataEngine/TolvaCaseInsensitiveLikeFilter.h"
#include "DataEngine/TolvaCaseInsensitiveMetadataResult.h"
#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "DataEngine/TolvaEmptyProcedure.h"
#include "DataEngine/TolvaMetadataHelper.h"
#include "DataEngine/TolvaPrimaryKeysForeignKeysResult.h"
#include "DataEngine/TolvaProcedure.h"
#include "DataEngine/TolvaProcedureColumnsMetadataSource.h"
#include "DataEngine/TolvaProceduresMetadataSource.h"
#include "DataEngine/TolvaTypeInfoMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSCatalogListMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSDSIExtColumnMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSDSIExtTablesMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSSchemaListMetadataSource.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::Variant;
    using KelvoTest::DataEngineFixture;
    using KelvoTest::ServiceCatalogProcedure;

    // These numbers go unchanged to MakeNewMetadataTable and MakeNewMetadataResult, and
    // GetLastMetadataTableId is expected to hand the same number back, so they have to agree with
    // the engine's own numbering. The sequence has gaps; id 3 is used as a bare number in one
    // routing case that expects no source.
    constexpr std::int32_t ROUTING_TABLES = 0;
    constexpr std::int32_t ROUTING_CATALOGS = 1;
    constexpr std::int32_t ROUTING_SCHEMAS = 2;
    constexpr std::int32_t ROUTING_COLUMNS = 5;
    constexpr std::int32_t ROUTING_FOREIGN_KEYS = 7;
    constexpr std::int32_t ROUTING_PRIMARY_KEYS = 8;
    constexpr std::int32_t ROUTING_STATISTICS = 10;
    constexpr std::int32_t ROUTING_PROCEDURES = 11;
    constexpr std::int32_t ROUTING_PROCEDURE_COLUMNS = 12;
    constexpr std::int32_t ROUTING_TYPE_INFO = 13;

    /// Text restrictions; nullptr is a NULL argument.
    std::vector<Variant> RoutingArguments(std::initializer_list<const char*> in_values)
    {
        std::vector<Variant> values;
        for (const char* value : in_values)
        {
            // A default Variant and a Variant holding an empty string are two different arguments,
            // and the tests use both: nullptr becomes the first, "" the second. The check also
            // keeps a null pointer away from CreateFromUTF8.
            values.push_back((nullptr == value) ? Variant() : Variant(kelvo_wstring::CreateFromUTF8(value)));
        }
        return values;
    }

    /// The arguments an application typically gives each function.
    std::vector<Variant> RoutingArgumentsFor(std::int32_t in_tableId)
    {
        // The number and the order of the arguments depend on the function. Foreign keys take six:
        // catalog, schema and name of the primary table first, then the same three for the foreign
        // table.
        switch (in_tableId)
        {
            case ROUTING_TABLES:
                return RoutingArguments({"spark_catalog", "default", "%", nullptr});
            case ROUTING_CATALOGS:
                return RoutingArguments({"%", "", "", nullptr});
            case ROUTING_SCHEMAS:
                return RoutingArguments({"", "%", "", nullptr});
            case ROUTING_COLUMNS:
                return RoutingArguments({"spark_catalog", "default", "t", "%"});
            case ROUTING_FOREIGN_KEYS:
                return RoutingArguments({"spark_catalog", "default", "t", "spark_catalog", "default", "u"});
            case ROUTING_PRIMARY_KEYS:
                return RoutingArguments({"spark_catalog", "default", "t"});
            case ROUTING_STATISTICS:
                // The last two arguments are 16-bit numbers rather than text, so this list cannot
                // be built by RoutingArguments, which makes text or NULL and nothing else.
                return {Variant(kelvo_wstring(u"spark_catalog")), Variant(kelvo_wstring(u"default")), Variant(kelvo_wstring(u"t")),
                        Variant(static_cast<std::uint16_t>(SQL_INDEX_ALL)), Variant(static_cast<std::uint16_t>(SQL_QUICK))};
            case ROUTING_PROCEDURES:
                return RoutingArguments({"spark_catalog", "%", "%"});
            case ROUTING_PROCEDURE_COLUMNS:
                return RoutingArguments({"spark_catalog", "%", "%", "%"});
            case ROUTING_TYPE_INFO:
                return {Variant(static_cast<std::int16_t>(SQL_ALL_TYPES))};
            default:
                return {};
        }
    }

    /// One table with a comment, one view, one temporary view, and two columns with
    /// comments; a procedure catalog for the procedure tests.
    KelvoTest::ServiceCatalogModel RoutingCatalogModel()
    {
        KelvoTest::ServiceCatalogModel model;
        KelvoTest::ServiceCatalogColumn id;
        id.m_name = "id";
        id.m_type = KelvoTest::engine_thrift::TTypeId::INT_TYPE;
        id.m_typeName = "INT";
        id.m_comment = "the key";
        KelvoTest::ServiceCatalogColumn name;
        // The mixed-case name matters: the tests on letter case look for "Name" through "NAME" or
        // "na%" and expect it back as it is spelled here. Its type is left at the model's default.
        name.m_name = "Name";
        name.m_comment = "who";
        KelvoTest::ServiceCatalogTable table;
        table.m_catalog = "spark_catalog";
        table.m_schema = "default";
        table.m_name = "t";
        table.m_comment = "all the ts";
        table.m_columns = {id, name};
        model.m_tables.push_back(table);
        // The view starts as a copy of the table and so keeps both columns. That is why a columns
        // call over all names yields four rows, two for "t" and two for "v".
        KelvoTest::ServiceCatalogTable view = table;
        view.m_name = "v";
        view.m_type = "VIEW";
        view.m_comment = "";
        model.m_tables.push_back(view);
        return model;
    }

    /// The cells of a catalog result as text ("NULL" for NULL), read by column type.
    std::vector<std::vector<std::string>> RoutingRows(Kelvo::DSI::IResult& io_result)
    {
        return KelvoTest::EngineReadRows(io_result);
    }

    /// The position of the named column of a catalog result.
    std::uint16_t RoutingColumn(Kelvo::DSI::IResult& io_result, const std::string& in_name)
    {
        Kelvo::DSI::IColumns* const columns = io_result.GetSelectColumns();
        // Positions count from zero, so the value returned can index a row from RoutingRows
        // directly. Names are compared exactly, letter case included.
        for (std::uint16_t c = 0; c < columns->GetColumnCount(); ++c)
        {
            if (columns->GetColumn(c)->GetName().GetAsUTF8() == in_name)
            {
                return c;
            }
        }
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with
        // column 0. After this message, later mismatches in the same test may just be a result of
        // reading the wrong column.
        ADD_FAILURE() << "no column " << in_name;
        return 0;
    }

    /// The named column's value in every row of a catalog result, in order.
    std::vector<std::string> RoutingColumnValues(Kelvo::DSI::IResult& io_result, const std::string& in_name)
    {
        // The position comes from the column descriptions and needs no row to have been read.
        // RoutingRows then reads the result, so callers that need several columns of the same rows
        // keep the rows themselves instead of calling this once per column.
        const std::uint16_t column = RoutingColumn(io_result, in_name);
        std::vector<std::string> values;
        for (const std::vector<std::string>& row : RoutingRows(io_result))
        {
            values.push_back(row[column]);
        }
        return values;
    }

    /// The engine of a fixture whose settings the test sets first.
    /// A server with catalogs, whose session begins in spark_catalog.default.
    KelvoTest::ServiceServerOptions RoutingServerOptions()
    {
        KelvoTest::ServiceServerOptions options;
        // This describes the test server. What the driver believes is a separate setting,
        // m_isServerSupportsCatalogs, which the synthetic catalog test turns off while the server
        // options stay as they are here.
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        return options;
    }

    /// What the ODBC layer tells a connection of the application: ODBC, UTF-8 and UTF-16.
    class RoutingApiContext : public Kelvo::DSI::IDataAccessApiContext
    {
    public:
        std::int32_t GetDataAccessApiKind() const override
        {
            return 0;
        }

        Kelvo::Support::EncodingType GetNarrowCharEncoding() const override
        {
            return Kelvo::Support::ENC_UTF8;
        }

        Kelvo::Support::EncodingType GetWideCharEncoding() const override
        {
            return Kelvo::Support::ENC_UTF16_LE;
        }
    };

    // Joins the test server, the connection and the catalog model for one test. The loops below
    // build a fresh one for almost every case, so that settings, recorded requests and engine
    // state do not carry over from one case to the next.
    class RoutingFixture : public DataEngineFixture
    {
    public:
        RoutingFixture() : DataEngineFixture(Keys(), RoutingServerOptions())
        {
            m_server.SetCatalog(RoutingCatalogModel());
            // Members are constructed before the constructor's body runs, so the address passed
            // here already points to a complete object.
            m_connection->SetDataAccessApiContext(&m_apiContext);
        }

        RoutingApiContext m_apiContext;

        Kelvo::Tolva::TolvaSettings& Settings()
        {
            // This is a reference into the connection, so an assignment through it changes the
            // connection's own settings. The tests make their changes before they call Engine(),
            // except for m_isDirectResultsEnabledForSession, which the failed page test switches
            // off afterwards.
            return m_connection->GetSettings();
        }

        std::size_t Calls(const std::string& in_method) const
        {
            // Counts what the server has recorded under this method name so far and resets
            // nothing. A test that cares only about later calls has to take the count beforehand
            // and subtract it.
            return m_server.Requests(in_method).size();
        }

        std::unique_ptr<Kelvo::DSI::IResult> Catalog(Kelvo::Tolva::TolvaDataEngine& io_engine,
                                                     std::int32_t in_tableId,
                                                     const std::vector<Variant>& in_arguments,
                                                     bool in_isMetadataId = false)
        {
            // The backslash and the backtick are fixed here, so a backslash in a test's pattern
            // escapes the character after it. The metadata id flag chooses how text arguments are
            // read: as patterns when false, as identifiers when true.
            return io_engine.MakeNewMetadataResult(in_tableId, in_arguments, kelvo_wstring(u"\\"), kelvo_wstring(u"`"),
                                                   in_isMetadataId);
        }
    };

    // Routing ---------------------------------------------------------------------------------

    enum class RoutingSource
    {
        None,
        Tables,
        CatalogList,
        SchemaList,
        Columns,
        Procedures,
        ProcedureColumns,
        TypeInfo
    };

    RoutingSource RoutingSourceOf(const Kelvo::DSI::DSIMetadataSource* in_source)
    {
        // A null source is an expected answer, not an error: it stands for functions that this
        // path does not serve, and the routing cases check for it as None.
        if (nullptr == in_source)
        {
            return RoutingSource::None;
        }
        // The casts are tried in this order and the first that fits wins. If one of these classes
        // ever came to derive from another in the list, the derived one would have to be tested
        // first, or it would be reported as its base.
        if (nullptr != dynamic_cast<const Kelvo::DriverSupport::DSDSIExtTablesMetadataSource*>(in_source))
        {
            return RoutingSource::Tables;
        }
        if (nullptr != dynamic_cast<const Kelvo::DriverSupport::DSCatalogListMetadataSource*>(in_source))
        {
            return RoutingSource::CatalogList;
        }
        if (nullptr != dynamic_cast<const Kelvo::DriverSupport::DSSchemaListMetadataSource*>(in_source))
        {
            return RoutingSource::SchemaList;
        }
        if (nullptr != dynamic_cast<const Kelvo::DriverSupport::DSDSIExtColumnMetadataSource*>(in_source))
        {
            return RoutingSource::Columns;
        }
        if (nullptr != dynamic_cast<const Kelvo::Tolva::TolvaProceduresMetadataSource*>(in_source))
        {
            return RoutingSource::Procedures;
        }
        if (nullptr != dynamic_cast<const Kelvo::Tolva::TolvaProcedureColumnsMetadataSource*>(in_source))
        {
            return RoutingSource::ProcedureColumns;
        }
        if (nullptr != dynamic_cast<const Kelvo::Tolva::TolvaTypeInfoMetadataSource*>(in_source))
        {
            return RoutingSource::TypeInfo;
        }
        // An unlisted class also returns None, which some cases expect, so the recorded failure is
        // what keeps it from passing as "no source". The typeid is taken of the object rather than
        // the pointer and therefore names the actual class.
        ADD_FAILURE() << "unexpected source " << typeid(*in_source).name();
        return RoutingSource::None;
    }

    // Asks the engine for the bare source, without a result around it. The source type shows the
    // route without any rows being read.
    TEST(TolvaDataEngineRoutingTest, EachFunctionReachesItsSource)
    {
        struct Case
        {
            std::int32_t m_tableId;
            bool m_isProceduresV1;
            bool m_isShowFunctions;
            RoutingSource m_source;
        };
        // Procedures get a source only when the V1 flag is on and the show functions flag is off:
        // of the three combinations tried, (true, false) gives Procedures while (true, true) and
        // (false, false) give None. Foreign keys have no source even with the flag on, because
        // keys are answered by a result class of their own, which the next test checks.
        const Case cases[] = {
            {ROUTING_TABLES, false, false, RoutingSource::Tables},
            {ROUTING_CATALOGS, false, false, RoutingSource::CatalogList},
            {ROUTING_SCHEMAS, false, false, RoutingSource::SchemaList},
            {3, false, false, RoutingSource::None},
            {ROUTING_COLUMNS, false, false, RoutingSource::Columns},
            {ROUTING_STATISTICS, false, false, RoutingSource::None},
            {ROUTING_PROCEDURES, true, false, RoutingSource::Procedures},
            {ROUTING_PROCEDURES, true, true, RoutingSource::None},
            {ROUTING_PROCEDURES, false, false, RoutingSource::None},
            {ROUTING_PROCEDURE_COLUMNS, true, false, RoutingSource::ProcedureColumns},
            {ROUTING_PROCEDURE_COLUMNS, false, true, RoutingSource::None},
            {ROUTING_TYPE_INFO, false, false, RoutingSource::TypeInfo},
            {ROUTING_FOREIGN_KEYS, true, false, RoutingSource::None},
        };
        for (const Case& c : cases)
        {
            RoutingFixture fixture;
            fixture.Settings().m_isServerProtocolV1OrLaterForProcedures = c.m_isProceduresV1;
            fixture.Settings().m_isGetProceduresWithShowFunctionsQuery = c.m_isShowFunctions;
            const auto engine = fixture.Engine();
            // The engine may add filters to this list. The test does not look at them, but the
            // list has to exist for the call.
            std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>> filters;
            const std::unique_ptr<Kelvo::DSI::DSIMetadataSource> source = engine->MakeNewMetadataTable(
                c.m_tableId, Kelvo::DSI::DSIMetadataRestrictions(), filters, kelvo_wstring(u"\\"), kelvo_wstring(u"`"), false);
            EXPECT_EQ(c.m_source, RoutingSourceOf(source.get()))
                << "table id " << c.m_tableId << " procedures V1 " << c.m_isProceduresV1 << " show functions "
                << c.m_isShowFunctions;
        }
    }

    // Checks which result class wraps each function. Procedures are asked for here with the
    // fixture's default procedure settings, because the case-folding choice is expected to hold
    // for them as well.
    TEST(TolvaDataEngineRoutingTest, ResultsFollowTheCaseAndKeySettings)
    {
        enum class Kind
        {
            // CaseFolded and Engine differ in the wrapper class. Keys and EmptyKeys share one
            // class and differ in whether reading the result costs a request to the server.
            CaseFolded,
            Engine,
            Keys,
            EmptyKeys
        };
        struct Case
        {
            std::int32_t m_tableId;
            bool m_isMixedCase;
            bool m_isCaseInsensitiveFilter;
            bool m_isPkFk;
            Kind m_kind;
        };
        // For functions other than keys, the mixed case setting alone decides: false gives the
        // case-folding result, true the engine's own. The case-insensitive filter setting does not
        // change this, as the tables case (true, true) and the columns case (false, true) show.
        // For keys only the PK/FK setting counts.
        const Case cases[] = {
            {ROUTING_TABLES, false, false, false, Kind::CaseFolded},
            {ROUTING_TABLES, true, false, false, Kind::Engine},
            {ROUTING_TABLES, true, true, false, Kind::Engine},
            {ROUTING_COLUMNS, false, true, false, Kind::CaseFolded},
            {ROUTING_COLUMNS, true, false, false, Kind::Engine},
            {ROUTING_CATALOGS, false, false, false, Kind::CaseFolded},
            {ROUTING_TYPE_INFO, true, false, false, Kind::Engine},
            {ROUTING_PROCEDURES, false, false, false, Kind::CaseFolded},
            {ROUTING_PRIMARY_KEYS, false, false, false, Kind::EmptyKeys},
            {ROUTING_PRIMARY_KEYS, true, false, true, Kind::Keys},
            {ROUTING_FOREIGN_KEYS, false, true, false, Kind::EmptyKeys},
            {ROUTING_FOREIGN_KEYS, false, false, true, Kind::Keys},
        };
        for (const Case& c : cases)
        {
            RoutingFixture fixture;
            fixture.Settings().m_isMixedCaseIdentifier = c.m_isMixedCase;
            fixture.Settings().m_isCaseInsensitiveMetadataFilter = c.m_isCaseInsensitiveFilter;
            fixture.Settings().m_isEnablePKFK = c.m_isPkFk;
            const auto engine = fixture.Engine();
            // Taken after the engine exists but before the result is made, so the difference below
            // covers requests sent while making the result as well as while reading it, and leaves
            // out anything sent earlier.
            const std::size_t keyCallsBefore = fixture.Calls("GetPrimaryKeys") + fixture.Calls("GetCrossReference");
            std::unique_ptr<Kelvo::DSI::IResult> result = fixture.Catalog(*engine, c.m_tableId, RoutingArgumentsFor(c.m_tableId));
            ASSERT_TRUE(result);
            const std::string what = "table id " + std::to_string(c.m_tableId) + " mixed case " +
                                     std::to_string(c.m_isMixedCase) + " PK/FK " + std::to_string(c.m_isPkFk);
            EXPECT_EQ(c.m_tableId, engine->GetLastMetadataTableId()) << what;
            const bool isCaseFolded = nullptr != dynamic_cast<Kelvo::Tolva::TolvaCaseInsensitiveMetadataResult*>(result.get());
            const bool isKeys = nullptr != dynamic_cast<Kelvo::Tolva::TolvaPrimaryKeysForeignKeysResult*>(result.get());
            switch (c.m_kind)
            {
                case Kind::CaseFolded:
                    EXPECT_TRUE(isCaseFolded) << what;
                    break;
                case Kind::Engine:
                    // The engine's own result is recognised by elimination: it is neither the
                    // case-folding class nor the keys class.
                    EXPECT_FALSE(isCaseFolded || isKeys) << what;
                    break;
                case Kind::Keys:
                case Kind::EmptyKeys:
                {
                    ASSERT_TRUE(isKeys) << what;
                    // The rows themselves are not compared. They are read so that a request sent
                    // as late as the first fetch is still counted below.
                    RoutingRows(*result);
                    const std::size_t keyCalls =
                        fixture.Calls("GetPrimaryKeys") + fixture.Calls("GetCrossReference") - keyCallsBefore;
                    // The two key methods are added together, so this proves that one request was
                    // sent, not which of the two it was. With the setting off the count has to
                    // stay at zero although the result class is the same.
                    EXPECT_EQ((Kind::Keys == c.m_kind) ? 1u : 0u, keyCalls) << what;
                    break;
                }
            }
        }
    }

    // With PK/FK support on, the catalog argument still decides whether the server is asked at
    // all. Catalogs that cannot hold keys get an empty result at no cost.
    TEST(TolvaDataEngineRoutingTest, KeysInCatalogsWithoutKeysAreEmpty)
    {
        struct Case
        {
            std::int32_t m_tableId;
            std::vector<Variant> m_arguments;
            bool m_isAsked;
        };
        // For primary keys, "hive_metastore", "SPARK", an empty and a NULL catalog are answered
        // locally. For foreign keys the fourth argument, the foreign table's catalog, decides:
        // "Hive_Metastore" there stops the request although the primary side names spark_catalog,
        // and its spelling shows that letter case is ignored. The last case has no primary side at
        // all and is still asked.
        const Case cases[] = {
            {ROUTING_PRIMARY_KEYS, RoutingArguments({"hive_metastore", "default", "t"}), false},
            {ROUTING_PRIMARY_KEYS, RoutingArguments({"SPARK", "default", "t"}), false},
            {ROUTING_PRIMARY_KEYS, RoutingArguments({"", "default", "t"}), false},
            {ROUTING_PRIMARY_KEYS, RoutingArguments({nullptr, "default", "t"}), false},
            {ROUTING_PRIMARY_KEYS, RoutingArguments({"spark_catalog", "default", "t"}), true},
            {ROUTING_FOREIGN_KEYS, RoutingArguments({nullptr, "default", "t", nullptr, "default", "u"}), false},
            {ROUTING_FOREIGN_KEYS, RoutingArguments({"spark_catalog", "default", "t", "Hive_Metastore", "default", "u"}), false},
            {ROUTING_FOREIGN_KEYS, RoutingArguments({nullptr, nullptr, nullptr, "spark_catalog", "default", "u"}), true},
        };
        for (const Case& c : cases)
        {
            RoutingFixture fixture;
            fixture.Settings().m_isEnablePKFK = true;
            const auto engine = fixture.Engine();
            std::unique_ptr<Kelvo::DSI::IResult> result = fixture.Catalog(*engine, c.m_tableId, c.m_arguments);
            // The model defines no keys, so the rows are empty even when the server is asked. Only
            // the request count tells the two outcomes apart.
            EXPECT_TRUE(RoutingRows(*result).empty());
            // The loop variable is a reference into the array, so the subtraction gives the case's
            // index. Iterating by value would make that pointer arithmetic meaningless.
            EXPECT_EQ(c.m_isAsked ? 1u : 0u, fixture.Calls("GetPrimaryKeys") + fixture.Calls("GetCrossReference"))
                << "case " << (&c - cases);
        }
    }

    TEST(TolvaDataEngineRoutingTest, ForeignKeysByThePrimaryTableAloneAreRefusedWhenAsked)
    {
        RoutingFixture fixture;
        fixture.Settings().m_isEnablePKFK = true;
        fixture.Settings().m_throwOnPKFKRestriction = true;
        const auto engine = fixture.Engine();
        try
        {
            // The error has to come from making the result, since no row is read here. All three
            // arguments of the foreign table are NULL, which leaves the primary table as the sole
            // restriction.
            fixture.Catalog(*engine, ROUTING_FOREIGN_KEYS,
                            RoutingArguments({"spark_catalog", "default", "t", nullptr, nullptr, nullptr}));
            // FAIL records a failure and returns from the test instead of throwing, so the handler
            // below cannot swallow it.
            FAIL() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ(u"TolvaRestrictionsOnPkFkNotSupported", e.GetLocalizableDiagnostic().GetMessageKey());
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, e.GetDiagState());
        }
        // The same engine is used again, with the refusal setting still on. Naming both tables is
        // accepted, so the setting rejects only this shape of arguments, and the earlier error
        // leaves the engine usable.
        EXPECT_NO_THROW(fixture.Catalog(*engine, ROUTING_FOREIGN_KEYS,
                                        RoutingArguments({"spark_catalog", "default", "t", "spark_catalog", "default", "u"})));
    }

    TEST(TolvaDataEngineRoutingTest, TheSyntheticCatalogMatchesAsAPatternOrAnIdentifier)
    {
        // A server without catalogs knows only "SPARK": the prefetch asks the server only
        // when the application's catalog argument can match it.
        struct Case
        {
            const char* m_catalog;
            bool m_isMetadataId;
            bool m_isAsked;
        };
        // As patterns, "SP%" and "S_ARK" reach "SPARK" (the underscore stands for the P), while
        // "spark" does not, because patterns respect letter case. As identifiers, letter case and
        // trailing blanks are ignored, so "spark" and "spark  " both match. A NULL catalog
        // restricts nothing and is therefore asked.
        const Case cases[] = {
            {"SP%", false, true},
            {"spark", false, false},
            {"S_ARK", false, true},
            {"SPARK", false, true},
            {"spark", true, true},
            {"spark  ", true, true},
            {"other", true, false},
            {nullptr, false, true},
        };
        for (const Case& c : cases)
        {
            RoutingFixture fixture;
            // Set on the driver's side only, before the engine is made. The model on the test
            // server still has its tables in spark_catalog.
            fixture.Settings().m_isServerSupportsCatalogs = false;
            const auto engine = fixture.Engine();
            std::unique_ptr<Kelvo::DSI::IResult> result =
                fixture.Catalog(*engine, ROUTING_TABLES, RoutingArguments({c.m_catalog, "%", "%", nullptr}), c.m_isMetadataId);
            ASSERT_TRUE(result);
            // No row is read before this count, so the request must already have gone out while
            // the result was being made. A catalog that cannot match still yields a valid result,
            // as the assertion above requires. The message replaces a null pointer with text
            // because streaming a null char pointer is undefined.
            EXPECT_EQ(c.m_isAsked ? 1u : 0u, fixture.Calls("GetTables"))
                << (c.m_catalog ? c.m_catalog : "NULL") << " metadata id " << c.m_isMetadataId;
        }
    }

    TEST(TolvaDataEngineRoutingTest, RemarksColumnIsAsLongAsTheCommentLimit)
    {
        RoutingFixture fixture;
        fixture.Settings().m_maxCommentLen = 77;
        const auto engine = fixture.Engine();
        // Column positions count from zero, so 4 is REMARKS, the fifth column of the ODBC tables
        // result, and 2 is TABLE_NAME. The second check makes sure the limit is not simply given
        // to every text column.
        EXPECT_EQ(77, engine->GetCatalogFunctionHelper()->GetColumnSize(4, ROUTING_TABLES));
        EXPECT_NE(77, engine->GetCatalogFunctionHelper()->GetColumnSize(2, ROUTING_TABLES));
    }

    TEST(TolvaDataEngineRoutingTest, HelperFiltersNamesAsIdentifiersOrPatterns)
    {
        // The set offers near misses on purpose: "Main" and "main" differ in letter case alone,
        // and "ma_x" contains a character that is a wildcard in patterns.
        const std::set<std::string> names = {"Main", "main", "mall", "other", "ma_x"};
        struct Case
        {
            const char* m_filter;
            const char* m_escape;
            bool m_isIdentifier;
            std::vector<std::string> m_passing;
        };
        const Case cases[] = {
            // Identifiers: trailing blanks go, letter case does not count.
            {"Main ", "", true, {"Main", "main"}},
            {"MA_X", "", true, {"ma_x"}},
            // Patterns: exact letters, "_" and "%" wild unless escaped.
            {"ma%", "\\", false, {"ma_x", "mall", "main"}},
            {"ma\\_x", "\\", false, {"ma_x"}},
            {"ma_x", "", false, {"ma_x"}},
            {"M%", "", false, {"Main"}},
        };
        for (const Case& c : cases)
        {
            // The helper takes the filter twice, once without its trailing blanks and once as
            // given. The caller does the trimming, so "Main " is passed along with "Main".
            kelvo_wstring trimmed = kelvo_wstring::CreateFromUTF8(c.m_filter);
            trimmed.TrimRight();
            // The output starts with a leftover entry to prove that the helper replaces the
            // contents instead of appending to them.
            std::vector<std::string> passing{"left over"};
            Kelvo::Tolva::TolvaMetadataHelper::ApplyFilterToSet(names, trimmed, c.m_filter, c.m_escape, c.m_isIdentifier, passing);
            std::vector<std::string> expected = c.m_passing;
            // Only the expected names are sorted, because the cases list them in any order. The
            // helper's output is compared as it comes, so it has to be in order already: for "ma%"
            // that is "ma_x", "main", "mall", since the underscore sorts before lower-case
            // letters.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected, passing) << c.m_filter;
        }
    }

    TEST(TolvaDataEngineRoutingTest, TablesOfEverySchemaAreSkippedWhenTheSettingsSaySo)
    {
        struct Case
        {
            const char* m_schema;
            const char* m_table;
            std::size_t m_rows;
        };
        // The call is skipped only when neither the schema nor the table narrows it, and a NULL
        // schema counts the same as "%". Naming the schema returns both "t" and "v", and naming
        // the table "t" under any schema returns that one row.
        const Case cases[] = {{"%", "%", 0}, {nullptr, "%", 0}, {"default", "%", 2}, {"%", "t", 1}};
        for (const Case& c : cases)
        {
            RoutingFixture fixture;
            fixture.Settings().m_isIgnoreTablesMetadataFromAllSchemas = true;
            const auto engine = fixture.Engine();
            std::unique_ptr<Kelvo::DSI::IResult> result =
                fixture.Catalog(*engine, ROUTING_TABLES, RoutingArguments({"spark_catalog", c.m_schema, c.m_table, nullptr}));
            EXPECT_EQ(c.m_rows, RoutingRows(*result).size()) << (c.m_schema ? c.m_schema : "NULL") << "." << c.m_table;
            // Skipping means that the server is not asked at all, rather than that its rows are
            // thrown away: zero rows go with zero requests.
            EXPECT_EQ((0 == c.m_rows) ? 0u : 1u, fixture.Calls("GetTables"));
        }
    }

    // Rows --------------------------------------------------------------------------------------

    TEST(TolvaDataEngineRoutingTest, TablesAskOncePerPrefetchAndReportViewsAndRemarks)
    {
        RoutingFixture fixture;
        const auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IResult> result =
            fixture.Catalog(*engine, ROUTING_TABLES, RoutingArguments({"spark_catalog", "default", "%", nullptr}));
        const std::uint16_t name = RoutingColumn(*result, "TABLE_NAME");
        const std::uint16_t type = RoutingColumn(*result, "TABLE_TYPE");
        const std::uint16_t remarks = RoutingColumn(*result, "REMARKS");
        const std::vector<std::vector<std::string>> rows = RoutingRows(*result);
        // An assertion that stops the test is needed here, because the lines below index the rows
        // without checking. The NULL table type in the call sets no restriction, so the view is
        // returned along with the table.
        ASSERT_EQ(2u, rows.size());
        EXPECT_EQ("t", rows[0][name]);
        EXPECT_EQ("TABLE", rows[0][type]);
        EXPECT_EQ("all the ts", rows[0][remarks]);
        EXPECT_EQ("v", rows[1][name]);
        EXPECT_EQ("VIEW", rows[1][type]);
        EXPECT_EQ(1u, fixture.Calls("GetTables"));
    }

    TEST(TolvaDataEngineRoutingTest, ColumnsAskOncePerPrefetchAndReportRemarks)
    {
        RoutingFixture fixture;
        const auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IResult> result =
            fixture.Catalog(*engine, ROUTING_COLUMNS, RoutingArguments({"spark_catalog", "default", "%", "%"}));
        const std::uint16_t table = RoutingColumn(*result, "TABLE_NAME");
        const std::uint16_t column = RoutingColumn(*result, "COLUMN_NAME");
        const std::uint16_t remarks = RoutingColumn(*result, "REMARKS");
        const std::vector<std::vector<std::string>> rows = RoutingRows(*result);
        // Two columns for each of "t" and "v", grouped by table. Rows 0 and 1 belong to "t" and
        // row 2 is the first column of "v".
        ASSERT_EQ(4u, rows.size());
        EXPECT_EQ("t", rows[0][table]);
        EXPECT_EQ("id", rows[0][column]);
        EXPECT_EQ("the key", rows[0][remarks]);
        EXPECT_EQ("Name", rows[1][column]);
        EXPECT_EQ("who", rows[1][remarks]);
        EXPECT_EQ("v", rows[2][table]);
        // One request has to serve both tables. The sum would also show a DESC statement sent per
        // table, and the loop below rejects any recorded statement containing that word, so the
        // single call counted has to be GetColumns.
        const std::size_t columnCalls = fixture.Calls("GetColumns") + fixture.Sent("DESC") ;
        EXPECT_EQ(1u, columnCalls);
        for (const std::string& statement : fixture.Statements())
        {
            EXPECT_EQ(std::string::npos, statement.find("DESC")) << statement;
        }
    }

    TEST(TolvaDataEngineRoutingTest, TablesAndColumnsReadTheSameRowsFromColumnsOrArrowBatches)
    {
        // A catalog call carries no context of an execution: its Arrow pages must still count.
        using KelvoTest::ServiceResultFormat;
        for (const ServiceResultFormat format : {ServiceResultFormat::Columns, ServiceResultFormat::ArrowBatches})
        {
            SCOPED_TRACE(ServiceResultFormat::Columns == format ? "columns" : "Arrow batches");
            RoutingFixture fixture;
            KelvoTest::ServiceCatalogModel model = RoutingCatalogModel();
            model.m_catalogFormat = format;
            // Replaces the catalog that the fixture installed, before the engine is made, so that
            // the answers to the catalog calls use the format under test.
            fixture.m_server.SetCatalog(model);
            const auto engine = fixture.Engine();
            std::unique_ptr<Kelvo::DSI::IResult> tables =
                fixture.Catalog(*engine, ROUTING_TABLES, RoutingArguments({"spark_catalog", "default", "%", nullptr}));
            // The extra parentheses around the braced list are needed: without them the
            // preprocessor would split the macro's arguments at the comma inside the braces.
            EXPECT_EQ((std::vector<std::string>{"t", "v"}), RoutingColumnValues(*tables, "TABLE_NAME"));
            std::unique_ptr<Kelvo::DSI::IResult> columns =
                fixture.Catalog(*engine, ROUTING_COLUMNS, RoutingArguments({"spark_catalog", "default", "t", "%"}));
            EXPECT_EQ((std::vector<std::string>{"id", "Name"}), RoutingColumnValues(*columns, "COLUMN_NAME"));
        }
    }

    TEST(TolvaDataEngineRoutingTest, SchemaAndCatalogListsReadTheSameNamesFromColumnsOrArrowBatches)
    {
        // Both lists read their answer through the result's column descriptions: without them
        // an Arrow page cannot be read at all.
        using KelvoTest::ServiceResultFormat;
        for (const ServiceResultFormat format : {ServiceResultFormat::Columns, ServiceResultFormat::ArrowBatches})
        {
            SCOPED_TRACE(ServiceResultFormat::Columns == format ? "columns" : "Arrow batches");
            RoutingFixture fixture;
            KelvoTest::ServiceCatalogModel model = RoutingCatalogModel();
            model.m_catalogs = {"spark_catalog", "other"};
            // The schema "o1" exists only in the second catalog. Its absence from the expected
            // list below shows that a NULL catalog argument means the current catalog and not all
            // of them.
            model.m_schemas = {{"spark_catalog", {"default", "sales"}}, {"other", {"o1"}}};
            model.m_catalogFormat = format;
            fixture.m_server.SetCatalog(model);
            const auto engine = fixture.Engine();
            // SQLTables("", "%", ""): the schemas of the current catalog (with the temporary
            // tables' own).
            std::unique_ptr<Kelvo::DSI::IResult> schemas =
                fixture.Catalog(*engine, ROUTING_SCHEMAS, RoutingArguments({nullptr, "%"}));
            std::vector<std::string> schemaNames = RoutingColumnValues(*schemas, "TABLE_SCHEM");
            std::sort(schemaNames.begin(), schemaNames.end());
            // "#temp" is not in the model; the driver adds it to what the server returned. The
            // names were sorted first, so this test does not fix where in the list it appears.
            EXPECT_EQ((std::vector<std::string>{"#temp", "default", "sales"}), schemaNames);
            std::unique_ptr<Kelvo::DSI::IResult> catalogs = fixture.Catalog(*engine, ROUTING_CATALOGS, RoutingArguments({}));
            // Unlike the schemas, the catalogs are not sorted by the test. The model lists
            // "spark_catalog" first, so getting "other" first shows that the result itself puts
            // them in order.
            EXPECT_EQ((std::vector<std::string>{"other", "spark_catalog"}), RoutingColumnValues(*catalogs, "TABLE_CAT"));
        }
    }

    TEST(TolvaDataEngineRoutingTest, AFailedPageOfAListIsAnErrorNotAnEmptyList)
    {
        // The page is lost on its way: the list must not read as complete.
        for (const std::int32_t tableId : {ROUTING_TABLES, ROUTING_SCHEMAS, ROUTING_CATALOGS})
        {
            SCOPED_TRACE(tableId);
            RoutingFixture fixture;
            // Reconnecting is turned off so that the lost answer has to surface as an error.
            fixture.Settings().m_isAutoReconnect = false;
            fixture.m_server.AddFault({"FetchResults", 1, KelvoTest::ServiceFaultKind::DropAfterReading});
            const auto engine = fixture.Engine();
            // Without direct results every page is fetched.
            fixture.Settings().m_isDirectResultsEnabledForSession = false;
            // Each list needs its own number of arguments: four for tables, two for schemas, none
            // for catalogs.
            const std::vector<Variant> arguments = (ROUTING_TABLES == tableId)
                                                       ? RoutingArguments({"spark_catalog", "default", "%", nullptr})
                                                       : ((ROUTING_SCHEMAS == tableId) ? RoutingArguments({nullptr, "%"})
                                                                                       : RoutingArguments({}));
            // Making the result and reading it both stand inside the try block, because the page
            // may be fetched in either step and an error from either is accepted. If neither
            // throws, the row count in the message shows how much of the list was wrongly taken as
            // complete.
            try
            {
                std::unique_ptr<Kelvo::DSI::IResult> result = fixture.Catalog(*engine, tableId, arguments);
                const std::vector<std::vector<std::string>> rows = RoutingRows(*result);
                ADD_FAILURE() << "no error, " << rows.size() << " rows";
            }
            catch (const Kelvo::Support::ErrorException&)
            {
            }
        }
    }

    TEST(TolvaDataEngineRoutingTest, CaseInsensitivePatternsMatchNamesInAnyLetterCase)
    {
        // The pattern arrives lower-cased; the server's names keep their case.
        struct Case
        {
            const char16_t* m_pattern;
            std::u16string m_value;
            bool m_isNull;
            bool m_isWide;
            bool m_isPassing;
        };
        // The pattern "na%" accepts both "Name" and "NAME". In "na\\_e" the underscore is escaped
        // and literal, so "NA_E" passes and "NAXE" does not. A null pattern lets any name through,
        // whereas a NULL value fails even against "%".
        const Case cases[] = {
            {u"na%", u"Name", false, true, true},
            {u"na%", u"NAME", false, false, true},
            {u"na\\_e", u"NA_E", false, true, true},
            {u"na\\_e", u"NAXE", false, true, false},
            {u"x%", u"Name", false, true, false},
            {nullptr, u"Name", false, true, true},
            {u"%", u"", true, true, false},
        };
        RoutingFixture fixture;
        for (const Case& c : cases)
        {
            const kelvo_wstring pattern = (nullptr == c.m_pattern) ? kelvo_wstring() : kelvo_wstring(c.m_pattern);
            // The filter takes ownership of the ordinary pattern filter and works on top of it.
            // The 10 is the column tag given to the inner filter, which the outer one must report
            // unchanged, as the last check of the loop verifies.
            Kelvo::Tolva::TolvaCaseInsensitiveLikeFilter filter(
                std::make_unique<Kelvo::DSI::PVMetadataFilter>(fixture.m_connection.get(), pattern, kelvo_wstring(u"\\"), 10,
                                                               c.m_isWide),
                "\\");
            // The filter owns the buffer that it compares. The test plays the part of the source:
            // it writes a value into this data and then calls Match, which takes no argument.
            Kelvo::Support::SqlData* const data = filter.GetData();
            data->SetNull(c.m_isNull);
            const std::string narrow = kelvo_wstring(c.m_value.c_str()).GetAsUTF8();
            // The encoding is read from the data itself rather than assumed from the wide flag, so
            // the bytes written below always fit what the filter is going to read.
            const bool isUtf16 = (Kelvo::Support::ENC_UTF16_LE == data->GetMetadata()->GetEncoding());
            // The length counts bytes, not characters: "Name" takes 8 in UTF-16 and 4 in UTF-8.
            const std::size_t length = isUtf16 ? c.m_value.size() * 2 : narrow.size();
            // The length is set before the buffer is fetched, so that the pointer used for the
            // copy belongs to data of this size.
            data->SetLength(static_cast<std::uint32_t>(length));
            if (0 != length)
            {
                // The cast gives both branches of the conditional a common type, since one points
                // to char16_t and the other to char.
                std::memcpy(data->GetBuffer(), isUtf16 ? static_cast<const void*>(c.m_value.data()) : narrow.data(), length);
            }
            EXPECT_EQ(c.m_isPassing, filter.Match()) << "case " << (&c - cases);
            EXPECT_EQ(10, filter.GetColumnTag());
        }
    }

    TEST(TolvaDataEngineRoutingTest, ColumnIdentifiersMatchInAnyLetterCase)
    {
        RoutingFixture fixture;
        fixture.Settings().m_isCaseInsensitiveMetadataFilter = true;
        // With mixed case on, the result is the engine's own and not the case-folding one, so the
        // match on "T" and "NAME" cannot come from that wrapper.
        fixture.Settings().m_isMixedCaseIdentifier = true;
        const auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IResult> result =
            fixture.Catalog(*engine, ROUTING_COLUMNS, RoutingArguments({"spark_catalog", "default", "T", "NAME"}), true);
        const std::uint16_t column = RoutingColumn(*result, "COLUMN_NAME");
        const std::vector<std::vector<std::string>> rows = RoutingRows(*result);
        // One row is left: the identifier "NAME" rules out "id", and "T" rules out the view's copy
        // of the same column. The name comes back in the server's spelling, not in the caller's.
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("Name", rows[0][column]);
    }

    TEST(TolvaDataEngineRoutingTest, EachCatalogCallUsesItsOwnFilters)
    {
        RoutingFixture fixture;
        const auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IResult> first =
            fixture.Catalog(*engine, ROUTING_TABLES, RoutingArguments({"spark_catalog", "default", "t", nullptr}));
        EXPECT_EQ(1u, RoutingRows(*first).size());
        // The first result is released before the engine makes the next one, and the second is
        // treated the same way below.
        first.reset();
        std::unique_ptr<Kelvo::DSI::IResult> second =
            fixture.Catalog(*engine, ROUTING_TABLES, RoutingArguments({"spark_catalog", "default", "v", nullptr}));
        const std::vector<std::vector<std::string>> rows = RoutingRows(*second);
        // A filter left over from the first call would show here: no name can be both "t" and "v",
        // so the result would be empty. The third call then expects both rows back, which a
        // leftover from either call would prevent.
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("v", rows[0][RoutingColumn(*second, "TABLE_NAME")]);
        second.reset();
        std::unique_ptr<Kelvo::DSI::IResult> third =
            fixture.Catalog(*engine, ROUTING_TABLES, RoutingArguments({"spark_catalog", "default", "%", nullptr}));
        EXPECT_EQ(2u, RoutingRows(*third).size());
    }

    TEST(TolvaDataEngineRoutingTest, ALaterColumnsCallSeesColumnsAnEarlierPatternLeftOut)
    {
        RoutingFixture fixture;
        const auto engine = fixture.Engine();
        // The lambda uses the same engine for each call and releases its result on return, so
        // whatever carries over between the calls has to be kept by the engine or the connection.
        const auto columnsOf = [&](const char* in_pattern) {
            std::unique_ptr<Kelvo::DSI::IResult> result =
                fixture.Catalog(*engine, ROUTING_COLUMNS, RoutingArguments({"spark_catalog", "default", "t", in_pattern}));
            return RoutingColumnValues(*result, "COLUMN_NAME");
        };
        // The narrow pattern has to come first. If the engine remembered the table's columns from
        // this answer, it would know only "id", and the wider call below would miss "Name".
        EXPECT_EQ((std::vector<std::string>{"id"}), columnsOf("id"));
        EXPECT_EQ((std::vector<std::string>{"id", "Name"}), columnsOf("%"));
    }

    // Procedures --------------------------------------------------------------------------------

    /// p_with: an INOUT VARCHAR, an IN INT, a result and a parameter of no mode; p_without:
    /// none; p_next: one OUT DECIMAL.
    KelvoTest::ServiceCatalogModel ProcedureCatalogModel()
    {
        KelvoTest::ServiceCatalogModel model = RoutingCatalogModel();
        ServiceCatalogProcedure with;
        with.m_catalog = "spark_catalog";
        with.m_schema = "default";
        with.m_name = "p_with";
        with.m_comment = "does things";
        ServiceCatalogProcedure::Parameter text;
        text.m_name = "s";
        text.m_mode = "INOUT";
        text.m_dataType = "VARCHAR";
        text.m_fullDataType = "varchar(100)";
        text.m_numericPrecision = 0;
        // 100 characters and 400 octets, four per character, so a test can tell which of the two
        // figures ends up in which result column.
        text.m_characterMaximumLength = 100;
        text.m_characterOctetLength = 400;
        text.m_comment = "a text";
        ServiceCatalogProcedure::Parameter number;
        number.m_name = "n";
        // The mode is in lower case here and in upper case in the others, so reading it must not
        // depend on letter case. The data type is left at the model's default, which the tests
        // expect to be reported as an integer.
        number.m_mode = "in";
        number.m_numericPrecision = 10;
        number.m_numericPrecisionRadix = 10;
        number.m_characterOctetLength = 0;
        number.m_default = "7";
        ServiceCatalogProcedure::Parameter result;
        result.m_name = "r";
        result.m_mode = "OUT";
        // The mode says OUT, but the result marker takes precedence: this parameter is expected as
        // a return value (5), whereas the decimal of p_next, OUT without the marker, is expected
        // as an output (4).
        result.m_isResult = "YES";
        ServiceCatalogProcedure::Parameter unknown;
        unknown.m_name = "u";
        // An empty mode is reported in two ways: as type 0, unknown, in the procedure columns
        // result, but as an input parameter by OpenProcedure, since a call needs a direction to
        // bind with.
        unknown.m_mode = "";
        with.m_parameters = {text, number, result, unknown};
        ServiceCatalogProcedure without = with;
        without.m_name = "p_without";
        without.m_comment = "";
        without.m_parameters.clear();
        // Copied from p_with, so it keeps that procedure's catalog, schema and comment; only the
        // name and the parameters are replaced.
        ServiceCatalogProcedure next = with;
        next.m_name = "p_next";
        ServiceCatalogProcedure::Parameter decimal;
        decimal.m_name = "d";
        decimal.m_mode = "OUT";
        decimal.m_dataType = "DECIMAL";
        decimal.m_fullDataType = "decimal(12,3)";
        decimal.m_numericPrecision = 12;
        decimal.m_numericPrecisionRadix = 10;
        decimal.m_numericScale = 3;
        next.m_parameters = {decimal};
        // The order is deliberately not alphabetical. The results are expected to list p_next
        // before p_with, so they cannot simply be echoing the server's order.
        model.m_procedures = {with, without, next};
        return model;
    }

    // The base constructor runs first and installs the plain catalog, which this one replaces. The
    // two settings are the combination that the routing cases map to the procedure sources.
    class ProcedureFixture : public RoutingFixture
    {
    public:
        ProcedureFixture()
        {
            m_server.SetCatalog(ProcedureCatalogModel());
            Settings().m_isServerProtocolV1OrLaterForProcedures = true;
            Settings().m_isGetProceduresWithShowFunctionsQuery = false;
        }
    };

    TEST(TolvaDataEngineRoutingTest, ProcedureParametersReportTheirKindsAndSizes)
    {
        ProcedureFixture fixture;
        const auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IResult> result =
            fixture.Catalog(*engine, ROUTING_PROCEDURE_COLUMNS, RoutingArguments({"spark_catalog", "%", "%", "%"}));
        const std::vector<std::string> names = {"PROCEDURE_NAME", "COLUMN_NAME",    "COLUMN_TYPE",  "DATA_TYPE",
                                                "COLUMN_SIZE",    "BUFFER_LENGTH",  "DECIMAL_DIGITS", "NUM_PREC_RADIX",
                                                "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "REMARKS", "COLUMN_DEF",
                                                "NULLABLE"};
        std::vector<std::uint16_t> positions;
        for (const std::string& name : names)
        {
            // The row cells below follow the order of the names listed above, not the order of the
            // result's own columns. Adding a name there means adding a cell at the same place in
            // every expected row.
            positions.push_back(RoutingColumn(*result, name));
        }
        std::vector<std::vector<std::string>> rows;
        for (const std::vector<std::string>& row : RoutingRows(*result))
        {
            std::vector<std::string> picked;
            for (const std::uint16_t position : positions)
            {
                picked.push_back(row[position]);
            }
            rows.push_back(picked);
        }
        // p_next sorts before p_with; p_without adds no row.
        const std::vector<std::vector<std::string>> expected = {
            {"p_next", "d", "4", std::to_string(SQL_DECIMAL), "12", "12", "3", "10", "NULL", "1", "NULL", "NULL", "2"},
            {"p_with", "s", "2", std::to_string(SQL_VARCHAR), "100", "400", "NULL", "NULL", "400", "1", "a text", "NULL", "2"},
            {"p_with", "n", "1", std::to_string(SQL_INTEGER), "10", "10", "NULL", "NULL", "NULL", "2", "NULL", "7", "2"},
            {"p_with", "r", "5", std::to_string(SQL_INTEGER), "NULL", "NULL", "NULL", "NULL", "NULL", "3", "NULL", "NULL", "2"},
            {"p_with", "u", "0", std::to_string(SQL_INTEGER), "NULL", "NULL", "NULL", "NULL", "NULL", "4", "NULL", "NULL", "2"},
        };
        // For "s" the size is 100 characters, while buffer and octet length are both 400. "n"
        // takes size 10 from its precision, and its octet length of 0 is reported as NULL; its
        // radix is NULL as well, unlike that of the decimal. ORDINAL_POSITION starts again at 1
        // for each procedure, so "n", "r" and "u" are 2, 3 and 4 of p_with.
        EXPECT_EQ(expected, rows);
    }

    TEST(TolvaDataEngineRoutingTest, ProceduresAreListedWithTheirRemarks)
    {
        ProcedureFixture fixture;
        const auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IResult> result =
            fixture.Catalog(*engine, ROUTING_PROCEDURES, RoutingArguments({"spark_catalog", "%", "p%"}));
        const std::uint16_t name = RoutingColumn(*result, "PROCEDURE_NAME");
        const std::uint16_t remarks = RoutingColumn(*result, "REMARKS");
        const std::uint16_t type = RoutingColumn(*result, "PROCEDURE_TYPE");
        const std::vector<std::vector<std::string>> rows = RoutingRows(*result);
        // All three procedures are listed, p_without included. Having no parameters removes a
        // procedure from the columns result but not from this one.
        ASSERT_EQ(3u, rows.size());
        EXPECT_EQ("p_next", rows[0][name]);
        EXPECT_EQ("p_with", rows[1][name]);
        EXPECT_EQ("does things", rows[1][remarks]);
        EXPECT_EQ("p_without", rows[2][name]);
        for (const std::vector<std::string>& row : rows)
        {
            EXPECT_EQ(std::to_string(SQL_PT_PROCEDURE), row[type]);
        }
    }

    TEST(TolvaDataEngineRoutingTest, OpenProcedureGivesParametersOrAFunctionWithout)
    {
        ProcedureFixture fixture;
        const auto engine = fixture.Engine();
        const auto procedure =
            engine->OpenProcedure(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"p_with"));
        ASSERT_FALSE(procedure.IsNull());
        // The handle can be valid for more than one class: a procedure with parameters is a
        // TolvaProcedure, whereas a plain function, tested below, is a TolvaEmptyProcedure.
        ASSERT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaProcedure*>(procedure.Get()));
        std::vector<Kelvo::SQLEngine::DSIExtParameterMetadata>* const parameters = procedure->GetParameters();
        ASSERT_NE(nullptr, parameters);
        ASSERT_EQ(4u, parameters->size());
        EXPECT_EQ(u"s", (*parameters)[0].GetName());
        // Parameters keep the order in which the model declares them: "s", "n", "r", "u". The
        // positions checked here depend on that.
        EXPECT_EQ(SQL_PARAM_INPUT_OUTPUT, (*parameters)[0].GetParameterType());
        EXPECT_EQ(SQL_PARAM_INPUT, (*parameters)[1].GetParameterType());
        EXPECT_TRUE((*parameters)[1].m_hasDefaultValue);
        EXPECT_EQ(SQL_RETURN_VALUE, (*parameters)[2].GetParameterType());
        // An unknown mode binds as input.
        EXPECT_EQ(SQL_PARAM_INPUT, (*parameters)[3].GetParameterType());

        // "p_wit" is a prefix of an existing name. Getting a null handle shows that the name is
        // matched whole and not as the beginning of a longer one.
        EXPECT_TRUE(engine->OpenProcedure(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"p_wit"))
                        .IsNull());
        const auto without =
            engine->OpenProcedure(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"p_without"));
        // Both a null handle and a procedure without a parameter list are accepted. The order of
        // the two checks matters, since a null handle must not be dereferenced.
        EXPECT_TRUE(without.IsNull() || (nullptr == without->GetParameters()));

        // A function the server lists by name, in the current catalog and without a schema.
        const kelvo_wstring current = kelvo_wstring::CreateFromUTF8(engine->GetCurrentCatalog());
        // Functions are found only without a schema: the same name with "default" is refused
        // below, and so is a name that the server does not list. The object returned for a
        // function exists but has no parameter list.
        const auto function = engine->OpenProcedure(current, kelvo_wstring(), kelvo_wstring(u"upper"));
        ASSERT_FALSE(function.IsNull());
        EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaEmptyProcedure*>(function.Get()));
        EXPECT_EQ(nullptr, function->GetParameters());
        EXPECT_TRUE(engine->OpenProcedure(current, kelvo_wstring(u"default"), kelvo_wstring(u"upper")).IsNull());
        EXPECT_TRUE(engine->OpenProcedure(current, kelvo_wstring(), kelvo_wstring(u"no_such_function")).IsNull());
    }

    TEST(TolvaDataEngineRoutingTest, FunctionListModeReportsFunctionsOfTheCurrentCatalog)
    {
        ProcedureFixture fixture;
        // Overrides the value set by the fixture's constructor, before the engine is made.
        // Procedures are then answered from the server's function list instead of the procedure
        // catalog.
        fixture.Settings().m_isGetProceduresWithShowFunctionsQuery = true;
        const auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IResult> result =
            fixture.Catalog(*engine, ROUTING_PROCEDURES, RoutingArguments({nullptr, nullptr, "%"}));
        const std::uint16_t catalog = RoutingColumn(*result, "PROCEDURE_CAT");
        const std::uint16_t schema = RoutingColumn(*result, "PROCEDURE_SCHEM");
        const std::uint16_t name = RoutingColumn(*result, "PROCEDURE_NAME");
        const std::vector<std::vector<std::string>> rows = RoutingRows(*result);
        ASSERT_EQ(3u, rows.size());
        // The model also has three procedures, so the row count alone would not tell the two lists
        // apart. The first name does: "abs" is a function and not one of the p_ procedures.
        EXPECT_EQ("abs", rows[0][name]);
        for (const std::vector<std::string>& row : rows)
        {
            // The caller gave NULL for the catalog, yet each row carries the current one. The
            // schema is an empty string and not NULL, which RoutingRows would have shown as the
            // text "NULL".
            EXPECT_EQ(engine->GetCurrentCatalog(), row[catalog]);
            EXPECT_EQ("", row[schema]);
        }
        for (const std::string& statement : fixture.Statements())
        {
            // The function list has to be obtained without querying information_schema, so no
            // recorded statement may mention it.
            EXPECT_EQ(std::string::npos, statement.find("information_schema")) << statement;
        }
    }
}
