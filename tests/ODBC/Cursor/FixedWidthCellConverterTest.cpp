/*
 * Checks how one result cell is turned into a fixed-width or text value in an application buffer.
 * A test describes columns and rows on the fixture's result, wraps a buffer in an SqlCData, gives
 * that to Prepare and then calls ConvertFixedWidthType for the row the result stands on. Outcomes
 * come back in several ways that the tests tell apart: the return code, the length and indicator,
 * the shared diagnostics and thrown errors. Prepare comes before the conversions, and again after
 * the target's type, pointer or length has changed.
 */
#include "ODBC/Cursor/FixedWidthCellConverter.h"

#include <cstring>
#include <string>
#include <vector>

#include "CursorTestSupport.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::FixedWidthCellConverter;

        class FixedWidthCellConverterTest : public CursorFixture
        {
        protected:
            // The target keeps the caller's address, so the buffer has to outlive it. Lengths are
            // in bytes; the tests pass 0 for SQL_C_SLONG and SQL_C_TYPE_DATE, whose size follows
            // from the C type alone.
            std::unique_ptr<Kelvo::Support::SqlCData> Target(SQLSMALLINT in_cType, void* in_buffer, SQLLEN in_length)
            {
                auto target = std::make_unique<Kelvo::Support::SqlCData>(
                    m_connection->GetSqlCTypeMetadataFactory(), static_cast<std::int16_t>(in_cType));
                target->SetDataPointer(in_buffer);
                target->GetMetadata()->SetBufferLength(in_length);
                return target;
            }

            /// Column 1 converted into an SLONG at out_value.
            std::unique_ptr<FixedWidthCellConverter> PreparedIntegerCell(SQLINTEGER* out_value)
            {
                // The target goes into m_targets before Prepare receives its raw pointer. Growth
                // of the vector moves the owning pointers but not the objects they own, so a
                // second cell would not disturb the first.
                m_targets.push_back(Target(SQL_C_SLONG, out_value, 0));
                auto cell = std::make_unique<FixedWidthCellConverter>(*m_connection, m_result, m_diagnostics, 1);
                cell->Prepare(m_targets.back().get());
                return cell;
            }

            // Owns the targets of PreparedIntegerCell until the fixture goes, since the converter
            // it returns was handed a bare pointer.
            std::vector<std::unique_ptr<Kelvo::Support::SqlCData>> m_targets;
        };

        TEST_F(FixedWidthCellConverterTest, ConvertsWholeCellsOfEachRowAndReportsLengths)
        {
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_VARCHAR, 20);
            // The text cells check number parsing: a sign is honoured and blanks on both sides are
            // skipped, so "  8 " gives 8.
            SetRows({{CursorFixedCell<std::int32_t>(42), std::string("-1234")},
                {CursorFixedCell<std::int32_t>(-7), std::string("  8 ")}});

            SQLINTEGER fromInteger = 0;
            SQLINTEGER fromText = 0;
            std::unique_ptr<Kelvo::Support::SqlCData> integerTarget = Target(SQL_C_SLONG, &fromInteger, 0);
            std::unique_ptr<Kelvo::Support::SqlCData> textTarget = Target(SQL_C_SLONG, &fromText, 0);
            FixedWidthCellConverter integerCell(*m_connection, m_result, m_diagnostics, 1);
            FixedWidthCellConverter textCell(*m_connection, m_result, m_diagnostics, 2);
            integerCell.Prepare(integerTarget.get());
            textCell.Prepare(textTarget.get());
            EXPECT_EQ(SQL_C_SLONG, textCell.GetTargetCType());

            const struct
            {
                SQLINTEGER m_integer;
                SQLINTEGER m_text;
            } expected[] = {{42, -1234}, {-7, 8}};
            for (const auto& row : expected)
            {
                // 99 is neither the four-byte length nor SQL_NULL_DATA, so an output that was not
                // written can be told from one that was.
                SQLLEN length = 99;
                SQLLEN indicator = 99;
                EXPECT_EQ(FixedWidthCellConverter::CONVERTED, integerCell.ConvertFixedWidthType(&length, &indicator, 1));
                EXPECT_EQ(row.m_integer, fromInteger);
                EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQLINTEGER)), length);
                // Not NULL: the indicator is left alone.
                EXPECT_EQ(99, indicator);
                EXPECT_EQ(FixedWidthCellConverter::CONVERTED, textCell.ConvertFixedWidthType(&length, nullptr, 1));
                EXPECT_EQ(row.m_text, fromText);
                // The converters are not prepared again after the move: they read whichever row
                // the result stands on when they are called.
                m_result.Move(SQL_FETCH_NEXT, 0);
            }
            EXPECT_FALSE(m_diagnostics.HasWarning());
        }

        TEST_F(FixedWidthCellConverterTest, NullGoesToTheIndicatorOrIsReportedWithoutOne)
        {
            AddColumn(SQL_INTEGER);
            SetRows({{CursorCell()}});
            SQLINTEGER value = 5;
            std::unique_ptr<FixedWidthCellConverter> cell = PreparedIntegerCell(&value);

            // One location for length and indicator: the indicator wins.
            SQLLEN shared = 99;
            EXPECT_EQ(FixedWidthCellConverter::CONVERTED, cell->ConvertFixedWidthType(&shared, &shared, 1));
            EXPECT_EQ(SQL_NULL_DATA, shared);
            // The 5 from before the call is still there: a NULL is told through the indicator and
            // leaves the target buffer as it was.
            EXPECT_EQ(5, value);

            // With nowhere to put SQL_NULL_DATA, the outcome is a return code of its own rather
            // than an exception.
            EXPECT_EQ(FixedWidthCellConverter::NULL_WITHOUT_INDICATOR, cell->ConvertFixedWidthType(nullptr, nullptr, 1));
        }

        TEST_F(FixedWidthCellConverterTest, WarningsArePostedAndErrorsThrownForTheCell)
        {
            AddColumn(SQL_DOUBLE);
            // 2.5 loses its fraction in a 32-bit integer and becomes 2 with a warning; 1e30 is
            // beyond 2147483647 and cannot be stored at all.
            SetRows({{CursorFixedCell<double>(2.5)}, {CursorFixedCell<double>(1e30)}});
            SQLINTEGER value = 0;
            std::unique_ptr<FixedWidthCellConverter> cell = PreparedIntegerCell(&value);

            SQLLEN length = 0;
            EXPECT_EQ(FixedWidthCellConverter::CONVERTED_WITH_WARNING, cell->ConvertFixedWidthType(&length, &length, 3));
            EXPECT_EQ(2, value);
            EXPECT_TRUE(m_diagnostics.HasWarning());
            EXPECT_FALSE(m_diagnostics.HasError());

            m_result.Move(SQL_FETCH_NEXT, 0);
            // An error leaves the converter as an exception, whereas the warning above was posted
            // and reported by the return code.
            const Failure failure = CaptureFailure([&]() { cell->ConvertFixedWidthType(&length, &length, 3); });
            EXPECT_TRUE(failure.m_thrown);
            EXPECT_EQ(Kelvo::Support::DIAG_NUM_VAL_OUT_OF_RANGE, failure.m_state);
        }

        TEST_F(FixedWidthCellConverterTest, KeptConverterFollowsEveryChangeOfTheTarget)
        {
            // A number into text: the converter takes the buffer's capacity when it is made,
            // so one kept across cells must be remade whenever the target's shape changes,
            // and only then.
            AddColumn(SQL_INTEGER);
            // One row goes with one entry of cells below: 123456 into 16 bytes, the same into 4,
            // -42 into 4 (three characters and the terminator fill it exactly) and 123456 as a
            // number.
            SetRows({{CursorFixedCell<std::int32_t>(123456)},
                {CursorFixedCell<std::int32_t>(123456)},
                {CursorFixedCell<std::int32_t>(-42)},
                {CursorFixedCell<std::int32_t>(123456)}});
            char text[16] = {};
            SQLINTEGER number = 0;
            std::unique_ptr<Kelvo::Support::SqlCData> target = Target(SQL_C_CHAR, text, sizeof(text));
            FixedWidthCellConverter cell(*m_connection, m_result, m_diagnostics, 1);

            const struct
            {
                SQLSMALLINT m_cType;
                SQLLEN m_bufferLength;
                const char* m_text;
                SQLINTEGER m_number;
                bool m_outOfRange;
            } cells[] = {
                {SQL_C_CHAR, sizeof(text), "123456", 0, false},
                // The same holder with room for four bytes: the whole digits do not fit.
                {SQL_C_CHAR, 4, nullptr, 0, true},
                {SQL_C_CHAR, 4, "-42", 0, false},
                // Another type in the same holder.
                {SQL_C_SLONG, 0, nullptr, 123456, false},
            };
            for (const auto& expected : cells)
            {
                SCOPED_TRACE(expected.m_bufferLength);
                // The type is set only when it differs, so the step from 16 to 4 bytes changes
                // nothing but the buffer length, and the converter has to notice that by itself.
                // Pointer and length are set after the type, so they hold whatever SetCType does
                // to them.
                if (target->GetMetadata()->GetCType() != expected.m_cType)
                {
                    target->SetCType(expected.m_cType);
                }
                target->SetDataPointer((SQL_C_CHAR == expected.m_cType) ? static_cast<void*>(text) : static_cast<void*>(&number));
                target->GetMetadata()->SetBufferLength(expected.m_bufferLength);
                cell.Prepare(target.get());
                // No terminator and no digits of an earlier row survive this fill, so the
                // comparison below needs a string that this conversion wrote whole.
                std::memset(text, 'x', sizeof(text));
                SQLLEN length = 0;
                EXPECT_EQ(expected.m_cType, cell.GetTargetCType());
                if (expected.m_outOfRange)
                {
                    const Failure failure = CaptureFailure([&]() { cell.ConvertFixedWidthType(&length, nullptr, 1); });
                    EXPECT_TRUE(failure.m_thrown);
                    EXPECT_EQ(Kelvo::Support::DIAG_NUM_VAL_OUT_OF_RANGE, failure.m_state);
                }
                else
                {
                    EXPECT_EQ(FixedWidthCellConverter::CONVERTED, cell.ConvertFixedWidthType(&length, nullptr, 1));
                }
                // A null text means that this entry checks the number, or nothing more when the
                // conversion was refused.
                if (nullptr != expected.m_text)
                {
                    EXPECT_STREQ(expected.m_text, text);
                }
                else if (!expected.m_outOfRange)
                {
                    EXPECT_EQ(expected.m_number, number);
                }
                m_result.Move(SQL_FETCH_NEXT, 0);
            }
        }

        TEST_F(FixedWidthCellConverterTest, RefusedPairKeepsThePreviousTarget)
        {
            AddColumn(SQL_INTEGER);
            SetRows({{CursorFixedCell<std::int32_t>(11)}});
            SQLINTEGER value = 0;
            SQL_DATE_STRUCT date{};
            std::unique_ptr<Kelvo::Support::SqlCData> target = Target(SQL_C_SLONG, &value, 0);
            std::unique_ptr<Kelvo::Support::SqlCData> dateTarget = Target(SQL_C_TYPE_DATE, &date, 0);
            FixedWidthCellConverter cell(*m_connection, m_result, m_diagnostics, 1);
            EXPECT_FALSE(cell.IsPrepared());
            // A null target changes nothing.
            cell.Prepare(nullptr);
            EXPECT_FALSE(cell.IsPrepared());
            cell.Prepare(target.get());

            // An INTEGER has no conversion to a date, so Prepare throws. It does so without giving
            // up the SQL_C_SLONG target accepted before, and the next conversion still writes to
            // value.
            EXPECT_TRUE(CaptureFailure([&]() { cell.Prepare(dateTarget.get()); }).m_thrown);
            EXPECT_EQ(SQL_C_SLONG, cell.GetTargetCType());
            SQLLEN length = 0;
            EXPECT_EQ(FixedWidthCellConverter::CONVERTED, cell.ConvertFixedWidthType(&length, nullptr, 1));
            EXPECT_EQ(11, value);
        }
    }
}
