/*
 * Runs columns of floating-point values through SqlToCBulkConverter and compares the slots, posted
 * results and elements with expected answers. Single values go through ConvertApproxCell, which
 * EveryApproxTarget applies to the supported C types; the text tests build their own columns and
 * call RunBulkColumn directly. DecodeApproxTarget turns an element back into comparable text.
 * Elements start out filled with a poison byte, so one that still holds nothing else counts as not
 * written. The buffer length in the settings has to match the element size given to the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/BulkColumnTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/BulkModelFixtures.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"

namespace Kelvo::Support
{
    namespace
    {
        using FunctorTest::BulkColumnRun;
        using FunctorTest::RunBulkColumn;

        // Bytes per target element, with room for the largest fixed-size target here, the 28-byte
        // interval. The answer rows of the multi-field intervals expect this same 64 in their
        // slot, so the two have to change together.
        constexpr std::int32_t APPROX_BULK_ELEMENT = 64;

        /// The settings every approximate cell of these tests is built with.
        SqlToCFunctorSettings ApproxBulkSettings(std::int32_t in_element)
        {
            SqlToCFunctorSettings settings;
            // Callers pass the same number to RunBulkColumn as the element size; with a larger
            // value here the converter would be told of more room than an element has.
            settings.m_bufferLength = in_element;
            settings.m_targetEncoding = ENC_UTF16_LE;
            settings.m_driverManagerEncoding = ENC_UTF16_LE;
            // The expected answers depend on these four values. Precision 10 and scale 2 turn
            // 42.75 into the numeric 10,2,+4275, and seconds precision 6 makes its fraction 750000
            // in a seconds interval.
            settings.m_targetPrecision = 10;
            settings.m_targetScale = 2;
            settings.m_leadingPrecision = 9;
            settings.m_secondsPrecision = 6;
            return settings;
        }

        /// The value an element holds, as text, by C type ("" for the types read as bytes).
        std::string DecodeApproxTarget(TDWType in_target, const std::vector<unsigned char>& in_bytes)
        {
            // The argument only carries the type to read. memcpy is used because the byte vector
            // need not be aligned for that type, and it requires at least sizeof(value) bytes in
            // the element.
            auto read = [&](auto in_zero)
            {
                decltype(in_zero) value{};
                std::memcpy(&value, in_bytes.data(), sizeof(value));
                return value;
            };
            switch (in_target)
            {
                case TDW_C_BIT:
                // to_string promotes the 8-bit value to int, so 42 comes out as the digits 42 and
                // not as a character.
                case TDW_C_UTINYINT: return std::to_string(read(std::uint8_t{}));
                case TDW_C_STINYINT:
                case TDW_C_TINYINT: return std::to_string(read(std::int8_t{}));
                case TDW_C_SBIGINT: return std::to_string(read(std::int64_t{}));
                case TDW_C_UBIGINT: return std::to_string(read(std::uint64_t{}));
                case TDW_C_SSHORT:
                case TDW_C_SHORT: return std::to_string(read(std::int16_t{}));
                case TDW_C_USHORT: return std::to_string(read(std::uint16_t{}));
                case TDW_C_SLONG:
                case TDW_C_LONG: return std::to_string(read(std::int32_t{}));
                case TDW_C_ULONG: return std::to_string(read(std::uint32_t{}));
                // to_string prints six decimals, which is why the answers say 42.750000.
                // Differences beyond the sixth decimal do not show in this text.
                case TDW_C_FLOAT: return std::to_string(read(float{}));
                case TDW_C_DOUBLE: return std::to_string(read(double{}));
                // Reads up to the first null byte, so the element must hold a terminated text.
                // ConvertApproxCell filters out untouched elements before it calls this.
                case TDW_C_CHAR: return std::string(reinterpret_cast<const char*>(in_bytes.data()));
                case TDW_C_WCHAR:
                {
                    // The whole element is decoded, including what follows the terminator, so the
                    // text is cut at its first null character. Without one, find returns npos and
                    // substr keeps everything.
                    std::string text = FunctorTest::NarrowOfEncoded(in_bytes.data(), in_bytes.size(), ENC_UTF16_LE);
                    return text.substr(0, text.find('\0'));
                }
                case TDW_C_NUMERIC:
                {
                    const SQL_NUMERIC_STRUCT numeric = read(SQL_NUMERIC_STRUCT{});
                    // Reads the low 8 of the 16 magnitude bytes, lowest byte last in the loop.
                    // That is enough for the ten digits of the precision used here; a magnitude
                    // above 64 bits would lose its upper part.
                    std::uint64_t magnitude = 0;
                    for (int i = 7; i >= 0; --i)
                    {
                        magnitude = (magnitude << 8) | numeric.val[i];
                    }
                    // In a numeric a nonzero sign means positive, the opposite of the interval
                    // sign further down.
                    return std::to_string(numeric.precision) + "," + std::to_string(numeric.scale) + "," +
                           (numeric.sign ? "+" : "-") + std::to_string(magnitude);
                }
                default:
                {
                    // SQL_INTERVAL_STRUCT: type, sign, then the field of its unit.
                    const SQL_INTERVAL_STRUCT interval = read(SQL_INTERVAL_STRUCT{});
                    // Only the field named by the interval type is read. Types with several fields
                    // would fall to the seconds, but the answers expect those targets to stay
                    // untouched, so they are not decoded. A written binary element also reaches
                    // this default, and its text is compared with nothing.
                    std::uint32_t field = 0;
                    switch (interval.interval_type)
                    {
                        case SQL_IS_YEAR: field = interval.intval.year_month.year; break;
                        case SQL_IS_MONTH: field = interval.intval.year_month.month; break;
                        case SQL_IS_DAY: field = interval.intval.day_second.day; break;
                        case SQL_IS_HOUR: field = interval.intval.day_second.hour; break;
                        case SQL_IS_MINUTE: field = interval.intval.day_second.minute; break;
                        default: field = interval.intval.day_second.second; break;
                    }
                    // The leading number is the interval type code, so 42 days read as 3+42, where
                    // 3 is SQL_IS_DAY.
                    std::string text = std::to_string(interval.interval_type) + (interval.interval_sign ? "-" : "+") + std::to_string(field);
                    if (SQL_IS_SECOND == interval.interval_type)
                    {
                        // The fraction is printed as its raw count of units without leading zeros:
                        // .75 at precision 6 gives 750000, whereas 5 units would read as .5.
                        text += "." + std::to_string(interval.intval.day_second.fraction);
                    }
                    return text;
                }
            }
        }

        /// What one value leaves in one C type: slot, posted results and the element's value
        /// ("untouched" when the element still holds the poison).
        struct ApproxCellOutcome
        {
            SQLLEN m_slot;
            std::string m_posted;
            std::string m_value;
        };

        // Converts a column of one row, so index 0 is the only row to look at. TValue has to be
        // the C++ type behind the source: float for REAL, double for FLOAT and DOUBLE.
        template <TDWType S, TDWType C, typename TValue>
        ApproxCellOutcome ConvertApproxCell(TValue in_value)
        {
            SqlToCBulkConverter<SqlToCFunctor<S, C>, 0> converter(ApproxBulkSettings(APPROX_BULK_ELEMENT));
            const BulkColumnRun run = RunBulkColumn(converter, std::vector<TValue>{in_value}, {}, APPROX_BULK_ELEMENT);
            const std::vector<unsigned char>& element = run.m_elements[0];
            // This is decided before decoding, since poison has no terminator for the text read to
            // stop at. All bytes must be poison: a one-byte result with the same bit pattern would
            // also pass as untouched.
            const bool untouched = std::all_of(element.begin(), element.end(), [](unsigned char b) { return FunctorTest::POISON == b; });
            return ApproxCellOutcome{run.m_slots[0], run.m_posted[0], untouched ? "untouched" : DecodeApproxTarget(C, element)};
        }

        /// One cell's row of the known-answer table.
        struct ApproxCellAnswer
        {
            TDWType m_target;
            // Expected slot in bytes: 5 for the narrow text 42.75, 10 for the wide one, 19 for the
            // numeric and 28 for a written interval. A refused value has a slot too, such as 1 for
            // the bit.
            SQLLEN m_slot;
            const char* m_posted;
            const char* m_value;
        };

        // 42.75 holds exactly in single and double precision, so one row serves all three
        // sources (the binary image aside: 4 bytes for REAL).
        const ApproxCellAnswer APPROX_ANSWERS_42_75[] = {
            {TDW_C_CHAR, 5, "", "42.75"},
            {TDW_C_BIT, 1, "22003/0", "untouched"},
            {TDW_C_WCHAR, 10, "", "42.75"},
            {TDW_C_NUMERIC, 19, "", "10,2,+4275"},
            {TDW_C_STINYINT, 1, "01S07/1", "42"},
            {TDW_C_UTINYINT, 1, "01S07/1", "42"},
            {TDW_C_TINYINT, 1, "01S07/1", "42"},
            {TDW_C_SBIGINT, 8, "01S07/1", "42"},
            {TDW_C_UBIGINT, 8, "01S07/1", "42"},
            {TDW_C_SSHORT, 2, "01S07/1", "42"},
            {TDW_C_USHORT, 2, "01S07/1", "42"},
            {TDW_C_SHORT, 2, "01S07/1", "42"},
            {TDW_C_SLONG, 4, "01S07/1", "42"},
            {TDW_C_ULONG, 4, "01S07/1", "42"},
            {TDW_C_LONG, 4, "01S07/1", "42"},
            {TDW_C_FLOAT, 4, "", "42.750000"},
            {TDW_C_DOUBLE, 8, "", "42.750000"},
            {TDW_C_INTERVAL_DAY, 28, "01S07/1", "3+42"},
            {TDW_C_INTERVAL_DAY_TO_HOUR, 64, "22015/2", "untouched"},
            {TDW_C_INTERVAL_DAY_TO_MINUTE, 64, "22015/2", "untouched"},
            {TDW_C_INTERVAL_DAY_TO_SECOND, 64, "22015/2", "untouched"},
            {TDW_C_INTERVAL_HOUR, 28, "01S07/1", "4+42"},
            {TDW_C_INTERVAL_HOUR_TO_MINUTE, 64, "22015/2", "untouched"},
            {TDW_C_INTERVAL_HOUR_TO_SECOND, 64, "22015/2", "untouched"},
            {TDW_C_INTERVAL_MINUTE, 28, "01S07/1", "5+42"},
            {TDW_C_INTERVAL_MINUTE_TO_SECOND, 64, "22015/2", "untouched"},
            {TDW_C_INTERVAL_MONTH, 28, "01S07/1", "2+42"},
            {TDW_C_INTERVAL_SECOND, 28, "", "6+42.750000"},
            {TDW_C_INTERVAL_YEAR, 28, "01S07/1", "1+42"},
            {TDW_C_INTERVAL_YEAR_TO_MONTH, 64, "22015/2", "untouched"},
        };

        // The fold over the comma operator calls one lambda per number in Cs, from left to right,
        // so the outcomes are in ascending order of target type.
        template <TDWType S, typename TValue, int... Cs>
        std::vector<std::pair<TDWType, ApproxCellOutcome>> ConvertIntoEveryTarget(TValue in_value, std::integer_sequence<int, Cs...>)
        {
            std::vector<std::pair<TDWType, ApproxCellOutcome>> outcomes;
            (
                [&]
                {
                    constexpr TDWType c = static_cast<TDWType>(Cs);
                    // The test must be made at compile time: an unsupported pair is discarded
                    // here, and ConvertApproxCell is never instantiated for it.
                    if constexpr (SqlToCCells::IsSupported(S, c))
                    {
                        outcomes.emplace_back(c, ConvertApproxCell<S, c>(in_value));
                    }
                }(),
                ...);
            return outcomes;
        }

        template <TDWType S, typename TValue>
        std::vector<std::pair<TDWType, ApproxCellOutcome>> EveryApproxTarget(TValue in_value)
        {
            // The sequence runs from 0 to TDW_C_GUID inclusive, and IsSupported drops the numbers
            // that are no target of S. A C type numbered above TDW_C_GUID would not be visited.
            return ConvertIntoEveryTarget<S>(in_value, std::make_integer_sequence<int, TDW_C_GUID + 1>());
        }

        // Targets that can hold neither NaN nor an infinity, so such a value has to be refused and
        // not converted.
        bool IsExactTarget(TDWType in_target)
        {
            return SqlToCCells::IsIntegerC(in_target) || (TDW_C_BIT == in_target) || (TDW_C_NUMERIC == in_target) ||
                   SqlToCCells::IsSingleFieldIntervalC(in_target);
        }
    }

    // The 93 cells of the three approximate sources, each with a value that converts whole
    // or with a dropped fraction, against the known answers.
    TEST(SqlApproxToCBulkTest, EveryCellGivesItsKnownAnswer)
    {
        const std::vector<std::vector<std::pair<TDWType, ApproxCellOutcome>>> sources = {
            EveryApproxTarget<TDW_SQL_REAL>(42.75f), EveryApproxTarget<TDW_SQL_FLOAT>(42.75), EveryApproxTarget<TDW_SQL_DOUBLE>(42.75)};
        std::size_t cells = 0;
        for (std::size_t s = 0; s < sources.size(); ++s)
        {
            // The extra one is the binary target, which has no row in the table. A cell added or
            // removed for one source stops the test here.
            ASSERT_EQ(std::size(APPROX_ANSWERS_42_75) + 1, sources[s].size()) << "source " << s;
            for (const auto& [target, outcome] : sources[s])
            {
                ++cells;
                if (TDW_C_BINARY == target)
                {
                    // REAL has to stay first in sources, because index 0 selects the 4-byte size.
                    // Just the slot is compared for binary.
                    EXPECT_EQ((0 == s) ? 4 : 8, outcome.m_slot);
                    continue;
                }
                const auto* answer = std::find_if(
                    std::begin(APPROX_ANSWERS_42_75), std::end(APPROX_ANSWERS_42_75), [&](const ApproxCellAnswer& a) { return a.m_target == target; });
                // Has to be an ASSERT: the lines below dereference the row, which would be the end
                // pointer for a target without an answer.
                ASSERT_NE(std::end(APPROX_ANSWERS_42_75), answer) << target;
                EXPECT_EQ(answer->m_slot, outcome.m_slot) << "source " << s << " target " << target;
                EXPECT_EQ(answer->m_posted, outcome.m_posted) << "source " << s << " target " << target;
                EXPECT_EQ(answer->m_value, outcome.m_value) << "source " << s << " target " << target;
            }
        }
        // 30 table rows and the binary target make 31 cells for a source, and three sources make
        // 93.
        EXPECT_EQ(93u, cells);
    }

    // NaN and the infinities into every target: numeric value out of range wherever the
    // target has no such value, never a cast (the sanitizer build checks float-cast-overflow),
    // and the element left as it was.
    TEST(SqlApproxToCBulkTest, NaNAndInfinitiesIntoEveryTarget)
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr double inf = std::numeric_limits<double>::infinity();
        for (const double value : {nan, inf, -inf})
        {
            const std::vector<std::vector<std::pair<TDWType, ApproxCellOutcome>>> sources = {
                EveryApproxTarget<TDW_SQL_REAL>(static_cast<float>(value)), EveryApproxTarget<TDW_SQL_FLOAT>(value),
                EveryApproxTarget<TDW_SQL_DOUBLE>(value)};
            for (std::size_t s = 0; s < sources.size(); ++s)
            {
                for (const auto& [target, outcome] : sources[s])
                {
                    const std::string where = std::to_string(value) + " source " + std::to_string(s) + " target " + std::to_string(target);
                    // Targets that match none of the three branches, the binary image among them,
                    // are converted but not compared.
                    if (IsExactTarget(target))
                    {
                        // rfind with position 0 tests for a prefix. An infinity may post any
                        // result of class 22, since an interval can report its own overflow 22015,
                        // while NaN must give 22003.
                        EXPECT_EQ(0u, outcome.m_posted.rfind("22", 0)) << where << " posted " << outcome.m_posted;
                        // An interval gets zero fields beside its overflow; no other target is written.
                        if (!SqlToCCells::IsSingleFieldIntervalC(target))
                        {
                            EXPECT_EQ("untouched", outcome.m_value) << where;
                        }
                        if (std::isnan(value))
                        {
                            EXPECT_EQ(0u, outcome.m_posted.rfind("22003", 0)) << where << " posted " << outcome.m_posted;
                        }
                    }
                    else if (TDW_C_CHAR == target || TDW_C_WCHAR == target)
                    {
                        // NaN is tested first because a comparison with it is false, which would
                        // otherwise select -INFINITY.
                        EXPECT_EQ(std::isnan(value) ? "NaN" : ((value > 0) ? "INFINITY" : "-INFINITY"), outcome.m_value) << where;
                        EXPECT_EQ("", outcome.m_posted) << where;
                    }
                    else if (TDW_C_DOUBLE == target || TDW_C_FLOAT == target)
                    {
                        // Compared as text because NaN is not equal to itself, so comparing the
                        // numbers would fail.
                        EXPECT_EQ(std::to_string(value), outcome.m_value) << where;
                    }
                }
            }
        }
    }

    // The texts of REAL (seven digits) and FLOAT and DOUBLE (fifteen) against the model, as
    // one column each, narrow and UTF-16LE.
    TEST(SqlApproxToCBulkTest, TextsMatchTheModel)
    {
        std::vector<float> reals;
        std::vector<std::string> realTexts;
        std::vector<double> doubles;
        std::vector<std::string> doubleTexts;
        for (const BulkApproxTextFixture& f : BULK_APPROX_TEXTS)
        {
            // A fixture without a REAL text is left out of the REAL column, so row numbers in
            // reals and doubles can differ. Each column therefore has its own list of texts,
            // filled in step with its values.
            if ('\0' != f.m_realText[0])
            {
                reals.push_back(static_cast<float>(f.m_value));
                realTexts.emplace_back(f.m_realText);
            }
            doubles.push_back(f.m_value);
            doubleTexts.emplace_back(f.m_doubleText);
        }
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_REAL, TDW_C_CHAR>, 0> realChar(ApproxBulkSettings(APPROX_BULK_ELEMENT));
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_DOUBLE, TDW_C_CHAR>, 0> doubleChar(ApproxBulkSettings(APPROX_BULK_ELEMENT));
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_FLOAT, TDW_C_WCHAR>, 0> floatWide(ApproxBulkSettings(APPROX_BULK_ELEMENT));
        const BulkColumnRun realRun = RunBulkColumn(realChar, reals, {}, APPROX_BULK_ELEMENT);
        const BulkColumnRun doubleRun = RunBulkColumn(doubleChar, doubles, {}, APPROX_BULK_ELEMENT);
        // FLOAT reads the same column of doubles as DOUBLE, so one list of texts serves both the
        // narrow and the wide run.
        const BulkColumnRun wideRun = RunBulkColumn(floatWide, doubles, {}, APPROX_BULK_ELEMENT);
        for (std::size_t row = 0; row < reals.size(); ++row)
        {
            EXPECT_EQ(realTexts[row], DecodeApproxTarget(TDW_C_CHAR, realRun.m_elements[row])) << reals[row];
            // The slot counts the bytes of the text without its terminator. The UTF-16 run below
            // expects twice that number.
            EXPECT_EQ(static_cast<SQLLEN>(realTexts[row].size()), realRun.m_slots[row]);
        }
        for (std::size_t row = 0; row < doubles.size(); ++row)
        {
            EXPECT_EQ(doubleTexts[row], DecodeApproxTarget(TDW_C_CHAR, doubleRun.m_elements[row])) << doubles[row];
            EXPECT_EQ(static_cast<SQLLEN>(doubleTexts[row].size()), doubleRun.m_slots[row]);
            EXPECT_EQ(doubleTexts[row], DecodeApproxTarget(TDW_C_WCHAR, wideRun.m_elements[row])) << doubles[row];
            EXPECT_EQ(static_cast<SQLLEN>(2 * doubleTexts[row].size()), wideRun.m_slots[row]);
            EXPECT_EQ("", doubleRun.m_posted[row]);
        }
    }

    // Exponent texts fit whole or post numeric value out of range kind 2 (never "1e+" for
    // 1e20); fixed texts keep their integer digits and lose only fraction digits.
    TEST(SqlApproxToCBulkTest, TextsAtCapacitiesTwoToEight)
    {
        for (const BulkApproxCapacityFixture& f : BULK_APPROX_CAPACITIES)
        {
            // The capacity is a run-time setting, so a new converter is built per fixture, and the
            // run gets the same number as its element size.
            SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_DOUBLE, TDW_C_CHAR>, 0> converter(ApproxBulkSettings(f.m_capacity));
            // The second row shows that a cut or refused first row does not disturb its neighbour.
            // Its text 1 needs two bytes with the terminator, so it fits from capacity 2 upwards.
            const BulkColumnRun run = RunBulkColumn(converter, std::vector<double>{f.m_value, 1.0}, {}, f.m_capacity);
            const std::string where = std::to_string(f.m_value) + " at " + std::to_string(f.m_capacity);
            EXPECT_EQ(f.m_result, run.m_posted[0]) << where;
            const std::vector<unsigned char>& element = run.m_elements[0];
            // An empty expected text stands for a refused value, and then no byte of the element
            // may change, not even the first one for a terminator.
            if ('\0' == f.m_text[0])
            {
                EXPECT_EQ(std::vector<unsigned char>(element.size(), FunctorTest::POISON), element) << where;
            }
            else
            {
                // The string is built from an explicit length, so it does not rely on a
                // terminator; the next line checks that one separately. Bytes after the terminator
                // are not compared.
                EXPECT_EQ(f.m_text, std::string(reinterpret_cast<const char*>(element.data()), std::strlen(f.m_text))) << where;
                EXPECT_EQ('\0', element[std::strlen(f.m_text)]) << where;
            }
            // The row after still converts.
            EXPECT_EQ("1", DecodeApproxTarget(TDW_C_CHAR, run.m_elements[1])) << where;
        }
    }
}
