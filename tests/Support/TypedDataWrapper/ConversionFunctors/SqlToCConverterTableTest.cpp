/*
 * Checks how a pair of SQL and C types leads to a converter and to the settings that converter
 * runs with. Text tables of cells, families and member names hold the expected grid; the tests
 * expand them and compare them with the converter factory, the recipe constants and the character
 * converter choice. Metadata and a flags source feed the settings, and a recording flags source
 * logs its questions so that their order can be compared as well. The fixture supplies the
 * factories, and state set on them or on the global driver manager encoding is put back before the
 * data behind it goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sqlext.h>

#include "../TDWTestHelpers.h"
#include "../ValueTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCConverterRecipes.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        using FunctorTest::TableCells;
        using FunctorTest::TableRanges;

        // The filled cells, row by row, as the table of the converter table lists them.
        const char* const TABLE_ROWS =
            "39:0-34; 40:0-14,16-34; 41:0-34; 42-44:0-14,16-34; 45:0-17,21-33; 46-48:0,2,3; 49-54:0-17,21-33;"
            "55:0-17,21-28,30-33; 56-61:0-17,21-33; 62:0,2,3,18,20; 63:0,2,3,19,20; 64:0,2,3,18-20;"
            "65:0,2-15,21-29,31; 66-68:0,2,3,21-29,31; 69:0,2-15,21-29,31; 70-71:0,2,3,21-29,31;"
            "72:0,2-6,8-15,21-29,31; 73:0,2,3,21-29,31; 74:0,2-15,30,32,33; 75:0,2-15,21-29,31;"
            "76:0,2-15,30,32,33; 77:0,2,3,30,32,33; 78:0,2,3,34";

        // The cells of each family (1 to 29) as the factories' family table lists them.
        const char* const TABLE_FAMILIES[] = {
            "",
            "39,41:1,5-19,34; 40:1,5-14,16-19,34; 45,49-50:1,22-24,26-27,29,33; 51-54,56-58:1,5-17,22-24,26-27,29,33;"
            "55:1,5-17,22-24,26-27,33; 59-61:0-1,5-17,22-24,26-27,29,33; 62:0,18,20",
            "39-44,49-50,59-64,66-68,70-71,73,77:3; 45:0,3-17; 46-48,51-58:0,3; 65,69,74-76:3,5-15; 72:3,5-6,8-15; 78:0,3,34",
            "65-73,75:21-29,31; 74,76-77:30,32-33",
            "42-44:1,5-14,16-19,34",
            "51-58:21,25,28,30-32",
            "39-41:21-33",
            "42-44:21-33",
            "45,49-50,59-61:21,25,28,30-32",
            "49-50:5-17; 59-62:2",
            "51-61:4",
            "65-67,69-70,72,74,76-77:2",
            "65-67,69-70,72,74,76-77:0",
            "51-58:2",
            "45-48,78:2",
            "63:19-20; 64:18-20",
            "65,69,72,74,76:4",
            "39-41,75:4",
            "68,71,73,75:2",
            "68,71,73,75:0",
            "39-41:20",
            "42-44:4",
            "42-44:20",
            "49-50:2",
            "49-50:4",
            "49-50:0",
            "63:2",
            "63:0",
            "64:2",
            "64:0"};

        // The values of each family, in member order, as the family table names them.
        const char* const TABLE_FAMILY_VALUES[] = {
            "",
            "",
            "octet",
            "srcLead,tgtLead,srcPrec,tgtPrec",
            "srcEnc",
            "tgtLead",
            "tgtLead,tgtPrec,parser",
            "tgtLead,srcEnc,tgtPrec,parser",
            "tgtLead,tgtPrec",
            "tgtEnc",
            "tgtPrec,tgtScale",
            "srcLead,octet,dmEnc,pad",
            "srcLead,octet,pad",
            "octet,tgtEnc",
            "dmEnc,octet",
            "srcPrec,tgtPrec",
            "tgtScale,tgtPrec,srcLead",
            "srcPrec,tgtScale,tgtPrec",
            "srcLead,srcPrec,octet,dmEnc,pad",
            "srcLead,srcPrec,octet,pad",
            "tgtPrec",
            "srcEnc,srcPrec,tgtScale,tgtPrec",
            "srcEnc,tgtPrec",
            "tgtEnc,keepLead,truncZero",
            "srcPrec,tgtPrec,tgtScale",
            "keepLead,truncZero",
            "srcPrec,tgtPrec,tgtEnc,keepTime",
            "srcPrec,tgtPrec,keepTime",
            "srcPrec,tgtEnc,keepTimestamp",
            "srcPrec,tgtPrec,keepTimestamp"};

        /// A flags source that answers as set and writes each question into a shared log.
        class TableRecordingFlags : public IConversionFlagsSource
        {
        public:
            // The log is kept by reference, so it has to be declared before the sources that write
            // to it and outlive them. Two sources may share one log, which is how the order
            // between them becomes visible.
            TableRecordingFlags(std::string in_name, std::vector<std::string>& io_log, bool in_answer) :
                m_answer(in_answer), m_name(std::move(in_name)), m_log(io_log)
            {
            }

            bool KeepNumStringLeadingZero() const override
            {
                return Answer("KeepNumStringLeadingZero");
            }

            bool TruncateNumStringZero() const override
            {
                return Answer("TruncateNumStringZero");
            }

            bool PadLeadingIntervalField() const override
            {
                return Answer("PadLeadingIntervalField");
            }

            bool KeepTimestampStringFractionZero() const override
            {
                return Answer("KeepTimestampStringFractionZero");
            }

            bool KeepTimeStringFractionZero() const override
            {
                return Answer("KeepTimeStringFractionZero");
            }

            // Public so that a test can change the answer between two calls without building a new
            // source.
            bool m_answer;

        private:
            bool Answer(const char* in_question) const
            {
                // An entry is the source's name, a dot and the method's name, for example
                // "factory.PadLeadingIntervalField". The tests compare these strings literally, so
                // renaming a method means changing its string and the expected logs together.
                m_log.push_back(m_name + "." + in_question);
                return m_answer;
            }

            std::string m_name;
            // Being a reference, it can be appended to from the const methods of the interface
            // without a mutable member.
            std::vector<std::string>& m_log;
        };

        /// The recipe's members as the names of the values table.
        std::string TableMemberNames(std::uint32_t in_members)
        {
            using namespace SqlToCRecipes;
            // Maps one recipe bit to the short name used in TABLE_FAMILY_VALUES. A bit without an
            // entry adds nothing to the text, so a new recipe member needs a line here before the
            // comparison can notice it.
            const std::pair<std::uint32_t, const char*> names[] = {
                {TARGET_OCTET_LENGTH, "octet"}, {SOURCE_LEADING_PRECISION, "srcLead"},
                {TARGET_LEADING_PRECISION, "tgtLead"}, {SOURCE_PRECISION, "srcPrec"}, {TARGET_PRECISION, "tgtPrec"},
                {TARGET_SCALE, "tgtScale"}, {SOURCE_ENCODING, "srcEnc"}, {TARGET_ENCODING, "tgtEnc"},
                {DRIVER_MANAGER_ENCODING, "dmEnc"}, {KEEP_NUM_STRING_LEADING_ZERO, "keepLead"},
                {TRUNCATE_NUM_STRING_ZERO, "truncZero"}, {PAD_LEADING_INTERVAL_FIELD, "pad"},
                {KEEP_TIMESTAMP_STRING_FRACTION_ZERO, "keepTimestamp"}, {KEEP_TIME_STRING_FRACTION_ZERO, "keepTime"},
                {INTERVAL_PARSER, "parser"}};
            // The set sorts the names, which makes the result independent of the order of the
            // bits. TableSortedNames sorts the expected list the same way, so the two texts can be
            // compared directly.
            std::set<std::string> set;
            for (const auto& [bit, name] : names)
            {
                if (0 != (in_members & bit))
                {
                    set.insert(name);
                }
            }
            std::string text;
            for (const std::string& name : set)
            {
                // The comma goes in front of each name except the first, so the text has no
                // trailing separator.
                text += (text.empty() ? "" : ",") + name;
            }
            return text;
        }

        // Brings a comma-separated list into the order TableMemberNames produces:
        // "tgtScale,tgtPrec,srcLead" becomes "srcLead,tgtPrec,tgtScale". This lets the values
        // table keep its member order. A name given twice would collapse into one, and spaces are
        // not trimmed, so the lists are written without them.
        std::string TableSortedNames(const std::string& in_list)
        {
            std::set<std::string> set;
            std::stringstream stream(in_list);
            std::string item;
            while (std::getline(stream, item, ','))
            {
                set.insert(item);
            }
            std::string text;
            for (const std::string& name : set)
            {
                text += (text.empty() ? "" : ",") + name;
            }
            return text;
        }
    }

    class SqlToCConverterTableTest : public ::testing::Test
    {
    protected:
        // GoogleTest builds a new fixture object for each test, so a flags source or type set on
        // these members does not carry over into the next test.
        SqlTypeMetadataFactory m_sqlMetadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlCTypeMetadataFactory m_cMetadataFactory{nullptr, ENC_UTF8};
        SqlConverterFactory m_converterFactory;
        Testing::RecordingWarningListener m_listener;
    };

    // Every pair of the 81 × 81 table: the cells of the table build a converter, every other
    // pair raises the unsupported-conversion error naming both types. The metadata carry the
    // type indexes themselves, so the index 7 and 15 columns are reached too.
    TEST_F(SqlToCConverterTableTest, EveryPairBuildsOrRaisesAsTheTableSays)
    {
        // A cell is one number, source index times TDW_TYPE_COUNT plus target index. With 81
        // types, row 39 and column 2 give 39 * 81 + 2 = 3161.
        const std::set<int> filled = TableCells(TABLE_ROWS);
        // Guards the table text itself: a mistyped range would otherwise quietly change what the
        // loops below expect. The 887 cells are the 875 of the family table plus 12 character
        // cells.
        ASSERT_EQ(887u, filled.size());
        // One source and one target serve the whole grid; the loops only change the type index in
        // their metadata. SQL_BIGINT and SQL_C_CHAR are just starting values, and the metadata
        // must outlive the data objects that were given pointers to them.
        std::unique_ptr<SqlTypeMetadata> sourceMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_BIGINT);
        SqlFixedLengthType<std::int64_t> source(sourceMeta.get());
        SqlCTypeMetadata targetMeta(SQL_C_CHAR);
        SqlCData target(&m_cMetadataFactory, &targetMeta);
        std::size_t built = 0;
        for (int s = 0; s < TDW_TYPE_COUNT; ++s)
        {
            for (int c = 0; c < TDW_TYPE_COUNT; ++c)
            {
                // The default type stands for another C type instead of having a column of its
                // own; DefaultCTypeConvertsAsTheExplicitType covers how it converts.
                if (TDW_C_DEFAULT == c)
                {
                    continue;
                }
                if ((TDW_C_CUSTOM == c) || (TDW_SQL_CUSTOM == s))
                {
                    // Driver-defined types: no cell (their names come from the driver).
                    EXPECT_FALSE(m_converterFactory.HasSqlToCConverter(static_cast<TDWType>(s), static_cast<TDWType>(c)));
                    continue;
                }
                // Adds the pair to the message of each failure inside this iteration, which is
                // needed to find one cell among thousands.
                SCOPED_TRACE(std::to_string(s) + " -> " + std::to_string(c));
                sourceMeta->SetTDWType(static_cast<TDWType>(s));
                targetMeta.SetTDWType(static_cast<TDWType>(c));
                // The same formula as the cell numbers from TableCells, so both sides have to use
                // TDW_TYPE_COUNT as the row width.
                const bool expected = (0 != filled.count(s * TDW_TYPE_COUNT + c));
                // The query and the creation below are checked separately, so they cannot drift
                // apart: a pair reported as present must build, and a pair reported as absent must
                // raise.
                EXPECT_EQ(expected, m_converterFactory.HasSqlToCConverter(static_cast<TDWType>(s), static_cast<TDWType>(c)));
                std::unique_ptr<ISqlToCConverter> converter;
                const Testing::RaisedError error = Testing::CatchError(
                    [&] { converter = m_converterFactory.CreateNewSqlToCConverter(source, target, &m_listener); });
                if (expected)
                {
                    EXPECT_EQ("<none>", error.m_key);
                    EXPECT_NE(nullptr, converter);
                    built += (nullptr != converter) ? 1 : 0;
                }
                else
                {
                    EXPECT_EQ("DataConvAlgorithmNotSupported", error.m_key);
                    const TypeConversionInfo& info = m_converterFactory.GetTypeConversionInfo();
                    // The order of the parameters matters: the source type's name comes first, the
                    // target's second. Both are read from the metadata as retyped for this pair.
                    EXPECT_EQ(
                        (std::vector<std::string>{
                            info.GetNameStringForTypeMetadata(sourceMeta.get()).GetAsUTF8(),
                            info.GetNameStringForTypeMetadata(&targetMeta).GetAsUTF8()}),
                        error.m_parameters);
                }
            }
        }
        // Counts converters that were really created. It also catches a filled cell that the skips
        // for default and custom types would have hidden from the loop.
        EXPECT_EQ(887u, built);
    }

    // The gaps of the table, with real metadata: SQL_VARCHAR has no SQL_C_LONG (index 15)
    // cell while SQL_CHAR has; SQL_INTERVAL_MINUTE no SQL_C_TINYINT (index 7) cell.
    TEST_F(SqlToCConverterTableTest, TheGapsNameBothTypes)
    {
        struct Gap
        {
            std::int16_t m_sqlType;
            // The C type is given by its internal index, while the SQL type above is the ODBC
            // code, because the C metadata is retyped after it has been created.
            TDWType m_cIndex;
            const char* m_cName;
            bool m_built;
        };
        // Each gap stands next to a close neighbour that does build, such as SQL_VARCHAR beside
        // SQL_CHAR for SQL_C_LONG. A missing cell is thereby told apart from a whole row or column
        // that fails. In the table text, the gap at index 15 shows as "0-14,16-34" and the one at
        // index 7 as "2-6,8-15".
        const Gap gaps[] = {
            {SQL_VARCHAR, TDW_C_LONG, "SQL_C_LONG", false},
            {SQL_CHAR, TDW_C_LONG, "SQL_C_LONG", true},
            {SQL_WVARCHAR, TDW_C_LONG, "SQL_C_LONG", false},
            {SQL_INTERVAL_MINUTE, TDW_C_TINYINT, "SQL_C_TINYINT", false},
            {SQL_INTERVAL_MINUTE, TDW_C_STINYINT, "SQL_C_STINYINT", true},
            {SQL_INTERVAL_HOUR, TDW_C_TINYINT, "SQL_C_TINYINT", true},
            {SQL_INTEGER, TDW_C_INTERVAL_MINUTE_TO_SECOND, "SQL_C_INTERVAL_MINUTE_TO_SECOND", false},
            {SQL_BIGINT, TDW_C_INTERVAL_MINUTE_TO_SECOND, "SQL_C_INTERVAL_MINUTE_TO_SECOND", true}};
        for (const Gap& gap : gaps)
        {
            SCOPED_TRACE(std::string(gap.m_cName) + " from " + std::to_string(gap.m_sqlType));
            std::unique_ptr<SqlTypeMetadata> sourceMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(gap.m_sqlType);
            SqlFixedLengthType<std::int64_t> source(sourceMeta.get());
            std::unique_ptr<SqlCTypeMetadata> targetMeta = m_cMetadataFactory.CreateNewSqlCTypeMetadata(SQL_C_SLONG);
            // Replaces the index that came with SQL_C_SLONG, so the lookup goes to the exact
            // column named in the case.
            targetMeta->SetTDWType(gap.m_cIndex);
            SqlCData target(&m_cMetadataFactory, targetMeta.get());
            const Testing::RaisedError error =
                Testing::CatchError([&] { m_converterFactory.CreateNewSqlToCConverter(source, target, &m_listener); });
            if (gap.m_built)
            {
                EXPECT_EQ("<none>", error.m_key);
                // A pair that builds has no parameters to look at, so the checks on the message
                // are skipped.
                continue;
            }
            EXPECT_EQ("DataConvAlgorithmNotSupported", error.m_key);
            // Stops the test here if the count is wrong, since the next checks index into the
            // vector.
            ASSERT_EQ(2u, error.m_parameters.size());
            EXPECT_EQ(gap.m_cName, error.m_parameters[1]);
            // rfind with position 0 can match only at the start, so this asks whether the source
            // name begins with "SQL_".
            EXPECT_EQ(0u, error.m_parameters[0].rfind("SQL_", 0));
        }
    }

    // The recipe grid against the family table: every typed cell in exactly its family, the
    // family's values as the table names them.
    TEST(SqlToCRecipeGridTest, FamiliesAndTheirValuesMatchTheTable)
    {
        std::map<int, int> familyOfCell;
        // Families are numbered from 1, and the first entry of both text tables is a filler, so a
        // family number is used as the index directly.
        for (int family = 1; family <= 29; ++family)
        {
            for (int cell : TableCells(TABLE_FAMILIES[family]))
            {
                // emplace refuses a key that is already present, so its false result reveals a
                // cell listed under two families. The first family stays in the map.
                EXPECT_TRUE(familyOfCell.emplace(cell, family).second) << "cell " << cell << " in two families";
            }
            EXPECT_EQ(TableSortedNames(TABLE_FAMILY_VALUES[family]), TableMemberNames(SqlToCRecipes::FAMILY_MEMBERS[family]))
                << "family " << family;
        }
        // The twelve character to character cells are missing from the family table, which
        // explains the difference from the 887 filled cells.
        EXPECT_EQ(875u, familyOfCell.size());
        const std::set<int> filled = TableCells(TABLE_ROWS);
        for (int cell = 0; cell < TDW_TYPE_COUNT * TDW_TYPE_COUNT; ++cell)
        {
            // Undoes the cell formula: 3161 / 81 is row 39 and 3161 % 81 is column 2.
            const int s = cell / TDW_TYPE_COUNT;
            const int c = cell % TDW_TYPE_COUNT;
            const auto found = familyOfCell.find(cell);
            // Six source rows, 39 to 44, times the two target columns 0 and 2 make the twelve
            // character cells. They carry a marker of their own instead of a numbered family,
            // because their converter depends on the encodings.
            const bool isCharacter = (s >= 39) && (s <= 44) && ((0 == c) || (2 == c));
            // The family table is asked first, then the character rule; whatever neither claims
            // must have no converter. Cell 3161 is in no family and ends as
            // CHARACTER_TO_CHARACTER, while row 39 with column 20 is found in family 20.
            const int expected = (familyOfCell.end() != found) ? found->second
                                 : isCharacter                  ? SqlToCRecipes::CHARACTER_TO_CHARACTER
                                                                : SqlToCRecipes::NO_CONVERTER;
            EXPECT_EQ(expected, SqlToCRecipes::FamilyOf(s, c)) << s << " -> " << c;
            // Ties the two text tables together: a cell is filled in TABLE_ROWS exactly when the
            // grid gives it some family, the character marker included.
            EXPECT_EQ(0 != filled.count(cell), SqlToCRecipes::NO_CONVERTER != SqlToCRecipes::FamilyOf(s, c));
        }
    }

    // Distinct metadata values land in exactly the members of each family's recipe; every
    // other value keeps its default.
    TEST_F(SqlToCConverterTableTest, DistinctValuesLandInTheRecipesMembersOnly)
    {
        // The driver manager encoding is global to the process, so the old value is kept here and
        // put back after the loop. The checks in between are EXPECT ones, which let the test go on
        // to the restore after a failure.
        const EncodingType savedDriverManager = kelvo_wstring::GetDriverManagerEncoding();
        kelvo_wstring::SetDriverManagerEncoding(ENC_UTF16_BE);
        std::vector<std::string> log;
        // Answers true to each question, so a flag that ends up set points to its bit in the
        // recipe.
        TableRecordingFlags flags("factory", log, true);
        std::unique_ptr<SqlTypeMetadata> source = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_INTERVAL_DAY_TO_SECOND);
        // The numbers 7, 5, 4, 3, 2 and 77 all differ, so a value that lands in the wrong setting
        // cannot pass for the right one. Keep them distinct when adding a value.
        source->SetIntervalPrecision(7);
        source->SetPrecision(5);
        source->SetEncoding(ENC_LATIN1);
        SqlCTypeMetadata target(SQL_C_CHAR);
        target.SetIntervalPrecision(4);
        target.SetPrecision(3);
        target.SetScale(2);
        target.SetEncoding(ENC_UTF32_BE);
        target.SetBufferLength(77);

        // Gives the expected value for settings whose bit is absent from the recipe, so the test
        // need not repeat the defaults.
        const SqlToCFunctorSettings defaults;
        for (std::uint8_t family = 1; family <= SqlToCRecipes::FAMILY_COUNT; ++family)
        {
            // Cast to int because a std::uint8_t would be printed as a character, not as a number.
            SCOPED_TRACE(static_cast<int>(family));
            const std::uint32_t members = SqlToCRecipes::FAMILY_MEMBERS[family];
            // Turns one recipe bit into a yes or no, which picks between the metadata's value and
            // the default in the checks below.
            const auto has = [members](std::uint32_t in_bit) { return 0 != (members & in_bit); };
            using namespace SqlToCRecipes;
            const SqlToCFunctorSettings settings = MakeSqlToCFunctorSettings(members, *source, target, &flags);
            EXPECT_EQ(has(TARGET_OCTET_LENGTH) ? 77 : defaults.m_bufferLength, settings.m_bufferLength);
            EXPECT_EQ(has(SOURCE_LEADING_PRECISION) ? 7 : defaults.m_sourceLeadingPrecision, settings.m_sourceLeadingPrecision);
            EXPECT_EQ(has(TARGET_LEADING_PRECISION) ? 4 : defaults.m_leadingPrecision, settings.m_leadingPrecision);
            EXPECT_EQ(has(SOURCE_PRECISION) ? 5 : defaults.m_sourcePrecision, settings.m_sourcePrecision);
            EXPECT_EQ(has(TARGET_PRECISION) ? 3 : defaults.m_targetPrecision, settings.m_targetPrecision);
            // The target precision bit fills two settings, the general target precision and the
            // seconds precision, so both follow the same condition.
            EXPECT_EQ(has(TARGET_PRECISION) ? 3 : defaults.m_secondsPrecision, settings.m_secondsPrecision);
            EXPECT_EQ(has(TARGET_SCALE) ? 2 : defaults.m_targetScale, settings.m_targetScale);
            EXPECT_EQ(has(SOURCE_ENCODING) ? ENC_LATIN1 : defaults.m_sourceEncoding, settings.m_sourceEncoding);
            EXPECT_EQ(has(TARGET_ENCODING) ? ENC_UTF32_BE : defaults.m_targetEncoding, settings.m_targetEncoding);
            // This value comes from the global encoding set at the start of the test, not from the
            // source or target metadata.
            EXPECT_EQ(has(DRIVER_MANAGER_ENCODING) ? ENC_UTF16_BE : defaults.m_driverManagerEncoding, settings.m_driverManagerEncoding);
            EXPECT_EQ(has(KEEP_NUM_STRING_LEADING_ZERO), settings.m_keepLeadingZero);
            // Stays false for a family without this bit, although a family that has it gets true
            // when no flags source exists.
            EXPECT_EQ(has(TRUNCATE_NUM_STRING_ZERO), settings.m_truncateZero);
            EXPECT_EQ(has(PAD_LEADING_INTERVAL_FIELD), settings.m_padLeadingField);
            // The time and the timestamp flag share one setting, so either bit is enough to set
            // it.
            EXPECT_EQ(has(KEEP_TIME_STRING_FRACTION_ZERO) || has(KEEP_TIMESTAMP_STRING_FRACTION_ZERO), settings.m_keepFractionZero);
        }
        kelvo_wstring::SetDriverManagerEncoding(savedDriverManager);

        // A bound length beyond 32 bits saturates.
        target.SetBufferLength(std::int64_t{1} << 40);
        // 2^40 does not fit into the 32-bit setting and has to become 2147483647. Plain truncation
        // would keep the low 32 bits, which are zero here. The flags source may be null because
        // this recipe has no flag bit.
        EXPECT_EQ(INT32_MAX, MakeSqlToCFunctorSettings(SqlToCRecipes::TARGET_OCTET_LENGTH, *source, target, nullptr).m_bufferLength);
    }

    // The flags: the metadata's own source first, then the factory's, question by question in
    // the order of the interface; the factory's answers win; with neither, the driver's defaults.
    TEST_F(SqlToCConverterTableTest, FlagsAreAskedInOrderAndTheFactorysAnswersWin)
    {
        using namespace SqlToCRecipes;
        std::vector<std::string> log;
        // The two sources give opposite answers into one log: the answers show whose value was
        // kept, the log shows who was asked and when.
        TableRecordingFlags metadataFlags("metadata", log, true);
        TableRecordingFlags factoryFlags("factory", log, false);
        SqlTypeMetadataFactory withFlags(ENC_UTF8, ENC_UTF16_LE);
        // The source is set before the metadata is created from this factory. The fixture's own
        // factory gets none, which yields the unflagged counterpart.
        withFlags.SetConversionFlagsSource(&metadataFlags);
        std::unique_ptr<SqlTypeMetadata> flagged = withFlags.CreateNewSqlTypeMetadata(SQL_NUMERIC);
        std::unique_ptr<SqlTypeMetadata> unflagged = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_NUMERIC);
        SqlCTypeMetadata target(SQL_C_CHAR);
        // Family 25 consists of exactly the two number string flags, keepLead and truncZero, so
        // two questions per source are expected.
        const std::uint32_t numeric = FAMILY_MEMBERS[25];

        // No factory source: the metadata's answers.
        SqlToCFunctorSettings settings = MakeSqlToCFunctorSettings(numeric, *flagged, target, nullptr);
        // Comparing the whole vector checks the order and also that no further question was asked.
        EXPECT_EQ((std::vector<std::string>{"metadata.KeepNumStringLeadingZero", "metadata.TruncateNumStringZero"}), log);
        EXPECT_TRUE(settings.m_keepLeadingZero);
        EXPECT_TRUE(settings.m_truncateZero);

        // Both, answering differently: asked in the same order, the factory's answers hold.
        log.clear();
        settings = MakeSqlToCFunctorSettings(numeric, *flagged, target, &factoryFlags);
        EXPECT_EQ(
            (std::vector<std::string>{"metadata.KeepNumStringLeadingZero", "metadata.TruncateNumStringZero",
                "factory.KeepNumStringLeadingZero", "factory.TruncateNumStringZero"}),
            log);
        // The metadata said true and the factory false, so false here means that the later answer
        // replaced the earlier one.
        EXPECT_FALSE(settings.m_keepLeadingZero);
        EXPECT_FALSE(settings.m_truncateZero);

        // Metadata without a source: skipped.
        log.clear();
        // Flipped to true so that the padding flag checked below can be told from an unset one.
        factoryFlags.m_answer = true;
        // Family 11 has the padding flag as its one question; its other members are read from the
        // metadata and the global encoding.
        settings = MakeSqlToCFunctorSettings(FAMILY_MEMBERS[11], *unflagged, target, &factoryFlags);
        EXPECT_EQ((std::vector<std::string>{"factory.PadLeadingIntervalField"}), log);
        EXPECT_TRUE(settings.m_padLeadingField);

        // Neither: the driver's defaults (only the truncate-zero flag set).
        settings = MakeSqlToCFunctorSettings(numeric, *unflagged, target, nullptr);
        EXPECT_FALSE(settings.m_keepLeadingZero);
        // True without anyone having been asked, so this default is applied while the recipe is
        // read. A settings object whose recipe lacks the bit keeps false.
        EXPECT_TRUE(settings.m_truncateZero);

        // Cells without flags ask nothing; time and timestamp cells ask their own question.
        log.clear();
        (void)MakeSqlToCFunctorSettings(FAMILY_MEMBERS[2], *flagged, target, &factoryFlags);
        // Family 2 has the octet length as its single member. The metadata does carry a source
        // here, so the empty log shows that the recipe decides whether it is asked.
        EXPECT_TRUE(log.empty());
        (void)MakeSqlToCFunctorSettings(FAMILY_MEMBERS[27], *unflagged, target, &factoryFlags);
        (void)MakeSqlToCFunctorSettings(FAMILY_MEMBERS[28], *unflagged, target, &factoryFlags);
        // The log is not cleared between the two calls, so it holds the question of family 27
        // followed by that of family 28. The unflagged metadata adds no entries.
        EXPECT_EQ((std::vector<std::string>{"factory.KeepTimeStringFractionZero", "factory.KeepTimestampStringFractionZero"}), log);
    }

    // Through the table: the cell's maker reads its recipe now and the converter keeps it.
    TEST_F(SqlToCConverterTableTest, TheTablesMakersFillTheirCellsRecipe)
    {
        std::vector<std::string> log;
        TableRecordingFlags factoryFlags("factory", log, true);
        // Has to come before the converter is created, because the flags are asked during
        // creation.
        m_converterFactory.SetConversionFlagsSource(&factoryFlags);
        std::unique_ptr<SqlTypeMetadata> interval = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_INTERVAL_DAY);
        interval->SetIntervalPrecision(3);
        SqlFixedLengthType<std::int64_t> source(interval.get());
        SqlCData target(&m_cMetadataFactory, SQL_C_WCHAR);
        // Set before creation as well; the converter must report this 40 as its buffer length
        // later on.
        target.GetMetadata()->SetBufferLength(40);
        std::unique_ptr<ISqlToCConverter> converter = m_converterFactory.CreateNewSqlToCConverter(source, target, &m_listener);
        // The factory returns the interface, so the cast both proves the concrete type and opens
        // the functor's settings. A different converter type gives null, which the assertion
        // catches before the pointer is used.
        const auto* typed = dynamic_cast<VekSqlToCConverter<SqlToCFunctor<TDW_SQL_INTERVAL_DAY, TDW_C_WCHAR>>*>(converter.get());
        ASSERT_NE(nullptr, typed);
        EXPECT_EQ(3, typed->GetFunctor().GetSettings().m_sourceLeadingPrecision);
        EXPECT_EQ(40, typed->GetFunctor().GetSettings().m_bufferLength);
        EXPECT_TRUE(typed->GetFunctor().GetPadLeadingIntervalField());
        // Convert has not been called at this point, so the entry can only come from creating the
        // converter.
        EXPECT_EQ((std::vector<std::string>{"factory.PadLeadingIntervalField"}), log);
        // The flags source is a local of this test while the factory belongs to the fixture and
        // lives longer, so the pointer is taken back before the source is destroyed.
        m_converterFactory.SetConversionFlagsSource(nullptr);
    }

    // SQL_C_DEFAULT converts as the C type it stands for: an interval keeps its leading
    // precision, narrow text stays in the application's narrow encoding.
    TEST_F(SqlToCConverterTableTest, DefaultCTypeConvertsAsTheExplicitType)
    {
        std::unique_ptr<SqlTypeMetadata> dayMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_INTERVAL_DAY);
        SqlFixedLengthType<TDWSingleFieldInterval> day(dayMeta.get());
        const TDWSingleFieldInterval value(45, false);
        // The value is copied as raw bytes into a buffer typed for the same interval type, so the
        // sizes agree.
        std::memcpy(day.GetBuffer(), &value, sizeof(value));

        std::unique_ptr<SqlTypeMetadata> textMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_CHAR);
        std::unique_ptr<SqlData> text = SqlDataFactory().CreateNewSqlData(textMeta.get());
        text->SetLength(3);
        // Three bytes without a terminator; the length set above says where the text ends.
        std::memcpy(text->GetBuffer(), "abc", 3);

        struct Case
        {
            SqlData* m_source;
            std::int16_t m_explicit;
        };
        const Case cases[] = {{&day, SQL_C_INTERVAL_DAY}, {text.get(), SQL_C_CHAR}};
        // Each source is run with a bound length of 32 and of 0, so the default type is also
        // compared where the target reports no room.
        for (const Case& c : cases)
        for (const std::int64_t bound : {std::int64_t{32}, std::int64_t{0}})
        {
            SCOPED_TRACE(std::to_string(c.m_explicit) + " bound " + std::to_string(bound));
            std::vector<unsigned char> bytes[2];
            std::int64_t lengths[2] = {};
            std::string results[2];
            // Index 0 is the explicit type and index 1 the default type, in this array as in
            // bytes, lengths and results.
            const std::int16_t types[2] = {c.m_explicit, SQL_C_DEFAULT};
            for (int i = 0; i < 2; ++i)
            {
                SqlCData target(&m_cMetadataFactory, types[i]);
                target.GetMetadata()->SetBufferLength(bound);
                // Both buffers start with the same filler, so bytes that neither conversion
                // touched compare equal and a write made by just one of them shows up. The buffer
                // has 32 real bytes even when the bound length is 0.
                bytes[i].assign(32, 0xAA);
                target.SetDataPointer(bytes[i].data());
                std::unique_ptr<ISqlToCConverter> converter =
                    m_converterFactory.CreateNewSqlToCConverter(*c.m_source, target, &m_listener);
                std::unique_ptr<ConversionResult> result = converter->Convert(*c.m_source, target);
                // Convert returns no result object when there is nothing to report, which is
                // recorded as "none" so that both outcomes compare as text.
                results[i] = result ? std::to_string(result->GetConversionState()) : "none";
                lengths[i] = target.GetConvertedLength();
            }
            // With 32 bytes both sources must convert without a result object. With a length of 0
            // the outcome itself is left open, and the checks below ask only that both types
            // agree.
            if (0 != bound)
            {
                EXPECT_EQ("none", results[0]);
            }
            EXPECT_EQ(results[0], results[1]);
            EXPECT_EQ(lengths[0], lengths[1]);
            EXPECT_EQ(bytes[0], bytes[1]);
        }
    }

    // The choice of the character converters for all 141 × 141 pairs of encodings.
    TEST(SqlToCCharacterChoiceTest, EveryPairOfEncodingsAsTheTableChooses)
    {
        // The encodings into which US-ASCII text passes byte for byte.
        const std::set<int> asciiTargets = TableRanges("0,5-16,20,29-31,33-36,40,54-61,68-70,82-83,85-89,91-108,140");
        // Guards the range text against typing errors, as the set decides which pairs from source
        // 7 count as copies.
        ASSERT_EQ(59u, asciiTargets.size());
        // The thirty direct pairs, source × 1000 + target.
        const std::set<int> direct = {1, 2, 3, 4, 5, 6, 96, 1000, 1005, 1006, 1096, 2000, 2005, 2006, 2096, 5000,
            5001, 5002, 5003, 5004, 5006, 5096, 6000, 6001, 6002, 6005, 96000, 96001, 96002, 96005};
        // A key such as 5006 means source 5 and target 6, and 96 means source 0 and target 96.
        // Encodings end at 140, so with a factor of 1000 two pairs cannot share a key.
        ASSERT_EQ(30u, direct.size());
        // ENC_MAX is itself a valid encoding, so the loops include it and cover 0 to 140.
        for (int s = 0; s <= ENC_MAX; ++s)
        {
            for (int t = 0; t <= ENC_MAX; ++t)
            {
                // Copying needs no conversion of bytes: equal encodings, the pair 6 and 96 in both
                // directions, and source 7 into a target of the set. The last rule has one
                // direction: 7 to 6 is a copy, 6 to 7 is not.
                const bool copy = (s == t) || ((6 == s) && (96 == t)) || ((96 == s) && (6 == t)) ||
                                  ((7 == s) && (0 != asciiTargets.count(t)));
                // Copy is tested first, then the direct pairs, and the rest is general. So 5 to 6
                // is direct through key 5006, while 1 to 2 has no key 1002 and goes to the general
                // converter.
                const SqlCharToCFunctor::Kind expected = copy ? SqlCharToCFunctor::KIND_COPY
                                                         : (0 != direct.count(s * 1000 + t)) ? SqlCharToCFunctor::KIND_DIRECT
                                                                                               : SqlCharToCFunctor::KIND_GENERAL;
                EXPECT_EQ(expected, SqlCharToCFunctor::ChooseKind(static_cast<EncodingType>(s), static_cast<EncodingType>(t)))
                    << s << " -> " << t;
            }
        }
    }

    // The twelve cells share one maker; the converter's type follows the encodings alone.
    TEST_F(SqlToCConverterTableTest, CharacterCellsChooseTheirConverterByEncodings)
    {
        struct Case
        {
            std::int16_t m_sqlType;
            EncodingType m_source;
            std::int16_t m_cType;
            EncodingType m_target;
            // The functor's type name as it appears in the error text. It is searched for
            // literally, so the "class " prefix and the missing space after the comma are part of
            // the expectation.
            const char* m_expected;
        };
        // The number in CharToCharIdentEncCvtFunctor follows the code unit: 2 bytes for UTF-16, 4
        // for UTF-32, 1 for the narrow encodings. The two rows from ENC_LATIN1 to ENC_CP1252
        // differ in SQL type alone and expect the same converter.
        const Case cases[] = {
            {SQL_WCHAR, ENC_UTF16_LE, SQL_C_WCHAR, ENC_UTF16_LE, "class Kelvo::Support::CharToCharIdentEncCvtFunctor<2>"},
            {SQL_CHAR, ENC_UTF32_BE, SQL_C_CHAR, ENC_UTF32_BE, "class Kelvo::Support::CharToCharIdentEncCvtFunctor<4>"},
            {SQL_VARCHAR, ENC_CP1252, SQL_C_CHAR, ENC_IBM_5348, "class Kelvo::Support::CharToCharIdentEncCvtFunctor<1>"},
            {SQL_WLONGVARCHAR, ENC_US_ASCII, SQL_C_CHAR, ENC_CESU8, "class Kelvo::Support::CharToCharIdentEncCvtFunctor<1>"},
            {SQL_CHAR, ENC_LATIN1, SQL_C_CHAR, ENC_CP1252, "class Kelvo::Support::OptimizedSqlToCEncodingConverter<5,6>"},
            {SQL_WLONGVARCHAR, ENC_LATIN1, SQL_C_CHAR, ENC_CP1252, "class Kelvo::Support::OptimizedSqlToCEncodingConverter<5,6>"},
            {SQL_WCHAR, ENC_IBM_5348, SQL_C_WCHAR, ENC_UTF16_BE, "class Kelvo::Support::OptimizedSqlToCEncodingConverter<96,2>"},
            {SQL_CHAR, ENC_LATIN1, SQL_C_CHAR, ENC_US_ASCII, "class Kelvo::Support::CharToFromWCharCvtFunctor"},
            {SQL_WCHAR, ENC_UTF16_LE, SQL_C_WCHAR, ENC_UTF16_BE, "class Kelvo::Support::CharToFromWCharCvtFunctor"},
            {SQL_CHAR, ENC_CP1252, SQL_C_WCHAR, ENC_UTF32_LE, "class Kelvo::Support::CharToFromWCharCvtFunctor"}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_expected);
            std::unique_ptr<SqlTypeMetadata> sourceMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(c.m_sqlType);
            sourceMeta->SetEncoding(c.m_source);
            SqlFixedLengthType<std::int64_t> source(sourceMeta.get());
            SqlCData target(&m_cMetadataFactory, c.m_cType);
            // Both encodings must be in the metadata before the factory is called, as they are
            // what the choice is made from.
            target.GetMetadata()->SetEncoding(c.m_target);
            std::unique_ptr<ISqlToCConverter> converter = m_converterFactory.CreateNewSqlToCConverter(source, target, &m_listener);
            // A failed check names the converter's functor: provoke one to read the name.
            SqlCData broken(&m_cMetadataFactory, c.m_cType);
            // A second target is used for the failing call, so the converter was still created
            // from an ordinary one.
            broken.SetDataPointer(nullptr);
            try
            {
                converter->Convert(source, broken);
                // Without this line a Convert that returned normally would skip the name check and
                // let the case pass unnoticed.
                ADD_FAILURE() << "a valid buffer without an address is refused";
            }
            catch (const std::runtime_error& e)
            {
                // The expected text has a space between the functor's name and the closing
                // bracket, as the name is embedded in the converter's own type name.
                EXPECT_NE(std::string::npos, std::string(e.what()).find(std::string("VekSqlToCConverter<") + c.m_expected + " >::Convert"))
                    << e.what();
            }
        }

        // A direct converter checks that the metadata carry its pair.
        std::unique_ptr<SqlTypeMetadata> utf8 = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_CHAR);
        utf8->SetEncoding(ENC_UTF8);
        SqlCTypeMetadata latin1(SQL_C_CHAR);
        latin1.SetEncoding(ENC_LATIN1);
        // The encodings asked for and those in the metadata agree, so a converter is returned.
        EXPECT_NE(nullptr, CreateOptimizedSqlToCEncodingConverter(ENC_UTF8, ENC_LATIN1, *utf8, latin1));
        // This pair has no direct converter and yields null. The metadata do not match it either,
        // yet nothing is thrown, so an unknown pair is turned away before the metadata are
        // checked.
        EXPECT_EQ(nullptr, CreateOptimizedSqlToCEncodingConverter(ENC_UTF16_LE, ENC_UTF16_BE, *utf8, latin1));
        try
        {
            // A direct pair exists for this direction, but the metadata carry the reverse, so the
            // call has to throw instead of returning null.
            CreateOptimizedSqlToCEncodingConverter(ENC_LATIN1, ENC_UTF8, *utf8, latin1);
            ADD_FAILURE() << "the source encoding differs";
        }
        catch (const std::runtime_error& e)
        {
            // The message quotes the failed condition word for word, so renaming the parameter or
            // SourceEnc changes what this looks for. Both encodings differ here, and the one
            // reported is the source.
            EXPECT_NE(std::string::npos, std::string(e.what()).find("in_sqlMetadata.GetEncoding() == SourceEnc"));
        }
    }
}
