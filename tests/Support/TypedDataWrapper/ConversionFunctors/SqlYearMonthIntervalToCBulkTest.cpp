#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <sqltypes.h>

#include "Support/TypedDataWrapper/ConversionFunctors/BulkColumnTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/BulkModelFixtures.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::Support
{
    namespace
    {
        using FunctorTest::BulkColumnRun;
        using FunctorTest::RunBulkColumn;

        constexpr std::int32_t YEAR_MONTH_BULK_ELEMENT = 32;

        SqlToCFunctorSettings YearMonthBulkSettings(bool in_pad)
        {
            SqlToCFunctorSettings settings;
            settings.m_bufferLength = YEAR_MONTH_BULK_ELEMENT;
            // The leading precision of the server's year-month columns.
            settings.m_sourceLeadingPrecision = 2;
            settings.m_padLeadingField = in_pad;
            settings.m_driverManagerEncoding = ENC_UTF16_LE;
            return settings;
        }

        template <TDWType S, typename T>
        BulkColumnRun ConvertYearMonthText(const std::vector<T>& in_values, bool in_pad, bool in_wide)
        {
            if (in_wide)
            {
                SqlToCBulkConverter<SqlToCFunctor<S, TDW_C_WCHAR>, 0> converter(YearMonthBulkSettings(in_pad));
                return RunBulkColumn(converter, in_values, {}, YEAR_MONTH_BULK_ELEMENT);
            }
            SqlToCBulkConverter<SqlToCFunctor<S, TDW_C_CHAR>, 0> converter(YearMonthBulkSettings(in_pad));
            return RunBulkColumn(converter, in_values, {}, YEAR_MONTH_BULK_ELEMENT);
        }

        /// One fixture's value through the cell of its source, narrow or wide.
        BulkColumnRun ConvertYearMonthFixture(const BulkYearMonthFixture& in_fixture, bool in_wide)
        {
            switch (in_fixture.m_source)
            {
                case TDW_SQL_INTERVAL_YEAR:
                    return ConvertYearMonthText<TDW_SQL_INTERVAL_YEAR>(
                        std::vector<TDWSingleFieldInterval>{TDWSingleFieldInterval(in_fixture.m_years, in_fixture.m_isNegative)}, in_fixture.m_pad, in_wide);
                case TDW_SQL_INTERVAL_MONTH:
                    return ConvertYearMonthText<TDW_SQL_INTERVAL_MONTH>(
                        std::vector<TDWSingleFieldInterval>{TDWSingleFieldInterval(in_fixture.m_months, in_fixture.m_isNegative)}, in_fixture.m_pad, in_wide);
                default:
                    return ConvertYearMonthText<TDW_SQL_INTERVAL_YEAR_TO_MONTH>(
                        std::vector<TDWYearMonthInterval>{TDWYearMonthInterval(in_fixture.m_years, in_fixture.m_months, in_fixture.m_isNegative)},
                        in_fixture.m_pad, in_wide);
            }
        }
    }

    // Texts at leading precision 2: fields of more digits (123, 1234, -123) are written
    // whole; the pad flag pads shorter ones to two digits.
    TEST(SqlYearMonthIntervalToCBulkTest, TextsAtLeadingPrecisionTwoMatchTheModel)
    {
        for (const bool wide : {false, true})
        {
            for (const BulkYearMonthFixture& f : BULK_YEAR_MONTH_TEXTS)
            {
                const BulkColumnRun run = ConvertYearMonthFixture(f, wide);
                const std::vector<unsigned char>& element = run.m_elements[0];
                const std::string text = wide ? FunctorTest::NarrowOfEncoded(element.data(), element.size(), ENC_UTF16_LE)
                                              : std::string(element.begin(), element.end());
                const std::string where = std::string(f.m_text) + (f.m_pad ? " padded" : "") + (wide ? " wide" : "");
                EXPECT_EQ(f.m_text, text.substr(0, text.find('\0'))) << where;
                EXPECT_EQ(static_cast<SQLLEN>(std::strlen(f.m_text) * (wide ? 2 : 1)), run.m_slots[0]) << where;
                EXPECT_EQ("", run.m_posted[0]) << where;
            }
        }
    }

    namespace
    {
        struct MonthIntoIntegerCase
        {
            std::uint32_t m_months;
            bool m_isNegative;
            std::int64_t m_expected;  ///< the value written when nothing is posted
            const char* m_posted;
        };

        /// INTERVAL MONTH into the integer C type C, a column of the cases.
        template <TDWType C>
        void ExpectMonthIntoInteger(const std::vector<MonthIntoIntegerCase>& in_cases)
        {
            using T = typename SqlToCCells::IntegerOf<C>::type;
            std::vector<TDWSingleFieldInterval> values;
            for (const MonthIntoIntegerCase& c : in_cases)
            {
                values.emplace_back(c.m_months, c.m_isNegative);
            }
            SqlToCFunctorSettings settings;
            settings.m_bufferLength = sizeof(T);
            SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_MONTH, C>, 0> converter(settings);
            const BulkColumnRun run = RunBulkColumn(converter, values, {}, sizeof(T));
            for (std::size_t row = 0; row < in_cases.size(); ++row)
            {
                const MonthIntoIntegerCase& c = in_cases[row];
                const std::string where = std::string("type ") + std::to_string(C) + (c.m_isNegative ? " -" : " ") + std::to_string(c.m_months);
                EXPECT_EQ(c.m_posted, run.m_posted[row]) << where;
                EXPECT_EQ(static_cast<SQLLEN>(sizeof(T)), run.m_slots[row]) << where;
                if ('\0' == c.m_posted[0])
                {
                    T value{};
                    std::memcpy(&value, run.m_elements[row].data(), sizeof(T));
                    EXPECT_EQ(c.m_expected, static_cast<std::int64_t>(value)) << where;
                }
                else
                {
                    EXPECT_EQ(std::vector<unsigned char>(sizeof(T), FunctorTest::POISON), run.m_elements[row]) << where;
                }
            }
        }
    }

    // INTERVAL MONTH into each integer type at the type's bounds: the bound converts, one
    // beyond posts numeric value out of range; a negative month is below every unsigned type.
    TEST(SqlYearMonthIntervalToCBulkTest, MonthIntoTheIntegerTypesAtTheirBounds)
    {
        ExpectMonthIntoInteger<TDW_C_STINYINT>({{127, false, 127, ""}, {128, false, 0, "22003/0"}, {128, true, -128, ""}, {129, true, 0, "22003/1"}});
        ExpectMonthIntoInteger<TDW_C_TINYINT>({{127, false, 127, ""}, {128, false, 0, "22003/0"}, {128, true, -128, ""}});
        ExpectMonthIntoInteger<TDW_C_UTINYINT>({{255, false, 255, ""}, {256, false, 0, "22003/0"}, {1, true, 0, "22003/1"}});
        ExpectMonthIntoInteger<TDW_C_SSHORT>({{32767, false, 32767, ""}, {32768, false, 0, "22003/0"}, {32768, true, -32768, ""}, {32769, true, 0, "22003/1"}});
        ExpectMonthIntoInteger<TDW_C_SHORT>({{32767, false, 32767, ""}, {32768, false, 0, "22003/0"}});
        ExpectMonthIntoInteger<TDW_C_USHORT>({{65535, false, 65535, ""}, {65536, false, 0, "22003/0"}, {7, true, 0, "22003/1"}});
        ExpectMonthIntoInteger<TDW_C_SLONG>({{999999999, false, 999999999, ""}, {999999999, true, -999999999, ""}});
        ExpectMonthIntoInteger<TDW_C_LONG>({{999999999, false, 999999999, ""}, {5, true, -5, ""}});
        ExpectMonthIntoInteger<TDW_C_ULONG>({{999999999, false, 999999999, ""}, {1, true, 0, "22003/1"}});
        ExpectMonthIntoInteger<TDW_C_SBIGINT>({{999999999, false, 999999999, ""}, {999999999, true, -999999999, ""}});
        ExpectMonthIntoInteger<TDW_C_UBIGINT>({{999999999, false, 999999999, ""}, {1, true, 0, "22003/1"}});
    }
}

namespace Kelvo::Support
{
    // YEAR and MONTH into SQL_C_NUMERIC carry the C type's precision and scale in the
    // structure; a value wider than the precision allows posts numeric value out of range.
    TEST(SqlYearMonthIntervalToCBulkTest, NumericTargetsCarryTheCPrecisionAndScale)
    {
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = sizeof(SQL_NUMERIC_STRUCT);
        settings.m_targetPrecision = 6;
        settings.m_targetScale = 2;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_MONTH, TDW_C_NUMERIC>, 0> converter(settings);
        const std::vector<TDWSingleFieldInterval> values = {TDWSingleFieldInterval(14, false), TDWSingleFieldInterval(1234, true),
                                                            TDWSingleFieldInterval(12345, false)};
        const FunctorTest::BulkColumnRun run = FunctorTest::RunBulkColumn(converter, values, {}, sizeof(SQL_NUMERIC_STRUCT));
        const std::pair<std::uint32_t, std::uint8_t> expected[] = {{1400, 1}, {123400, 0}};
        for (std::size_t row = 0; row < 2; ++row)
        {
            SQL_NUMERIC_STRUCT numeric{};
            std::memcpy(&numeric, run.m_elements[row].data(), sizeof(numeric));
            EXPECT_EQ(6, numeric.precision);
            EXPECT_EQ(2, numeric.scale);
            EXPECT_EQ(expected[row].second, numeric.sign);
            std::uint32_t magnitude = 0;
            std::memcpy(&magnitude, numeric.val, sizeof(magnitude));
            EXPECT_EQ(expected[row].first, magnitude);
            EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQL_NUMERIC_STRUCT)), run.m_slots[row]);
            EXPECT_EQ("", run.m_posted[row]);
        }
        EXPECT_EQ("22003/0", run.m_posted[2]);
    }
}
