/*
 * Runs catalog function arguments through CatalogFunctionUtilities and compares the SQLSTATE, the
 * refined function id or the catalog filter that comes out. A test first shapes the connection's
 * properties through the Set helpers or the DSI utilities, because the outcome depends on them,
 * and then makes its calls. Check runs the two validations in order and reduces their outcome to a
 * string, empty when both pass. Arguments are positional, so each list must follow the parameter
 * order of its function. The last test goes through the exported ODBC functions instead and reads
 * the diagnostics left on the statement.
 */
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIConnPropertyMaps.h"
#include "DSI/DSIPropertyUtilities.h"
#include "ODBC/CatalogFunctions/CatalogFunctionInfo.h"
#include "ODBC/Statement/CatalogFunctionUtilities.h"
#include "ODBC/Statement/StatementTestSupport.h"
#include "Support/AttributeData.h"
#include "Support/Variant.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::CatalogFunctionUtilities;
        using Kelvo::Support::AttributeData;
        using Kelvo::Support::Variant;

        /// An argument: text, or NULL.
        Variant Arg(const char16_t* in_text)
        {
            // NULL is a default-constructed kelvo_wstring inside the Variant, while Arg(u"")
            // builds a string from text. The two must stay distinct, as several cases expect
            // different outcomes for a null and an empty name.
            return (nullptr == in_text) ? Variant(kelvo_wstring()) : Variant(kelvo_wstring(in_text));
        }

        // Turns the captured state into its text form. With nothing thrown the result is an empty
        // string, which the case tables use for success.
        std::string SqlStateOf(const Failure& in_failure)
        {
            return in_failure.m_thrown ? std::string(Kelvo::Support::SQLState(in_failure.m_state).GetCString()) : std::string();
        }

        class CatalogFunctionUtilitiesTest : public StatementFixture
        {
        protected:
            // Finds the connection property behind an SQLGetInfo type and stores the value on the
            // data source's connection. ASSERT_TRUE returns only from this helper: with an
            // unmapped type the test is marked as failed but goes on, with the property left
            // unset.
            void SetInfo(SQLUSMALLINT in_infoType, std::unique_ptr<AttributeData> in_value)
            {
                std::int32_t property = 0;
                ASSERT_TRUE(Kelvo::DSI::FindDSIConnProperty(in_infoType, property));
                m_connection->GetDSIConnection().SetProperty(property, std::move(in_value));
            }

            void SetMaximum(SQLUSMALLINT in_infoType, std::uint16_t in_maximum)
            {
                SetInfo(in_infoType, AttributeData::MakeNewUInt16AttributeData(in_maximum));
            }

            // Stores the text as given, whatever its length, so a test can also install an escape
            // that the pattern checks must refuse.
            void SetEscape(const char16_t* in_escape)
            {
                SetInfo(SQL_SEARCH_PATTERN_ESCAPE, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_escape)));
            }

            /// The SQLSTATE both checks give ("" when both pass).
            std::string Check(std::int32_t in_function, const std::vector<Variant>& in_arguments, bool in_metadataId)
            {
                // The order matters when arguments break both sets of rules: a throw from the
                // parameter validation skips the optional feature check, so the first state is the
                // one returned.
                return SqlStateOf(CaptureFailure([&]() {
                    CatalogFunctionUtilities::ValidateParametersForCatalogFunction(*m_statement, in_function, in_arguments, in_metadataId);
                    CatalogFunctionUtilities::CheckOptionalFeaturesSupportedForCatalogFunction(
                        *m_statement, in_function, in_arguments, in_metadataId);
                }));
            }
        };

        // One row of a case table. m_state is the expected SQLSTATE, empty for a pass, and m_what
        // is printed on a mismatch to tell which row failed.
        struct CatalogCase
        {
            const char* m_what;
            std::int32_t m_function;
            std::vector<Variant> m_arguments;
            bool m_metadataId;
            const char* m_state;
        };

        TEST_F(CatalogFunctionUtilitiesTest, NullNamesByFunctionAndMetadataId)
        {
            // The row with a null catalog expects HY009 with this value in place.
            SetInfo(SQL_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
            // With identifiers off, a null table passes for columns but not for column privileges,
            // primary keys, statistics or special columns. Foreign keys take two triples of
            // catalog, schema and table, so the tables sit at indexes 2 and 5: one null there is
            // enough to fail with identifiers on, while both must be null to fail with them off.
            // Type info has no names to check and passes either way.
            const std::vector<CatalogCase> cases = {
                {"columns, null table, identifiers off", Kelvo::DSI::METADATA_COLUMNS, {Arg(u""), Arg(u""), Arg(nullptr), Arg(u"%")}, false, ""},
                {"columns, null table, identifiers on", Kelvo::DSI::METADATA_COLUMNS, {Arg(u""), Arg(u""), Arg(nullptr), Arg(u"c")}, true, "HY009"},
                {"columns, null catalog, identifiers on", Kelvo::DSI::METADATA_COLUMNS, {Arg(nullptr), Arg(u""), Arg(u"t"), Arg(u"c")}, true, "HY009"},
                {"column privileges, null table", Kelvo::DSI::METADATA_COLUMN_PRIVILEGES, {Arg(u""), Arg(u""), Arg(nullptr), Arg(u"c")}, false, "HY009"},
                {"primary keys, null table", Kelvo::DSI::METADATA_PRIMARY_KEYS, {Arg(u""), Arg(u""), Arg(nullptr)}, false, "HY009"},
                {"statistics, null table", Kelvo::DSI::METADATA_STATISTICS, {Arg(u""), Arg(u""), Arg(nullptr), Arg(u"0"), Arg(u"0")}, false, "HY009"},
                {"special columns, null table", Kelvo::DSI::METADATA_SPECIAL_COLUMNS, {Arg(u"1"), Arg(u""), Arg(u""), Arg(nullptr), Arg(u"0"), Arg(u"0")}, false, "HY009"},
                {"foreign keys, both tables null", Kelvo::DSI::METADATA_FOREIGN_KEYS, {Arg(u""), Arg(u""), Arg(nullptr), Arg(u""), Arg(u""), Arg(nullptr)}, false, "HY009"},
                {"foreign keys, one table null", Kelvo::DSI::METADATA_FOREIGN_KEYS, {Arg(u""), Arg(u""), Arg(u"t"), Arg(u""), Arg(u""), Arg(nullptr)}, false, ""},
                {"foreign keys, one table null, identifiers on", Kelvo::DSI::METADATA_FOREIGN_KEYS, {Arg(u""), Arg(u""), Arg(u"t"), Arg(u""), Arg(u""), Arg(nullptr)}, true, "HY009"},
                {"procedures, null procedure, identifiers on", Kelvo::DSI::METADATA_PROCEDURES, {Arg(u""), Arg(u""), Arg(nullptr)}, true, "HY009"},
                {"procedure columns, null column, identifiers on", Kelvo::DSI::METADATA_PROCEDURE_COLUMNS, {Arg(u""), Arg(u""), Arg(u"p"), Arg(nullptr)}, true, "HY009"},
                {"type info", Kelvo::DSI::METADATA_TYPE_INFO, {Arg(u"0")}, true, ""},
            };
            for (const CatalogCase& entry : cases)
            {
                // Check returns a std::string, so the expected C string is compared by content and
                // not by address. EXPECT_EQ lets the remaining rows run after a mismatch.
                EXPECT_EQ(entry.m_state, Check(entry.m_function, entry.m_arguments, entry.m_metadataId)) << entry.m_what;
            }
        }

        // With a limit of 5, each case sits on or just past the boundary, so a change in how one
        // character is counted shows up as a changed state.
        TEST_F(CatalogFunctionUtilitiesTest, PatternLengthsCountEscapesAndPercentSigns)
        {
            SetMaximum(SQL_MAX_TABLE_NAME_LEN, 5);
            // The C++ literal is a single backslash, which makes it a valid one-character escape.
            SetEscape(u"\\");
            // Two letters, the escape, an underscore, two letters: five as a pattern, six as
            // an identifier.
            const std::vector<Variant> escaped = {Arg(u""), Arg(u""), Arg(u"ab\\_cd"), Arg(u"")};
            EXPECT_EQ("", Check(Kelvo::DSI::METADATA_TABLES, escaped, false));
            // The same arguments fail here because with identifiers on the backslash is an
            // ordinary character: a, b, backslash, underscore, c, d make six against a limit of 5.
            EXPECT_EQ("HY090", Check(Kelvo::DSI::METADATA_TABLES, escaped, true));
            // Percent signs count nothing; the table name of SQLPrimaryKeys is never a pattern.
            EXPECT_EQ("", Check(Kelvo::DSI::METADATA_TABLES, {Arg(u""), Arg(u""), Arg(u"%%%%%%%%"), Arg(u"")}, false));
            // Six percent signs count as six characters here, one over the limit, although eight
            // of them passed as a table pattern above.
            EXPECT_EQ("HY090", Check(Kelvo::DSI::METADATA_PRIMARY_KEYS, {Arg(u""), Arg(u""), Arg(u"%%%%%%")}, false));
            // An escape at the end counts, and escapes itself.
            EXPECT_EQ("", Check(Kelvo::DSI::METADATA_TABLES, {Arg(u""), Arg(u""), Arg(u"a\\\\bc\\"), Arg(u"")}, false));
            // Both this name and the pattern above have six characters. The pattern counts as
            // five, namely a, one escaped backslash, b, c and the trailing backslash, while six
            // plain letters exceed the limit.
            EXPECT_EQ("HY090", Check(Kelvo::DSI::METADATA_TABLES, {Arg(u""), Arg(u""), Arg(u"abcdef"), Arg(u"")}, false));
            // A pattern length needs a one-character escape.
            SetEscape(u"\\\\");
            // The escape is now two backslashes, so the pattern that passed with a single one is
            // refused with 22019 instead of being measured.
            EXPECT_EQ("22019", Check(Kelvo::DSI::METADATA_TABLES, escaped, false));
            SetEscape(u"");
            // The name t contains nothing to escape, yet the call is refused: the escape is
            // checked whether or not the pattern uses it.
            EXPECT_EQ("22019", Check(Kelvo::DSI::METADATA_COLUMNS, {Arg(u""), Arg(u""), Arg(u"t"), Arg(u"")}, false));
            // Identifiers need none.
            EXPECT_EQ("", Check(Kelvo::DSI::METADATA_TABLES, {Arg(u""), Arg(u""), Arg(u"t"), Arg(u"")}, true));
        }

        TEST_F(CatalogFunctionUtilitiesTest, CatalogsAndSchemasOnADataSourceWithoutThem)
        {
            // Both features are off for every row below, so a catalog or schema counted as named
            // gives HYC00.
            Kelvo::DSI::DSIPropertyUtilities::SetCatalogSupport(&m_connection->GetDSIConnection(), false);
            Kelvo::DSI::DSIPropertyUtilities::SetSchemaSupport(&m_connection->GetDSIConnection(), false);
            // A lone percent sign is accepted for SQLTables as a pattern, but becomes an ordinary
            // name with identifiers on, and column privileges refuse it as a schema even with them
            // off. The foreign keys row names only the second catalog, at index 3, which shows
            // that both triples are checked. Special columns carry an extra leading argument, so
            // their schema is at index 2.
            const std::vector<CatalogCase> cases = {
                {"tables, catalog %", Kelvo::DSI::METADATA_TABLES, {Arg(u"%"), Arg(u""), Arg(u""), Arg(u"")}, false, ""},
                {"tables, catalog % as identifier", Kelvo::DSI::METADATA_TABLES, {Arg(u"%"), Arg(u""), Arg(u""), Arg(u"")}, true, "HYC00"},
                {"tables, catalog named", Kelvo::DSI::METADATA_TABLES, {Arg(u"c"), Arg(u""), Arg(u""), Arg(u"")}, false, "HYC00"},
                {"tables, schema %", Kelvo::DSI::METADATA_TABLES, {Arg(u""), Arg(u"%"), Arg(u""), Arg(u"")}, false, ""},
                {"column privileges, schema %", Kelvo::DSI::METADATA_COLUMN_PRIVILEGES, {Arg(u""), Arg(u"%"), Arg(u"t"), Arg(u"")}, false, "HYC00"},
                {"foreign keys, foreign catalog", Kelvo::DSI::METADATA_FOREIGN_KEYS, {Arg(u""), Arg(u""), Arg(u"t"), Arg(u"c"), Arg(u""), Arg(u"")}, false, "HYC00"},
                {"special columns, schema", Kelvo::DSI::METADATA_SPECIAL_COLUMNS, {Arg(u"1"), Arg(nullptr), Arg(u"s"), Arg(u"t"), Arg(u"0"), Arg(u"0")}, false, "HYC00"},
                {"null names are not named", Kelvo::DSI::METADATA_COLUMNS, {Arg(nullptr), Arg(nullptr), Arg(u"t"), Arg(u"c")}, false, ""},
            };
            for (const CatalogCase& entry : cases)
            {
                EXPECT_EQ(entry.m_state, Check(entry.m_function, entry.m_arguments, entry.m_metadataId)) << entry.m_what;
            }
        }

        // SQLTables has special argument combinations that list catalogs, schemas or table types
        // instead of tables. Each is expected to turn METADATA_TABLES into its own id, and other
        // combinations to leave it as it is.
        TEST_F(CatalogFunctionUtilitiesTest, TheTablesEnumerationsAreRefinedOnlyWithoutIdentifiers)
        {
            struct RefineCase
            {
                std::vector<Variant> m_arguments;
                bool m_metadataId;
                std::int32_t m_expected;
            };
            // The percent sign's position picks the list: index 0 for catalogs, 1 for schemas, 3
            // for table types. The fourth row repeats the first with identifiers on and stays
            // METADATA_TABLES.
            const RefineCase cases[] = {
                {{Arg(u"%"), Arg(u""), Arg(u""), Arg(nullptr)}, false, Kelvo::DSI::METADATA_CATALOGS_ONLY},
                {{Arg(u""), Arg(u"%"), Arg(u""), Arg(nullptr)}, false, Kelvo::DSI::METADATA_SCHEMAS_ONLY},
                {{Arg(u""), Arg(u""), Arg(u""), Arg(u"%")}, false, Kelvo::DSI::METADATA_TABLE_TYPES_ONLY},
                {{Arg(u"%"), Arg(u""), Arg(u""), Arg(nullptr)}, true, Kelvo::DSI::METADATA_TABLES},
                // A null argument is not an empty one.
                {{Arg(u"%"), Arg(nullptr), Arg(u""), Arg(nullptr)}, false, Kelvo::DSI::METADATA_TABLES},
            };
            for (const RefineCase& entry : cases)
            {
                EXPECT_EQ(entry.m_expected, CatalogFunctionUtilities::ResolveTablesSpecialCase(
                                                Kelvo::DSI::METADATA_TABLES, entry.m_arguments, entry.m_metadataId));
            }
            // The catalog list passes every check even where catalogs are not supported.
            Kelvo::DSI::DSIPropertyUtilities::SetCatalogSupport(&m_connection->GetDSIConnection(), false);
            // The first row has a percent sign as its catalog, and support was switched off just
            // above. The call must still return the refined id, not throw HYC00.
            EXPECT_EQ(
                Kelvo::DSI::METADATA_CATALOGS_ONLY,
                CatalogFunctionUtilities::CheckCatalogFunction(*m_statement, Kelvo::DSI::METADATA_TABLES, cases[0].m_arguments));
        }

        TEST_F(CatalogFunctionUtilitiesTest, TheNullCatalogFilterEscapesPatternCharacters)
        {
            // The current catalog contains both pattern characters and the escape itself, so one
            // value exercises each kind of escaping.
            m_connection->GetDSIConnection().SetProperty(
                Kelvo::DSI::DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"my_cat%\\x")));
            SetEscape(u"\\");
            // With the last argument true, a backslash goes before the underscore, the percent
            // sign and the existing backslash, turning 9 characters into 12. Without the last of
            // these, the backslash before x would read as an escape.
            EXPECT_EQ(
                kelvo_wstring(u"my\\_cat\\%\\\\x"),
                CatalogFunctionUtilities::GetFilterForNullCatalog(Kelvo::DSI::METADATA_COLUMNS, *m_statement, true));
            // With the last argument false the name comes back unchanged, although the same escape
            // is set.
            EXPECT_EQ(
                kelvo_wstring(u"my_cat%\\x"),
                CatalogFunctionUtilities::GetFilterForNullCatalog(Kelvo::DSI::METADATA_COLUMNS, *m_statement, false));
        }

        TEST_F(CatalogFunctionUtilitiesTest, CatalogFunctionNamesAndTables)
        {
            const Kelvo::ODBC::CatalogFunctionInfo& info = Kelvo::ODBC::CatalogFunctionInfo::GetInstance();
            EXPECT_STREQ("SQLTables (schemas)", info.GetCatalogFunctionName(2));
            EXPECT_STREQ("SQLGetTypeInfo", info.GetCatalogFunctionName(13));
            EXPECT_EQ(Kelvo::DSI::METADATA_FOREIGN_KEYS, info.GetDSIMetadataTableIdForCatalogFunctionId(7));
            // Id 14 has no metadata table, and the lookup throws with the general state HY000
            // instead of returning a default.
            EXPECT_EQ("HY000", SqlStateOf(CaptureFailure([&]() { info.GetDSIMetadataTableIdForCatalogFunctionId(14); })));
        }

        TEST_F(CatalogFunctionUtilitiesTest, ACatalogFunctionThroughTheExportIsCheckedFirst)
        {
            // The attribute is an integer passed by value in the pointer argument, hence the cast.
            // It makes the names of the following call identifiers, for which a null table is an
            // error.
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0));
            std::vector<SQLWCHAR> schema = Wide(u"s");
            // The schema is given but the table is null, which would be allowed for columns with
            // identifiers off.
            EXPECT_EQ(SQL_ERROR, SQLColumnsW(m_stmt, nullptr, 0, schema.data(), SQL_NTS, nullptr, 0, nullptr, 0));
            // ElementsAre also fixes the number of states: the refused call must leave exactly
            // one.
            EXPECT_THAT(StatementStates(), ::testing::ElementsAre("HY009"));
        }
    }
}
