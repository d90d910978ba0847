// Arrow's headers come first: the ODBC headers define macros (BOOL and others) that clash
// with Arrow's names. This file is kept out of the folder's unity batches for the same reason.
#include <arrow/array.h>
#include <arrow/buffer.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/api.h>
#include <arrow/memory_pool.h>
#include <arrow/record_batch.h>
#include <arrow/status.h>
#include <arrow/type.h>

#include "HiveClient/TolvaArrowReading.h"

#include <algorithm>
#include <limits>

#include "HiveClient/TolvaArrowRowSetBuffer.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        arrow::ipc::IpcReadOptions ArrowReadingOptions()
        {
            arrow::ipc::IpcReadOptions options = arrow::ipc::IpcReadOptions::Defaults();
            // Arrow's own allocator and thread pool would start threads the driver cannot stop.
            options.memory_pool = arrow::system_memory_pool();
            options.use_threads = false;
            // The bytes of a batch may sit anywhere in memory (a page's binary value, a slice
            // of a result file): a buffer not aligned for its values is copied to one that is,
            // since the readers load values through typed pointers.
            options.ensure_alignment = arrow::ipc::Alignment::kDataTypeSpecificAlignment;
            return options;
        }

        [[noreturn]] void ArrowReadingThrow(const char16_t* in_key, std::initializer_list<std::string> in_parameters)
        {
            std::vector<Support::LocalizableString> parameters;
            for (const std::string& parameter : in_parameters)
            {
                parameters.emplace_back(kelvo_wstring::CreateFromUTF8(parameter));
            }
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(in_key), parameters);
        }

        /// How many offsets ahead of the ones it compares the offsets check asks for.
        constexpr std::int64_t OFFSET_PREFETCH_DISTANCE = 256;

        /// The value offsets of a text or bytes array: never going back, inside the data.
        void ArrowReadingCheckOffsets(const arrow::ArrayData& in_data, int in_column)
        {
            if (0 == in_data.length)
            {
                return;
            }
            const std::int32_t* offsets = in_data.GetValues<std::int32_t>(1);
            const std::int64_t dataSize = (in_data.buffers.size() > 2 && in_data.buffers[2]) ? in_data.buffers[2]->size() : 0;
            bool isValid = (nullptr != offsets) && (offsets[0] >= 0);
            std::int64_t i = 0;
            // 64 offsets a step, a count known when compiling, which the compiler compares a
            // vector at a time; the rest one by one. This is the first read of the offsets
            // since they arrived (written on another thread): the lines some steps on are
            // asked for now, a step's four at a time.
            for (; isValid && (i + 64 <= in_data.length); i += 64)
            {
                for (int line = 0; line < 64; line += 16)
                {
                    __builtin_prefetch(offsets + i + OFFSET_PREFETCH_DISTANCE + line);
                }
                unsigned goesBack = 0;
                for (int k = 0; k < 64; ++k)
                {
                    goesBack |= static_cast<unsigned>(offsets[i + k] > offsets[i + k + 1]);
                }
                isValid = (0 == goesBack);
            }
            for (; isValid && (i < in_data.length); ++i)
            {
                isValid = offsets[i] <= offsets[i + 1];
            }
            if (!isValid || (offsets[in_data.length] > dataSize))
            {
                ArrowReadingThrow(u"TolvaArrowRecordDeserializationError",
                                  {"Invalid", "the value offsets of column " + std::to_string(in_column + 1) +
                                                  " go back or past the end of its data"});
            }
        }
    }

    std::shared_ptr<arrow::RecordBatch> ReadArrowRecordBatchMessage(const char* in_bytes,
                                                                    std::size_t in_size,
                                                                    const std::shared_ptr<arrow::Schema>& in_schema)
    {
        auto buffer = std::make_shared<arrow::Buffer>(reinterpret_cast<const std::uint8_t*>(in_bytes),
                                                      static_cast<std::int64_t>(in_size));
        arrow::io::BufferReader reader(buffer);
        auto read = arrow::ipc::ReadRecordBatch(in_schema, nullptr, ArrowReadingOptions(), &reader);
        TolvaArrowRowSetBuffer::CheckArrowStatus(read.status());
        if (!*read)
        {
            ArrowReadingThrow(u"TolvaArrowRecordDeserializationError", {"Invalid", "no record batch in the message"});
        }
        return *read;
    }

    std::shared_ptr<arrow::RecordBatchReader> OpenArrowStreamReader(const std::string& in_bytes,
                                                                    std::unique_ptr<arrow::io::BufferReader>& out_reader)
    {
        auto buffer = std::make_shared<arrow::Buffer>(reinterpret_cast<const std::uint8_t*>(in_bytes.data()),
                                                      static_cast<std::int64_t>(in_bytes.size()));
        out_reader = std::make_unique<arrow::io::BufferReader>(buffer);
        auto opened = arrow::ipc::RecordBatchStreamReader::Open(arrow::ipc::MessageReader::Open(out_reader.get()),
                                                                ArrowReadingOptions());
        TolvaArrowRowSetBuffer::CheckArrowStatus(opened.status());
        return *opened;
    }

    std::shared_ptr<arrow::RecordBatch> ReadNextArrowStreamBatch(arrow::RecordBatchReader& io_reader)
    {
        std::shared_ptr<arrow::RecordBatch> batch;
        TolvaArrowRowSetBuffer::CheckArrowStatus(io_reader.ReadNext(&batch));
        return batch;
    }

    bool IsArrowTypeReadableAs(const arrow::DataType& in_actual, const arrow::DataType& in_expected)
    {
        switch (in_expected.id())
        {
        case arrow::Type::TIME64:
        case arrow::Type::TIMESTAMP:
            return (arrow::Type::TIME64 == in_actual.id()) || (arrow::Type::TIMESTAMP == in_actual.id());
        case arrow::Type::DECIMAL128: return arrow::Type::DECIMAL128 == in_actual.id();
        default: return in_actual.id() == in_expected.id();
        }
    }

    std::int64_t GetArrowTimeUnitsPerSecond(const arrow::DataType& in_type)
    {
        arrow::TimeUnit::type unit = arrow::TimeUnit::MICRO;
        if (arrow::Type::TIMESTAMP == in_type.id())
        {
            unit = static_cast<const arrow::TimestampType&>(in_type).unit();
        }
        else if (arrow::Type::TIME64 == in_type.id())
        {
            unit = static_cast<const arrow::Time64Type&>(in_type).unit();
        }
        switch (unit)
        {
        case arrow::TimeUnit::SECOND: return 1;
        case arrow::TimeUnit::MILLI: return 1000;
        case arrow::TimeUnit::MICRO: return 1000000;
        default: return 1000000000;
        }
    }

    void CheckArrowRecordBatch(const arrow::RecordBatch& in_batch, const arrow::Schema& in_expected)
    {
        if (in_batch.num_columns() != in_expected.num_fields())
        {
            ArrowReadingThrow(u"TolvaArrowColumnCountMismatch",
                              {std::to_string(in_batch.num_columns()), std::to_string(in_expected.num_fields())});
        }
        for (int i = 0; i < in_batch.num_columns(); ++i)
        {
            const arrow::DataType& actual = *in_batch.column_data(i)->type;
            const arrow::DataType& expected = *in_expected.field(i)->type();
            if (!IsArrowTypeReadableAs(actual, expected))
            {
                ThrowArrowColumnTypeMismatch(static_cast<std::size_t>(i), actual.ToString(), expected.ToString());
            }
        }
        // The structure (buffer sizes against lengths and offsets); the full validation would
        // also refuse text that is not UTF-8, which the server may send and the driver hands on.
        TolvaArrowRowSetBuffer::CheckArrowStatus(in_batch.Validate());
        for (int i = 0; i < in_batch.num_columns(); ++i)
        {
            const arrow::ArrayData& data = *in_batch.column_data(i);
            if ((arrow::Type::STRING == data.type->id()) || (arrow::Type::BINARY == data.type->id()))
            {
                ArrowReadingCheckOffsets(data, i);
            }
        }
    }

    std::size_t GetArrowBatchSizeLimit(std::uint64_t in_maxBytesPerFetchRequest)
    {
        return static_cast<std::size_t>(std::max<std::uint64_t>(in_maxBytesPerFetchRequest, std::uint64_t{64} << 20));
    }

    std::int64_t CheckArrowRowCount(std::int64_t in_rowCount)
    {
        if ((in_rowCount < 0) || (in_rowCount > std::numeric_limits<std::uint32_t>::max()))
        {
            ThrowArrowRowCountOutOfRange(in_rowCount);
        }
        return in_rowCount;
    }

    void ThrowArrowRowCountOutOfRange(std::int64_t in_rowCount)
    {
        ArrowReadingThrow(u"TolvaArrowRowCountOutOfRange", {std::to_string(in_rowCount)});
    }

    void ReadNullColumnsAsText(std::shared_ptr<arrow::RecordBatch>& io_batch)
    {
        std::shared_ptr<arrow::Schema> schema = io_batch->schema();
        arrow::ArrayVector columns = io_batch->columns();
        bool isChanged = false;
        for (int i = 0; i < io_batch->num_columns(); ++i)
        {
            if (arrow::Type::NA != columns[static_cast<std::size_t>(i)]->type_id())
            {
                continue;
            }
            auto nulls = arrow::MakeArrayOfNull(arrow::utf8(), io_batch->num_rows());
            TolvaArrowRowSetBuffer::CheckArrowStatus(nulls.status());
            columns[static_cast<std::size_t>(i)] = *nulls;
            auto field = schema->SetField(i, arrow::field(schema->field(i)->name(), arrow::utf8(), true));
            TolvaArrowRowSetBuffer::CheckArrowStatus(field.status());
            schema = *field;
            isChanged = true;
        }
        if (isChanged)
        {
            io_batch = arrow::RecordBatch::Make(std::move(schema), io_batch->num_rows(), std::move(columns));
        }
    }

    void ThrowArrowBatchRowCountMismatch(std::int64_t in_held, std::int64_t in_announced)
    {
        ArrowReadingThrow(u"TolvaArrowBatchRowCountMismatch", {std::to_string(in_held), std::to_string(in_announced)});
    }

    void ThrowArrowColumnTypeMismatch(std::size_t in_column, const std::string& in_actual, const std::string& in_expected)
    {
        ArrowReadingThrow(u"TolvaArrowColumnTypeMismatch", {std::to_string(in_column + 1), in_actual, in_expected});
    }
}
