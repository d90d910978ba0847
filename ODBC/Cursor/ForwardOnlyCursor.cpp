#include "ODBC/Cursor/ForwardOnlyCursor.h"

#include <algorithm>
#include <cstring>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IResult.h"
#include "ODBC/Cursor/BulkColumnFetcher.h"
#include "ODBC/Cursor/FixedWidthCellConverter.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/ODBCDiagnostics/DataWarningOrError.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    // Rows-fetched counts and indicator strides are 64-bit on this platform.
    static_assert(sizeof(SQLULEN) == 8, "rows-fetched count is 64-bit");
    static_assert(sizeof(SQLLEN) == 8, "indicator stride is 64-bit");

    namespace
    {
        [[noreturn]] void ThrowCursorError(
            Support::DiagState in_state,
            const char16_t* in_key,
            std::int32_t in_row = -1,
            std::int32_t in_column = -1)
        {
            throw Support::ErrorException(in_state, Support::ODBC_ERROR, Support::kelvo_wstring(in_key), in_row, in_column);
        }

        void WriteNoRows(SQLULEN in_rowsetSize, SQLUSMALLINT* out_rowStatus, SQLULEN* out_rowsFetched)
        {
            if (nullptr != out_rowsFetched)
            {
                *out_rowsFetched = 0;
            }
            if (nullptr != out_rowStatus)
            {
                std::fill(out_rowStatus, out_rowStatus + in_rowsetSize, static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
            }
        }

        /// Targets whose values SQLGetData hands out in pieces.
        bool IsPiecewiseCType(SQLSMALLINT in_cType)
        {
            return (SQL_C_CHAR == in_cType) || (SQL_C_WCHAR == in_cType) || (SQL_C_BINARY == in_cType);
        }

        /// Bytes of one code unit of a piecewise target: pieces and terminators are whole
        /// code units.
        std::size_t PieceCodeUnit(SQLSMALLINT in_cType)
        {
            if (SQL_C_WCHAR != in_cType)
            {
                return 1;
            }
            return std::max<std::size_t>(
                1, Support::SqlToSqlSupport::CodeUnitSize(Support::kelvo_wstring::GetDriverManagerEncoding()));
        }
    }

    ForwardOnlyCursor::ForwardOnlyCursor(
        DSI::IConnection& in_connection,
        DSI::IResult& in_result,
        DiagManager& in_diagManager,
        std::uint64_t in_rowLimit) :
        m_connection(in_connection), m_result(in_result), m_diagManager(in_diagManager), m_rowLimit(in_rowLimit)
    {
        DSI::IColumns* const columns = in_result.GetSelectColumns();
        m_columnCount = (nullptr == columns) ? 0 : columns->GetColumnCount();
        m_columnMetadata.reserve(m_columnCount);
        for (std::uint16_t i = 0; i < m_columnCount; ++i)
        {
            m_columnMetadata.push_back(columns->GetColumn(i)->GetMetadata());
        }
        m_boundColumns.resize(static_cast<std::size_t>(m_columnCount) + 1);
        m_getDataColumns.resize(m_columnCount);
        m_bulkFetcher = std::make_unique<BulkColumnFetcher>(in_connection, in_result, in_diagManager);
        // Forward only.
        m_result.SetCursorType(0);
    }

    ForwardOnlyCursor::~ForwardOnlyCursor()
    {
        try
        {
            m_result.CloseCursor();
        }
        catch (const Support::ErrorException& e)
        {
            m_diagManager.PostWarning(e);
        }
        catch (...)
        {
            try
            {
                m_diagManager.PostError(Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(u"GenErr")));
            }
            catch (...)
            {
                // Nothing leaves a destructor.
            }
        }
    }

    std::uint64_t ForwardOnlyCursor::GetCurrentRow() const
    {
        if (ON_ROWSET != m_location)
        {
            ThrowCursorError(Support::DIAG_INVALID_CURSOR_STATE, u"InvalidCursorPos");
        }
        return m_rowsetStart;
    }

    SQLRETURN ForwardOnlyCursor::FetchRowset(
        AppDescriptor& in_ard,
        SQLULEN in_rowsetSize,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched)
    {
        KELVO_ASSERT(0 < in_rowsetSize);
        // A new rowset: SQLGetData starts afresh.
        m_lastGetDataColumn = 0;
        m_dataReturned = false;
        if (AFTER_RESULT_SET == m_location)
        {
            WriteNoRows(in_rowsetSize, out_rowStatus, out_rowsFetched);
            return SQL_NO_DATA;
        }

        std::uint64_t count = in_rowsetSize;
        if (0 != m_rowLimit)
        {
            const std::uint64_t delivered = (ON_ROWSET == m_location) ? (m_rowsetStart + m_rowsetSize - 1) : 0;
            if (delivered >= m_rowLimit)
            {
                m_location = AFTER_RESULT_SET;
                WriteNoRows(in_rowsetSize, out_rowStatus, out_rowsFetched);
                return SQL_NO_DATA;
            }
            count = std::min<std::uint64_t>(count, m_rowLimit - delivered);
        }
        m_result.SetFetchRowsetSize(count);

        in_ard.TakeBindOffset();
        BindColumns(in_ard);

        SQLRETURN bulkReturn = SQL_SUCCESS;
        if (FetchBulk(in_ard, count, in_rowsetSize, out_rowStatus, out_rowsFetched, bulkReturn))
        {
            return bulkReturn;
        }

        std::uint64_t fetched = 0;
        std::uint64_t errors = 0;
        bool withInfo = false;
        for (std::uint64_t row = 1; row <= count; ++row)
        {
            if (!m_result.Move(DSI::DSI_DIR_NEXT, 0))
            {
                m_location = AFTER_RESULT_SET;
                break;
            }
            const SQLUSMALLINT status = FetchRow(static_cast<std::uint32_t>(row));
            errors += (SQL_ROW_ERROR == status) ? 1 : 0;
            withInfo = withInfo || (SQL_ROW_SUCCESS_WITH_INFO == status);
            if (nullptr != out_rowStatus)
            {
                out_rowStatus[row - 1] = status;
            }
            ++fetched;
        }

        if (0 == fetched)
        {
            WriteNoRows(in_rowsetSize, out_rowStatus, out_rowsFetched);
            return SQL_NO_DATA;
        }
        if (nullptr != out_rowStatus)
        {
            std::fill(out_rowStatus + fetched, out_rowStatus + in_rowsetSize, static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
        }
        if (nullptr != out_rowsFetched)
        {
            *out_rowsFetched = static_cast<SQLULEN>(fetched);
        }
        if (AFTER_RESULT_SET != m_location)
        {
            m_location = ON_ROWSET;
        }
        m_rowsetStart += m_rowsetSize;
        m_rowsetSize = fetched;

        if (0 != errors)
        {
            return (errors == fetched) ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
        }
        return withInfo ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }

    bool ForwardOnlyCursor::FetchBulk(
        AppDescriptor& in_ard,
        std::uint64_t in_rowCount,
        SQLULEN in_rowsetSize,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched,
        SQLRETURN& out_return)
    {
        std::uint64_t fetched = 0;
        // SQLGetData may read any column of a one-row rowset: such rowsets stay on the row
        // path.
        if (!m_bulkFetcher->FetchBulk(
                in_ard, in_rowCount, false, in_rowsetSize, out_rowStatus, out_rowsFetched, fetched, out_return))
        {
            return false;
        }
        if (0 == fetched)
        {
            m_location = AFTER_RESULT_SET;
            return true;
        }
        m_rowsetStart += m_rowsetSize;
        m_rowsetSize = fetched;
        // Fewer rows than asked: the result has no more.
        m_location = (fetched < in_rowCount) ? AFTER_RESULT_SET : ON_ROWSET;
        return true;
    }

    void ForwardOnlyCursor::BindColumns(AppDescriptor& in_ard)
    {
        for (std::uint16_t column = 1; column <= m_columnCount; ++column)
        {
            BoundColumn& bound = m_boundColumns[column];
            AppDescriptorRecord* const record =
                (in_ard.HasRecord(column) && (nullptr != in_ard.GetRecord(column).GetDataPtr())) ? &in_ard.GetRecord(column)
                                                                                                   : nullptr;
            if (nullptr == record)
            {
                bound.m_record = nullptr;
                bound.m_converter.reset();
                continue;
            }
            CheckForIllegalConversion(record->GetConciseType(), column);
            record->SetOffset(1);
            // The record's holder may have been re-typed since the last rowset: prepare again.
            if (nullptr == bound.m_converter)
            {
                bound.m_converter = std::make_unique<FixedWidthCellConverter>(m_connection, m_result, m_diagManager, column);
            }
            bound.m_converter->Prepare(&record->GetCData());
            bound.m_record = record;
        }
    }

    SQLUSMALLINT ForwardOnlyCursor::FetchRow(std::uint32_t in_row)
    {
        bool failed = false;
        bool warned = false;
        const auto row = static_cast<std::int32_t>(in_row);
        for (std::uint16_t column = 1; column <= m_columnCount; ++column)
        {
            BoundColumn& bound = m_boundColumns[column];
            if (nullptr == bound.m_record)
            {
                continue;
            }
            bound.m_record->SetOffset(in_row);
            try
            {
                switch (bound.m_converter->ConvertFixedWidthType(
                    bound.m_record->GetOctetLengthPtrAtOffset(), bound.m_record->GetIndicatorPtrAtOffset(), row))
                {
                    case FixedWidthCellConverter::CONVERTED:
                        break;
                    case FixedWidthCellConverter::NULL_WITHOUT_INDICATOR:
                        m_diagManager.PostDataWarningOrError(DataWarningOrError(
                            true, Support::DIAG_INDICATOR_VAR_NOT_SUPPLIED, Support::kelvo_wstring(u"NullIndPtrNotSupplied"), row, column));
                        failed = true;
                        break;
                    case FixedWidthCellConverter::CONVERTED_WITH_WARNING:
                        warned = true;
                        break;
                }
            }
            catch (const Support::ErrorException& e)
            {
                // The row fails; the other columns are still converted.
                m_diagManager.PostError(e);
                failed = true;
            }
        }
        if (failed)
        {
            return SQL_ROW_ERROR;
        }
        return warned ? SQL_ROW_SUCCESS_WITH_INFO : SQL_ROW_SUCCESS;
    }

    void ForwardOnlyCursor::CheckForIllegalConversion(std::int16_t in_cType, std::uint16_t in_columnNumber) const
    {
        const std::int16_t sqlType = m_columnMetadata[in_columnNumber - 1]->GetSqlType();
        if (!m_connection.GetTypeConversionInfo()->CanConvertSqlToC(sqlType, in_cType))
        {
            ThrowCursorError(Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, u"DataConvNotSupported", 0, in_columnNumber);
        }
    }

    void ForwardOnlyCursor::CheckForGetDataErrors(std::uint16_t in_columnNumber) const
    {
        if (1 < m_rowsetSize)
        {
            // SQLGetData reads one row; a block rowset has no single current row.
            ThrowCursorError(Support::DIAG_INVALID_CURSOR_POS, u"InvalidCursorPos", 0, in_columnNumber);
        }
        if (0 == in_columnNumber)
        {
            ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, u"BookmarkColumnNotSupported");
        }
        if (in_columnNumber > m_columnCount)
        {
            ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, u"InvalidColNumInResultSet", 0, in_columnNumber);
        }
        if (ON_ROWSET != m_location)
        {
            ThrowCursorError(Support::DIAG_INVALID_CURSOR_STATE, u"InvalidCursorPos");
        }
    }

    SQLRETURN ForwardOnlyCursor::GetData(
        AppDescriptor& in_ard,
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        CheckForGetDataErrors(in_columnNumber);
        if ((m_lastGetDataColumn == in_columnNumber) && m_dataReturned)
        {
            // The whole value went out with the previous call.
            return SQL_NO_DATA;
        }

        SQLSMALLINT cType = in_targetType;
        SQLLEN bufferLength = in_bufferLength;
        if (SQL_ARD_TYPE == in_targetType)
        {
            if (!in_ard.HasRecord(in_columnNumber))
            {
                ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, u"InvalidDescIndex");
            }
            cType = in_ard.GetRecord(in_columnNumber).GetConciseType();
        }
        GetDataColumn& entry = m_getDataColumns[in_columnNumber - 1];
        if ((m_lastGetDataColumn == in_columnNumber) && entry.m_inPieces)
        {
            if (cType != entry.m_pieceCType)
            {
                // The pieces already returned were converted for the other type.
                ThrowCursorError(
                    Support::DIAG_GENERAL_ERROR, u"ChangeTypesInMultipartSQLGetDataNotSupported", 0, in_columnNumber);
            }
            return WriteNextPiece(entry, in_columnNumber, out_target, in_bufferLength, out_lengthOrIndicator);
        }
        if (0 != m_lastGetDataColumn)
        {
            // Another column (or a new row): what was left of the earlier value is dropped.
            m_getDataColumns[m_lastGetDataColumn - 1].m_inPieces = false;
        }
        CheckForIllegalConversion(cType, in_columnNumber);

        if ((nullptr == entry.m_target) || (entry.m_target->GetMetadata()->GetCType() != cType))
        {
            if (nullptr == entry.m_target)
            {
                entry.m_target = std::make_unique<Support::SqlCData>(m_connection.GetSqlCTypeMetadataFactory(), cType);
            }
            else
            {
                entry.m_target->SetCType(cType);
            }
        }
        else
        {
            entry.m_target->SetNull(false);
        }
        if (SQL_ARD_TYPE == in_targetType)
        {
            const Support::SqlCTypeMetadata& bound = in_ard.GetRecord(in_columnNumber).GetCTypeMetadata();
            entry.m_target->GetMetadata()->SetPrecision(bound.GetPrecision());
            entry.m_target->GetMetadata()->SetScale(bound.GetScale());
        }
        // A negative buffer length never reaches the converters as a huge capacity.
        entry.m_target->GetMetadata()->SetBufferLength(std::max<SQLLEN>(bufferLength, 0));
        entry.m_target->SetDataPointer(out_target);
        entry.m_target->SetBufferValid(nullptr != out_target);

        if (nullptr == entry.m_converter)
        {
            entry.m_converter = std::make_unique<FixedWidthCellConverter>(m_connection, m_result, m_diagManager, in_columnNumber);
        }
        entry.m_converter->Prepare(entry.m_target.get());
        if (IsPiecewiseCType(cType))
        {
            m_lastGetDataColumn = in_columnNumber;
            m_dataReturned = false;
            const bool notNull = entry.m_converter->ConvertWholeValue(entry.m_value, 1);
            // The holder must not keep pointing at the scratch value.
            entry.m_target->SetDataPointer(out_target);
            entry.m_target->SetBufferValid(nullptr != out_target);
            if (notNull)
            {
                entry.m_delivered = 0;
                entry.m_pieceCType = cType;
                return WriteNextPiece(entry, in_columnNumber, out_target, in_bufferLength, out_lengthOrIndicator);
            }
            m_dataReturned = true;
            if (nullptr != out_lengthOrIndicator)
            {
                *out_lengthOrIndicator = SQL_NULL_DATA;
                return SQL_SUCCESS;
            }
            m_diagManager.PostDataWarningOrError(DataWarningOrError(
                true, Support::DIAG_INDICATOR_VAR_NOT_SUPPLIED, Support::kelvo_wstring(u"NullIndPtrNotSupplied"), 1, in_columnNumber));
            return SQL_ERROR;
        }
        const FixedWidthCellConverter::Outcome outcome =
            entry.m_converter->ConvertFixedWidthType(out_lengthOrIndicator, out_lengthOrIndicator, 1);
        m_lastGetDataColumn = in_columnNumber;
        // A zero-length probe of a variable-length target only asks for the length: the
        // next call still returns the value.
        m_dataReturned = entry.m_target->GetMetadata()->IsFixedLength() || (0 != bufferLength);
        switch (outcome)
        {
            case FixedWidthCellConverter::CONVERTED:
                return SQL_SUCCESS;
            case FixedWidthCellConverter::CONVERTED_WITH_WARNING:
                return SQL_SUCCESS_WITH_INFO;
            case FixedWidthCellConverter::NULL_WITHOUT_INDICATOR:
                break;
        }
        m_diagManager.PostDataWarningOrError(DataWarningOrError(
            true, Support::DIAG_INDICATOR_VAR_NOT_SUPPLIED, Support::kelvo_wstring(u"NullIndPtrNotSupplied"), 1, in_columnNumber));
        return SQL_ERROR;
    }

    SQLRETURN ForwardOnlyCursor::WriteNextPiece(
        GetDataColumn& io_entry,
        std::uint16_t in_columnNumber,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        const std::size_t unit = PieceCodeUnit(io_entry.m_pieceCType);
        const std::size_t terminator = (SQL_C_BINARY == io_entry.m_pieceCType) ? 0 : unit;
        std::size_t buffer = (nullptr == out_target) ? 0 : static_cast<std::size_t>(std::max<SQLLEN>(in_bufferLength, 0));
        buffer -= buffer % unit;
        const std::size_t room = (buffer > terminator) ? (buffer - terminator) : 0;
        const std::size_t left = io_entry.m_value.size() - io_entry.m_delivered;
        const std::size_t count = std::min(room, left);
        auto* const target = static_cast<unsigned char*>(out_target);
        if (0 != count)
        {
            std::memcpy(target, io_entry.m_value.data() + io_entry.m_delivered, count);
        }
        if ((0 != terminator) && (buffer >= terminator))
        {
            std::memset(target + count, 0, terminator);
        }
        if (nullptr != out_lengthOrIndicator)
        {
            // What was left at the start of this call, this piece included.
            *out_lengthOrIndicator = static_cast<SQLLEN>(left);
        }
        io_entry.m_delivered += count;
        m_lastGetDataColumn = in_columnNumber;
        if (io_entry.m_delivered < io_entry.m_value.size())
        {
            io_entry.m_inPieces = true;
            m_dataReturned = false;
            m_diagManager.PostDataWarningOrError(DataWarningOrError(
                false, Support::DIAG_STR_RIGHT_TRUNC_WARNING, Support::kelvo_wstring(u"StrRightTrunc"), 1, in_columnNumber));
            return SQL_SUCCESS_WITH_INFO;
        }
        io_entry.m_inPieces = false;
        io_entry.m_value.clear();
        m_dataReturned = true;
        return SQL_SUCCESS;
    }
}
