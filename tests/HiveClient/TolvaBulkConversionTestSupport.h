/*
 * Builds a 13-row page whose columns pair a SQL type with a delivered kind and a bound C type,
 * then reads its sub-page by one of two roads into outcomes indexed [column][row]. MakePage must
 * run first, as it fills the page and makes the retrievers that both roads use. The cell road
 * calls those retrievers itself, while the fetcher reaches them through RetrieverProvider and the
 * wrappers write the bound arrays. Both roads start from the same poison bytes and end in
 * Finished, so outcomes can be compared. The row and null cursors live in the page, and row-wise
 * reads move them without rewinding.
 */
#pragma once
// A columnar page of every column kind, read into the application's bound arrays cell by
// cell through the single-value converters (the SQLGetData road) or through the bulk
// fetcher and the cursor's bulk converter wrappers.

#include "TolvaRowSetTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DSI/Client/BulkFactoryTestSupport.h"
#include "ODBC/Cursor/SqlToCBulkConverterWrapper.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkFetcher.h"
#include "shared-driversupport/Source/BulkFetch/IBulkFetchDataProvider.h"

namespace Kelvo::Tolva::RowSetTesting
{
    namespace BulkConversion
    {
        namespace tdw = Kelvo::Support;

        // Thirteen rows need more than one byte of null bits, and skipping 3 puts the first row
        // read inside the first byte. A reader that counts bits from 0 instead of from the
        // sub-page start would pick up the wrong NULLs. Rows 3 to 12 are read, ten in all.
        constexpr std::uint32_t CONVERSION_PAGE_ROWS = 13;
        constexpr std::int64_t CONVERSION_SKIPPED_ROWS = 3;
        // Serves both as buffer length and as stride, so row r of a bound array starts at byte r *
        // 64. The longest value is the varchar of row 12 with 36 characters, which fits with its
        // terminator.
        constexpr std::int32_t CONVERSION_BOUND = 64;

        /// One column of the page: its SQL type, how the server delivers it, the C type it
        /// is bound as, and its value in a row (filled into the page by the fixture).
        struct ConversionColumn
        {
            const char* m_name;
            std::int16_t m_sqlType;
            // Needed beside m_sqlType because ODBC uses the same SQL_INTEGER code for signed and
            // unsigned columns.
            bool m_isUnsigned;
            // Decides which member of the Thrift column FillColumn writes, independently of
            // m_sqlType: the varchar over i32 fills i32Val, not stringVal.
            std::int16_t m_sourceKind;
            std::int32_t m_cType;
        };

        // An entry's position is its column number in the page, the metadata and the outcomes. It
        // also shifts the NULL pattern, so inserting an entry moves the NULLs of those after it.
        // The entries below the day-second interval are delivered in a kind that does not match
        // their SQL type and so need a conversion while being read.
        inline const ConversionColumn CONVERSION_COLUMNS[] = {
            {"bit over bool", SQL_BIT, false, NATIVE_BOOL, tdw::TDW_C_BIT},
            {"tinyint over byte", SQL_TINYINT, false, NATIVE_INT8, tdw::TDW_C_STINYINT},
            {"smallint over i16", SQL_SMALLINT, false, NATIVE_INT16, tdw::TDW_C_SSHORT},
            {"integer over i32", SQL_INTEGER, false, NATIVE_INT32, tdw::TDW_C_SLONG},
            {"bigint over i64", SQL_BIGINT, false, NATIVE_INT64, tdw::TDW_C_SBIGINT},
            {"real over double", SQL_REAL, false, NATIVE_DOUBLE64, tdw::TDW_C_FLOAT},
            {"double over double", SQL_DOUBLE, false, NATIVE_DOUBLE64, tdw::TDW_C_DOUBLE},
            {"varchar over string", SQL_VARCHAR, false, NATIVE_STRING, tdw::TDW_C_CHAR},
            {"varbinary over binary", SQL_VARBINARY, false, NATIVE_BINARY, tdw::TDW_C_BINARY},
            {"decimal over string", SQL_DECIMAL, false, NATIVE_STRING, tdw::TDW_C_CHAR},
            {"date over string", SQL_TYPE_DATE, false, NATIVE_STRING, tdw::TDW_C_TYPE_DATE},
            {"timestamp over string", SQL_TYPE_TIMESTAMP, false, NATIVE_STRING, tdw::TDW_C_TYPE_TIMESTAMP},
            {"year-month interval over string", SQL_INTERVAL_YEAR_TO_MONTH, false, NATIVE_STRING, tdw::TDW_C_CHAR},
            {"day-second interval over string", SQL_INTERVAL_DAY_TO_SECOND, false, NATIVE_STRING, tdw::TDW_C_CHAR},
            {"varchar over i32", SQL_VARCHAR, false, NATIVE_INT32, tdw::TDW_C_CHAR},
            {"varbinary over i64", SQL_VARBINARY, false, NATIVE_INT64, tdw::TDW_C_BINARY},
            {"integer over string", SQL_INTEGER, false, NATIVE_STRING, tdw::TDW_C_SLONG},
            {"unsigned integer over i64", SQL_INTEGER, true, NATIVE_INT64, tdw::TDW_C_UBIGINT},
            {"double over i32", SQL_DOUBLE, false, NATIVE_INT32, tdw::TDW_C_CHAR},
        };

        constexpr std::uint16_t CONVERSION_COLUMN_COUNT = sizeof(CONVERSION_COLUMNS) / sizeof(CONVERSION_COLUMNS[0]);

        /// Row in_row of a column is NULL when this answers true.
        inline bool IsConversionNull(std::uint32_t in_row, std::uint16_t in_column)
        {
            // Adding the column number staggers the NULLs, so a row mixes NULL and non-NULL cells.
            // Column 0 is NULL in rows 0, 4, 8 and 12, column 1 in rows 3, 7 and 11. Within rows 3
            // to 12 a column has two or three NULLs.
            return 0 == (in_row + in_column) % 4;
        }

        inline std::string Printed(const char* in_format, int in_value)
        {
            // The longest text made here is a timestamp of 26 characters. snprintf would cut a
            // longer one at 63 without an error, and the format must take exactly one int.
            char text[64];
            std::snprintf(text, sizeof(text), in_format, in_value);
            return text;
        }

        /// Row in_row's text of a column delivered as a string.
        inline std::string ConversionText(std::uint16_t in_column, std::uint32_t in_row)
        {
            const int row = static_cast<int>(in_row);
            // Chosen by SQL type alone, which works because FillColumn asks only for columns
            // delivered as strings; the varchar over i32 never gets here. The default serves the
            // integer over string, where row 2 gives -8 and row 12 gives 102.
            switch (CONVERSION_COLUMNS[in_column].m_sqlType)
            {
            // The length grows with the row, so a value read from a neighbouring row differs in
            // both length and letter: row 3 is nine 'd's, row 4 twelve 'e's.
            case SQL_VARCHAR: return std::string(in_row * 3, static_cast<char>('a' + row));
            // Carries four fractional digits against the scale of 2 that MakePage sets. Row 3
            // gives 3 * 7 - 40 = -19, hence "-19.2345", and row 12 gives "44.2345", so both signs
            // occur.
            case SQL_DECIMAL: return Printed("%d.2345", row * 7 - 40);
            case SQL_TYPE_DATE: return Printed("2024-03-%02d", row + 1);
            // Row 12 gives second 48. Row 15 would give 60, so a larger page needs a smaller
            // factor.
            case SQL_TYPE_TIMESTAMP: return Printed("2024-02-03 04:05:%02d.123456", row * 4);
            case SQL_INTERVAL_YEAR_TO_MONTH: return Printed("%d-11", row);
            case SQL_INTERVAL_DAY_TO_SECOND: return Printed("%d 02:03:04.500000", row);
            default: return std::to_string(row * 11 - 30);
            }
        }

        /// Feeds the page's retrievers to the bulk fetcher: row by row through the row
        /// cursor (moving the null cursor as the result set does), or in blocks.
        class RetrieverProvider : public DriverSupport::IBulkFetchDataProvider
        {
        public:
            // Keeps references to the page and the retriever vector, so both must outlive the
            // provider. Reading begins at the first row of the sub-page, not at row 0.
            RetrieverProvider(PageFixture& io_page, std::vector<std::unique_ptr<ITolvaDataRetriever>>& in_retrievers, bool in_isBulk) :
                m_page(io_page), m_retrievers(in_retrievers), m_isBulk(in_isBulk), m_next(io_page.m_buffer->m_subPageStartRow)
            {
            }

            bool MoveToNextRow() override
            {
                if (m_next >= m_page.m_buffer->m_subPageEndRow)
                {
                    return false;
                }
                // The null cursor already stands on the first row when reading starts, so it moves
                // only from the second row on. Advancing it on the first call as well would pair
                // each value with the NULL flag of the row after it.
                if (m_next != m_page.m_buffer->m_subPageStartRow)
                {
                    m_page.m_buffer->AdvanceNullCursor();
                }
                // The cursor gets the row about to be read and m_next ends up one past it;
                // RetrieveData then takes its row from the cursor.
                m_page.m_cursor.m_currentRow = m_next++;
                return true;
            }

            bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int64_t in_offset, std::int64_t in_maxLength) override
            {
                return m_retrievers.at(in_column)->RetrieveData(io_data, static_cast<std::int32_t>(m_page.m_cursor.m_currentRow),
                                                                static_cast<std::int32_t>(in_offset), static_cast<std::int32_t>(in_maxLength));
            }

            bool SupportsBulkRetrieveData() override
            {
                return m_isBulk;
            }

            std::uint32_t BulkRetrieveData(const std::vector<std::unique_ptr<DriverSupport::DSBulkColumnBuffer>>& io_buffers,
                                           std::uint32_t in_rowCount) override
            {
                // The last block may be short: with blocks of 4 over rows 3 to 12 the counts are
                // 4, 4, 2 and then 0, and the 0 tells the caller that the page is used up.
                const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(in_rowCount, m_page.m_buffer->m_subPageEndRow - m_next));
                // The retrievers' bulk call receives a buffer and a count but no row, so the
                // cursor must stand on the block's first row before any of them runs.
                m_page.m_cursor.m_currentRow = m_next;
                for (std::size_t column = 0; column < io_buffers.size(); ++column)
                {
                    // A null buffer marks a column that is not to be fetched here. At the end of
                    // the page no retriever is called at all.
                    if (io_buffers[column] && (0 != count))
                    {
                        EXPECT_EQ(count, m_retrievers[column]->BulkRetrieveData(io_buffers[column].get(), count));
                    }
                }
                // Moved once, after the loop, because each column has to read the same rows.
                m_next += count;
                return count;
            }

        private:
            PageFixture& m_page;
            std::vector<std::unique_ptr<ITolvaDataRetriever>>& m_retrievers;
            bool m_isBulk;
            std::int64_t m_next;
        };

        /// What one cell left in the application's arrays.
        using CellOutcome = KelvoTest::RoadOutcome;

        class TolvaBulkConversionTest : public KelvoTest::BulkFactoryFixture
        {
        protected:
            static void SetUpTestSuite()
            {
                // Runs once for the whole suite and is paired with UninitializePlatform in
                // TearDownTestSuite, so the tests of the suite share one initialised platform.
                KelvoTest::InitializePlatformForSQLWCHAR();
            }

            static void TearDownTestSuite()
            {
                Support::Platform::UninitializePlatform();
            }

            /// A fresh page (rows skipped as after a reconnect), its preparers, and column
            /// metadata from the connection.
            void MakePage(bool in_isValidityBitmap)
            {
                m_page = std::make_unique<PageFixture>();
                m_metadata.clear();
                thrift::TRowSet& rowSet = m_page->Page();
                rowSet.columns.resize(CONVERSION_COLUMN_COUNT);
                for (std::uint16_t c = 0; c < CONVERSION_COLUMN_COUNT; ++c)
                {
                    const ConversionColumn& column = CONVERSION_COLUMNS[c];
                    m_metadata.push_back(m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(column.m_sqlType, column.m_isUnsigned));
                    // Set before the retrievers are made, since they are handed this metadata.
                    if (SQL_DECIMAL == column.m_sqlType)
                    {
                        m_metadata.back()->SetPrecision(10);
                        m_metadata.back()->SetScale(2);
                    }
                    if (m_metadata.back()->IsCharacterOrBinaryType())
                    {
                        m_metadata.back()->SetLength(100);
                    }
                    FillColumn(rowSet.columns[c], c, in_isValidityBitmap);
                    // Preparer and retriever are both looked up by the TDW type from the metadata,
                    // which tells signed from unsigned, and not by m_sqlType. They have to agree
                    // on type, source kind and column number.
                    m_page->AddPreparer(static_cast<std::int16_t>(m_metadata.back()->GetTDWType()), column.m_sourceKind, c);
                }
                // The columns must be filled and the preparers added by now, and the retrievers
                // follow only on success. A failed ASSERT leaves this method alone, not the test
                // that called it.
                ASSERT_TRUE(m_page->Fetched(CONVERSION_PAGE_ROWS, CONVERSION_SKIPPED_ROWS));
                // Has to match the sense in which FillColumn set the bits; otherwise NULL cells
                // would be read as values and values as NULL.
                m_page->m_buffer->m_isArrowValidityBitmap = in_isValidityBitmap;
                m_retrievers.clear();
                for (std::uint16_t c = 0; c < CONVERSION_COLUMN_COUNT; ++c)
                {
                    m_retrievers.push_back(m_page->Retriever(TolvaResultShape::Columnar, static_cast<std::int16_t>(m_metadata[c]->GetTDWType()),
                                                             CONVERSION_COLUMNS[c].m_sourceKind, m_metadata[c].get(), c));
                }
            }

            static void FillColumn(thrift::TColumn& io_column, std::uint16_t in_column, bool in_isValidityBitmap)
            {
                std::vector<std::uint32_t> marked;
                for (std::uint32_t row = 0; row < CONVERSION_PAGE_ROWS; ++row)
                {
                    // Marks the NULL rows for an ordinary null bitmap and the non-NULL rows for a
                    // validity bitmap. For column 0, that is rows 0, 4, 8 and 12 in the first case
                    // and the other nine in the second.
                    if (IsConversionNull(row, in_column) != in_isValidityBitmap)
                    {
                        marked.push_back(row);
                    }
                }
                const std::string nulls = NullBits(CONVERSION_PAGE_ROWS, marked);
                for (std::uint32_t row = 0; row < CONVERSION_PAGE_ROWS; ++row)
                {
                    const int r = static_cast<int>(row);
                    // NULL rows get a value too, so that a value's index in the list stays its row
                    // number. A source kind without a case of its own ends up in the string
                    // member.
                    switch (CONVERSION_COLUMNS[in_column].m_sourceKind)
                    {
                    case NATIVE_BOOL: io_column.boolVal.values.push_back(0 != row % 2); io_column.boolVal.nulls = nulls; break;
                    // Runs from -50 to 58. Row 20 would give 130 here and 35000 in the next case,
                    // and neither fits its type.
                    case NATIVE_INT8: io_column.byteVal.values.push_back(static_cast<std::int8_t>(r * 9 - 50)); io_column.byteVal.nulls = nulls; break;
                    case NATIVE_INT16: io_column.i16Val.values.push_back(static_cast<std::int16_t>(r * 2500 - 15000)); io_column.i16Val.nulls = nulls; break;
                    case NATIVE_INT32: io_column.i32Val.values.push_back(r * 170000 - 1000000); io_column.i32Val.nulls = nulls; break;
                    // Row 8 gives 2400000056, beyond a signed 32-bit integer, and row 12 gives
                    // 3600000084, still below 4294967296. The unsigned integer column over i64
                    // thus holds values that fit its type but would not survive a signed 32-bit
                    // step.
                    case NATIVE_INT64: io_column.i64Val.values.push_back(static_cast<std::int64_t>(r) * 300000007); io_column.i64Val.nulls = nulls; break;
                    // Multiples of a quarter are exact in float as well as in double, so the REAL
                    // column loses nothing when narrowed.
                    case NATIVE_DOUBLE64: io_column.doubleVal.values.push_back(r * 0.75 - 3.5); io_column.doubleVal.nulls = nulls; break;
                    // The explicit length 3 keeps the leading zero byte, at which a plain C string
                    // would end. Row 12 has 15 bytes.
                    case NATIVE_BINARY: io_column.binaryVal.values.push_back(std::string("\0\x01\xFE", 3) + std::string(row, 'b')); io_column.binaryVal.nulls = nulls; break;
                    default: io_column.stringVal.values.push_back(ConversionText(in_column, row)); io_column.stringVal.nulls = nulls; break;
                    }
                }
            }

            std::unique_ptr<Support::SqlCTypeMetadata> TargetOf(std::uint16_t in_column)
            {
                return Target(CONVERSION_COLUMNS[in_column].m_cType, CONVERSION_BOUND);
            }

            /// The SQLGetData road: each cell of the sub-page read by its retriever and
            /// converted by the single-value converter. [column][row]
            std::vector<std::vector<CellOutcome>> ReadCellByCell()
            {
                std::vector<std::vector<CellOutcome>> outcomes(CONVERSION_COLUMN_COUNT);
                Support::SqlDataFactory dataFactory;
                TolvaRowSetBuffer& buffer = *m_page->m_buffer;
                for (std::int64_t row = buffer.m_subPageStartRow; row < buffer.m_subPageEndRow; ++row)
                {
                    if (row != buffer.m_subPageStartRow)
                    {
                        buffer.AdvanceNullCursor();
                    }
                    m_page->m_cursor.m_currentRow = row;
                    for (std::uint16_t c = 0; c < CONVERSION_COLUMN_COUNT; ++c)
                    {
                        std::unique_ptr<Support::SqlData> cell = dataFactory.CreateNewSqlData(m_metadata[c].get());
                        m_retrievers[c]->RetrieveData(cell.get(), static_cast<std::int32_t>(row), 0, -1);
                        std::unique_ptr<Support::SqlCTypeMetadata> target = TargetOf(c);
                        Support::SqlCData converted(m_connection->GetSqlCTypeMetadataFactory(), target.get());
                        CellOutcome outcome;
                        // Bytes the converter does not write stay poison. ReadThroughFetcher fills
                        // its arrays with the same value, so a write past the end of a value shows
                        // up as a difference.
                        outcome.m_bytes.assign(CONVERSION_BOUND, Support::FunctorTest::POISON);
                        converted.SetDataPointer(outcome.m_bytes.data());
                        // A NULL cell gets no converter; its outcome is the length indicator
                        // alone.
                        if (cell->IsNull())
                        {
                            outcome.m_length = SQL_NULL_DATA;
                        }
                        else
                        {
                            Support::Testing::RecordingWarningListener warnings;
                            std::unique_ptr<Support::ISqlToCConverter> converter =
                                m_connection->GetSqlConverterFactory()->CreateNewSqlToCConverter(*cell, converted, &warnings);
                            converter->Convert(*cell, converted);
                            outcome.m_length = converted.GetConvertedLength();
                        }
                        outcomes[c].push_back(Finished(outcome));
                    }
                }
                return outcomes;
            }

            /// The bulk road: the fetcher, in blocks of in_blockRows, through one wrapper per
            /// column into bound arrays; with in_workers, blocks above in_batchThreshold rows
            /// are converted on that many workers. [column][row]
            std::vector<std::vector<CellOutcome>> ReadThroughFetcher(bool in_isBulk,
                                                                     std::uint32_t in_blockRows,
                                                                     std::uint32_t in_workers = 0,
                                                                     std::uint32_t in_batchThreshold = 500)
            {
                const std::size_t rows = CONVERSION_PAGE_ROWS;
                // Sized for all 13 rows although ten arrive. The arrays are never resized
                // afterwards, because the wrappers hold pointers into them.
                std::vector<std::vector<unsigned char>> arrays(CONVERSION_COLUMN_COUNT,
                                                               std::vector<unsigned char>(rows * CONVERSION_BOUND, Support::FunctorTest::POISON));
                std::vector<std::vector<SQLLEN>> lengths(CONVERSION_COLUMN_COUNT, std::vector<SQLLEN>(rows, 0x5A5A));
                std::vector<std::unique_ptr<Support::SqlCTypeMetadata>> targets;
                std::vector<std::unique_ptr<ODBC::SqlToCBulkConverterWrapper>> wrappers;
                std::vector<DSI::IBulkFetchColumn*> columns;
                std::vector<Support::SqlTypeMetadata*> metadata;
                for (std::uint16_t c = 0; c < CONVERSION_COLUMN_COUNT; ++c)
                {
                    ODBC::BulkColumnBuffers bound;
                    bound.m_data = arrays[c].data();
                    bound.m_bufferLength = CONVERSION_BOUND;
                    bound.m_dataStride = CONVERSION_BOUND;
                    // Length and indicator share one array, as ODBC allows, so a slot holds either
                    // the byte length or SQL_NULL_DATA. That is the same single number the cell
                    // road stores in m_length.
                    bound.m_octetLength = lengths[c].data();
                    bound.m_indicator = lengths[c].data();
                    targets.push_back(TargetOf(c));
                    wrappers.push_back(std::make_unique<ODBC::SqlToCBulkConverterWrapper>(
                        c, m_metadata[c].get(), targets.back().get(), bound, m_diagnostics, *m_connection->GetTypeConversionInfo(), *m_factory));
                    // Only a raw pointer is passed on. The vectors of targets and wrappers own the
                    // objects and must live until the last BulkFetch.
                    columns.push_back(wrappers.back().get());
                    metadata.push_back(m_metadata[c].get());
                }
                DriverSupport::DSBulkFetcher fetcher(metadata, in_batchThreshold, 100);
                // With 0 the fetcher keeps the state its constructor gave it. Blocks here have at
                // most ten rows, so a test that wants the workers used must also lower
                // in_batchThreshold from its default of 500.
                if (0 != in_workers)
                {
                    fetcher.ResetWorkerPool(in_workers);
                }
                RetrieverProvider provider(*m_page, m_retrievers, in_isBulk);
                std::uint32_t fetched = 0;
                // Ends on the first empty block. The same wrappers serve every block, and the loop
                // below relies on successive blocks landing one after another in the arrays.
                while (const std::uint32_t block = fetcher.BulkFetch(provider, in_blockRows, columns))
                {
                    fetched += block;
                }
                EXPECT_EQ(CONVERSION_PAGE_ROWS - CONVERSION_SKIPPED_ROWS, fetched);

                std::vector<std::vector<CellOutcome>> outcomes(CONVERSION_COLUMN_COUNT);
                for (std::uint16_t c = 0; c < CONVERSION_COLUMN_COUNT; ++c)
                {
                    for (std::uint32_t row = 0; row < fetched; ++row)
                    {
                        CellOutcome outcome;
                        // Array row 0 is page row 3, the first of the sub-page. ReadCellByCell
                        // stores that row first as well, so equal indexes mean the same cell.
                        const auto begin = arrays[c].begin() + static_cast<std::ptrdiff_t>(row) * CONVERSION_BOUND;
                        outcome.m_bytes.assign(begin, begin + CONVERSION_BOUND);
                        outcome.m_length = lengths[c][row];
                        outcomes[c].push_back(Finished(outcome));
                    }
                }
                return outcomes;
            }

            /// Only what the application may read: a NULL's bytes are not.
            static CellOutcome Finished(CellOutcome in_outcome)
            {
                if (SQL_NULL_DATA == in_outcome.m_length)
                {
                    in_outcome.m_bytes.clear();
                }
                return in_outcome;
            }

            // The order matters on destruction, which runs from the last member up: the retrievers
            // go before the metadata and the page they were made from.
            std::unique_ptr<PageFixture> m_page;
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_metadata;
            std::vector<std::unique_ptr<ITolvaDataRetriever>> m_retrievers;
            ODBC::DiagManager m_diagnostics{m_driver.GetMessageSource()};
        };
    }
}
