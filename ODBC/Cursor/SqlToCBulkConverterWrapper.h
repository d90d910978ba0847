#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/BulkFetchRequest.h"
#include "ODBC/Cursor/RowRecordingWarningListener.h"

namespace Kelvo::DSI
{
    class ISqlToCBulkConverterFactory;
}

namespace Kelvo::Support
{
    class ISqlToCBulkConverter;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;
    class TypeConversionInfo;
}

namespace Kelvo::ODBC
{
    /// Where one bound column's rowset lies in the application's buffers: the addresses of
    /// its first row (bind offset included; the length and indicator pointers may be null),
    /// the capacity of one element and the byte distances between rows.
    struct BulkColumnBuffers
    {
        void* m_data = nullptr;
        std::int32_t m_bufferLength = 0;
        std::int32_t m_dataStride = 0;
        SQLLEN* m_octetLength = nullptr;
        SQLLEN* m_indicator = nullptr;
        std::int32_t m_lengthStride = static_cast<std::int32_t>(sizeof(SQLLEN));
    };

    /// One bound column of a bulk fetch: the column's bulk converter, the application's
    /// arrays it writes, the rowset row it is on and the listener that records each row's
    /// outcome. The result calls Convert with blocks of the column's rows; the wrapper
    /// writes them after the rows already converted in this rowset and leaves every length
    /// and indicator in its ODBC form (SQL_NULL_DATA, SQL_NO_TOTAL or the length).
    ///
    /// Lengths and indicators: with one array for both (the usual SQLBindCol), it receives
    /// the length or SQL_NULL_DATA; with two arrays, a NULL row gets SQL_NULL_DATA in the
    /// indicator and 0 as its length, any other row indicator 0; with only an indicator
    /// array, it receives the length or SQL_NULL_DATA. A NULL row without an indicator
    /// array fails with 22002.
    class SqlToCBulkConverterWrapper final : public DSI::IBulkFetchColumn
    {
    public:
        /// Asks the factory for the converter of the pair (in_diagManager is the factory's
        /// warning listener). A pair without a bulk conversion throws
        /// InvalidTypeConversionException "DataConvAlgorithmNotSupported" naming both types.
        /// The metadata, diagnostics and factory are borrowed and outlive the wrapper.
        SqlToCBulkConverterWrapper(
            std::uint16_t in_columnIndex,
            Support::SqlTypeMetadata* in_columnMetadata,
            Support::SqlCTypeMetadata* in_targetMetadata,
            const BulkColumnBuffers& in_buffers,
            DiagManager& in_diagManager,
            const Support::TypeConversionInfo& in_typeConversionInfo,
            DSI::ISqlToCBulkConverterFactory& in_factory);

        ~SqlToCBulkConverterWrapper() override;

        SqlToCBulkConverterWrapper(const SqlToCBulkConverterWrapper&) = delete;
        SqlToCBulkConverterWrapper& operator=(const SqlToCBulkConverterWrapper&) = delete;

        /// A new rowset in (possibly) new buffers: row 1, nothing converted, no row recorded.
        void Reset(const BulkColumnBuffers& in_buffers);

        std::uint16_t GetColumnIndex() const override
        {
            return m_columnIndex;
        }

        std::uint32_t Convert(const Support::BulkSourceBlock& in_block) override;

        bool ReadsLayout(std::uint32_t in_layout) const override;

        /// The rows of this rowset with warnings, errors and truncations.
        const RowRecordingWarningListener& GetListener() const
        {
            return m_listener;
        }

        std::uint32_t GetRowsConverted() const
        {
            return m_rowsConverted;
        }

        /// The 1-based rowset row the next block starts at.
        std::uint32_t GetCurrentRow() const
        {
            return m_currentRow;
        }

    private:
        /// The length or indicator element of row in_row (0-based in the rowset).
        SQLLEN* LengthSlot(SQLLEN* in_base, std::uint32_t in_row) const;

        /// After a block of in_rowCount rows whose lengths are at in_lengths: moves NULLs
        /// into a separate indicator array, or reports NULLs that have no indicator.
        void SplitLengthsAndIndicators(
            const SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            std::uint32_t in_rowCount,
            std::uint32_t in_firstRowNumber);

        std::unique_ptr<Support::ISqlToCBulkConverter> m_converter;
        std::uint16_t m_columnIndex;
        BulkColumnBuffers m_buffers;
        std::uint32_t m_currentRow = 1;
        std::uint32_t m_rowsConverted = 0;
        RowRecordingWarningListener m_listener;
        /// The lengths of a column bound without length and indicator arrays.
        std::vector<SQLLEN> m_scratchLengths;
    };
}
