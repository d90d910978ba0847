#pragma once

// Fixtures of the cursor tests: a result over rows of raw cell bytes that answers the
// whole-value and the piece-wise reads, and a connection with real converter factories and
// a diagnostic manager to post to.

#include <sql.h>
#include <sqlext.h>

#include "DSI/DSIDriverSingleton.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IResult.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace KelvoTest
{
    /// Sets the driver's chunk and look-ahead sizes for one test.
    class ScopedRetrieveSizes
    {
    public:
        ScopedRetrieveSizes(std::int32_t in_chunkSize, std::int32_t in_forLength) :
            m_chunkSize(Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE),
            m_forLength(Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH)
        {
            Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE = in_chunkSize;
            Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH = in_forLength;
        }

        ~ScopedRetrieveSizes()
        {
            Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE = m_chunkSize;
            Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH = m_forLength;
        }

        ScopedRetrieveSizes(const ScopedRetrieveSizes&) = delete;
        ScopedRetrieveSizes& operator=(const ScopedRetrieveSizes&) = delete;

    private:
        std::int32_t m_chunkSize;
        std::int32_t m_forLength;
    };

    /// One cell's bytes as the source holder keeps them; no value is NULL.
    using CursorCell = std::optional<std::string>;

    template <typename T>
    CursorCell CursorFixedCell(T in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(T));
    }

    /// A forward-only result over rows of cells. Move(next) walks the rows; RetrieveData
    /// copies the current row's cell from an offset, in pieces when asked, and answers the
    /// bytes left from that offset on.
    class CursorCellResult : public Kelvo::DSI::IResult
    {
    public:
        explicit CursorCellResult(Kelvo::DSI::IColumns& in_columns) : m_columns(in_columns)
        {
        }

        std::uint64_t BulkFetch(const Kelvo::DSI::BulkFetchRequest&) override
        {
            return 0;
        }

        void CloseCursor() override
        {
            ++m_closeCount;
            if (m_closeFailure)
            {
                std::rethrow_exception(m_closeFailure);
            }
        }

        void SetDataNeeded(std::uint16_t, bool) override
        {
        }

        bool GetDataNeeded(std::uint16_t) override
        {
            return true;
        }

        void MarkCell(const void*) override
        {
        }

        Kelvo::DSI::ResultType GetResultType() override
        {
            return Kelvo::DSI::RESULT_SET;
        }

        bool HasRowCount() override
        {
            return false;
        }

        Kelvo::DSI::IColumns* GetSelectColumns() override
        {
            return &m_columns;
        }

        bool IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest&) override
        {
            return false;
        }

        void SetCursorType(std::uint32_t) override
        {
        }

        void SetFetchRowsetSize(std::uint64_t) override
        {
        }

        bool Move(std::int32_t, std::int64_t) override
        {
            ++m_current;
            return m_current < static_cast<std::int64_t>(m_rows.size());
        }

        using IResult::RetrieveData;

        std::int64_t RetrieveData(
            std::uint16_t in_column,
            Kelvo::Support::SqlData* io_data,
            std::uint64_t in_offset,
            std::int32_t in_maxSize) override
        {
            ++m_retrieveCount;
            m_largestRequest = std::max<std::int64_t>(m_largestRequest, in_maxSize);
            const CursorCell& cell = m_rows.at(static_cast<std::size_t>(m_current)).at(in_column);
            if (!cell.has_value())
            {
                io_data->SetNull(true);
                return 0;
            }
            // The reader clears the null flag before asking, as the interface expects.
            const std::size_t offset = std::min<std::size_t>(static_cast<std::size_t>(in_offset), cell->size());
            const std::size_t left = cell->size() - offset;
            const std::size_t count = (in_maxSize < 0) ? left : std::min<std::size_t>(left, static_cast<std::size_t>(in_maxSize));
            if (io_data->GetMetadata()->IsCharacterOrBinaryType())
            {
                io_data->SetLength(static_cast<std::uint32_t>(count));
            }
            if (0 != count)
            {
                std::memcpy(io_data->GetBuffer(), cell->data() + offset, count);
            }
            // A source that cannot tell how much is left until it has handed it all over.
            if (m_lengthUnknown && (count < left))
            {
                return SQL_NO_TOTAL;
            }
            return static_cast<std::int64_t>(left);
        }

        /// With m_textInPlace, every non-NULL cell is offered where it lies, as a result
        /// holding text in the application's form offers it; the cursor decides whether it
        /// may take it.
        bool ReadTextCellInPlace(std::uint16_t in_column, std::string_view& out_bytes) override
        {
            const CursorCell& cell = m_rows.at(static_cast<std::size_t>(m_current)).at(in_column);
            if (!m_textInPlace || !cell.has_value())
            {
                return false;
            }
            ++m_inPlaceCount;
            out_bytes = *cell;
            return true;
        }

        std::vector<std::vector<CursorCell>> m_rows;
        bool m_lengthUnknown = false;
        bool m_textInPlace = false;
        int m_inPlaceCount = 0;
        /// The largest chunk asked for (-1: a whole value).
        std::int64_t m_largestRequest = 0;
        std::int64_t m_current = -1;
        int m_closeCount = 0;
        /// What CloseCursor throws, when set.
        std::exception_ptr m_closeFailure;
        int m_retrieveCount = 0;

    private:
        Kelvo::DSI::IColumns& m_columns;
    };

    /// A connection with the standard factories, a diagnostic manager and a result whose
    /// columns the test adds.
    class CursorFixture : public ConnectionFixture
    {
    protected:
        static void SetUpTestSuite()
        {
            InitializePlatformForSQLWCHAR();
        }

        static void TearDownTestSuite()
        {
            Kelvo::Support::Platform::UninitializePlatform();
        }

        /// One posted status record: SQLSTATE, row and column.
        struct PostedRecord
        {
            std::string m_state;
            SQLLEN m_row;
            SQLINTEGER m_column;

            bool operator==(const PostedRecord&) const = default;

            friend void PrintTo(const PostedRecord& in_record, std::ostream* io_stream)
            {
                *io_stream << in_record.m_state << " row " << in_record.m_row << " column " << in_record.m_column;
            }
        };

        /// The status records posted so far, in the order the diagnostics area reports them.
        std::vector<PostedRecord> Posted()
        {
            std::vector<PostedRecord> records;
            for (SQLSMALLINT number = 1;; ++number)
            {
                SQLWCHAR state[6] = {};
                if (SQL_SUCCESS != m_diagnostics.SQLGetDiagRecW(number, state, nullptr, nullptr, 0, nullptr))
                {
                    return records;
                }
                PostedRecord record{Utf8(state), 0, 0};
                if ("01000" == record.m_state)
                {
                    // The fixture's driver has no message files: the diagnostics area notes
                    // once that the truncation text is missing. Not a record under test.
                    continue;
                }
                m_diagnostics.SQLGetDiagFieldW(number, SQL_DIAG_ROW_NUMBER, &record.m_row, 0, nullptr);
                m_diagnostics.SQLGetDiagFieldW(number, SQL_DIAG_COLUMN_NUMBER, &record.m_column, 0, nullptr);
                records.push_back(record);
            }
        }

        void AddColumn(SQLSMALLINT in_sqlType, std::int64_t in_length = 0)
        {
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata =
                m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType);
            if (metadata->IsCharacterOrBinaryType())
            {
                metadata->SetLength(in_length);
            }
            if (metadata->IsWideCharacterType())
            {
                // The tests write wide cells as UTF-16LE, whichever driver ran before.
                metadata->SetEncoding(Kelvo::Support::ENC_UTF16_LE);
            }
            auto columnMetadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
            columnMetadata->m_name = Kelvo::Support::kelvo_wstring(u"c");
            columnMetadata->m_label = Kelvo::Support::kelvo_wstring(u"c");
            columnMetadata->m_nullable = SQL_NULLABLE;
            m_columns.AddColumn(
                std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(metadata), std::move(columnMetadata)));
        }

        /// The result stands on its first row.
        void SetRows(std::vector<std::vector<CursorCell>> in_rows)
        {
            m_result.m_rows = std::move(in_rows);
            m_result.m_current = 0;
        }

        std::unique_ptr<TestConnection> m_connection = MakeConnection();
        StandInConnectionT<Kelvo::ODBC::IConnectionContext> m_context{*m_connection, m_driver.GetMessageSource()};
        Kelvo::Support::CriticalSection m_statementLock;
        Kelvo::ODBC::AppDescriptor m_ard{m_driver.GetMessageSource(), &m_context.m_log, true, m_statementLock, m_context};
        Kelvo::ODBC::DiagManager m_diagnostics{m_driver.GetMessageSource()};
        Kelvo::DSI::DSIResultSetColumns m_columns;
        CursorCellResult m_result{m_columns};
    };
}
