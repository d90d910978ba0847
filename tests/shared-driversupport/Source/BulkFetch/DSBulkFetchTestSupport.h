#pragma once
// A scripted row source and recording converters for the bulk fetcher tests.

#include <sql.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DSI/BulkFetchRequest.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"
#include "shared-driversupport/Source/BulkFetch/IBulkFetchDataProvider.h"

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    /// Column 0 INTEGER (NULL on every third row), column 1 VARCHAR (empty on even rows,
    /// NULL on every fifth), as many rows as asked for.
    class ScriptedProvider : public IBulkFetchDataProvider
    {
    public:
        ScriptedProvider(std::uint32_t in_rows, bool in_isBulk) : m_rows(in_rows), m_isBulk(in_isBulk)
        {
        }

        bool MoveToNextRow() override
        {
            if (m_next >= m_rows)
            {
                return false;
            }
            m_current = m_next++;
            return true;
        }

        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int64_t, std::int64_t) override
        {
            Write(in_column, m_current, io_data);
            return false;
        }

        bool SupportsBulkRetrieveData() override
        {
            return m_isBulk;
        }

        std::uint32_t BulkRetrieveData(const std::vector<std::unique_ptr<DSBulkColumnBuffer>>& io_buffers, std::uint32_t in_rowCount) override
        {
            const std::uint32_t count = std::min(in_rowCount, m_rows - m_next);
            for (std::uint16_t column = 0; column < io_buffers.size(); ++column)
            {
                if (!io_buffers[column])
                {
                    continue;
                }
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    Write(column, m_next + i, io_buffers[column].get());
                    io_buffers[column]->NextRow();
                }
            }
            m_next += count;
            return count;
        }

        static void Write(std::uint16_t in_column, std::uint32_t in_row, Support::SqlData* io_data)
        {
            if (0 == in_column)
            {
                if (0 == in_row % 3)
                {
                    io_data->SetNull(true);
                    return;
                }
                const std::int32_t value = static_cast<std::int32_t>(in_row) * 10;
                std::memcpy(io_data->GetBuffer(), &value, sizeof(value));
                return;
            }
            if (0 == in_row % 5)
            {
                io_data->SetNull(true);
                return;
            }
            const std::string text = (0 == in_row % 2) ? std::string() : "row" + std::to_string(in_row);
            io_data->SetLength(static_cast<std::uint32_t>(text.size()));
            if (!text.empty())
            {
                std::memcpy(io_data->GetBuffer(), text.data(), text.size());
            }
        }

    private:
        std::uint32_t m_rows;
        bool m_isBulk;
        std::uint32_t m_next = 0;
        std::uint32_t m_current = 0;
    };

    /// Records what each block held, as text, and the thread that converted it.
    class RecordingColumn : public DSI::IBulkFetchColumn
    {
    public:
        explicit RecordingColumn(std::uint16_t in_column, bool in_throws = false) : m_column(in_column), m_throws(in_throws)
        {
        }

        std::uint16_t GetColumnIndex() const override
        {
            return m_column;
        }

        std::uint32_t Convert(const Support::BulkSourceBlock& in_block) override
        {
            m_thread = std::this_thread::get_id();
            ++m_calls;
            if (m_throws)
            {
                throw std::runtime_error("converter failed");
            }
            for (std::uint32_t i = 0; i < in_block.m_rowCount; ++i)
            {
                if (Support::BULK_LAYOUT_STRIDED == in_block.m_layout)
                {
                    const std::int32_t length = in_block.m_lengths[i];
                    std::int32_t value = 0;
                    if (Support::BULK_NULL_LENGTH != length)
                    {
                        std::memcpy(&value, static_cast<const char*>(in_block.m_data) + i * in_block.m_dataStride, sizeof(value));
                    }
                    m_values.push_back((Support::BULK_NULL_LENGTH == length) ? "NULL" : std::to_string(value));
                }
                else if (Support::BULK_LAYOUT_VALUE_OFFSETS == in_block.m_layout)
                {
                    const std::int32_t* offsets = in_block.m_valueOffsets;
                    m_values.push_back(
                        (in_block.m_hasNullBitmap && in_block.m_nullBitmap(i))
                            ? "NULL"
                            : "'" +
                                  std::string(
                                      static_cast<const char*>(in_block.m_data) + offsets[i],
                                      static_cast<std::size_t>(offsets[i + 1] - offsets[i])) +
                                  "'");
                }
                else
                {
                    const Support::BulkSourceCell& cell = in_block.m_cells[i];
                    if (Support::BULK_NULL_LENGTH == cell.m_length)
                    {
                        m_values.push_back(nullptr == cell.m_data ? "NULL" : "NULL with an address");
                    }
                    else
                    {
                        m_values.push_back(nullptr == cell.m_data ? "no address"
                                                                  : "'" + std::string(static_cast<const char*>(cell.m_data), cell.m_length) + "'");
                    }
                }
            }
            return in_block.m_rowCount;
        }

        std::uint16_t m_column;
        bool m_throws;
        std::atomic<int> m_calls{0};
        std::thread::id m_thread;
        std::vector<std::string> m_values;
    };

    /// Metadata of the two scripted columns.
    struct ScriptedColumns
    {
        ScriptedColumns()
        {
            m_owned.push_back(Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER));
            m_owned.push_back(Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR));
            for (const auto& metadata : m_owned)
            {
                m_columns.push_back(metadata.get());
            }
        }

        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_owned;
        std::vector<Support::SqlTypeMetadata*> m_columns;
    };
}
