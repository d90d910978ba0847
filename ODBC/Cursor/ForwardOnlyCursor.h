#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::DSI
{
    class IConnection;
    class IResult;
}

namespace Kelvo::Support
{
    class SqlCData;
    class SqlTypeMetadata;
}

namespace Kelvo::ODBC
{
    class AppDescriptor;
    class AppDescriptorRecord;
    class BulkColumnFetcher;
    class DiagManager;
    class FixedWidthCellConverter;

    /// The cursor over one result of a statement: it moves forward one row at a time, fills
    /// the application's bound columns, row statuses and rows-fetched count for each rowset,
    /// and reads single columns of the current row for SQLGetData.
    ///
    /// Bound columns are converted in one piece (the whole cell, then the converter of the
    /// pair); character and binary values longer than the buffer are cut with 01004.
    /// SQLGetData into a character, wide-character or binary buffer converts the whole value
    /// once and hands it out in pieces, one per call.
    class ForwardOnlyCursor
    {
    public:
        /// Where the cursor stands.
        enum Location : std::int32_t
        {
            BEFORE_RESULT_SET = 0,
            ON_ROWSET = 1,
            AFTER_RESULT_SET = 2
        };

        /// The connection, result and diagnostics are borrowed and must outlive the cursor.
        /// in_rowLimit is SQL_ATTR_MAX_ROWS (0: no limit).
        ForwardOnlyCursor(
            DSI::IConnection& in_connection,
            DSI::IResult& in_result,
            DiagManager& in_diagManager,
            std::uint64_t in_rowLimit);

        /// Closes the result; a failure there is posted, never thrown.
        ~ForwardOnlyCursor();

        ForwardOnlyCursor(const ForwardOnlyCursor&) = delete;
        ForwardOnlyCursor& operator=(const ForwardOnlyCursor&) = delete;

        /// The next rowset of up to in_rowsetSize rows into the columns bound in the ARD.
        /// out_rowStatus (in_rowsetSize entries) and out_rowsFetched may be null. SQL_SUCCESS,
        /// SQL_SUCCESS_WITH_INFO, SQL_NO_DATA or SQL_ERROR (every fetched row failed).
        SQLRETURN FetchRowset(
            AppDescriptor& in_ard,
            SQLULEN in_rowsetSize,
            SQLUSMALLINT* out_rowStatus,
            SQLULEN* out_rowsFetched);

        /// One column of the current row into the application's buffer. in_targetType may be
        /// SQL_C_DEFAULT or SQL_ARD_TYPE (the ARD record's type). SQL_NO_DATA once the
        /// column's value was returned.
        SQLRETURN GetData(
            AppDescriptor& in_ard,
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator);

        /// The 1-based number of the first row of the current rowset; 24000 off a rowset.
        std::uint64_t GetCurrentRow() const;

        Location GetLocation() const
        {
            return m_location;
        }

        std::uint16_t GetColumnCount() const
        {
            return m_columnCount;
        }

    private:
        /// A bound column: its ARD record and the converter into the record's buffer.
        struct BoundColumn
        {
            AppDescriptorRecord* m_record = nullptr;
            std::unique_ptr<FixedWidthCellConverter> m_converter;
        };

        /// The SQLGetData state of a column: its target holder and converter, and for a value
        /// read in pieces the converted value, how much of it went out and its C type.
        struct GetDataColumn
        {
            std::unique_ptr<Support::SqlCData> m_target;
            std::unique_ptr<FixedWidthCellConverter> m_converter;
            std::vector<unsigned char> m_value;
            std::size_t m_delivered = 0;
            std::int16_t m_pieceCType = SQL_C_DEFAULT;
            bool m_inPieces = false;
        };

        /// The next piece of entry's converted value into the application's buffer.
        SQLRETURN WriteNextPiece(
            GetDataColumn& io_entry,
            std::uint16_t in_columnNumber,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator);

        /// Throws when SQLGetData may not read the column now.
        void CheckForGetDataErrors(std::uint16_t in_columnNumber) const;

        /// 07006 unless the column's SQL type converts to in_cType.
        void CheckForIllegalConversion(std::int16_t in_cType, std::uint16_t in_columnNumber) const;

        /// Prepares a converter for every bound column of the ARD.
        void BindColumns(AppDescriptor& in_ard);

        /// Converts the current row into row in_row of the bound buffers; its row status.
        SQLUSMALLINT FetchRow(std::uint32_t in_row);

        /// The rowset in bulk when the result and the bindings allow it; false when the row
        /// path has to fetch it (nothing was fetched then).
        bool FetchBulk(
            AppDescriptor& in_ard,
            std::uint64_t in_rowCount,
            SQLULEN in_rowsetSize,
            SQLUSMALLINT* out_rowStatus,
            SQLULEN* out_rowsFetched,
            SQLRETURN& out_return);

        DSI::IConnection& m_connection;
        DSI::IResult& m_result;
        DiagManager& m_diagManager;
        std::uint16_t m_columnCount = 0;
        /// The IRD metadata of each column (index = column number - 1).
        std::vector<Support::SqlTypeMetadata*> m_columnMetadata;
        /// Index = column number; entry 0 (the bookmark column) stays empty.
        std::vector<BoundColumn> m_boundColumns;
        /// Index = column number - 1.
        std::vector<GetDataColumn> m_getDataColumns;
        Location m_location = BEFORE_RESULT_SET;
        std::uint64_t m_rowsetStart = 0;
        std::uint64_t m_rowsetSize = 1;
        std::uint64_t m_rowLimit;
        /// The column SQLGetData read last on this row (0: none) and whether its value is
        /// used up.
        std::uint16_t m_lastGetDataColumn = 0;
        bool m_dataReturned = false;
        std::unique_ptr<BulkColumnFetcher> m_bulkFetcher;
    };
}
