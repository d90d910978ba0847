/*
 * Checks two pieces of SQL type knowledge through Google Test: which ODBC types convert to which,
 * and what rows and cells a type-info metadata source yields. The conversion tests compare bit
 * masks and a full source-by-target matrix with the lists declared first, so a type added to those
 * lists must also gain a matrix row. The type-info tests walk a source forward with Move, read
 * cells through typed holders, and script PrepareType through a subclass to drop or repeat rows. A
 * source is walked once, so each test builds its own. Refusals are checked by capturing the thrown
 * failure and comparing its message key.
 */
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIDirection.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/DSIExt/DSIExtTypeInfoMetadataSource.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    const std::vector<std::int16_t> NUMERIC_TYPES = {
        SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT, SQL_FLOAT, SQL_REAL, SQL_DOUBLE, SQL_TINYINT, SQL_BIGINT};
    const std::vector<std::int16_t> YEAR_MONTH = {SQL_INTERVAL_YEAR, SQL_INTERVAL_MONTH, SQL_INTERVAL_YEAR_TO_MONTH};
    const std::vector<std::int16_t> DAY_TIME = {
        SQL_INTERVAL_DAY, SQL_INTERVAL_HOUR, SQL_INTERVAL_MINUTE, SQL_INTERVAL_SECOND, SQL_INTERVAL_DAY_TO_HOUR,
        SQL_INTERVAL_DAY_TO_MINUTE, SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_HOUR_TO_MINUTE, SQL_INTERVAL_HOUR_TO_SECOND,
        SQL_INTERVAL_MINUTE_TO_SECOND};

    // Gives the 39 types the matrix covers: 17 named here plus 9 numeric, 3 year-month and 10
    // day-time. Both date code families are present, such as SQL_DATE (9) and SQL_TYPE_DATE (91).
    std::vector<std::int16_t> AllConversionTypes()
    {
        std::vector<std::int16_t> all = {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_WCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR,
            SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY, SQL_BIT, SQL_DATE, SQL_TIME, SQL_TIMESTAMP, SQL_TYPE_DATE,
            SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_GUID};
        // The groups are taken by pointer so that no vector is copied into the braced list.
        for (const auto* group : {&NUMERIC_TYPES, &YEAR_MONTH, &DAY_TIME})
        {
            all.insert(all.end(), group->begin(), group->end());
        }
        return all;
    }

    // Together the table and the two interval loops cover the same 39 types as AllConversionTypes.
    // The mapping is not one to one: the older and newer code of a date, time or timestamp share a
    // bit, and so do all types of one interval family.
    TEST(SupportedConversions, BitsAreTheOdbcConversionBits)
    {
        const std::vector<std::pair<std::int16_t, std::uint32_t>> bits = {
            {SQL_CHAR, SQL_CVT_CHAR}, {SQL_NUMERIC, SQL_CVT_NUMERIC}, {SQL_DECIMAL, SQL_CVT_DECIMAL},
            {SQL_INTEGER, SQL_CVT_INTEGER}, {SQL_SMALLINT, SQL_CVT_SMALLINT}, {SQL_FLOAT, SQL_CVT_FLOAT},
            {SQL_REAL, SQL_CVT_REAL}, {SQL_DOUBLE, SQL_CVT_DOUBLE}, {SQL_VARCHAR, SQL_CVT_VARCHAR},
            {SQL_LONGVARCHAR, SQL_CVT_LONGVARCHAR}, {SQL_BINARY, SQL_CVT_BINARY}, {SQL_VARBINARY, SQL_CVT_VARBINARY},
            {SQL_BIT, SQL_CVT_BIT}, {SQL_TINYINT, SQL_CVT_TINYINT}, {SQL_BIGINT, SQL_CVT_BIGINT},
            {SQL_DATE, SQL_CVT_DATE}, {SQL_TYPE_DATE, SQL_CVT_DATE}, {SQL_TIME, SQL_CVT_TIME},
            {SQL_TYPE_TIME, SQL_CVT_TIME}, {SQL_TIMESTAMP, SQL_CVT_TIMESTAMP}, {SQL_TYPE_TIMESTAMP, SQL_CVT_TIMESTAMP},
            {SQL_LONGVARBINARY, SQL_CVT_LONGVARBINARY}, {SQL_WCHAR, SQL_CVT_WCHAR},
            {SQL_WLONGVARCHAR, SQL_CVT_WLONGVARCHAR}, {SQL_WVARCHAR, SQL_CVT_WVARCHAR}, {SQL_GUID, SQL_CVT_GUID},
        };
        for (const auto& [type, bit] : bits)
        {
            EXPECT_EQ(bit, DSIExtSupportedConversions::SqlTypeToBitMask(type)) << type;
        }
        for (const std::int16_t type : YEAR_MONTH)
        {
            // The three year-month types must give this one bit. The macro is a signed constant,
            // so the cast gives it the unsigned type the table above uses.
            EXPECT_EQ(static_cast<std::uint32_t>(SQL_CVT_INTERVAL_YEAR_MONTH), DSIExtSupportedConversions::SqlTypeToBitMask(type));
        }
        for (const std::int16_t type : DAY_TIME)
        {
            EXPECT_EQ(static_cast<std::uint32_t>(SQL_CVT_INTERVAL_DAY_TIME), DSIExtSupportedConversions::SqlTypeToBitMask(type));
        }
    }

    // Each row names sources and the targets they refuse; whatever is not listed must be accepted.
    // Walking every source against every target checks 39 x 39 = 1521 pairs, so a change to a
    // single pair shows up with its two type codes.
    TEST(SupportedConversions, MatrixAsTheTargetsEachSourceRefuses)
    {
        Kelvo::Support::Testing::InstallTypedDataServices();
        // Merges single types and whole groups into one set. in_types is taken by value because it
        // is extended here, and the set absorbs a type that is named twice.
        auto with = [](std::vector<std::int16_t> in_types, const std::vector<std::vector<std::int16_t>>& in_groups) {
            for (const auto& group : in_groups)
            {
                in_types.insert(in_types.end(), group.begin(), group.end());
            }
            return std::set<std::int16_t>(in_types.begin(), in_types.end());
        };
        const std::set<std::int16_t> dates = {SQL_DATE, SQL_TYPE_DATE};
        const std::set<std::int16_t> times = {SQL_TIME, SQL_TYPE_TIME};
        const std::set<std::int16_t> stamps = {SQL_TIMESTAMP, SQL_TYPE_TIMESTAMP};
        // Picks temporal types by kind and adds both codes of each. For example, temporal(false,
        // true, false) gives SQL_TIME (10) and SQL_TYPE_TIME (92). It returns a vector so the
        // result can stand among the groups passed to with.
        auto temporal = [&](bool in_date, bool in_time, bool in_stamp) {
            std::vector<std::int16_t> types;
            // The three pairs deduce to the same type, a bool and a set, which the braced list
            // needs to be iterable.
            for (const auto& [wanted, group] : {std::pair{in_date, dates}, std::pair{in_time, times}, std::pair{in_stamp, stamps}})
            {
                if (wanted)
                {
                    types.insert(types.end(), group.begin(), group.end());
                }
            }
            return types;
        };
        struct Row
        {
            // Sources that share exactly the same refusals; a type may stand in one row only,
            // since the source count is checked at the end.
            std::vector<std::int16_t> m_sources;
            std::set<std::int16_t> m_refused;
        };
        const std::vector<std::int16_t> binaries = {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY};
        // The relation is not symmetric, so a row cannot be derived from its opposite: SQL_BIT
        // accepts SQL_LONGVARBINARY, while SQL_LONGVARBINARY refuses SQL_BIT. Dates and times
        // refuse each other, yet both convert to and from timestamps. Intervals refuse the three
        // approximate numerics but accept the six exact ones, and each interval family refuses the
        // other.
        const std::vector<Row> matrix = {
            {{SQL_CHAR, SQL_VARCHAR, SQL_WCHAR, SQL_WVARCHAR}, {}},
            {{SQL_LONGVARCHAR, SQL_WLONGVARCHAR}, with(binaries, {})},
            {{SQL_NUMERIC, SQL_DECIMAL}, with({SQL_BINARY, SQL_VARBINARY, SQL_BIT, SQL_LONGVARBINARY, SQL_GUID}, {temporal(true, true, true)})},
            {{SQL_INTEGER, SQL_SMALLINT, SQL_FLOAT, SQL_REAL, SQL_DOUBLE, SQL_TINYINT, SQL_BIGINT},
                with({SQL_LONGVARBINARY, SQL_GUID}, {temporal(true, true, true)})},
            {{SQL_BIT}, with({SQL_GUID}, {temporal(true, true, true), YEAR_MONTH, DAY_TIME})},
            {{SQL_DATE, SQL_TYPE_DATE}, with({SQL_BIT, SQL_LONGVARBINARY, SQL_GUID}, {NUMERIC_TYPES, temporal(false, true, false), YEAR_MONTH, DAY_TIME})},
            {{SQL_TIME, SQL_TYPE_TIME}, with({SQL_BIT, SQL_LONGVARBINARY, SQL_GUID}, {NUMERIC_TYPES, temporal(true, false, false), YEAR_MONTH, DAY_TIME})},
            {{SQL_TIMESTAMP, SQL_TYPE_TIMESTAMP}, with({SQL_BIT, SQL_LONGVARBINARY, SQL_GUID}, {NUMERIC_TYPES, YEAR_MONTH, DAY_TIME})},
            {YEAR_MONTH, with({SQL_FLOAT, SQL_REAL, SQL_DOUBLE, SQL_BIT, SQL_LONGVARBINARY, SQL_GUID}, {temporal(true, true, true), DAY_TIME})},
            {DAY_TIME, with({SQL_FLOAT, SQL_REAL, SQL_DOUBLE, SQL_BIT, SQL_LONGVARBINARY, SQL_GUID}, {temporal(true, true, true), YEAR_MONTH})},
            {{SQL_GUID}, with({SQL_BIT, SQL_LONGVARBINARY}, {NUMERIC_TYPES, temporal(true, true, true), YEAR_MONTH, DAY_TIME})},
            {binaries, with({SQL_BIT, SQL_GUID}, {NUMERIC_TYPES, temporal(true, true, true), YEAR_MONTH, DAY_TIME})},
        };
        DSIExtSupportedConversions conversions;
        std::size_t sources = 0;
        for (const Row& row : matrix)
        {
            for (const std::int16_t source : row.m_sources)
            {
                ++sources;
                for (const std::int16_t target : AllConversionTypes())
                {
                    // A target absent from the refused set must be supported. For SQL_BIT to
                    // SQL_GUID the count is 1, so 0 == 1 is false and the conversion is expected
                    // to be unsupported.
                    EXPECT_EQ(0 == row.m_refused.count(target), conversions.IsSupportedConversion(source, target))
                        << source << " -> " << target;
                }
            }
        }
        // The rows must add up to 39 sources. Without this, a type added to AllConversionTypes but
        // given no row would be tried as a target and never as a source.
        EXPECT_EQ(AllConversionTypes().size(), sources);
    }

    TEST(SupportedConversions, UnknownTypesConvertOnlyToThemselves)
    {
        Kelvo::Support::Testing::InstallTypedDataServices();
        DSIExtSupportedConversions conversions;
        // An unlisted code is accepted when source and target are equal, so this call must return
        // true and not throw.
        EXPECT_TRUE(conversions.IsSupportedConversion(1234, 1234));
        // Each lambda has its own type, so std::function is needed to hold both in one vector. The
        // unknown code is tried once on each side.
        for (const std::function<void()>& call : std::vector<std::function<void()>>{
                 [&] { conversions.IsSupportedConversion(1234, SQL_CHAR); },
                 [&] { conversions.IsSupportedConversion(SQL_CHAR, 1234); },
             })
        {
            const Failure failure = CaptureFailure(call);
            // ASSERT ends the test here, as the key and parameters mean something only when a
            // failure was thrown.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidSqlDataType", failure.m_keyOrText);
            ASSERT_EQ(3u, failure.m_parameters.size());
        }
    }

    // The types between and around the listed ones (the matrix is read by type) are unknown as
    // any other: each converts only to itself and has no conversion bit.
    TEST(SupportedConversions, TypesBetweenAndAroundTheListedOnesAreUnknown)
    {
        Kelvo::Support::Testing::InstallTypedDataServices();
        DSIExtSupportedConversions conversions;
        // The values sit at the edges and gaps of the listed codes: -12 lies just below SQL_GUID
        // (-11), 13 just above SQL_VARCHAR (12), 90 just before SQL_TYPE_DATE (91), 100 just
        // before SQL_INTERVAL_YEAR (101), and 114 just after the last interval (113). The two
        // limits of the 16-bit range would expose an index computed from the type without a range
        // check.
        for (const std::int16_t type : {std::int16_t{SQL_GUID - 1}, std::int16_t{0}, std::int16_t{13}, std::int16_t{50},
                                        std::int16_t{90}, std::int16_t{100}, std::int16_t{SQL_INTERVAL_MINUTE_TO_SECOND + 1},
                                        std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()})
        {
            EXPECT_TRUE(conversions.IsSupportedConversion(type, type)) << type;
            for (const std::function<void()>& call : std::vector<std::function<void()>>{
                     [&] { conversions.IsSupportedConversion(type, SQL_CHAR); },
                     [&] { conversions.IsSupportedConversion(SQL_CHAR, type); },
                     [&] { DSIExtSupportedConversions::SqlTypeToBitMask(type); },
                 })
            {
                const Failure failure = CaptureFailure(call);
                // EXPECT rather than ASSERT lets the loop go on, so one run reports every type
                // that misbehaves.
                EXPECT_TRUE(failure.m_thrown) << type;
                EXPECT_EQ("InvalidSqlDataType", failure.m_keyOrText) << type;
            }
        }
    }

    /// A type source whose answers to PrepareType a test scripts per type; a type without a
    /// script answers 1 once.
    class ScriptedTypeInfoSource : public DSIExtTypeInfoMetadataSource
    {
    public:
        // The base is built before m_answers exists, and a base constructor cannot reach the
        // override below, so the script takes effect only once the source is walked.
        ScriptedTypeInfoSource(bool in_isODBC3, std::map<std::int16_t, std::vector<std::int32_t>> in_answers) :
            DSIExtTypeInfoMetadataSource({}, in_isODBC3),
            m_answers(std::move(in_answers))
        {
        }

        // Answer for types whose script is missing or used up. It is public so a test can change
        // it after construction, before the first Move; 0 then drops every unscripted row.
        std::int32_t m_defaultAnswer = 1;

    protected:
        // Returns the next scripted answer for the row's type. As the tests use them, 0 drops the
        // row, 1 gives it, and 2 gives it and asks again for the same type.
        std::int32_t PrepareType(TypeInfoRow& io_row) override
        {
            // Each call marks the row, so a repeated row shows it was built on the last one.
            io_row.m_typeName = io_row.m_typeName + Kelvo::Support::kelvo_wstring(u"+");
            auto found = m_answers.find(io_row.m_dataType);
            if ((m_answers.end() == found) || found->second.empty())
            {
                return m_defaultAnswer;
            }
            // Copied before the erase, which destroys the front element. Removing it makes the
            // next call for this type see the following answer: {2, 1} yields 2, then 1, then
            // m_defaultAnswer.
            const std::int32_t answer = found->second.front();
            found->second.erase(found->second.begin());
            return answer;
        }

    private:
        // Remaining answers per type, used up from the front as rows are prepared.
        std::map<std::int16_t, std::vector<std::int32_t>> m_answers;
    };

    class TypeInfoSourceTest : public KelvoTest::EngineFixture
    {
    protected:
        /// The cell as text: "NULL", a number or the text.
        std::string Cell(DSIExtTypeInfoMetadataSource& io_source, std::int32_t in_tag, std::int16_t in_holderType)
        {
            // A fresh holder for each cell keeps a null or a value from an earlier read out of
            // this one.
            KelvoTest::ConnectionHolder holder(*m_connection, in_holderType);
            io_source.GetMetadata(in_tag, holder.m_data.get(), 0, -1);
            // Null is tested first, so the buffer is read only when the cell has a value.
            if (holder.m_data->IsNull())
            {
                return "NULL";
            }
            std::int32_t value = 0;
            // The holder type decides how many bytes are read: two, four or one. Numbers are
            // widened to 32 bits so that all of them format the same way.
            switch (in_holderType)
            {
                case SQL_SMALLINT:
                {
                    std::int16_t small = 0;
                    // memcpy reads the value without assuming that the buffer is aligned for it.
                    std::memcpy(&small, holder.m_data->GetBuffer(), sizeof(small));
                    value = small;
                    break;
                }
                case SQL_INTEGER:
                    std::memcpy(&value, holder.m_data->GetBuffer(), sizeof(value));
                    break;
                case SQL_TINYINT:
                    // Read as unsigned, so the text ranges from 0 to 255.
                    value = *static_cast<const std::uint8_t*>(holder.m_data->GetBuffer());
                    break;
                default:
                    return holder.Text();
            }
            return std::to_string(value);
        }

        // Walks the source to its end and collects the type code, tag 15, of each row. The source
        // is used up afterwards; a second call on it would return an empty list.
        std::vector<std::int16_t> Types(DSIExtTypeInfoMetadataSource& io_source)
        {
            std::vector<std::int16_t> types;
            while (io_source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                types.push_back(static_cast<std::int16_t>(std::stoi(Cell(io_source, 15, SQL_SMALLINT))));
            }
            return types;
        }
    };

    TEST_F(TypeInfoSourceTest, ThirtySixTypesWithTheDateCodesOfTheVersion)
    {
        for (const bool isODBC3 : {true, false})
        {
            ScriptedTypeInfoSource source(isODBC3, {});
            const std::vector<std::int16_t> types = Types(source);
            // ASSERT guards the iterator arithmetic below, which needs at least 31 elements.
            ASSERT_EQ(36u, types.size());
            // With the default answer of 1 each type gives one row, so the walked rows must equal
            // the source's own list in content and order.
            EXPECT_EQ(types, source.GetSqlTypes());
            // Takes positions 28, 29 and 30, as the end iterator is exclusive. Only the codes at
            // these places are compared by ODBC version: 91, 92, 93 for version 3, otherwise 9,
            // 10, 11.
            const std::vector<std::int16_t> dates(types.begin() + 28, types.begin() + 31);
            EXPECT_EQ(isODBC3 ? (std::vector<std::int16_t>{91, 92, 93}) : (std::vector<std::int16_t>{9, 10, 11}), dates);
            EXPECT_EQ(SQL_CHAR, types.front());
            EXPECT_EQ(SQL_WVARCHAR, types.back());
            // A walked source stays at its end.
            EXPECT_FALSE(source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        }
    }

    TEST_F(TypeInfoSourceTest, PrepareTypeDropsGivesAndRepeats)
    {
        // One row fewer and one more cancel out, which is why the count stays at 36 and the
        // VARCHAR names are collected separately.
        ScriptedTypeInfoSource repeated(true, {{SQL_VARCHAR, {2, 1}}, {SQL_CHAR, {0}}});
        std::vector<std::string> varcharNames;
        std::size_t rows = 0;
        while (repeated.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
        {
            ++rows;
            if (std::to_string(SQL_VARCHAR) == Cell(repeated, 15, SQL_SMALLINT))
            {
                varcharNames.push_back(Cell(repeated, 16, SQL_WVARCHAR));
            }
        }
        EXPECT_EQ(36u, rows);  // CHAR dropped, VARCHAR twice.
        ASSERT_EQ(2u, varcharNames.size());
        // The first VARCHAR row carries one mark and the second two, which proves that PrepareType
        // received the already changed row and not a new one.
        EXPECT_EQ(varcharNames[0] + "+", varcharNames[1]);

        ScriptedTypeInfoSource none(true, {});
        // Set before the walk, since the answers are asked for while the source moves. With every
        // row dropped, the first Move must already return false.
        none.m_defaultAnswer = 0;
        EXPECT_TRUE(Types(none).empty());
    }

    TEST_F(TypeInfoSourceTest, CellsOfChosenTypes)
    {
        ScriptedTypeInfoSource source(true, {});
        std::map<std::int16_t, std::vector<std::string>> cells;
        while (source.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
        {
            const std::int16_t type = static_cast<std::int16_t>(std::stoi(Cell(source, 15, SQL_SMALLINT)));
            // The tags must stay in the order of the expected columns. They are not ascending: 62
            // (MINIMUM_SCALE) is read before 58 (UNSIGNED_ATTRIBUTE).
            cells[type] = {Cell(source, 17, SQL_INTEGER), Cell(source, 20, SQL_INTEGER), Cell(source, 24, SQL_SMALLINT),
                Cell(source, 53, SQL_WVARCHAR), Cell(source, 55, SQL_WVARCHAR), Cell(source, 56, SQL_SMALLINT),
                Cell(source, 57, SQL_SMALLINT), Cell(source, 62, SQL_SMALLINT), Cell(source, 58, SQL_SMALLINT),
                Cell(source, 94, SQL_TINYINT)};
        }
        // COLUMN_SIZE, NUM_PREC_RADIX, SQL_DATETIME_SUB, LITERAL_PREFIX, CREATE_PARAMS,
        // CASE_SENSITIVE, SEARCHABLE, MINIMUM_SCALE, UNSIGNED_ATTRIBUTE, BEST_MATCH.
        const std::map<std::int16_t, std::vector<std::string>> expected = {
            {SQL_CHAR, {"255", "NULL", "NULL", "'", "LENGTH", "1", "3", "NULL", "NULL", "1"}},
            {SQL_VARCHAR, {"510", "NULL", "NULL", "'", "max length", "1", "3", "NULL", "NULL", "1"}},
            {SQL_TYPE_DATE, {"10", "NULL", "1", "'", "NULL", "0", "3", "NULL", "NULL", "1"}},
            {SQL_TYPE_TIMESTAMP, {"29", "NULL", "3", "'", "NULL", "0", "3", "0", "NULL", "1"}},
            {SQL_DOUBLE, {"53", "2", "NULL", "NULL", "NULL", "0", "2", "NULL", "0", "1"}},
            {SQL_DECIMAL, {"38", "10", "NULL", "NULL", "precision,scale", "0", "2", "0", "0", "1"}},
            {SQL_LONGVARBINARY, {"2147483647", "NULL", "NULL", "0x", "LENGTH", "0", "0", "NULL", "NULL", "1"}},
        };
        for (const auto& [type, row] : expected)
        {
            // at() throws for a type that gave no row, so a missing type fails the test instead of
            // being compared with an empty entry.
            EXPECT_EQ(row, cells.at(type)) << "type " << type;
        }
        KelvoTest::ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
        // The loop has left the source at its end, and a tag it does not serve must still be
        // reported as a bad column.
        EXPECT_EQ("InvalidColumnNum", CaptureFailure([&] { source.GetMetadata(2, holder.m_data.get(), 0, -1); }).m_keyOrText);
        // A direction other than next must throw even at the end, where a forward Move would just
        // return false.
        EXPECT_EQ("ResultSetTraverseDirNotSupported", CaptureFailure([&] { source.Move(1, 0); }).m_keyOrText);

        TypeInfoRow row;
        // The type metadata factory refuses a type it does not know before the table is reached.
        EXPECT_TRUE(CaptureFailure([&] { DSIExtTypeInfoMetadataSource::InitializeSqlType(1234, row); }).m_thrown);
    }
}
