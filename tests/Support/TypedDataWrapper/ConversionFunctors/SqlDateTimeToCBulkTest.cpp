/*
 * Runs the bulk converters of date, time and timestamp columns and compares what they leave in the
 * bound buffers with fixture texts, with a second source layout and with a scripted clock. The
 * text tests pass through ConvertDateTimeText, which picks the C type from the encoding and hands
 * a fresh converter to RunBulkColumn. The block test instead lays out its own records in
 * ConvertTimestampBlock, because it needs unaligned length slots and two descriptions of the same
 * rows. Both ways fill the memory with poison first, so a byte that was not written shows. The
 * midnight test shares two globals with its clock function and has to reset them before the first
 * conversion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include "../TDWTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/BulkColumnTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/BulkModelFixtures.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCBulkConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    namespace
    {
        using FunctorTest::BulkColumnRun;
        using FunctorTest::RunBulkColumn;

        // Bytes per element, enough for the longest text in the widest encoding: a signed year
        // with nine fraction digits takes 30 characters, and with the terminator 31 * 4 = 124
        // bytes. No text is cut for lack of room in the tests that use it, and 160 divides by the
        // unit sizes 1, 2 and 4.
        constexpr std::int32_t DATETIME_BULK_ELEMENT = 160;

        /// The text a row's element holds: narrow up to its NUL, or wide in in_encoding.
        std::string DateTimeElementText(const std::vector<unsigned char>& in_element, EncodingType in_encoding)
        {
            // The narrow search for the NUL is bounded by the element's size, so an element
            // without a terminator comes back whole and fails the comparison instead of reading
            // past the vector.
            if (ENC_UTF8 == in_encoding)
            {
                return std::string(reinterpret_cast<const char*>(in_element.data()), strnlen(reinterpret_cast<const char*>(in_element.data()), in_element.size()));
            }
            // The wide element is decoded as a whole, poison after the terminator included, and
            // cut afterwards. Without a NUL, find gives npos and substr keeps everything, so a
            // missing terminator shows up as a wrong text.
            const std::string text = FunctorTest::NarrowOfEncoded(in_element.data(), in_element.size(), in_encoding);
            return text.substr(0, text.find('\0'));
        }

        // Bytes per code unit, used to turn a character count into the byte length expected in the
        // slot: 19 characters give 19, 38 or 76. Any encoding that is neither UTF-8 nor UTF-16
        // counts as four bytes, so a new narrow encoding would need its own case here.
        std::size_t UnitOf(EncodingType in_encoding)
        {
            return (ENC_UTF8 == in_encoding) ? 1 : (((ENC_UTF16_LE == in_encoding) || (ENC_UTF16_BE == in_encoding)) ? 2 : 4);
        }

        // UTF-32 big endian is not in this list; the text block test covers it with a target of
        // its own.
        constexpr EncodingType DATETIME_TEXT_ENCODINGS[] = {ENC_UTF8, ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_LE};

        /// Converts one column in_encoding's way: SQL_C_CHAR for UTF-8, SQL_C_WCHAR otherwise.
        template <TDWType S, typename T>
        BulkColumnRun ConvertDateTimeText(const std::vector<T>& in_values, SqlToCFunctorSettings in_settings, EncodingType in_encoding)
        {
            // The settings arrive by value, so the caller's copy keeps its own length and
            // encoding. The buffer length set here and the element size passed to RunBulkColumn
            // have to stay the same number, or the converter would write for another element than
            // the one checked.
            in_settings.m_bufferLength = DATETIME_BULK_ELEMENT;
            in_settings.m_targetEncoding = in_encoding;
            if (ENC_UTF8 == in_encoding)
            {
                // The C type is a template argument while the encoding is known at run time only,
                // hence one converter type per branch.
                SqlToCBulkConverter<SqlToCFunctor<S, TDW_C_CHAR>, 0> converter(in_settings);
                return RunBulkColumn(converter, in_values, {}, DATETIME_BULK_ELEMENT);
            }
            SqlToCBulkConverter<SqlToCFunctor<S, TDW_C_WCHAR>, 0> converter(in_settings);
            return RunBulkColumn(converter, in_values, {}, DATETIME_BULK_ELEMENT);
        }

        /// The bulk converter of a timestamp column into in_cType.
        std::unique_ptr<ISqlToCBulkConverter> MakeTimestampBulkConverter(TDWType in_cType, const SqlToCFunctorSettings& in_settings)
        {
            // Turns a run-time C type into one of the converter's template instances, so that a
            // single loop can walk over all targets. A type without a case gives nullptr, which
            // the caller has to check before use; a new target needs a case here as well as a row
            // in the target table.
            switch (in_cType)
            {
            case TDW_C_CHAR: return std::make_unique<SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, TDW_C_CHAR>, 0>>(in_settings);
            case TDW_C_WCHAR: return std::make_unique<SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, TDW_C_WCHAR>, 0>>(in_settings);
            case TDW_C_TYPE_TIMESTAMP:
                return std::make_unique<SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_TIMESTAMP>, 0>>(in_settings);
            case TDW_C_TYPE_DATE: return std::make_unique<SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_DATE>, 0>>(in_settings);
            case TDW_C_TYPE_TIME: return std::make_unique<SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_TIME>, 0>>(in_settings);
            default: return nullptr;
            }
        }

        /// What one block left in row-wise bound arrays: per row the element's bytes, the
        /// length slot and what was posted for the row, and the row number after the block.
        struct TimestampBlockRun
        {
            // Exactly the bound element's bytes, including those after a terminator, so two runs
            // are equal only if they also left the same bytes untouched.
            std::vector<std::vector<unsigned char>> m_elements;
            std::vector<SQLLEN> m_slots;
            // One string per row, empty when nothing was posted; several entries for a row are
            // joined with commas in the order they came.
            std::vector<std::string> m_posted;
            std::uint32_t m_rowAfter = 0;
        };

        /// Row-wise binding: each row's element and length slot lie in one record of
        /// in_recordSize bytes, the slot (at an odd offset) after the element.
        TimestampBlockRun ConvertTimestampBlock(ISqlToCBulkConverter& io_converter, const BulkSourceBlock& in_block, std::int32_t in_element,
                                                std::int32_t in_recordSize)
        {
            const std::size_t rows = in_block.m_rowCount;
            // Three bytes lie between element and slot, so an element of 16 has its slot at 19.
            // The converter must therefore not assume that the slot is aligned for SQLLEN.
            const std::size_t slotAt = static_cast<std::size_t>(in_element) + 3;
            // Both runs start from the same poison. A converter that skips a row, or writes behind
            // the terminator in one layout but not in the other, then leaves different bytes.
            std::vector<unsigned char> records(rows * static_cast<std::size_t>(in_recordSize) + sizeof(SQLLEN), FunctorTest::POISON);
            FunctorTest::BulkRowListener listener;
            // Starting at 7 instead of 0 or 1 shows whether the converter counts on from the
            // listener's row or begins a numbering of its own.
            listener.m_row = 7;
            io_converter.Convert(in_block, records.data(), in_element, in_recordSize, reinterpret_cast<SQLLEN*>(records.data() + slotAt),
                                 in_recordSize, listener);
            TimestampBlockRun run;
            run.m_rowAfter = listener.m_row;
            run.m_posted.assign(rows, "");
            // An entry is the row number, a colon and the posted text. The start of 7 is taken off
            // to get the index, so row 9 lands in m_posted[2]. A number outside the block makes
            // at() throw, which fails the test rather than losing the entry.
            for (const std::string& posted : listener.m_posted)
            {
                const std::size_t colon = posted.find(':');
                std::string& text = run.m_posted.at(std::stoul(posted.substr(0, colon)) - 7);
                text += (text.empty() ? "" : ",") + posted.substr(colon + 1);
            }
            for (std::size_t row = 0; row < rows; ++row)
            {
                const unsigned char* record = records.data() + row * static_cast<std::size_t>(in_recordSize);
                run.m_elements.emplace_back(record, record + in_element);
                SQLLEN slot = 0;
                // Copied bytewise because the slot may be unaligned, where reading it through an
                // SQLLEN pointer would be undefined.
                std::memcpy(&slot, record + slotAt, sizeof(slot));
                run.m_slots.push_back(slot);
            }
            return run;
        }

        /// The clock of the midnight test: each read returns the next moment of its script.
        std::vector<std::time_t> g_dateTimeBulkClockScript;
        // Serves both as the index of the next moment and as the count of reads that the test
        // checks.
        std::size_t g_dateTimeBulkClockReads = 0;

        // Handed to the converter as a plain function pointer, which can carry no state, so script
        // and position are globals. A read past the end of the script throws from at(), so one
        // clock read too many cannot pass unnoticed.
        std::time_t ReadScriptedDateTimeBulkClock()
        {
            return g_dateTimeBulkClockScript.at(g_dateTimeBulkClockReads++);
        }

        /// Pins the time zone for one test and puts the old one back.
        class PinnedTimeZone
        {
        public:
            // The old value is copied into a string before setenv, because the pointer from getenv
            // may no longer be valid afterwards. The tzset call makes the C library take up the
            // new zone at once, since localtime_r need not look at TZ itself.
            explicit PinnedTimeZone(const char* in_zone)
            {
                if (const char* old = std::getenv("TZ"))
                {
                    m_old = old;
                    m_hadOld = true;
                }
                setenv("TZ", in_zone, 1);
                tzset();
            }

            // Restores the zone even when an ASSERT leaves the test early, and calls tzset again
            // so that later tests see the restored zone.
            ~PinnedTimeZone()
            {
                if (m_hadOld)
                {
                    setenv("TZ", m_old.c_str(), 1);
                }
                else
                {
                    unsetenv("TZ");
                }
                tzset();
            }

        private:
            std::string m_old;
            // Keeps an unset TZ apart from one set to an empty string; the two can mean different
            // zones, so the first is removed again and the second written back.
            bool m_hadOld = false;
        };
    }

    // Timestamp texts (years 5 and -44, a leap day, second 61, precision 0 to 9, the
    // keep-zero flag both ways) against the model, in UTF-8 and three wide encodings.
    TEST(SqlDateTimeToCBulkTest, TimestampTextsMatchTheModel)
    {
        for (const EncodingType encoding : DATETIME_TEXT_ENCODINGS)
        {
            for (const BulkTimestampFixture& f : BULK_TIMESTAMP_TEXTS)
            {
                // Precision and the keep-zero flag belong to the converter's settings, not to the
                // row. Since they differ between fixtures, each fixture gets a column of one row
                // and a converter of its own.
                SqlToCFunctorSettings settings;
                settings.m_sourcePrecision = f.m_precision;
                settings.m_keepFractionZero = f.m_keepZero;
                const std::vector<TDWTimestamp> values = {
                    Testing::RawTimestamp(f.m_year, f.m_month, f.m_day, f.m_hour, f.m_minute, f.m_second, f.m_fraction)};
                const BulkColumnRun run = ConvertDateTimeText<TDW_SQL_TYPE_TIMESTAMP>(values, settings, encoding);
                const std::string where = std::string(f.m_text) + " encoding " + std::to_string(encoding);
                EXPECT_EQ(f.m_text, DateTimeElementText(run.m_elements[0], encoding)) << where;
                // The slot holds bytes without the terminator: a text of 19 characters expects 38
                // in UTF-16.
                EXPECT_EQ(static_cast<SQLLEN>(std::strlen(f.m_text) * UnitOf(encoding)), run.m_slots[0]) << where;
                EXPECT_EQ("", run.m_posted[0]) << where;
            }
        }
    }

    // Timestamp texts read through their offsets leave what the staged road's values leave:
    // the same bytes (a text as written copied or widened as it stands, any other written
    // from its value), lengths, row numbers and posted states, in row-wise bound records, for
    // every precision and zero-fraction setting, element size and target.
    TEST(SqlDateTimeToCBulkTest, TimestampTextBlocksLeaveWhatTheirValuesLeave)
    {
        // Fixed forms only (the layout holds no other): no fraction, one to nine digits,
        // trailing zeros, zero fractions, a leap day and a day no calendar has, the first and
        // last years, fields out of range; NULL rows between them (their bytes not a text).
        const std::vector<const char*> texts = {
            "2024-02-29 13:45:10", nullptr, "2024-02-29 13:45:10.1", "2024-02-29 13:45:10.12", "2024-02-29 13:45:10.123",
            "2024-02-29 13:45:10.1234", "2024-02-29 13:45:10.12345", "2024-02-29 13:45:10.123456", "2024-02-29 13:45:10.1234567",
            "2024-02-29 13:45:10.12345678", "2024-02-29 13:45:10.123456789", "1999-12-31 23:59:59.100000", "1999-12-31 23:59:59.000",
            "1999-12-31 23:59:59.0", "1999-12-31 23:59:59.000000000", "2000-01-01 00:00:00.000000001", nullptr, "2023-02-29 00:00:00.5",
            "0000-01-01 00:00:00", "9999-12-31 23:59:59.999999999", "2023-13-45 25:61:99.5", "2024-00-00 00:00:00.000100", nullptr};
        // The texts lie end to end with no separator, and row i spans offsets[i] to offsets[i +
        // 1], so there is one offset more than rows. The first rows give 0, 19, 23 and 44: a text
        // of 19, the four bytes of the NULL row, then a text of 21.
        std::string bytes;
        std::vector<std::int32_t> offsets = {0};
        std::vector<std::int32_t> lengths;
        std::vector<TDWTimestamp> values;
        for (const char* text : texts)
        {
            bytes += (nullptr == text) ? "NULL" : text;
            offsets.push_back(static_cast<std::int32_t>(bytes.size()));
            // For a row with a value this is the size of the timestamp structure, not of its text,
            // whose extent comes from the offsets. Both blocks can therefore share one length
            // array and agree on which rows are NULL.
            lengths.push_back((nullptr == text) ? BULK_NULL_LENGTH : static_cast<std::int32_t>(sizeof(TDWTimestamp)));
            values.push_back((nullptr == text) ? TDWTimestamp() : TDWTimestamp(text, std::strlen(text), false));
        }
        // The blocks hold bare pointers into the containers above. They are filled after the loop
        // because push_back and += may move the storage, and the containers must neither change
        // nor go away while the blocks are in use.
        BulkSourceBlock textBlock;
        textBlock.m_layout = BULK_LAYOUT_TIMESTAMP_TEXT;
        textBlock.m_rowCount = static_cast<std::uint32_t>(texts.size());
        textBlock.m_data = bytes.data();
        textBlock.m_valueOffsets = offsets.data();
        textBlock.m_lengths = lengths.data();
        // The same rows as an array of structures, reached by stride; the layout is left at its
        // default.
        BulkSourceBlock valueBlock;
        valueBlock.m_rowCount = textBlock.m_rowCount;
        valueBlock.m_data = values.data();
        valueBlock.m_dataStride = static_cast<std::int32_t>(sizeof(TDWTimestamp));
        valueBlock.m_lengths = lengths.data();

        struct Target
        {
            TDWType m_cType;
            EncodingType m_encoding;
            std::vector<std::int32_t> m_elements;
        };
        std::vector<std::int32_t> narrow;
        std::vector<std::int32_t> wide;
        // The longest text has 29 characters and needs 30 with its terminator. Sizes 0 to 31 thus
        // run from no room at all, through each possible cut, to one character more than is
        // needed.
        for (std::int32_t characters = 0; characters <= 31; ++characters)
        {
            narrow.push_back(characters);
            wide.push_back(2 * characters);
        }
        // Sizes around the limits in four-byte units: 76 holds 19 characters without a terminator,
        // 80 holds them with it, and 116 and 120 do the same for 29 characters. 79 and 119 are not
        // whole units, so the last one is incomplete.
        const std::vector<std::int32_t> widest = {0, 4, 76, 79, 80, 84, 116, 119, 120, 124};
        // The UTF-16 big endian sizes are 19 characters plus terminator (40), one unit more (42)
        // and the full 29 plus terminator (60). The structure targets take their fixed sizes, 16
        // and 6 bytes.
        const Target targets[] = {
            {TDW_C_CHAR, ENC_UTF8, narrow},
            {TDW_C_WCHAR, ENC_UTF16_LE, wide},
            {TDW_C_WCHAR, ENC_UTF16_BE, {40, 42, 60}},
            {TDW_C_WCHAR, ENC_UTF32_LE, widest},
            {TDW_C_WCHAR, ENC_UTF32_BE, {80, 120}},
            {TDW_C_TYPE_TIMESTAMP, ENC_UTF8, {16}},
            {TDW_C_TYPE_DATE, ENC_UTF8, {6}},
            {TDW_C_TYPE_TIME, ENC_UTF8, {6}},
        };
        for (const Target& target : targets)
        {
            // 10 is one more than the nine digits a fraction can have; there too both layouts have
            // to leave and post the same.
            for (const std::int16_t precision : {0, 1, 3, 6, 8, 9, 10})
            {
                for (const bool keepZero : {false, true})
                {
                    SqlToCFunctorSettings settings;
                    settings.m_sourcePrecision = precision;
                    settings.m_keepFractionZero = keepZero;
                    settings.m_targetEncoding = target.m_encoding;
                    for (const std::int32_t element : target.m_elements)
                    {
                        settings.m_bufferLength = element;
                        const std::unique_ptr<ISqlToCBulkConverter> converter = MakeTimestampBulkConverter(target.m_cType, settings);
                        // Both checks are ASSERTs because the lines below depend on them: the
                        // converter is dereferenced, and a text block may go only to a converter
                        // that reads that layout.
                        ASSERT_TRUE(converter);
                        ASSERT_TRUE(converter->ReadsLayout(BULK_LAYOUT_TIMESTAMP_TEXT));
                        // Two more bytes follow the slot. With an 8-byte SQLLEN an element of 16
                        // gives records of 29 bytes, so rows start at 0, 29, 58 and so on, each
                        // with another alignment.
                        const std::int32_t record = element + 3 + static_cast<std::int32_t>(sizeof(SQLLEN)) + 2;
                        // One converter takes both blocks in turn, so the second run also depends
                        // on the first leaving no state behind that changes a result.
                        const TimestampBlockRun fromTexts = ConvertTimestampBlock(*converter, textBlock, element, record);
                        const TimestampBlockRun fromValues = ConvertTimestampBlock(*converter, valueBlock, element, record);
                        const std::string where = "C type " + std::to_string(target.m_cType) + " encoding " + std::to_string(target.m_encoding) +
                                                  " precision " + std::to_string(precision) + (keepZero ? " keeping zeros" : "") + " element " +
                                                  std::to_string(element);
                        EXPECT_EQ(fromValues.m_elements, fromTexts.m_elements) << where;
                        EXPECT_EQ(fromValues.m_slots, fromTexts.m_slots) << where;
                        EXPECT_EQ(fromValues.m_posted, fromTexts.m_posted) << where;
                        EXPECT_EQ(fromValues.m_rowAfter, fromTexts.m_rowAfter) << where;
                        // The comparisons above would also hold if both runs stopped at the same
                        // row. This one pins the number itself: 23 rows from 7 end at 30, with
                        // NULL and failed rows counted.
                        EXPECT_EQ(7u + texts.size(), fromTexts.m_rowAfter) << where;
                    }
                }
            }
        }
    }

    // The settings are the same for all date fixtures, so unlike the timestamps they go through as
    // one column per encoding. Row and fixture share an index, so values has to keep the order of
    // BULK_DATE_TEXTS.
    TEST(SqlDateTimeToCBulkTest, DateTextsMatchTheModel)
    {
        for (const EncodingType encoding : DATETIME_TEXT_ENCODINGS)
        {
            std::vector<TDWDate> values;
            for (const BulkDateFixture& f : BULK_DATE_TEXTS)
            {
                TDWDate date;
                date.Year = f.m_year;
                date.Month = f.m_month;
                date.Day = f.m_day;
                values.push_back(date);
            }
            const BulkColumnRun run = ConvertDateTimeText<TDW_SQL_TYPE_DATE>(values, SqlToCFunctorSettings(), encoding);
            for (std::size_t row = 0; row < values.size(); ++row)
            {
                const char* text = BULK_DATE_TEXTS[row].m_text;
                EXPECT_EQ(text, DateTimeElementText(run.m_elements[row], encoding)) << text << " encoding " << encoding;
                EXPECT_EQ(static_cast<SQLLEN>(std::strlen(text) * UnitOf(encoding)), run.m_slots[row]) << text;
            }
        }
    }

    // A timestamp beyond year 9999 (and one with a field above 99) posts datetime field
    // overflow for its own row; the rows after it still convert.
    TEST(SqlDateTimeToCBulkTest, TimestampBeyondTheTextCountsAgainstItsRowOnly)
    {
        for (const EncodingType encoding : {ENC_UTF8, ENC_UTF16_LE})
        {
            SqlToCFunctorSettings settings;
            // Three digits make 600000000 come out as .600, while a zero fraction is dropped with
            // its point because the keep-zero flag is not set.
            settings.m_sourcePrecision = 3;
            const std::vector<TDWTimestamp> values = {Testing::RawTimestamp(2020, 1, 2, 3, 4, 5, 0), Testing::RawTimestamp(10000, 1, 1, 0, 0, 0, 0),
                                                      Testing::RawTimestamp(2020, 1, 2, 3, 4, 5, 600000000), Testing::RawTimestamp(2020, 1, 2, 100, 0, 0, 0),
                                                      Testing::RawTimestamp(2021, 6, 7, 8, 9, 10, 0)};
            const BulkColumnRun run = ConvertDateTimeText<TDW_SQL_TYPE_TIMESTAMP>(values, settings, encoding);
            // The two failed rows count like the others: five rows are returned and the row number
            // stands at 6 afterwards.
            EXPECT_EQ(5u, run.m_returned);
            EXPECT_EQ(6u, run.m_rowAfter);
            EXPECT_EQ((std::vector<std::string>{"", "22008", "", "22008", ""}), run.m_posted);
            EXPECT_EQ("2020-01-02 03:04:05", DateTimeElementText(run.m_elements[0], encoding));
            EXPECT_EQ("2020-01-02 03:04:05.600", DateTimeElementText(run.m_elements[2], encoding));
            EXPECT_EQ("2021-06-07 08:09:10", DateTimeElementText(run.m_elements[4], encoding));
            // The failed row's element is still poison throughout, so the year is refused before a
            // part of the text is written.
            EXPECT_EQ(std::vector<unsigned char>(DATETIME_BULK_ELEMENT, FunctorTest::POISON), run.m_elements[1]);
        }
    }

    // TIME into SQL_C_TYPE_TIMESTAMP reads the clock once per block: a block converted just
    // before midnight carries that day on all its rows, the next block the next day.
    TEST(SqlDateTimeToCBulkTest, TimeToTimestampReadsTheDateOncePerBlock)
    {
        // The expected days hold in UTC. One hour further east, 23:59:59 would already be 00:59:59
        // on the 29th, and both blocks would carry the same day.
        const PinnedTimeZone zone("UTC");
        // 2024-02-28 23:59:59 and 2024-02-29 00:00:01 UTC.
        g_dateTimeBulkClockScript = {1709164799, 1709164801};
        // The globals outlive the test, so a repeated run in the same process would otherwise
        // start at the end of the script.
        g_dateTimeBulkClockReads = 0;
        SqlToCFunctorSettings settings;
        // Nine digits keep the fraction of 5 nanoseconds in the second row, which is compared
        // below.
        settings.m_targetPrecision = 9;
        // The same converter takes both blocks. A date remembered from the first would show as the
        // 28th in the second.
        SqlTimeToTimestampBulkConverter converter(settings, &ReadScriptedDateTimeBulkClock);

        const std::vector<TDWTime> times = {TDWTime(23, 59, 59, 0), TDWTime(0, 0, 0, 5), TDWTime(12, 0, 0, 0)};
        const std::vector<bool> nulls = {false, false, true};
        const std::uint16_t expectedDays[] = {28, 29};
        for (const std::uint16_t day : expectedDays)
        {
            const BulkColumnRun run = RunBulkColumn(converter, times, nulls, sizeof(SQL_TIMESTAMP_STRUCT));
            // The third row is NULL, so its element is not looked at; only its slot is checked
            // after the loop.
            for (std::size_t row = 0; row < 2; ++row)
            {
                SQL_TIMESTAMP_STRUCT stamp{};
                std::memcpy(&stamp, run.m_elements[row].data(), sizeof(stamp));
                EXPECT_EQ(2024, stamp.year);
                EXPECT_EQ(2, stamp.month);
                EXPECT_EQ(day, stamp.day) << "row " << row;
                EXPECT_EQ(times[row].Hour, stamp.hour);
                EXPECT_EQ(times[row].Fraction, stamp.fraction);
                EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT)), run.m_slots[row]);
            }
            EXPECT_EQ(SQL_NULL_DATA, run.m_slots[2]);
        }
        // Six rows in two blocks make two reads, so neither a read per row nor one per converter
        // would pass.
        EXPECT_EQ(2u, g_dateTimeBulkClockReads);

        // A block of no rows reads no clock.
        BulkSourceBlock empty;
        // The script is used up by now, so a clock read here would throw. The element pointer is
        // null as well, which is allowed only because there is no row to write.
        empty.m_rowCount = 0;
        FunctorTest::BulkRowListener listener;
        SQLLEN slot = 0;
        EXPECT_EQ(0u, converter.Convert(empty, nullptr, 16, 16, &slot, sizeof(SQLLEN), listener));
        EXPECT_EQ(2u, g_dateTimeBulkClockReads);
    }
}
