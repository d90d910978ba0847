#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../CatalogRoadTestSupport.h"
#include "DSI/Client/DSIMetadataFilterFactory.h"
#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/IDMetadataFilter.h"
#include "DSI/Client/IntegerSetMetadataFilter.h"
#include "DSI/Client/IsNullOrEmptyMetadataFilter.h"
#include "DSI/Client/OAMetadataFilter.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "DSI/Client/SmallIntMetadataFilter.h"
#include "DSI/Client/VLMetadataFilter.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using namespace KelvoTest;

namespace
{
    using Restrictions = std::map<std::int32_t, std::optional<std::string>>;

    std::optional<std::string> Null()
    {
        return std::nullopt;
    }

    // The kind and tag of a filter, as "PV:2".
    std::string Describe(const DSIMetadataFilter& in_filter)
    {
        const char* kind = "?";
        if (dynamic_cast<const IsNullOrEmptyMetadataFilter*>(&in_filter))
        {
            kind = "NE";
        }
        else if (dynamic_cast<const OAMetadataFilter*>(&in_filter))
        {
            kind = "OA";
        }
        else if (dynamic_cast<const PVMetadataFilter*>(&in_filter))
        {
            kind = "PV";
        }
        else if (dynamic_cast<const IDMetadataFilter*>(&in_filter))
        {
            kind = "ID";
        }
        else if (dynamic_cast<const VLMetadataFilter*>(&in_filter))
        {
            kind = "VL";
        }
        else if (dynamic_cast<const SmallIntMetadataFilter*>(&in_filter))
        {
            kind = "SI";
        }
        else if (dynamic_cast<const IntegerSetMetadataFilter*>(&in_filter))
        {
            kind = "IS";
        }
        return std::string(kind) + ":" + std::to_string(in_filter.GetColumnTag());
    }

    Restrictions ToMap(const DSIMetadataRestrictions& in_restrictions)
    {
        Restrictions result;
        for (const auto& [tag, text] : in_restrictions)
        {
            result[tag] = text.IsNull() ? Null() : std::optional<std::string>(text.GetAsUTF8());
        }
        return result;
    }

    struct PopulationCase
    {
        const char* m_name;
        std::int32_t m_tableId;
        std::vector<Variant> m_arguments;
        bool m_filterAsIdentifier;
        std::int32_t m_odbcVersion;
        std::int32_t m_clientKind;
        std::vector<std::string> m_filters;
        Restrictions m_withDriverFiltering;
        Restrictions m_withoutDriverFiltering;
    };

    class CatalogFilterPopulationTest : public CatalogFixture, public ::testing::WithParamInterface<PopulationCase>
    {
    };

    TEST_P(CatalogFilterPopulationTest, FiltersAndRestrictions)
    {
        const PopulationCase& test = GetParam();
        SetOdbcVersion(test.m_odbcVersion);
        SetClientKind(test.m_clientKind);

        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
            test.m_arguments, test.m_tableId, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), test.m_filterAsIdentifier,
            filters, m_connection.get());
        std::vector<std::string> described;
        for (const auto& filter : filters)
        {
            described.push_back(Describe(*filter));
        }
        EXPECT_EQ(test.m_filters, described);

        for (const bool isDriverSideFiltering : {true, false})
        {
            DSIMetadataRestrictions restrictions;
            DSIMetadataRestrictionGenerator generator(&restrictions, isDriverSideFiltering);
            generator.Generate(test.m_tableId, test.m_arguments, filters);
            EXPECT_EQ(isDriverSideFiltering ? test.m_withDriverFiltering : test.m_withoutDriverFiltering, ToMap(restrictions))
                << "driver-side filtering " << isDriverSideFiltering;
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        Table,
        CatalogFilterPopulationTest,
        ::testing::Values(
            // SQLTables: the catalog is a pattern for an ODBC 3 application only. Patterns
            // with wildcards and the type list reach the source only when the driver does not
            // filter itself.
            PopulationCase{"TablesOdbc3", METADATA_TABLES,
                           {W(u"a%"), W(nullptr), W(u"ORD%"), W(u"'TABLE','VIEW'")}, false, 3, 0,
                           {"PV:0", "PV:1", "PV:2", "VL:3"},
                           {},
                           {{0, "a%"}, {2, "ORD%"}, {3, "'TABLE','VIEW'"}}},
            PopulationCase{"TablesOdbc2", METADATA_TABLES,
                           {W(u"a%"), W(nullptr), W(u"ORD%"), W(nullptr)}, false, 2, 0,
                           {"OA:0", "PV:1", "PV:2", "VL:3"},
                           {{0, "a%"}},
                           {{0, "a%"}, {2, "ORD%"}}},
            PopulationCase{"TablesClientKind1", METADATA_TABLES,
                           {W(u"a%"), W(u"s"), W(u"ORDERS"), W(u"TABLE")}, false, 3, 1,
                           {"OA:0", "PV:1", "PV:2", "VL:3"},
                           {{0, "a%"}, {1, "s"}, {2, "ORDERS"}},
                           {{0, "a%"}, {1, "s"}, {2, "ORDERS"}, {3, "TABLE"}}},
            PopulationCase{"TablesEscapedUnderscore", METADATA_TABLES,
                           {W(nullptr), W(nullptr), W(u"MY\\_TABLE"), W(nullptr)}, false, 3, 0,
                           {"PV:0", "PV:1", "PV:2", "VL:3"},
                           {},
                           {{2, "MY\\_TABLE"}}},
            // An empty catalog or schema matches NULL or empty values; the map holds NULL.
            PopulationCase{"ColumnsEmptySchema", METADATA_COLUMNS,
                           {W(u"cat"), W(u""), W(u"T"), W(nullptr)}, false, 3, 0,
                           {"OA:0", "NE:1", "PV:2", "PV:10"},
                           {{0, "cat"}, {1, Null()}, {2, "T"}},
                           {{0, "cat"}, {1, Null()}, {2, "T"}}},
            // SQL_ATTR_METADATA_ID: identifiers, wildcards taken literally; an empty catalog
            // or schema still matches NULL or empty, an empty table name is an identifier.
            PopulationCase{"ColumnsMetadataId", METADATA_COLUMNS,
                           {W(u""), W(u""), W(u""), W(u"col%")}, true, 3, 0,
                           {"NE:0", "NE:1", "ID:2", "ID:10"},
                           {{0, Null()}, {1, Null()}, {2, ""}, {10, "col%"}},
                           {{0, Null()}, {1, Null()}, {2, ""}, {10, "col%"}}},
            PopulationCase{"ColumnPrivileges", METADATA_COLUMN_PRIVILEGES,
                           {W(u"c"), W(u"s%"), W(u"t%"), W(u"x%")}, false, 3, 0,
                           {"OA:0", "OA:1", "OA:2", "PV:10"},
                           {{0, "c"}, {1, "s%"}, {2, "t%"}},
                           {{0, "c"}, {1, "s%"}, {2, "t%"}, {10, "x%"}}},
            PopulationCase{"ForeignKeys", METADATA_FOREIGN_KEYS,
                           {W(u"pc"), W(u"ps"), W(u"pt"), W(nullptr), W(nullptr), W(u"ft")}, false, 3, 0,
                           {"OA:29", "OA:30", "OA:31", "OA:34", "OA:35", "OA:36"},
                           {{29, "pc"}, {30, "ps"}, {31, "pt"}, {36, "ft"}},
                           {{29, "pc"}, {30, "ps"}, {31, "pt"}, {36, "ft"}}},
            PopulationCase{"SpecialColumns", METADATA_SPECIAL_COLUMNS,
                           {I16(1), W(u"c"), W(u"s"), W(u"t"), I16(2), I16(1)}, false, 3, 0,
                           {"OA:0", "OA:1", "OA:2", "SI:65"},
                           {{0, "c"}, {1, "s"}, {2, "t"}, {65, "2"}, {67, "1"}, {68, "1"}},
                           {{0, "c"}, {1, "s"}, {2, "t"}, {65, "2"}, {67, "1"}, {68, "1"}}},
            PopulationCase{"Statistics", METADATA_STATISTICS,
                           {W(nullptr), W(u"s"), W(u"t"), I16(0), I16(1)}, false, 3, 0,
                           {"OA:0", "OA:1", "OA:2"},
                           {{1, "s"}, {2, "t"}, {69, "0"}, {70, "1"}},
                           {{1, "s"}, {2, "t"}, {69, "0"}, {70, "1"}}},
            PopulationCase{"ProcedureColumns", METADATA_PROCEDURE_COLUMNS,
                           {W(u"c"), W(u"s"), W(u"p%"), W(u"col")}, false, 3, 0,
                           {"OA:0", "PV:1", "PV:5", "PV:10"},
                           {{0, "c"}, {1, "s"}, {10, "col"}},
                           {{0, "c"}, {1, "s"}, {5, "p%"}, {10, "col"}}},
            PopulationCase{"TypeInfoAll", METADATA_TYPE_INFO, {I16(0)}, false, 3, 0, {}, {}, {}},
            PopulationCase{"TypeInfoOne", METADATA_TYPE_INFO, {I16(12)}, false, 3, 0,
                           {"SI:15"}, {{15, "12"}}, {{15, "12"}}},
            // SQLTables listing schemas: no filter, the catalog argument as given.
            PopulationCase{"SchemasOnly", METADATA_SCHEMAS_ONLY,
                           {W(u""), W(u"%"), W(u""), W(nullptr)}, false, 3, 0,
                           {}, {{0, ""}}, {{0, ""}}},
            PopulationCase{"SchemasOnlyNullCatalog", METADATA_SCHEMAS_ONLY,
                           {W(nullptr), W(u"%"), W(u""), W(nullptr)}, false, 3, 0,
                           {}, {{0, Null()}}, {{0, Null()}}},
            PopulationCase{"CatalogsOnly", METADATA_CATALOGS_ONLY,
                           {W(u"%"), W(u""), W(u""), W(nullptr)}, false, 3, 0, {}, {}, {}},
            PopulationCase{"UserDefinedTypes", METADATA_USER_DEFINED_TYPES,
                           {W(u"c%"), W(u"s"), W(u"t"), Variant(std::uint32_t(4)), Variant(std::uint32_t(12))},
                           false, 3, 0,
                           {"PV:113", "PV:114", "PV:115", "IS:119"},
                           {{114, "s"}, {115, "t"}, {119, "4,12"}},
                           {{113, "c%"}, {114, "s"}, {115, "t"}, {119, "4,12"}}},
            PopulationCase{"UserDefinedTypesNoSet", METADATA_USER_DEFINED_TYPES,
                           {W(u"c"), W(u"s"), W(u"t")}, false, 2, 0,
                           {"OA:113", "PV:114", "PV:115", "IS:119"},
                           {{113, "c"}, {114, "s"}, {115, "t"}, {119, ""}},
                           {{113, "c"}, {114, "s"}, {115, "t"}, {119, ""}}}),
        [](const ::testing::TestParamInfo<PopulationCase>& in_info) { return std::string(in_info.param.m_name); });

    class CatalogFilterFailureTest : public CatalogFixture
    {
    };

    TEST_F(CatalogFilterFailureTest, TooFewArgumentsLeaveTheListUntouched)
    {
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        const std::vector<Variant> arguments = {W(u"c"), W(u"s")};
        const Failure failure = CaptureFailure([&]() {
            DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
                arguments, METADATA_COLUMNS, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false, filters,
                m_connection.get());
        });
        EXPECT_EQ("CatFnTooFewFilters", failure.m_keyOrText);
        EXPECT_TRUE(filters.empty());

        // A trailing argument that is skipped must still be there.
        const std::vector<Variant> statistics = {W(u"c"), W(u"s"), W(u"t"), I16(0)};
        EXPECT_EQ("CatFnTooFewFilters", CaptureFailure([&]() {
                      DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
                          statistics, METADATA_STATISTICS, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false,
                          filters, m_connection.get());
                  }).m_keyOrText);
    }

    TEST_F(CatalogFilterFailureTest, BadTableAndNullConnection)
    {
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        const Failure failure = CaptureFailure([&]() {
            DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
                {}, 22, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false, filters, m_connection.get());
        });
        EXPECT_EQ("InvalidMetadataTableID", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"22"}, failure.m_parameters);
        EXPECT_THROW(
            DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
                {}, METADATA_TABLES, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false, filters, nullptr),
            std::runtime_error);
    }

    TEST_F(CatalogFilterFailureTest, NullFilterInTheListIsRefused)
    {
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        filters.push_back(nullptr);
        DSIMetadataRestrictions restrictions;
        DSIMetadataRestrictionGenerator generator(&restrictions, true);
        EXPECT_EQ("InvalidFilterInMetadataRestrictionGenerator",
                  CaptureFailure([&]() { generator.Generate(METADATA_TABLES, {}, filters); }).m_keyOrText);
    }

    TEST_F(CatalogFilterFailureTest, FactoryIsMadeOnceByTheConnection)
    {
        DSIMetadataFilterFactory* const factory = m_connection->GetMetadataFilterFactory();
        ASSERT_NE(nullptr, factory);
        EXPECT_EQ(factory, m_connection->GetMetadataFilterFactory());
    }
}
