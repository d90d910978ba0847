// Warnings handed to a column's listener a word of 64 rows at a time leave what the same
// warnings posted row by row leave: the rows with warnings (as the same runs), the failed
// and truncated rows, and the status records with their rows, columns and order, around
// outcomes posted one by one, block ends and new rowsets.

#include "ODBC/Cursor/RowRecordingWarningListener.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CursorTestSupport.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/ConversionResult.h"

namespace KelvoTest
{
    namespace
    {
        // Their own names: the folder's tests are compiled together.
        namespace ListenerWords
        {
            using Kelvo::ODBC::RowRecordingWarningListener;
            using Kelvo::ODBC::RowRun;
            using Kelvo::Support::ConversionResult;

            // Every bit set, so the word names all 64 rows from its first row on.
            constexpr std::uint64_t ALL = ~std::uint64_t{0};

            /// The outcomes a step posts, by index.
            enum Outcome
            {
                // Together with CUT_BELOW one of the two shared fractional truncations, the
                // default pair of a word step. ResultOf maps each value of this enum to the result
                // object that is posted.
                CUT_ABOVE,
                CUT_BELOW,
                /// A fractional truncation of the same key that is not one of the shared ones.
                CUT_COPY,
                /// A fractional truncation of another component.
                CUT_OTHER,
                OUT_OF_RANGE,
                RIGHT_TRUNCATION,
            };

            /// One step of a conversion: a word of rows (bit k: row m_row + k; m_second chooses
            /// m_alternate), one outcome of row m_row, the end of a block (the held rows
            /// posted), or a new rowset.
            struct Step
            {
                // Run switches on this kind. BLOCK_END and NEW_ROWSET read none of the other
                // members, so these keep their defaults there.
                enum Kind
                {
                    WORD,
                    ROW,
                    BLOCK_END,
                    NEW_ROWSET
                } m_kind;
                std::uint32_t m_row = 0;
                // An empty word is allowed and posts nothing; the row by row road then does not
                // even move the row number.
                std::uint64_t m_rows = 0;
                // Only bits that are also set in m_rows count. The cases set others on purpose,
                // such as Bits(32, 63) over alternating rows, where the even rows stay without a
                // warning.
                std::uint64_t m_seconds = 0;
                Outcome m_first = CUT_ABOVE;
                Outcome m_alternate = CUT_BELOW;
            };

            // The braces fill Step by position, so the order of its members must stay as it is
            // here and in Row().
            Step Word(std::uint32_t in_row, std::uint64_t in_rows, std::uint64_t in_seconds = 0, Outcome in_first = CUT_ABOVE,
                      Outcome in_alternate = CUT_BELOW)
            {
                return {Step::WORD, in_row, in_rows, in_seconds, in_first, in_alternate};
            }

            // Both outcomes are set to the same one, though Run posts only m_first for a single
            // row.
            Step Row(std::uint32_t in_row, Outcome in_outcome)
            {
                return {Step::ROW, in_row, 0, 0, in_outcome, in_outcome};
            }

            const Step BLOCK_END{Step::BLOCK_END};
            const Step NEW_ROWSET{Step::NEW_ROWSET};

            struct WordCase
            {
                const char* m_name;
                std::vector<Step> m_steps;
            };

            /// Bits in_first to in_last of a word.
            constexpr std::uint64_t Bits(int in_first, int in_last)
            {
                // Shifting a 64-bit value by 64 is undefined, so bit 63 as the last one takes ALL
                // instead of the shift.
                const std::uint64_t upTo = (63 == in_last) ? ALL : (std::uint64_t{1} << (in_last + 1)) - 1;
                // Clears the bits below in_first. Bits(10, 20) starts from the 21 low bits and
                // drops the lowest 10, leaving 11 bits; with in_first 0 the mask is empty and
                // nothing is dropped. Needs 0 <= in_first <= in_last <= 63.
                return upTo & ~((std::uint64_t{1} << in_first) - 1);
            }

            /// What a road left: the listener's rows after each rowset and every record.
            struct Left
            {
                /// Each run as its first row and count.
                std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> m_runs;
                // This and the other two nested lists get one entry per rowset, even an empty one,
                // so that both roads can be compared rowset by rowset.
                std::vector<std::vector<std::uint32_t>> m_errorRows;
                std::vector<std::vector<std::uint32_t>> m_truncatedRows;
                // The listener's row number after each step, not each rowset. It checks that a
                // word leaves the number at its last row with a warning, as the single posts do.
                std::vector<std::uint32_t> m_rowNumbers;
            };

            // Runs the same steps over two roads into the fixture's one diagnostics object and
            // compares what is left. Run collects the rows from the listener, Records reads the
            // status records back afterwards.
            class RowRecordingWarningListenerTest : public CursorFixture
            {
            protected:
                // Hands out references, never temporaries: either to the shared results or to
                // members of the fixture, which live as long as the test. Which object comes back
                // matters as well as its content, since CUT_COPY equals CUT_ABOVE in key and
                // component but is another object.
                const ConversionResult& ResultOf(Outcome in_outcome) const
                {
                    switch (in_outcome)
                    {
                    case CUT_ABOVE: return ConversionResult::MAKE_FRACTIONAL_TRUNCATION(Kelvo::Support::CONV_INFO_ABOVE);
                    case CUT_BELOW: return ConversionResult::MAKE_FRACTIONAL_TRUNCATION(Kelvo::Support::CONV_INFO_BELOW);
                    case CUT_COPY: return *m_copy;
                case CUT_OTHER: return m_other;
                    case OUT_OF_RANGE: return ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(Kelvo::Support::CONV_INFO_ABOVE);
                    case RIGHT_TRUNCATION: return ConversionResult::MAKE_STRING_RIGHT_TRUNCATION();
                    }
                    // Reached only by a value outside the enum; the switch returns for each
                    // enumerator.
                    return *m_copy;
                }

                /// Runs the steps, the words handed over as words (in_isByWord) or row by row.
                Left Run(const std::vector<Step>& in_steps, bool in_isByWord)
                {
                    // Both roads write to the same diagnostics, so the records of the previous run
                    // have to go first. A caller must therefore read Records() before it calls Run
                    // again.
                    m_diagnostics.Clear();
                    std::uint32_t rowNumber = 1;
                    // The listener reports column 3 and works on the local row number through its
                    // pointer, which is why rowNumber is declared before it and read directly
                    // after each step.
                    RowRecordingWarningListener listener(3, &rowNumber, m_diagnostics);
                    Left left;
                    // Takes a snapshot of the current rowset. It must run after PostHeldWarnings,
                    // so that held rows are settled, and before ClearWarningRows, which empties
                    // the lists it copies.
                    const auto keepRowset = [&left, &listener] {
                        left.m_runs.emplace_back();
                        for (const RowRun& run : listener.GetWarningRuns())
                        {
                            left.m_runs.back().emplace_back(run.m_first, run.m_count);
                        }
                        left.m_errorRows.push_back(listener.GetErrorRowList());
                        left.m_truncatedRows.push_back(listener.GetTruncatedRows());
                    };
                    for (const Step& step : in_steps)
                    {
                        switch (step.m_kind)
                        {
                        case Step::WORD:
                            if (in_isByWord)
                            {
                                listener.PostRowWarnings(step.m_row, step.m_rows, step.m_seconds, ResultOf(step.m_first), ResultOf(step.m_alternate));
                                break;
                            }
                            // Each round clears the lowest set bit, so the rows come in ascending
                            // order and the loop ends after as many rounds as there are rows:
                            // binary 1010 becomes 1000, then 0. The record order of this road is
                            // the reference for the word road.
                            for (std::uint64_t rows = step.m_rows; 0 != rows; rows &= rows - 1)
                            {
                                const int bit = std::countr_zero(rows);
                                // The row has to be set before the post, as the listener takes it
                                // from there. Bit 62 of a word starting at row 65 is row 127.
                                listener.SetRowNumber(step.m_row + static_cast<std::uint32_t>(bit));
                                listener.PostWarning(ResultOf((0 != ((step.m_seconds >> bit) & 1U)) ? step.m_alternate : step.m_first));
                            }
                            break;
                        case Step::ROW:
                            listener.SetRowNumber(step.m_row);
                            listener.PostWarning(ResultOf(step.m_first));
                            break;
                        case Step::BLOCK_END:
                            // Only the held rows are posted; the recorded rows stay, so a run can
                            // go on in the next block of the same rowset.
                            listener.PostHeldWarnings();
                            break;
                        case Step::NEW_ROWSET:
                            // The held warnings belong to the rowset that ends here, so they are
                            // posted before its rows are kept and cleared.
                            listener.PostHeldWarnings();
                            keepRowset();
                            listener.ClearWarningRows();
                            break;
                        }
                        left.m_rowNumbers.push_back(rowNumber);
                    }
                    // The last rowset has no NEW_ROWSET step behind it. Without this post its held
                    // records would be absent from the diagnostics once the local listener is
                    // gone.
                    listener.PostHeldWarnings();
                    keepRowset();
                    return left;
                }

                /// Every record as "state row column native text".
                std::vector<std::string> Records()
                {
                    // Record numbers start at 1 in ODBC, and the loop goes on until a number
                    // yields no SQL_SUCCESS, as happens behind the last record. The position in
                    // the list is thus the record's order, which the comparison covers too.
                    std::vector<std::string> records;
                    for (SQLSMALLINT number = 1;; ++number)
                    {
                        // Five characters of SQLSTATE and the terminator.
                        SQLWCHAR state[6] = {};
                        SQLWCHAR text[512] = {};
                        SQLINTEGER native = 0;
                        if (SQL_SUCCESS != m_diagnostics.SQLGetDiagRecW(number, state, &native, text, 512, nullptr))
                        {
                            return records;
                        }
                        // The two fields differ in width: ODBC returns the row number as SQLLEN
                        // and the column number as SQLINTEGER, so each variable must have exactly
                        // that type.
                        SQLLEN row = 0;
                        SQLINTEGER column = 0;
                        m_diagnostics.SQLGetDiagFieldW(number, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr);
                        m_diagnostics.SQLGetDiagFieldW(number, SQL_DIAG_COLUMN_NUMBER, &column, 0, nullptr);
                        records.push_back(Utf8(state) + " " + std::to_string(row) + " " + std::to_string(column) + " " + std::to_string(native) +
                                          " " + Utf8(text));
                    }
                }

                // Same key and component as CUT_ABOVE, but an object of its own, so a listener
                // that knows the shared results by address does not recognize it.
                std::unique_ptr<ConversionResult> m_copy = ConversionResult::MAKE_NEW_FRACTIONAL_TRUNCATION(Kelvo::Support::CONV_INFO_ABOVE);
                // The same key under ODBC_ERROR. Rows held for it must not be merged with those of
                // the shared truncations, as the component is part of the native code and text
                // being compared.
                const ConversionResult m_other{Kelvo::Support::kelvo_wstring(u"FractionalTrunc"), Kelvo::Support::ODBC_ERROR,
                                               Kelvo::Support::CONV_FRACTIONAL_TRUNCATION, Kelvo::Support::CONV_INFO_NOT_GIVEN,
                                               Kelvo::Support::CONV_INFO_ABOVE};
            };

            TEST_F(RowRecordingWarningListenerTest, WordsLeaveTheRowsAndRecordsOfRowByRowPosts)
            {
                // Bits 0, 2, 4 up to 62: from row 1 these are the odd rows 1 to 63. The complement
                // in the word from row 65 gives the even rows 66 to 128, so no two rows touch and
                // every run has one row.
                const std::uint64_t alternating = 0x5555555555555555u;
                // The first case warns for rows 1, 64, 65 and 127 to 192, that is runs of 1, 2 and
                // 66 rows, two of them crossing a word border. Where a single row interrupts a
                // word, the word is given twice with the same first row and separate bits: rows 1
                // to 10, then row 11 out of range, then rows 12 to 21 and 64 from the same word.
                const WordCase cases[] = {
                    {"first and last bits, a run across words", {Word(1, Bits(0, 0) | Bits(63, 63), Bits(63, 63)), Word(65, Bits(0, 0) | Bits(62, 63)), Word(129, ALL)}},
                    {"words all cut and none cut", {Word(1, ALL, Bits(10, 20)), Word(65, 0), Word(129, ALL, ALL), Word(193, Bits(0, 7))}},
                    {"alternating rows and signs", {Word(1, alternating, Bits(32, 63)), Word(65, ~alternating, alternating)}},
                    {"out of range between cut rows",
                     {Word(1, Bits(0, 9)), Row(11, OUT_OF_RANGE), Word(1, Bits(11, 20) | Bits(63, 63), Bits(12, 12)), Row(65, OUT_OF_RANGE),
                      Word(65, Bits(1, 63))}},
                    {"a cut posted alone between words", {Word(1, Bits(0, 4)), Row(6, CUT_BELOW), Word(1, Bits(6, 8))}},
                    {"after rows held for a copy of the key", {Row(1, CUT_COPY), Word(1, Bits(1, 40)), Row(42, CUT_COPY), Word(1, Bits(42, 63))}},
                    {"after rows held for another component", {Row(1, CUT_OTHER), Word(1, Bits(1, 5)), Row(7, CUT_OTHER), Word(1, Bits(7, 9), Bits(8, 8))}},
                    {"after right truncations", {Row(1, RIGHT_TRUNCATION), Word(1, Bits(1, 3)), Row(5, RIGHT_TRUNCATION), Word(1, Bits(4, 5))}},
                    {"a pair that is not the shared cuts goes row by row",
                     {Word(1, Bits(0, 5), Bits(1, 1) | Bits(4, 4), CUT_ABOVE, OUT_OF_RANGE), Word(7, Bits(0, 2), Bits(0, 0), RIGHT_TRUNCATION, CUT_BELOW),
                      Word(10, Bits(0, 3), Bits(2, 3), CUT_COPY, CUT_ABOVE)}},
                    {"blocks and rowsets", {Word(1, Bits(60, 63)), BLOCK_END, Word(65, Bits(0, 3)), NEW_ROWSET, Word(1, ALL, Bits(0, 1)), Word(65, Bits(0, 0)), NEW_ROWSET, Word(1, 0)}},
                };
                for (const WordCase& c : cases)
                {
                    SCOPED_TRACE(c.m_name);
                    const Left rows = Run(c.m_steps, false);
                    // Read now, because the next Run clears the diagnostics.
                    const std::vector<std::string> rowRecords = Records();
                    const Left words = Run(c.m_steps, true);
                    const std::vector<std::string> wordRecords = Records();
                    EXPECT_EQ(rows.m_runs, words.m_runs);
                    EXPECT_EQ(rows.m_errorRows, words.m_errorRows);
                    EXPECT_EQ(rows.m_truncatedRows, words.m_truncatedRows);
                    EXPECT_EQ(rows.m_rowNumbers, words.m_rowNumbers);
                    EXPECT_EQ(rowRecords, wordRecords);
                    // Two empty lists would be equal as well; each case has to leave at least one
                    // record for the comparison to mean something.
                    EXPECT_FALSE(rowRecords.empty());
                }
            }

            // Every cut row of a word has its own record, even where one word holds 64 of them
            // and the next word goes on with the run.
            TEST_F(RowRecordingWarningListenerTest, AWordOfCutRowsIsOneRunAndARecordPerRow)
            {
                std::uint32_t rowNumber = 1;
                RowRecordingWarningListener listener(2, &rowNumber, m_diagnostics);
                // Rows 1 to 64 are cut, the first 32 of them with the alternate outcome. The mix
                // of outcomes must not split the run.
                listener.PostRowWarnings(1, ALL, Bits(0, 31), ResultOf(CUT_ABOVE), ResultOf(CUT_BELOW));
                listener.PostRowWarnings(65, Bits(0, 1), 0, ResultOf(CUT_ABOVE), ResultOf(CUT_BELOW));
                // The second word starts at row 65 and its highest set bit is 1, hence row 66.
                EXPECT_EQ(66u, rowNumber);
                listener.PostHeldWarnings();
                // Asserted rather than expected, since the next lines index the first run.
                ASSERT_EQ(1u, listener.GetWarningRuns().size());
                EXPECT_EQ(1u, listener.GetWarningRuns()[0].m_first);
                EXPECT_EQ(66u, listener.GetWarningRuns()[0].m_count);
                const std::vector<PostedRecord> records = Posted();
                ASSERT_EQ(66u, records.size());
                for (std::size_t i = 0; i < records.size(); ++i)
                {
                    // The extra parentheses keep the commas inside the braces from being read as
                    // macro arguments. Row i + 1 at index i proves both the order and that no row
                    // is missing or doubled.
                    EXPECT_EQ((PostedRecord{"01S07", static_cast<SQLLEN>(i + 1), 2}), records[i]);
                }
            }
        }
    }
}

