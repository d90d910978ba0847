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

#include "HiveClient/TolvaArrowRowSetBuffer.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaArrowReading.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "shared-driversupport/Source/GeneralUtils/DSLZ4Utilities.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;
    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* ARROW_ROW_SET_BUFFER_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* ARROW_ROW_SET_BUFFER_LOG_CLASS = "TolvaArrowRowSetBuffer";

        // The fallback covers both a missing key and an entry whose value was sent in another form
        // than i32Value. Neither is an error: the caller gets the fallback and the log gets a
        // warning. The value is returned unchecked, so its range is left to the caller.
        std::int32_t ArrowRowSetBufferQualifier(const thrift::TTypeQualifiers& in_qualifiers,
                                                const char* in_name,
                                                std::int32_t in_fallback,
                                                Support::ILogger* in_logger)
        {
            const auto found = in_qualifiers.qualifiers.find(in_name);
            if ((found == in_qualifiers.qualifiers.end()) || !found->second.__isset.i32Value)
            {
                KELVO_LOG_WARNING(in_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS,
                                  "Could not find %s data in typeQualifiers, fallback to %d", in_name,
                                  static_cast<int>(in_fallback));
                return in_fallback;
            }
            return found->second.i32Value;
        }

        // Exactly one type entry is expected. Since GetArrowSchema refuses a column with no
        // entries, the warning branch is reached from there with two or more, and the column is
        // then read as decimal(38,0). With one entry, each missing qualifier falls back on its
        // own: a precision of 10 without a scale gives decimal(10,0).
        std::shared_ptr<arrow::DataType> ArrowRowSetBufferDecimalType(const thrift::TTypeDesc& in_typeDesc,
                                                                      Support::ILogger* in_logger)
        {
            std::int32_t precision = 38;
            std::int32_t scale = 0;
            if (1 == in_typeDesc.types.size())
            {
                const thrift::TPrimitiveTypeEntry& entry = in_typeDesc.types[0].primitiveEntry;
                precision = ArrowRowSetBufferQualifier(entry.typeQualifiers, "precision", 38, in_logger);
                scale = ArrowRowSetBufferQualifier(entry.typeQualifiers, "scale", 0, in_logger);
            }
            else
            {
                KELVO_LOG_WARNING(in_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS,
                                  "The colMetaData size is %zu, it's supposed to be 1, so we'll fallback to decimal(38,0)",
                                  in_typeDesc.types.size());
            }
            // The checked factory: the unchecked one aborts the process on a precision the
            // server should never send (0, 39 and beyond).
            auto made = arrow::Decimal128Type::Make(precision, scale);
            // The status has to be checked before the result is dereferenced, because a failed
            // arrow::Result holds no type. A precision of 39 ends here as an ErrorException.
            TolvaArrowRowSetBuffer::CheckArrowStatus(made.status());
            return *made;
        }
    }

    TolvaArrowRowSetBuffer::TolvaArrowRowSetBuffer(Support::ILogger* in_logger,
                                                   const TolvaSettings* in_settings,
                                                   bool in_convertArrowToColumns) :
        TolvaRowSetBuffer(in_logger, in_settings), m_convertArrowToColumns(in_convertArrowToColumns)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
    }

    // The stream reader goes before the m_fileReader it reads from. The batch may point into the
    // file's bytes or into m_decompressedBatch, and is dropped here while both strings still
    // exist.
    TolvaArrowRowSetBuffer::~TolvaArrowRowSetBuffer()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        m_columnNullBitmaps.clear();
        m_schema.reset();
        m_streamReader.reset();
        m_fileReader.reset();
        ReplaceRecordBatch(nullptr);
    }

    // All changes of the current batch go through here, so that m_recordBatch, m_columnArrays and
    // m_batchGeneration change together. Assigning m_recordBatch elsewhere would leave
    // GetColumnArray's callers with stale pointers and an unchanged generation number.
    void TolvaArrowRowSetBuffer::ReplaceRecordBatch(std::shared_ptr<arrow::RecordBatch> in_batch)
    {
        // One process-wide count, so that no two batches of any buffer share a number.
        static std::atomic<std::uint64_t> s_generations{0};
        // These are raw pointers into the old batch, so they are cleared before the assignment
        // below can free it.
        m_columnArrays.clear();
        m_recordBatch = std::move(in_batch);
        // Adding 1 makes the first number handed out 1, which leaves the member's initial 0 to
        // mean that no batch was ever set. Relaxed ordering is enough, as the counter has to give
        // distinct numbers but orders no other memory. Passing null also takes a new number, so
        // anything a reader cached from the old batch is invalidated.
        m_batchGeneration = s_generations.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!m_recordBatch)
        {
            return;
        }
        m_columnArrays.reserve(static_cast<std::size_t>(m_recordBatch->num_columns()));
        for (int i = 0; i < m_recordBatch->num_columns(); ++i)
        {
            m_columnArrays.push_back(m_recordBatch->column(i).get());
        }
    }

    const std::string& TolvaArrowRowSetBuffer::GetColumnNullBitmap(std::uint16_t in_column) const noexcept
    {
        // The empty string is allocated once and deliberately not destroyed, so the returned
        // reference stays valid even during static destruction. A reference to a real bitmap is
        // shorter lived: the next sub-page step clears m_columnNullBitmaps.
        static const std::string* const s_empty = new std::string();
        return (in_column < m_columnNullBitmaps.size()) ? m_columnNullBitmaps[in_column] : *s_empty;
    }

    // Fields follow the order of in_columns, and CheckArrowRecordBatch later compares batches with
    // this schema column by column. A type mapped differently here therefore also changes which
    // batches are accepted. Only the first type entry of a column picks its type, and complex
    // types such as arrays, maps and structs are read as text.
    std::shared_ptr<arrow::Schema> TolvaArrowRowSetBuffer::GetArrowSchema(const std::vector<thrift::TColumnDesc>& in_columns,
                                                                          const TolvaSettings& in_settings,
                                                                          Support::ILogger* in_logger)
    {
        arrow::FieldVector fields;
        fields.reserve(in_columns.size());
        for (const thrift::TColumnDesc& column : in_columns)
        {
            if (column.typeDesc.types.empty())
            {
                ThrowUnknownDataTypeError(thrift::TTypeId::NULL_TYPE);
            }
            const std::int32_t typeId = column.typeDesc.types[0].primitiveEntry.type;
            std::shared_ptr<arrow::DataType> type;
            switch (typeId)
            {
            case thrift::TTypeId::BOOLEAN_TYPE: type = arrow::boolean(); break;
            case thrift::TTypeId::TINYINT_TYPE: type = arrow::int8(); break;
            case thrift::TTypeId::SMALLINT_TYPE: type = arrow::int16(); break;
            case thrift::TTypeId::INT_TYPE: type = arrow::int32(); break;
            case thrift::TTypeId::BIGINT_TYPE: type = arrow::int64(); break;
            case thrift::TTypeId::FLOAT_TYPE: type = arrow::float32(); break;
            case thrift::TTypeId::DOUBLE_TYPE: type = arrow::float64(); break;
            case thrift::TTypeId::TIMESTAMP_TYPE:
                // The 64-bit time type stands for timestamps in general: CheckArrowRecordBatch
                // accepts a timestamp or time64 of any unit for it, and the unit is taken from the
                // array that arrives. With the setting off, the column is expected as text
                // instead.
                type = in_settings.m_isTimestampAsArrow ? arrow::time64(arrow::TimeUnit::MICRO) : arrow::utf8();
                break;
            case thrift::TTypeId::BINARY_TYPE: type = arrow::binary(); break;
            case thrift::TTypeId::DECIMAL_TYPE:
                type = in_settings.m_isDecimalAsArrow ? ArrowRowSetBufferDecimalType(column.typeDesc, in_logger) : arrow::utf8();
                break;
            case thrift::TTypeId::DATE_TYPE: type = arrow::date32(); break;
            // Every value NULL; read as a text column of NULLs (ReadNullColumnsAsText).
            case thrift::TTypeId::NULL_TYPE: type = arrow::null(); break;
            case thrift::TTypeId::STRING_TYPE:
            case thrift::TTypeId::ARRAY_TYPE:
            case thrift::TTypeId::MAP_TYPE:
            case thrift::TTypeId::STRUCT_TYPE:
            case thrift::TTypeId::UNION_TYPE:
            case thrift::TTypeId::USER_DEFINED_TYPE:
            case thrift::TTypeId::VARCHAR_TYPE:
            case thrift::TTypeId::CHAR_TYPE:
            // Intervals arrive as their text ("1 02:03:04.500000000", "2-3"), which the interval
            // retrievers read.
            case thrift::TTypeId::INTERVAL_YEAR_MONTH_TYPE:
            case thrift::TTypeId::INTERVAL_DAY_TIME_TYPE: type = arrow::utf8(); break;
            default: ThrowUnknownDataTypeError(typeId);
            }
            // Each field is declared nullable, whatever the column description says, so NULLs are
            // accepted in any column.
            fields.push_back(arrow::field(column.columnName, std::move(type), true));
        }
        return arrow::schema(std::move(fields));
    }

    void TolvaArrowRowSetBuffer::CheckArrowStatus(const arrow::Status& in_status)
    {
        if (in_status.ok())
        {
            return;
        }
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaArrowRecordDeserializationError"),
                                      {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_status.CodeAsString())),
                                       Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_status.message()))});
    }

    // An id that is missing from the generated name table is reported as its decimal number, so
    // the error still tells which type the server sent.
    void TolvaArrowRowSetBuffer::ThrowUnknownDataTypeError(std::int32_t in_typeId)
    {
        const auto found = thrift::_TTypeId_VALUES_TO_NAMES.find(in_typeId);
        const std::string name = (found != thrift::_TTypeId_VALUES_TO_NAMES.end()) ? found->second : std::to_string(in_typeId);
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaServerReturnedUnknownDataTypeInRowSet"),
                                      {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(name))});
    }

    // An inline row set reads this value on its first step, so a change after that has no effect
    // on it. A result file reads it again on each step. Negative values count as 0 in both.
    void TolvaArrowRowSetBuffer::SetRowsToSkip(std::int64_t in_rowsToSkip)
    {
        m_rowsToSkip = in_rowsToSkip;
    }

    void TolvaArrowRowSetBuffer::SetNoMoreRows()
    {
        m_hasRows = false;
        m_hasMoreRows = false;
        m_rowSetRowCount = 0;
    }

    // Taking in a file runs in a fixed order: check the count, drop what points into the old
    // bytes, replace the bytes, then announce the row set. No IPC data is parsed here; the stream
    // is opened by the first sub-page step.
    void TolvaArrowRowSetBuffer::ReceiveResultFile(std::unique_ptr<std::string> in_fileData,
                                                   std::int64_t in_startRowOffset,
                                                   std::int64_t in_rowCount,
                                                   std::int64_t in_rowsToSkip)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        // The count is stored in 32 bits below. Without this check 4294967296 would become 0 and
        // the file would pass for an empty one. It comes before any member is changed, so a
        // refused file leaves the buffer as it was.
        if ((in_rowCount < 0) || (in_rowCount > std::numeric_limits<std::uint32_t>::max()))
        {
            ThrowArrowRowCountOutOfRange(in_rowCount);
        }
        // The readers of the previous file point into its bytes: they go first.
        ReplaceRecordBatch(nullptr);
        m_streamReader.reset();
        m_fileReader.reset();
        // A null pointer is taken as a file of no bytes. With a row count of 0 such a file is
        // simply finished; with any other count, opening the stream has to cope with the empty
        // input.
        m_resultFileData = in_fileData ? std::move(*in_fileData) : std::string();
        m_rowSetRowCount = static_cast<std::uint32_t>(in_rowCount);
        m_resultFileStartRow = in_startRowOffset;
        m_rowsToSkip = in_rowsToSkip;
        m_hasRows = true;
        m_isResultFileArriving = true;
        // HandleNewRowSetFetched copies the flag into m_isUrlBasedSet, which is what later steps
        // look at. The flag must be cleared on failure too, or the next inline fetch response
        // would be taken for a downloaded file.
        try
        {
            NewRowSetFetched();
        }
        catch (...)
        {
            m_isResultFileArriving = false;
            throw;
        }
        m_isResultFileArriving = false;
    }

    bool TolvaArrowRowSetBuffer::IsArrowBasedSet() const
    {
        return m_isUrlBasedSet || (m_fetchResultsResp.__isset.results && m_fetchResultsResp.results.__isset.arrowBatches);
    }

    // The constructor's argument or the setting can each turn copying on. HandleNewRowSetFetched
    // asks here before sizing the column list and HandleMoveToNextNonEmptySubPage before filling
    // it, so both follow the same answer.
    bool TolvaArrowRowSetBuffer::IsCopyingToColumns() const
    {
        return m_convertArrowToColumns || ((nullptr != m_settings) && m_settings->m_isDisableArrowDataRetriever);
    }

    void TolvaArrowRowSetBuffer::HandleNewRowSetFetched()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        // The previous row set's batch points into bytes that were just replaced.
        ReplaceRecordBatch(nullptr);
        m_columnNullBitmaps.clear();
        // This has to be set before IsArrowBasedSet is asked, since a downloaded file counts as an
        // Arrow set even when the fetch response holds no inline batches.
        m_isUrlBasedSet = m_isResultFileArriving;
        if (!IsArrowBasedSet())
        {
            TolvaRowSetBuffer::HandleNewRowSetFetched();
            return;
        }
        m_isIterationStarted = false;
        m_isArrowValidityBitmap = true;
        m_fileRowsRead = 0;
        m_currentArrowBatch = 0;
        InitializeArrowSchema();
        // The list is only ever grown, so that each result column has a slot to be copied into and
        // columns already there are kept.
        if (IsCopyingToColumns() && (m_fetchResultsResp.results.columns.size() < m_colsMetadata->size()))
        {
            m_fetchResultsResp.results.columns.resize(m_colsMetadata->size());
        }
    }

    bool TolvaArrowRowSetBuffer::HandleMoveToNextNonEmptySubPage()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        if (!IsArrowBasedSet())
        {
            return TolvaRowSetBuffer::HandleMoveToNextNonEmptySubPage();
        }
        if (!m_schema)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                          kelvo_wstring(u"TolvaResultSetMetadataNotAvailableForDeserialization"));
        }
        // Cleared before the step, so that when no sub-page is left, or reading one throws,
        // GetColumnNullBitmap does not return bits of the previous batch.
        m_columnNullBitmaps.clear();
        if (!MoveToNextNonEmptySubPageInternal())
        {
            return false;
        }
        CopyColumnNullBitmaps();
        if (IsCopyingToColumns())
        {
            ConvertRecordBatchToColumns(m_fetchResultsResp.results, *m_colsMetadata, m_recordBatch, *m_settings, m_logger);
        }
        return true;
    }

    void TolvaArrowRowSetBuffer::SetCurrentRecordBatch(std::shared_ptr<arrow::RecordBatch> in_recordBatch)
    {
        ReplaceRecordBatch(std::move(in_recordBatch));
        CopyColumnNullBitmaps();
    }

    void TolvaArrowRowSetBuffer::CopyColumnNullBitmaps()
    {
        m_columnNullBitmaps.clear();
        if (!m_recordBatch)
        {
            return;
        }
        // One entry per column keeps the index equal to the column number; a column without NULLs
        // keeps an empty string.
        m_columnNullBitmaps.resize(static_cast<std::size_t>(m_recordBatch->num_columns()));
        for (int i = 0; i < m_recordBatch->num_columns(); ++i)
        {
            const arrow::Array& array = *m_recordBatch->column(i);
            // The pointer test matters as well as the count: an array of Arrow's null type reports
            // NULLs but has no bitmap.
            if ((array.null_count() > 0) && (nullptr != array.null_bitmap_data()))
            {
                // From the bitmap's first byte: row k of the batch is bit offset + k.
                const auto bytes = static_cast<std::size_t>((array.offset() + array.length() + 7) / 8);
                m_columnNullBitmaps[static_cast<std::size_t>(i)].assign(reinterpret_cast<const char*>(array.null_bitmap_data()),
                                                                        bytes);
            }
        }
    }

    void TolvaArrowRowSetBuffer::InitializeArrowSchema()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        // The schema is kept across row sets, so the column descriptions must stay the same for as
        // long as the buffer is used.
        if (m_schema)
        {
            return;
        }
        if ((nullptr == m_colsMetadata) || m_colsMetadata->empty())
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                          kelvo_wstring(u"TolvaResultSetMetadataNotAvailableForDeserialization"));
        }
        m_schema = GetArrowSchema(*m_colsMetadata, *m_settings, m_logger);
    }

    // The two sources divide the work differently. The step for a file reads, checks and installs
    // the batch itself, while the inline step merely picks an index and the sub-page's first row,
    // and ReadCurrentInlineBatch then does the reading.
    bool TolvaArrowRowSetBuffer::MoveToNextNonEmptySubPageInternal()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        if (m_isUrlBasedSet)
        {
            return MoveToNextNonEmptySubPageUrlBasedSet();
        }
        if (!MoveToNextNonEmptySubPageArrowBasedSet())
        {
            return false;
        }
        ReadCurrentInlineBatch();
        return true;
    }

    std::size_t TolvaArrowRowSetBuffer::GetMaxDecompressedBatchSize() const
    {
        return GetArrowBatchSizeLimit((nullptr != m_settings) ? m_settings->m_maxBytesPerFetchReq : 0);
    }

    void TolvaArrowRowSetBuffer::ReadCurrentInlineBatch()
    {
        const thrift::TSparkArrowBatch& batch = m_fetchResultsResp.results.arrowBatches[m_currentArrowBatch];
        // The old batch may point into m_decompressedBatch, which the decompression below
        // overwrites, so it has to go first. It also means that no batch is current if anything
        // below throws.
        ReplaceRecordBatch(nullptr);
        const char* bytes = batch.batch.data();
        std::size_t size = batch.batch.size();
        if (m_isLZ4Compressed)
        {
            // Into the buffer's own storage: the row set keeps the compressed bytes, so the
            // batch can be read again (after a reconnect, or by the column copy).
            DriverSupport::DSLZ4Utilities::DSLZ4FDcompress(bytes, size, m_decompressedBatch, m_logger, "Arrow Based Set: ",
                                                           GetMaxDecompressedBatchSize());
            bytes = m_decompressedBatch.data();
            size = m_decompressedBatch.size();
        }
        std::shared_ptr<arrow::RecordBatch> read = ReadArrowRecordBatchMessage(bytes, size, m_schema);
        if (read->num_rows() != batch.rowCount)
        {
            ThrowArrowBatchRowCountMismatch(read->num_rows(), batch.rowCount);
        }
        // This must come before ReadNullColumnsAsText. m_schema still describes such a column with
        // Arrow's null type, so a column already turned into text would be refused as a type
        // mismatch.
        CheckArrowRecordBatch(*read, *m_schema);
        ReadNullColumnsAsText(read);
        // Current only once checked: nothing reads a batch that failed.
        ReplaceRecordBatch(std::move(read));
        // The cast loses nothing: the step that chose this batch passed its count through
        // CheckArrowRowCount. The end is the batch's full row count even when the sub-page starts
        // at a later row.
        m_subPageEndRow = static_cast<std::uint32_t>(batch.rowCount);
    }

    bool TolvaArrowRowSetBuffer::MoveToNextNonEmptySubPageArrowBasedSet()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        const std::vector<thrift::TSparkArrowBatch>& batches = m_fetchResultsResp.results.arrowBatches;
        if (!m_isIterationStarted)
        {
            // The first sub-page is the batch that holds the first row not yet delivered.
            m_isIterationStarted = true;
            const std::int64_t skip = std::max<std::int64_t>(m_rowsToSkip, 0);
            std::int64_t total = 0;
            // With batches of 3, 0 and 4 rows and 5 rows to skip, the first brings the total to 3,
            // the second is passed over and the third brings it to 7. As 5 <= 6, the third is
            // chosen, and its first row is 5 - (7 - 4) = 2.
            for (std::size_t i = 0; i < batches.size(); ++i)
            {
                const std::int64_t rows = CheckArrowRowCount(batches[i].rowCount);
                if (0 == rows)
                {
                    continue;
                }
                total += rows;
                if (skip <= total - 1)
                {
                    m_currentArrowBatch = i;
                    m_subPageStartRow = skip - (total - rows);
                    return true;
                }
            }
            // Parking the index past the last batch makes further steps return false again, as the
            // search below starts at the index plus one.
            m_currentArrowBatch = batches.size();
            return false;
        }
        // The skip was used up by the first step, so later batches are delivered from their first
        // row.
        m_subPageStartRow = 0;
        for (std::size_t i = m_currentArrowBatch + 1; i < batches.size(); ++i)
        {
            if (0 != CheckArrowRowCount(batches[i].rowCount))
            {
                m_currentArrowBatch = i;
                return true;
            }
        }
        m_currentArrowBatch = batches.size();
        return false;
    }

    bool TolvaArrowRowSetBuffer::MoveToNextNonEmptySubPageUrlBasedSet()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ARROW_ROW_SET_BUFFER_LOG_NAMESPACE, ARROW_ROW_SET_BUFFER_LOG_CLASS);
        const std::uint64_t expected = m_rowSetRowCount;
        const auto skip = static_cast<std::uint64_t>(std::max<std::int64_t>(m_rowsToSkip, 0));
        if (!m_isIterationStarted)
        {
            // A file announced with no rows is finished without opening the stream, so its bytes
            // may be empty.
            if (0 == expected)
            {
                return false;
            }
            m_streamReader = OpenArrowStreamReader(m_resultFileData, m_fileReader);
            m_isIterationStarted = true;
        }
        if (!m_streamReader)
        {
            // The file was read to its end.
            return false;
        }
        if (m_fileRowsRead >= expected)
        {
            // Every announced row was delivered: the file must end here, or the offsets of the
            // files after it would skip or repeat rows.
            CheckResultFileRowCount(ReadRemainingFileRows());
            return false;
        }
        while (true)
        {
            // The previous batch is released before the next is read, so a read or check that
            // throws leaves no batch current. It also drops a batch that was skipped in the
            // previous round.
            ReplaceRecordBatch(nullptr);
            std::shared_ptr<arrow::RecordBatch> read = ReadNextArrowStreamBatch(*m_streamReader);
            if (!read)
            {
                // A short file: the rows its link announced beyond this point do not exist.
                CheckResultFileRowCount(0);
                return false;
            }
            CheckArrowRecordBatch(*read, *m_schema);
            ReadNullColumnsAsText(read);
            const auto rows = static_cast<std::uint64_t>(read->num_rows());
            if (0 == rows)
            {
                continue;
            }
            // Skipped batches count towards m_fileRowsRead too. Take a file of 10 rows in batches
            // of 4 and 6, with 5 to skip: the first batch is passed over because 5 >= 4; for the
            // second, before is 4 and the sub-page runs from row 5 - 4 = 1 to 6. Once the skip
            // lies below before, sub-pages start at row 0.
            const std::uint64_t before = m_fileRowsRead;
            m_fileRowsRead = before + rows;
            if (m_fileRowsRead > expected)
            {
                // The call raises its error here in any case, as the rows read already exceed the
                // announced ones. The rest of the file is read so that the message can give the
                // full count.
                CheckResultFileRowCount(ReadRemainingFileRows());
            }
            ReplaceRecordBatch(std::move(read));
            if (skip >= m_fileRowsRead)
            {
                continue;
            }
            m_subPageStartRow = (skip >= before) ? static_cast<std::int64_t>(skip - before) : 0;
            m_subPageEndRow = static_cast<std::uint32_t>(rows);
            return true;
        }
    }

    // These batches are merely counted and their values are not read, so they do not go through
    // CheckArrowRecordBatch. Dropping the stream reader marks the file as finished: the next step
    // sees it null and returns false.
    std::uint64_t TolvaArrowRowSetBuffer::ReadRemainingFileRows()
    {
        std::uint64_t rows = 0;
        while (std::shared_ptr<arrow::RecordBatch> read = ReadNextArrowStreamBatch(*m_streamReader))
        {
            rows += static_cast<std::uint64_t>(read->num_rows());
        }
        ReplaceRecordBatch(nullptr);
        m_streamReader.reset();
        return rows;
    }

    void TolvaArrowRowSetBuffer::CheckResultFileRowCount(std::uint64_t in_rowsLeft)
    {
        // If 10 rows were announced and read and 2 more are left, found is 12 and the file is
        // refused; a stream that ends after 8 gives 8 and is refused as well. The batch and the
        // reader are released before the throw, so a later step reports the end and does not go on
        // reading this file.
        const std::uint64_t found = m_fileRowsRead + in_rowsLeft;
        if (found == m_rowSetRowCount)
        {
            return;
        }
        ReplaceRecordBatch(nullptr);
        m_streamReader.reset();
        throw Support::ErrorException(
            Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaResultFileRowCountMismatch"),
            {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(m_resultFileStartRow))),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(m_rowSetRowCount))),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(found)))});
    }
}
