#pragma once
// Arrow data made with Arrow's own builders and IPC writer for the Arrow row-set buffer and
// retriever tests: record-batch messages, IPC streams, LZ4 frames, column descriptions and a
// buffer fixture with a cursor. Included only by test files kept out of unity batches:
// Arrow's names clash with macros of the ODBC headers.

#include <arrow/api.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/api.h>

#include <lz4frame.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Kelvo::Tolva::ArrowTesting
{
    /// Arrow's boolean type id, named before the ODBC headers make BOOL a macro.
    constexpr arrow::Type::type ARROW_TEST_BOOL_TYPE = arrow::Type::BOOL;
}

#include "HiveClient/TolvaArrowRowSetBuffer.h"
#include "HiveClient/TolvaRowSetTestSupport.h"
#include "Support/RecordingLogger.h"

namespace Kelvo::Tolva::ArrowTesting
{
    namespace thrift = apache::hive::service::cli::thrift;
    using RowSetTesting::CatchError;
    using RowSetTesting::RaisedError;

    template <typename T>
    T ArrowOk(arrow::Result<T> in_result)
    {
        EXPECT_TRUE(in_result.ok()) << in_result.status().ToString();
        return std::move(in_result).ValueOrDie();
    }

    /// Messages of the logger that contain the text.
    inline int CountMessages(const KelvoTest::RecordingLogger& in_logger, const std::string& in_text)
    {
        int count = 0;
        for (const auto& entry : in_logger.Entries())
        {
            count += (std::string::npos != entry.m_message.find(in_text)) ? 1 : 0;
        }
        return count;
    }

    inline std::string ArrowBytes(const std::shared_ptr<arrow::Buffer>& in_buffer)
    {
        return std::string(reinterpret_cast<const char*>(in_buffer->data()), static_cast<std::size_t>(in_buffer->size()));
    }

    /// One record-batch message (no schema message in front).
    inline std::string BatchMessage(const arrow::RecordBatch& in_batch)
    {
        return ArrowBytes(ArrowOk(arrow::ipc::SerializeRecordBatch(in_batch, arrow::ipc::IpcWriteOptions::Defaults())));
    }

    /// An IPC stream: the schema message, then one message per batch.
    inline std::string Stream(const std::shared_ptr<arrow::Schema>& in_schema,
                              const std::vector<std::shared_ptr<arrow::RecordBatch>>& in_batches)
    {
        auto sink = ArrowOk(arrow::io::BufferOutputStream::Create());
        auto writer = ArrowOk(arrow::ipc::MakeStreamWriter(sink, in_schema));
        for (const auto& batch : in_batches)
        {
            EXPECT_TRUE(writer->WriteRecordBatch(*batch).ok());
        }
        EXPECT_TRUE(writer->Close().ok());
        return ArrowBytes(ArrowOk(sink->Finish()));
    }

    inline std::string Lz4Frame(const std::string& in_bytes)
    {
        std::string frame(LZ4F_compressFrameBound(in_bytes.size(), nullptr), '\0');
        frame.resize(LZ4F_compressFrame(frame.data(), frame.size(), in_bytes.data(), in_bytes.size(), nullptr));
        return frame;
    }

    inline thrift::TColumnDesc Desc(const std::string& in_name,
                                    thrift::TTypeId::type in_type,
                                    const std::map<std::string, std::int32_t>& in_qualifiers = {})
    {
        thrift::TColumnDesc desc;
        desc.columnName = in_name;
        thrift::TTypeEntry entry;
        entry.__isset.primitiveEntry = true;
        entry.primitiveEntry.type = in_type;
        for (const auto& [key, value] : in_qualifiers)
        {
            thrift::TTypeQualifierValue qualifier;
            qualifier.__set_i32Value(value);
            entry.primitiveEntry.typeQualifiers.qualifiers[key] = qualifier;
            entry.primitiveEntry.__isset.typeQualifiers = true;
        }
        desc.typeDesc.types.push_back(entry);
        return desc;
    }

    /// An int32 array with NULL where the value is missing.
    inline std::shared_ptr<arrow::Array> Int32s(const std::vector<std::optional<std::int32_t>>& in_values)
    {
        arrow::Int32Builder builder(arrow::system_memory_pool());
        for (const auto& value : in_values)
        {
            EXPECT_TRUE((value ? builder.Append(*value) : builder.AppendNull()).ok());
        }
        return ArrowOk(builder.Finish());
    }

    inline std::shared_ptr<arrow::Array> Strings(const std::vector<std::optional<std::string>>& in_values)
    {
        arrow::StringBuilder builder(arrow::system_memory_pool());
        for (const auto& value : in_values)
        {
            EXPECT_TRUE((value ? builder.Append(*value) : builder.AppendNull()).ok());
        }
        return ArrowOk(builder.Finish());
    }

    /// One int32 column "n" whose values count from in_first.
    inline std::shared_ptr<arrow::RecordBatch> CountingBatch(std::int32_t in_first, std::int32_t in_rows)
    {
        std::vector<std::optional<std::int32_t>> values;
        for (std::int32_t i = 0; i < in_rows; ++i)
        {
            values.emplace_back(in_first + i);
        }
        return arrow::RecordBatch::Make(arrow::schema({arrow::field("n", arrow::int32())}), in_rows, {Int32s(values)});
    }

    /// The buffer under test with the buffer's own test steps: a page of inline batches, a
    /// result file, a record batch made current directly (to read sliced arrays, which the
    /// IPC format never produces).
    class ArrowBufferFixture : public RowSetTesting::PageFixture
    {
    public:
        explicit ArrowBufferFixture(std::vector<thrift::TColumnDesc> in_columns, bool in_convertToColumns = false) :
            m_columns(std::move(in_columns))
        {
            m_buffer = std::make_unique<TestBuffer>(&m_settings, in_convertToColumns);
            m_cursor.m_rowSetBuffer = m_buffer.get();
            m_buffer->SetHS2ResultSetColsMetadata(&m_columns);
        }

        TolvaArrowRowSetBuffer& Arrow()
        {
            return static_cast<TolvaArrowRowSetBuffer&>(*m_buffer);
        }

        /// Inline batches as the server sends them; the buffer takes the new row set.
        void InlineBatches(const std::vector<std::pair<std::string, std::int64_t>>& in_batches,
                           bool in_lz4 = false,
                           std::int64_t in_rowsToSkip = 0)
        {
            thrift::TRowSet& rows = Page();
            rows = thrift::TRowSet();
            for (const auto& [bytes, count] : in_batches)
            {
                thrift::TSparkArrowBatch batch;
                batch.batch = in_lz4 ? Lz4Frame(bytes) : bytes;
                batch.rowCount = count;
                rows.arrowBatches.push_back(batch);
            }
            rows.__isset.arrowBatches = true;
            m_buffer->m_isLZ4Compressed = in_lz4;
            m_buffer->m_rowsToSkip = in_rowsToSkip;
            m_buffer->NewRowSetFetched();
        }

        /// Every sub-page: (start row, end row, first value of column 0 as int32).
        std::vector<std::vector<std::int64_t>> SubPages()
        {
            std::vector<std::vector<std::int64_t>> pages;
            while (m_buffer->MoveToNextNonEmptySubPage())
            {
                const auto* column = static_cast<const arrow::Int32Array*>(Arrow().GetArrowColumn(0));
                pages.push_back({m_buffer->m_subPageStartRow, m_buffer->m_subPageEndRow,
                                 column->Value(m_buffer->m_subPageStartRow)});
            }
            return pages;
        }

        /// Makes a record batch current as a sub-page, as the buffer's steps do.
        void MakeCurrent(std::shared_ptr<arrow::RecordBatch> in_batch)
        {
            static_cast<TestBuffer&>(*m_buffer).MakeCurrent(std::move(in_batch));
            m_cursor.m_currentRow = 0;
        }

        std::vector<thrift::TColumnDesc> m_columns;

    private:
        class TestBuffer : public TolvaArrowRowSetBuffer
        {
        public:
            TestBuffer(const TolvaSettings* in_settings, bool in_convert) : TolvaArrowRowSetBuffer(nullptr, in_settings, in_convert)
            {
            }

            void MakeCurrent(std::shared_ptr<arrow::RecordBatch> in_batch)
            {
                m_isArrowValidityBitmap = true;
                m_subPageStartRow = 0;
                m_subPageEndRow = static_cast<std::uint32_t>(in_batch->num_rows());
                SetCurrentRecordBatch(std::move(in_batch));
            }
        };
    };
}
