#pragma once
// The row-set buffer the driver creates: on top of the base it steps through Arrow row sets,
// inline record batches of a fetch response (optionally LZ4-frame compressed) and downloaded
// result files (an Arrow IPC stream), one record batch per sub-page. The Arrow retrievers
// read the current record batch in place; when asked, every sub-page is also copied into the
// row set's HiveServer2 columns for code that reads those. Other row sets go to the base.
//
// Arrow's own headers stay out of this one (they clash with macros of the ODBC headers);
// its classes are only named here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HiveClient/ITolvaDownloadedFileReceiver.h"
#include "HiveClient/TolvaRowSetBuffer.h"

namespace arrow
{
    class Array;
    class RecordBatch;
    class RecordBatchReader;
    class Schema;
    class Status;
    namespace io
    {
        class BufferReader;
    }
}

namespace Kelvo::Tolva
{
    class TolvaArrowRowSetBuffer : public TolvaRowSetBuffer, public ITolvaDownloadedFileReceiver
    {
    public:
        TolvaArrowRowSetBuffer(Support::ILogger* in_logger, const TolvaSettings* in_settings, bool in_convertArrowToColumns);

        ~TolvaArrowRowSetBuffer() override;

        /// The array of a column of the current record batch (kept alive by it); null when no
        /// batch is current or the batch has no such column. The arrays are resolved once per
        /// batch: a cell reader asks for its column's array every cell.
        const arrow::Array* GetArrowColumn(std::uint16_t in_column) const noexcept
        {
            return (in_column < m_columnArrays.size()) ? m_columnArrays[in_column] : nullptr;
        }

        /// A number that changes whenever another batch (or none) becomes current, and is
        /// never given twice in the process: a reader may keep what it resolved from a batch
        /// while the number stays.
        std::uint64_t GetBatchGeneration() const noexcept
        {
            return m_batchGeneration;
        }

        /// The copy of a column's validity bitmap in the current sub-page (bit o + k for row k,
        /// o the array's slice offset); empty when the column has no NULL or is past the end.
        const std::string& GetColumnNullBitmap(std::uint16_t in_column) const noexcept;

        /// The Arrow schema the driver reads inline batches with, built from the result's
        /// column descriptions. Raises "TolvaServerReturnedUnknownDataTypeInRowSet" for a
        /// column type that has no Arrow form, and "TolvaArrowRecordDeserializationError" for a
        /// decimal the server describes with an impossible precision or scale.
        static std::shared_ptr<arrow::Schema> GetArrowSchema(
            const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_columns,
            const TolvaSettings& in_settings,
            Support::ILogger* in_logger);

        /// Turns every inline Arrow batch of the row set into its HiveServer2 columns, the
        /// values of later batches appended after those of earlier ones. For small answers
        /// the service client reads itself; the batch strings are left as they are.
        static void ConvertArrowBatchToColumnarDataInRowSet(
            apache::hive::service::cli::thrift::TRowSet& io_rowSet,
            const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_columns,
            bool in_isLZ4Compressed,
            const TolvaSettings& in_settings,
            Support::ILogger* in_logger);

        /// Copies one record batch into the row set's columns, row 0 of the batch into
        /// value 0. The value lists grow and never shrink; `nulls` keeps Arrow's sense
        /// (a set bit is a present value), shifted so that bit k is row k.
        static void ConvertRecordBatchToColumns(
            apache::hive::service::cli::thrift::TRowSet& io_rowSet,
            const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_columns,
            const std::shared_ptr<arrow::RecordBatch>& in_recordBatch,
            const TolvaSettings& in_settings,
            Support::ILogger* in_logger);

        /// Raises "TolvaArrowRecordDeserializationError" (code text, message) for a status
        /// that is not OK.
        static void CheckArrowStatus(const arrow::Status& in_status);

        /// Raises "TolvaServerReturnedUnknownDataTypeInRowSet" with the type id's name.
        [[noreturn]] static void ThrowUnknownDataTypeError(std::int32_t in_typeId);

        // ITolvaDownloadedFileReceiver
        void SetRowsToSkip(std::int64_t in_rowsToSkip) override;
        void SetNoMoreRows() override;
        void ReceiveResultFile(std::unique_ptr<std::string> in_fileData,
                               std::int64_t in_startRowOffset,
                               std::int64_t in_rowCount,
                               std::int64_t in_rowsToSkip) override;

    protected:
        bool HandleMoveToNextNonEmptySubPage() override;
        void HandleNewRowSetFetched() override;

        /// Makes a record batch current and copies its validity bitmaps, as a sub-page step
        /// does once it has read the batch.
        void SetCurrentRecordBatch(std::shared_ptr<arrow::RecordBatch> in_recordBatch);

    private:
        /// Makes in_batch (may be null) the current batch and resolves its column arrays.
        void ReplaceRecordBatch(std::shared_ptr<arrow::RecordBatch> in_batch);
        /// Copies the validity bitmaps of the current batch's columns that hold NULLs.
        void CopyColumnNullBitmaps();
        bool IsArrowBasedSet() const;
        bool IsCopyingToColumns() const;
        bool MoveToNextNonEmptySubPageInternal();
        bool MoveToNextNonEmptySubPageArrowBasedSet();
        bool MoveToNextNonEmptySubPageUrlBasedSet();
        /// Reads the current file to its end and returns the rows it still held.
        std::uint64_t ReadRemainingFileRows();
        /// Raises "TolvaResultFileRowCountMismatch" unless the rows read plus in_rowsLeft are
        /// the rows the file's link announced: a short or long file never skips or repeats rows.
        void CheckResultFileRowCount(std::uint64_t in_rowsLeft);
        void InitializeArrowSchema();
        /// Reads the inline batch at m_currentArrowBatch into m_recordBatch.
        void ReadCurrentInlineBatch();
        /// Checks the current record batch against the result before anything reads it.
        void CheckRecordBatch() const;
        /// The largest decompressed inline batch accepted.
        std::size_t GetMaxDecompressedBatchSize() const;

        /// The current sub-page's record batch (null before the first and at a file's end).
        std::shared_ptr<arrow::RecordBatch> m_recordBatch;
        /// The arrays of m_recordBatch's columns, in column order.
        std::vector<const arrow::Array*> m_columnArrays;
        std::uint64_t m_batchGeneration = 0;
        /// Reads m_resultFileData.
        std::unique_ptr<arrow::io::BufferReader> m_fileReader;
        /// The IPC stream reader over m_fileReader.
        std::shared_ptr<arrow::RecordBatchReader> m_streamReader;
        /// Index of the current inline batch in the row set's arrowBatches.
        std::size_t m_currentArrowBatch = 0;
        /// Built once per buffer from the result's column descriptions.
        std::shared_ptr<arrow::Schema> m_schema;
        /// Rows of the current file read so far, skipped sub-pages included.
        std::uint64_t m_fileRowsRead = 0;
        /// The row of the result the current file starts at, as its link announced.
        std::int64_t m_resultFileStartRow = 0;
        /// The inline batches were entered, or the file stream opened, for this row set.
        bool m_isIterationStarted = false;
        /// Copy every sub-page into the row set's columns.
        bool m_convertArrowToColumns = false;
        /// The row set being announced is a downloaded file (set around NewRowSetFetched).
        bool m_isResultFileArriving = false;
        /// Copies of the current batch's validity bitmaps, one per column with NULLs.
        std::vector<std::string> m_columnNullBitmaps;
        /// The decompressed bytes of the current inline batch: the row set's own strings
        /// stay compressed, so a batch can be read again.
        std::string m_decompressedBatch;
    };
}
