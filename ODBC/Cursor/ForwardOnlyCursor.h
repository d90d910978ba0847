#pragma once

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ODBC/ODBCDiagnostics/DiagManager.h"

namespace Kelvo::DSI
{
    class IConnection;
    class IResult;
    class IStatement;
    class ODBCSemantics;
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
    class OutputDataStrategy;
    class StrategyOutputConverter;

    /// The cursor over one result of a statement: it moves forward one row at a time, fills
    /// the application's bound columns, row statuses and rows-fetched count for each rowset,
    /// and reads single columns of the current row for SQLGetData.
    ///
    /// Character and binary values into character, wide-character or binary buffers go
    /// through an output strategy that streams them in bounded chunks (copy, re-encoding,
    /// hexadecimal text); any other pair is converted in one piece. SQLGetData hands long
    /// values out piece by piece, one per call. Right truncations of a rowset are posted as
    /// one 01004 record per cell, in batches.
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

        /// How the statement and the driver shape the cursor.
        struct Options
        {
            /// SQL_ATTR_MAX_ROWS (0: no limit).
            std::uint64_t m_rowLimit = 0;
            /// SQLGetData reads only columns above the last bound one, in ascending order.
            bool m_restrictedGetData = false;
            /// The driver's policy object; null: the plain answers of the base.
            DSI::ODBCSemantics* m_semantics = nullptr;
            /// The statement's DSI object, told to the policy object; may be null.
            DSI::IStatement* m_statement = nullptr;
        };

        /// The connection, result and diagnostics are borrowed and must outlive the cursor.
        /// in_rowLimit is SQL_ATTR_MAX_ROWS (0: no limit).
        ForwardOnlyCursor(
            DSI::IConnection& in_connection,
            DSI::IResult& in_result,
            DiagManager& in_diagManager,
            std::uint64_t in_rowLimit);

        ForwardOnlyCursor(
            DSI::IConnection& in_connection,
            DSI::IResult& in_result,
            DiagManager& in_diagManager,
            const Options& in_options);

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

        /// FetchRowset after moving as in_orientation asks. A forward-only cursor emulates
        /// SQL_FETCH_RELATIVE and SQL_FETCH_ABSOLUTE moves forward by skipping rows, when the
        /// driver's policy allows more than SQL_FETCH_NEXT; everything else is refused with
        /// HY106.
        SQLRETURN FetchScroll(
            SQLSMALLINT in_orientation,
            SQLLEN in_offset,
            AppDescriptor& in_ard,
            SQLULEN in_rowsetSize,
            SQLUSMALLINT* out_rowStatus,
            SQLULEN* out_rowsFetched);

        /// One column of the current row into the application's buffer. in_targetType may be
        /// SQL_C_DEFAULT or SQL_ARD_TYPE (the ARD record's type). Character and binary
        /// values come in pieces, one per call (01004 while some is left); SQL_NO_DATA once
        /// the column's value was returned.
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

        /// The most right-truncated cells kept before they are posted.
        static constexpr std::size_t MAX_PENDING_TRUNCATIONS = 100;

    private:
        /// A bound column: its ARD record and the converter into the record's buffer (an
        /// output converter for values written in pieces, else a one-piece converter).
        struct BoundColumn
        {
            AppDescriptorRecord* m_record = nullptr;
            std::uint64_t m_changeCount = 0;
            bool m_validated = false;
            bool m_changed = false;
            std::unique_ptr<StrategyOutputConverter> m_outputConverter;
            std::unique_ptr<FixedWidthCellConverter> m_converter;
        };

        /// The SQLGetData state of a column: its target holder and the converter into it.
        struct GetDataColumn
        {
            std::unique_ptr<Support::SqlCData> m_target;
            std::unique_ptr<StrategyOutputConverter> m_outputConverter;
            std::unique_ptr<FixedWidthCellConverter> m_converter;
            /// The change count of the ARD record the target type came from.
            std::uint64_t m_recordChangeCount = 0;
            std::int16_t m_cType = SQL_C_DEFAULT;
            bool m_valid = false;
            bool m_fromArdRecord = false;
            /// IsPiecewise for m_cType, worked out again whenever the target changes.
            bool m_isPiecewise = false;
            /// Whether the strategy of m_outputConverter writes a whole value in one step,
            /// so that a value the result holds in place may be written from there (see
            /// ReadWholeText).
            bool m_isWholeValueWritable = false;
            /// The value of the current row was written whole by ReadWholeText, past the
            /// strategy: nothing of it remains for a next call.
            bool m_isWrittenWhole = false;
        };

        /// The SQLGetData target of a column set up for this call; true when its holder or
        /// type changed.
        bool SetUpGetDataTarget(
            AppDescriptor& in_ard,
            GetDataColumn& io_entry,
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType);

        /// Runs a strategy for SQLGetData: the look-ahead for the total length is off, since
        /// the value is read on afterwards.
        std::int32_t ConvertPiece(StrategyOutputConverter& io_converter, SQLLEN* out_lengthOrIndicator);

        /// Writes the current row's text cell of the column, with its terminator, straight
        /// from where the result holds it into the target, as the strategy writes a value
        /// that fits in one step; false where the result has no such view of the cell (NULL
        /// included) or the strategy does not write it so (see
        /// OutputDataStrategy::WriteWholeValue): the strategy then reads the value.
        bool ReadWholeText(
            std::uint16_t in_columnNumber,
            OutputDataStrategy& io_strategy,
            Support::SqlCData& io_target,
            SQLLEN* out_lengthOrIndicator);

        /// Throws when SQLGetData may not read the column now.
        void CheckForGetDataErrors(std::uint16_t in_columnNumber);

        /// 07006 unless the column's SQL type converts to in_cType.
        void CheckForIllegalConversion(std::int16_t in_cType, std::uint16_t in_columnNumber) const;

        /// SQL_C_DEFAULT as the column's default C type; any other type as it is.
        std::int16_t ResolveCType(std::int16_t in_cType, std::uint16_t in_columnNumber) const;

        /// The column's source is character or binary data and in_cType a character,
        /// wide-character or binary type (or SQL_C_DEFAULT): the value goes in pieces.
        bool IsPiecewise(std::int16_t in_cType, std::uint16_t in_columnNumber) const;

        /// Checks the ARD's bindings again when the ARD or its records changed since the
        /// last fetch; true when a binding changed.
        bool ValidateBoundColumns(AppDescriptor& in_ard);

        /// Makes or refreshes the converter of every changed bound column.
        void CreateConverters();

        /// Skips rows for an emulated forward move.
        void SkipRows(std::uint64_t in_count);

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
        /// Keeps a right-truncated cell; a full batch is posted first.
        void AddTruncatedCell(std::int32_t in_row, std::uint16_t in_column);

        /// Posts the kept right-truncated cells.
        void PostTruncatedCells();

        DSI::IConnection& m_connection;
        DSI::IResult& m_result;
        DiagManager& m_diagManager;
        DSI::ODBCSemantics& m_semantics;
        DSI::IStatement* m_statement;
        std::uint16_t m_columnCount = 0;
        /// The IRD metadata of each column (index = column number - 1).
        std::vector<Support::SqlTypeMetadata*> m_columnMetadata;
        /// Index = column number; entry 0 (the bookmark column) stays empty.
        std::vector<BoundColumn> m_boundColumns;
        /// Index = column number - 1.
        std::vector<GetDataColumn> m_getDataColumns;
        /// Which columns SQLGetData may read (index = column number, 0 = bookmark).
        std::vector<std::uint8_t> m_getDataAllowed;
        std::vector<TruncatedCell> m_pendingTruncations;
        Location m_location = BEFORE_RESULT_SET;
        std::uint64_t m_rowsetStart = 0;
        std::uint64_t m_rowsetSize = 1;
        std::uint64_t m_rowLimit;
        /// The ARD the bindings were validated against, and its change count then.
        std::array<std::uint8_t, 16> m_ardIdentity{};
        std::uint64_t m_ardChangeCount = 0;
        std::uint16_t m_highestBoundRecord = 0;
        /// The column SQLGetData read last on this rowset (0: none).
        std::uint16_t m_lastGetDataColumn = 0;
        std::unique_ptr<BulkColumnFetcher> m_bulkFetcher;
        bool m_ardIdentityValid = false;
        bool m_boundColumnsValidatedForFetch = false;
        bool m_needToUpdateConvertersForBoundColumns = true;
        bool m_limitFromSemantics = false;
        bool m_fetchNextOnly = true;
        bool m_restrictedGetData;
        /// The last SQLGetData on the last column delivered data.
        bool m_dataReturned = true;
        bool m_getDataInProgress = false;
    };
}
