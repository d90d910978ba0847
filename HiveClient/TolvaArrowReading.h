#pragma once
// Reading Arrow IPC data the server sent, checked before anything reads the values: a
// record-batch message or a stream over bytes the driver owns (read in place, with the
// system allocator and no thread of Arrow's own), and the checks that keep a malformed or
// unexpected batch from being read out of bounds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace arrow
{
    class DataType;
    class RecordBatch;
    class RecordBatchReader;
    class Schema;
    namespace io
    {
        class BufferReader;
    }
}

namespace Kelvo::Tolva
{
    /// One record-batch message read with the given schema; the batch points into the bytes,
    /// which must outlive it, except for buffers not aligned for their values, which are
    /// copied. Raises "TolvaArrowRecordDeserializationError".
    std::shared_ptr<arrow::RecordBatch> ReadArrowRecordBatchMessage(const char* in_bytes,
                                                                    std::size_t in_size,
                                                                    const std::shared_ptr<arrow::Schema>& in_schema);

    /// A stream reader over the bytes of an Arrow IPC stream (its schema message read);
    /// out_reader receives the input it reads from. Raises
    /// "TolvaArrowRecordDeserializationError".
    std::shared_ptr<arrow::RecordBatchReader> OpenArrowStreamReader(const std::string& in_bytes,
                                                                    std::unique_ptr<arrow::io::BufferReader>& out_reader);

    /// The stream's next record batch; null at its end.
    std::shared_ptr<arrow::RecordBatch> ReadNextArrowStreamBatch(arrow::RecordBatchReader& io_reader);

    /// Whether values of type in_actual can be read by the reader of in_expected: the same
    /// type, except that a timestamp column (read as a 64-bit count in a unit) may arrive as
    /// a timestamp or time64 in any unit, and a decimal128 with any precision and scale.
    bool IsArrowTypeReadableAs(const arrow::DataType& in_actual, const arrow::DataType& in_expected);

    /// The time units per second of a 64-bit time column: its timestamp or time64 unit; a
    /// plain int64 counts microseconds.
    std::int64_t GetArrowTimeUnitsPerSecond(const arrow::DataType& in_type);

    /// Checks a record batch against the schema its readers expect: the column count, each
    /// column's type ("TolvaArrowColumnCountMismatch", "TolvaArrowColumnTypeMismatch"), the
    /// buffers' sizes (Arrow's own structural validation) and, for text and bytes, that the
    /// value offsets never go back and stay within the data ("TolvaArrowRecordDeserializationError").
    /// Text is not checked for UTF-8: the server may send other bytes, which are handed on.
    void CheckArrowRecordBatch(const arrow::RecordBatch& in_batch, const arrow::Schema& in_expected);

    /// The most bytes an inline batch may decompress to: the fetch size the driver asks for,
    /// at least 64 MiB.
    std::size_t GetArrowBatchSizeLimit(std::uint64_t in_maxBytesPerFetchRequest);

    /// in_rowCount when it is a row count the driver can read (0 to 4294967295); otherwise
    /// raises "TolvaArrowRowCountOutOfRange".
    std::int64_t CheckArrowRowCount(std::int64_t in_rowCount);

    [[noreturn]] void ThrowArrowRowCountOutOfRange(std::int64_t in_rowCount);

    /// Replaces every column of Arrow's null type (the server's NULL_TYPE, as in SELECT NULL)
    /// by a text column of as many NULLs: the result describes such a column as VARCHAR, and
    /// everything after the reader sees one.
    void ReadNullColumnsAsText(std::shared_ptr<arrow::RecordBatch>& io_batch);

    /// Raises "TolvaArrowBatchRowCountMismatch": a batch holds other than the rows announced.
    [[noreturn]] void ThrowArrowBatchRowCountMismatch(std::int64_t in_held, std::int64_t in_announced);

    /// Raises "TolvaArrowColumnTypeMismatch" for a column whose array is not of the type its
    /// reader expects.
    [[noreturn]] void ThrowArrowColumnTypeMismatch(std::size_t in_column, const std::string& in_actual,
                                                   const std::string& in_expected);
}
