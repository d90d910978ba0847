/*
 * Pins the result columns of the catalog functions: their names and order for ODBC 3 and ODBC 2,
 * their types, nullability and signedness, and which tag each value is read from. Most checks ask
 * the schema for the column list of one table id and look at fixed positions in it, so both the
 * order and the number of columns are part of what is tested. The name lists run as parameterized
 * cases through a helper that keeps only the names. The last test covers table ids and column tags
 * that must be refused with a DSIException.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "DSI/Client/DSICatalogColumnSchema.h"
#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/DSIException.h"

using namespace Kelvo::DSI;

namespace
{
    // Reduces the column list to its names, in result order, so that a whole list can be compared
    // at once. The strings are copies and don't depend on the descriptions after the loop.
    std::vector<std::u16string> Names(std::int32_t in_tableId, bool in_isODBC3, bool in_isClientKind1 = false)
    {
        std::vector<std::u16string> names;
        for (const DSICatalogColumnDescription& column :
             DSICatalogColumnSchema::GetColumns(in_tableId, in_isODBC3, in_isClientKind1))
        {
            names.emplace_back(column.m_name);
        }
        return names;
    }

    // One table id with its full name list for each ODBC version. The cases fill it by position,
    // ODBC 3 first, so swapping the two lists would still compile.
    struct ListCase
    {
        std::int32_t m_tableId;
        std::vector<std::u16string> m_odbc3;
        std::vector<std::u16string> m_odbc2;
    };

    // Carries no state; it only binds the parameter type to the suite.
    class CatalogColumnListTest : public ::testing::TestWithParam<ListCase>
    {
    };

    // Compares whole lists, so a missing, added or moved column fails as well as a wrong name. The
    // renames depend on the table: ORDINAL_POSITION turns into SEQ_IN_INDEX for statistics under
    // ODBC 2 but keeps its name for columns.
    TEST_P(CatalogColumnListTest, NamesForBothVersions)
    {
        const ListCase& test = GetParam();
        EXPECT_EQ(test.m_odbc3, Names(test.m_tableId, true));
        EXPECT_EQ(test.m_odbc2, Names(test.m_tableId, false));
    }

    // Every catalog function an ODBC application can call.
    INSTANTIATE_TEST_SUITE_P(
        OdbcTables,
        CatalogColumnListTest,
        ::testing::Values(
            ListCase{METADATA_TABLES,
                     {u"TABLE_CAT", u"TABLE_SCHEM", u"TABLE_NAME", u"TABLE_TYPE", u"REMARKS"},
                     {u"TABLE_QUALIFIER", u"TABLE_OWNER", u"TABLE_NAME", u"TABLE_TYPE", u"REMARKS"}},
            ListCase{METADATA_CATALOGS_ONLY,
                     {u"TABLE_CAT", u"TABLE_SCHEM", u"TABLE_NAME", u"TABLE_TYPE", u"REMARKS"},
                     {u"TABLE_QUALIFIER", u"TABLE_OWNER", u"TABLE_NAME", u"TABLE_TYPE", u"REMARKS"}},
            ListCase{METADATA_TABLE_PRIVILEGES,
                     {u"TABLE_CAT", u"TABLE_SCHEM", u"TABLE_NAME", u"GRANTOR", u"GRANTEE", u"PRIVILEGE",
                      u"IS_GRANTABLE"},
                     {u"TABLE_QUALIFIER", u"TABLE_OWNER", u"TABLE_NAME", u"GRANTOR", u"GRANTEE", u"PRIVILEGE",
                      u"IS_GRANTABLE"}},
            ListCase{METADATA_COLUMNS,
                     {u"TABLE_CAT", u"TABLE_SCHEM", u"TABLE_NAME", u"COLUMN_NAME", u"DATA_TYPE", u"TYPE_NAME",
                      u"COLUMN_SIZE", u"BUFFER_LENGTH", u"DECIMAL_DIGITS", u"NUM_PREC_RADIX", u"NULLABLE",
                      u"REMARKS", u"COLUMN_DEF", u"SQL_DATA_TYPE", u"SQL_DATETIME_SUB", u"CHAR_OCTET_LENGTH",
                      u"ORDINAL_POSITION", u"IS_NULLABLE", u"USER_DATA_TYPE"},
                     {u"TABLE_QUALIFIER", u"TABLE_OWNER", u"TABLE_NAME", u"COLUMN_NAME", u"DATA_TYPE", u"TYPE_NAME",
                      u"PRECISION", u"LENGTH", u"SCALE", u"RADIX", u"NULLABLE", u"REMARKS", u"COLUMN_DEF",
                      u"SQL_DATA_TYPE", u"SQL_DATETIME_SUB", u"CHAR_OCTET_LENGTH", u"ORDINAL_POSITION",
                      u"IS_NULLABLE", u"USER_DATA_TYPE"}},
            ListCase{METADATA_COLUMN_PRIVILEGES,
                     {u"TABLE_CAT", u"TABLE_SCHEM", u"TABLE_NAME", u"COLUMN_NAME", u"GRANTOR", u"GRANTEE",
                      u"PRIVILEGE", u"IS_GRANTABLE"},
                     {u"TABLE_QUALIFIER", u"TABLE_OWNER", u"TABLE_NAME", u"COLUMN_NAME", u"GRANTOR", u"GRANTEE",
                      u"PRIVILEGE", u"IS_GRANTABLE"}},
            ListCase{METADATA_FOREIGN_KEYS,
                     {u"PKTABLE_CAT", u"PKTABLE_SCHEM", u"PKTABLE_NAME", u"PKCOLUMN_NAME", u"FKTABLE_CAT",
                      u"FKTABLE_SCHEM", u"FKTABLE_NAME", u"FKCOLUMN_NAME", u"KEY_SEQ", u"UPDATE_RULE",
                      u"DELETE_RULE", u"FK_NAME", u"PK_NAME", u"DEFERRABILITY"},
                     {u"PKTABLE_QUALIFIER", u"PKTABLE_OWNER", u"PKTABLE_NAME", u"PKCOLUMN_NAME",
                      u"FKTABLE_QUALIFIER", u"FKTABLE_OWNER", u"FKTABLE_NAME", u"FKCOLUMN_NAME", u"KEY_SEQ",
                      u"UPDATE_RULE", u"DELETE_RULE", u"FK_NAME", u"PK_NAME", u"DEFERRABILITY"}},
            ListCase{METADATA_PRIMARY_KEYS,
                     {u"TABLE_CAT", u"TABLE_SCHEM", u"TABLE_NAME", u"COLUMN_NAME", u"KEY_SEQ", u"PK_NAME"},
                     {u"TABLE_QUALIFIER", u"TABLE_OWNER", u"TABLE_NAME", u"COLUMN_NAME", u"KEY_SEQ", u"PK_NAME"}},
            ListCase{METADATA_SPECIAL_COLUMNS,
                     {u"SCOPE", u"COLUMN_NAME", u"DATA_TYPE", u"TYPE_NAME", u"COLUMN_SIZE", u"BUFFER_LENGTH",
                      u"DECIMAL_DIGITS", u"PSEUDO_COLUMN"},
                     {u"SCOPE", u"COLUMN_NAME", u"DATA_TYPE", u"TYPE_NAME", u"PRECISION", u"LENGTH", u"SCALE",
                      u"PSEUDO_COLUMN"}},
            ListCase{METADATA_STATISTICS,
                     {u"TABLE_CAT", u"TABLE_SCHEM", u"TABLE_NAME", u"NON_UNIQUE", u"INDEX_QUALIFIER", u"INDEX_NAME",
                      u"TYPE", u"ORDINAL_POSITION", u"COLUMN_NAME", u"ASC_OR_DESC", u"CARDINALITY", u"PAGES",
                      u"FILTER_CONDITION"},
                     {u"TABLE_QUALIFIER", u"TABLE_OWNER", u"TABLE_NAME", u"NON_UNIQUE", u"INDEX_QUALIFIER",
                      u"INDEX_NAME", u"TYPE", u"SEQ_IN_INDEX", u"COLUMN_NAME", u"COLLATION", u"CARDINALITY", u"PAGES",
                      u"FILTER_CONDITION"}},
            ListCase{METADATA_PROCEDURES,
                     {u"PROCEDURE_CAT", u"PROCEDURE_SCHEM", u"PROCEDURE_NAME", u"NUM_INPUT_PARAMS",
                      u"NUM_OUTPUT_PARAMS", u"NUM_RESULT_SETS", u"REMARKS", u"PROCEDURE_TYPE"},
                     {u"PROCEDURE_QUALIFIER", u"PROCEDURE_OWNER", u"PROCEDURE_NAME", u"NUM_INPUT_PARAMS",
                      u"NUM_OUTPUT_PARAMS", u"NUM_RESULT_SETS", u"REMARKS", u"PROCEDURE_TYPE"}},
            ListCase{METADATA_PROCEDURE_COLUMNS,
                     {u"PROCEDURE_CAT", u"PROCEDURE_SCHEM", u"PROCEDURE_NAME", u"COLUMN_NAME", u"COLUMN_TYPE",
                      u"DATA_TYPE", u"TYPE_NAME", u"COLUMN_SIZE", u"BUFFER_LENGTH", u"DECIMAL_DIGITS",
                      u"NUM_PREC_RADIX", u"NULLABLE", u"REMARKS", u"COLUMN_DEF", u"SQL_DATA_TYPE",
                      u"SQL_DATETIME_SUB", u"CHAR_OCTET_LENGTH", u"ORDINAL_POSITION", u"IS_NULLABLE",
                      u"IS RESULT SET COLUMN", u"USER_DATA_TYPE"},
                     {u"PROCEDURE_QUALIFIER", u"PROCEDURE_OWNER", u"PROCEDURE_NAME", u"COLUMN_NAME", u"COLUMN_TYPE",
                      u"DATA_TYPE", u"TYPE_NAME", u"PRECISION", u"LENGTH", u"SCALE", u"RADIX", u"NULLABLE",
                      u"REMARKS", u"COLUMN_DEF", u"SQL_DATA_TYPE", u"SQL_DATETIME_SUB", u"CHAR_OCTET_LENGTH",
                      u"ORDINAL_POSITION", u"IS_NULLABLE", u"IS RESULT SET COLUMN", u"USER_DATA_TYPE"}},
            ListCase{METADATA_TYPE_INFO,
                     {u"TYPE_NAME", u"DATA_TYPE", u"COLUMN_SIZE", u"LITERAL_PREFIX", u"LITERAL_SUFFIX",
                      u"CREATE_PARAMS", u"NULLABLE", u"CASE_SENSITIVE", u"SEARCHABLE", u"UNSIGNED_ATTRIBUTE",
                      u"FIXED_PREC_SCALE", u"AUTO_UNIQUE_VALUE", u"LOCAL_TYPE_NAME", u"MINIMUM_SCALE",
                      u"MAXIMUM_SCALE", u"SQL_DATA_TYPE", u"SQL_DATETIME_SUB", u"NUM_PREC_RADIX",
                      u"INTERVAL_PRECISION", u"USER_DATA_TYPE"},
                     {u"TYPE_NAME", u"DATA_TYPE", u"PRECISION", u"LITERAL_PREFIX", u"LITERAL_SUFFIX",
                      u"CREATE_PARAMS", u"NULLABLE", u"CASE_SENSITIVE", u"SEARCHABLE", u"UNSIGNED_ATTRIBUTE",
                      u"MONEY", u"AUTO_INCREMENT", u"LOCAL_TYPE_NAME", u"MINIMUM_SCALE", u"MAXIMUM_SCALE",
                      u"SQL_DATA_TYPE", u"SQL_DATETIME_SUB", u"RADIX", u"INTERVAL_PRECISION",
                      u"USER_DATA_TYPE"}}));

    // With the client kind flag set, an ODBC 3 list takes over some of the ODBC 2 names but not
    // all of them.
    TEST(CatalogColumnSchemaTest, ClientKind1RenamesTwoTypeInfoColumns)
    {
        const std::vector<std::u16string> names = Names(METADATA_TYPE_INFO, true, true);
        // The arguments after the table id are the ODBC 3 flag and then the client kind flag, both
        // true here.
        ASSERT_EQ(20u, names.size());
        // Position 2 is COLUMN_SIZE and position 11 is AUTO_UNIQUE_VALUE in the plain ODBC 3 list.
        EXPECT_EQ(u"PRECISION", names[2]);
        EXPECT_EQ(u"AUTO_INCREMENT", names[11]);
        // Under ODBC 2 this position is called MONEY, so the flag is not the same as asking for
        // ODBC 2.
        EXPECT_EQ(u"FIXED_PREC_SCALE", names[10]);
        // The rename is limited to the type information.
        EXPECT_EQ(u"COLUMN_SIZE", Names(METADATA_COLUMNS, true, true)[6]);
    }

    // The name columns start with FUNCTION_ here, where the procedure lists use PROCEDURE_.
    TEST(CatalogColumnSchemaTest, FunctionTablesUseTheirOwnNames)
    {
        const std::vector<std::u16string> names = Names(METADATA_FUNCTION_COLUMNS, true);
        // A fatal check, because the lines below index the vector up to 15.
        ASSERT_EQ(17u, names.size());
        EXPECT_EQ(u"FUNCTION_CAT", names[0]);
        EXPECT_EQ(u"FUNCTION_SCHEM", names[1]);
        EXPECT_EQ(u"FUNCTION_NAME", names[2]);
        // The size, scale and radix columns have these short names even though ODBC 3 is asked
        // for; in the columns table they appear only under ODBC 2.
        EXPECT_EQ(u"PRECISION", names[6]);
        EXPECT_EQ(u"SCALE", names[8]);
        EXPECT_EQ(u"RADIX", names[9]);
        EXPECT_EQ(u"SPECIFIC_NAME", names[15]);
    }

    // A listing of catalogs, schemas or table types still has the five columns of a table list,
    // but just the column being listed is read from the source. The others are marked as derived.
    TEST(CatalogColumnSchemaTest, ListingTablesDeriveEveryColumnButTheirOwn)
    {
        struct DerivedCase
        {
            std::int32_t m_tableId;
            // Tag of the one column that the listing reads from its source.
            std::int32_t m_sourceTag;
        };
        for (const DerivedCase& test : {DerivedCase{METADATA_CATALOGS_ONLY, DSI_CATALOG_NAME_COLUMN_TAG},
                                        DerivedCase{METADATA_SCHEMAS_ONLY, DSI_SCHEMA_NAME_COLUMN_TAG},
                                        DerivedCase{METADATA_TABLE_TYPES_ONLY, DSI_TABLE_TYPE_COLUMN_TAG}})
        {
            const auto columns = DSICatalogColumnSchema::GetColumns(test.m_tableId, true, false);
            ASSERT_EQ(5u, columns.size());
            for (const DSICatalogColumnDescription& column : columns)
            {
                // For the catalog listing, the column tagged as catalog name must be a source
                // column, and the schema, table name, type and remarks columns must be derived.
                EXPECT_EQ(
                    (column.m_tag == test.m_sourceTag) ? DSI_METADATA_SOURCE_COLUMN : DSI_METADATA_DERIVED_COLUMN,
                    column.m_kind)
                    << "table " << test.m_tableId << " tag " << column.m_tag;
            }
        }
        // The counterpart: an ordinary table has no derived columns at all.
        for (const DSICatalogColumnDescription& column : DSICatalogColumnSchema::GetColumns(METADATA_COLUMNS, true, false))
        {
            EXPECT_EQ(DSI_METADATA_SOURCE_COLUMN, column.m_kind);
        }
    }

    TEST(CatalogColumnSchemaTest, TypesAndNullability)
    {
        // Positions follow the type information list above: 1 is DATA_TYPE, 2 is COLUMN_SIZE, 6 is
        // NULLABLE and 19, the last one, is USER_DATA_TYPE.
        const auto typeInfo = DSICatalogColumnSchema::GetColumns(METADATA_TYPE_INFO, true, false);
        // DATA_TYPE and NULLABLE: not-null SMALLINT; COLUMN_SIZE: nullable INTEGER.
        EXPECT_EQ(SQL_SMALLINT, typeInfo[1].m_sqlType);
        // Nullability is checked next to the type, since the description holds it as a separate
        // field.
        EXPECT_FALSE(typeInfo[1].m_isNullable);
        EXPECT_EQ(SQL_SMALLINT, typeInfo[6].m_sqlType);
        EXPECT_FALSE(typeInfo[6].m_isNullable);
        EXPECT_EQ(SQL_INTEGER, typeInfo[2].m_sqlType);
        EXPECT_TRUE(typeInfo[2].m_isNullable);
        // USER_DATA_TYPE is unsigned.
        EXPECT_TRUE(typeInfo[19].m_isUnsigned);
        // Signedness is a flag beside the SQL type, so a signed column is checked too; a flag that
        // was set for all columns would pass the line above.
        EXPECT_FALSE(typeInfo[1].m_isUnsigned);

        // ASC_OR_DESC is the only fixed-length string of the ODBC tables.
        for (std::int32_t table = 0; table <= METADATA_TYPE_INFO; ++table)
        {
            // Walks the table ids from 0 up to and including the type information. Each of them
            // has to be accepted, because a DSIException from GetColumns is not caught here and
            // would fail the test.
            for (const DSICatalogColumnDescription& column : DSICatalogColumnSchema::GetColumns(table, true, false))
            {
                // Numeric columns are skipped; the expected type below applies to strings only.
                if (DSICatalogColumnSchema::IsStringType(column.m_sqlType))
                {
                    // The expected types are the wide ones, so a narrow character type fails here
                    // as well.
                    EXPECT_EQ((DSI_ASC_OR_DESC_COLUMN_TAG == column.m_tag) ? SQL_WCHAR : SQL_WVARCHAR, column.m_sqlType)
                        << "table " << table << " tag " << column.m_tag;
                }
            }
        }
    }

    // A column has its own tag and a value tag, under which its value is read. They differ where a
    // column of this table carries a value that other tables know under an ordinary tag.
    TEST(CatalogColumnSchemaTest, UserDefinedTypeColumnsReadTheOrdinaryTags)
    {
        const auto attributes = DSICatalogColumnSchema::GetColumns(METADATA_ATTRIBUTES, true, false);
        // Guards the indexes below, of which 20 is the last valid one.
        ASSERT_EQ(21u, attributes.size());
        EXPECT_EQ(DSI_UDT_DATA_TYPE_COLUMN_TAG, attributes[4].m_tag);
        EXPECT_EQ(DSI_DATA_TYPE_COLUMN_TAG, attributes[4].m_valueTag);
        // INTEGER here, while DATA_TYPE in the type information is SMALLINT, so the type doesn't
        // simply follow from the value tag.
        EXPECT_EQ(SQL_INTEGER, attributes[4].m_sqlType);
        // The attribute size has a tag of its own but reads the ordinary column size.
        EXPECT_EQ(DSI_ATTR_SIZE_COLUMN_TAG, attributes[6].m_tag);
        EXPECT_EQ(DSI_COLUMN_SIZE_COLUMN_TAG, attributes[6].m_valueTag);
        // The source data type is a value of its own, not the attribute size.
        EXPECT_EQ(DSI_SOURCE_DATA_TYPE_COLUMN_TAG, attributes[20].m_valueTag);
    }

    TEST(CatalogColumnSchemaTest, BadTableAndTag)
    {
        // Covers a negative id as well as ids that are too large.
        for (const std::int32_t tableId : {-1, 22, 1000})
        {
            try
            {
                DSICatalogColumnSchema::GetColumns(tableId, true, false);
                // Reached only when nothing was thrown. It records a failure without leaving the
                // test, so the remaining ids are still tried.
                ADD_FAILURE() << tableId;
            }
            catch (const DSIException& e)
            {
                EXPECT_EQ(kelvo_wstring(u"InvalidMetadataTableID"), e.GetLocalizableDiagnostic().GetMessageKey());
                // Stops the test if the count is wrong, since the next line reads element 0.
                ASSERT_EQ(1u, e.GetMessageParameters().size());
                // The only parameter is the refused id in decimal, "-1" for the first case.
                EXPECT_EQ(kelvo_wstring(std::to_string(tableId)), e.GetMessageParameters()[0]);
            }
        }
        // Tags that the columns table must refuse. The table id is valid here, so the exception
        // has to come from the tag.
        for (const std::int32_t tag : {51, 52, 67, 68, 69, 70, 74, 130, -1})
        {
            try
            {
                DSICatalogColumnSchema::DescribeColumn(METADATA_COLUMNS, tag, DSI_METADATA_SOURCE_COLUMN, true, false);
                ADD_FAILURE() << tag;
            }
            catch (const DSIException& e)
            {
                // The key differs from the one for a bad table id, which tells the two errors
                // apart.
                EXPECT_EQ(kelvo_wstring(u"InvalidColumnTag"), e.GetLocalizableDiagnostic().GetMessageKey());
            }
        }
    }
}
