#pragma once

// Fixtures of the bulk fetch tests: a result over rows of cells that also delivers them
// column by column to the bulk converters of the bound columns.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "CursorTestSupport.h"
#include "DSI/BulkFetchRequest.h"
#include "DSI/Client/ISqlToCBulkConverterFactory.h"
#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"

namespace KelvoTest
{
    /// The cells of a block as a bulk converter reads them: each row's bytes, or a NULL.
    inline std::vector<Kelvo::Support::BulkSourceCell> BulkCellsOf(const std::vector<const CursorCell*>& in_cells)
    {
        std::vector<Kelvo::Support::BulkSourceCell> cells;
        for (const CursorCell* cell : in_cells)
        {
            if (cell->has_value())
            {
                cells.push_back({(*cell)->data(), static_cast<std::int32_t>((*cell)->size())});
            }
            else
            {
                cells.push_back({nullptr, Kelvo::Support::BULK_NULL_LENGTH});
            }
        }
        return cells;
    }

    inline Kelvo::Support::BulkSourceBlock BulkCellBlock(const Kelvo::Support::BulkSourceCell* in_cells, std::uint32_t in_count)
    {
        Kelvo::Support::BulkSourceBlock block;
        block.m_layout = Kelvo::Support::BULK_LAYOUT_CELLS;
        block.m_rowCount = in_count;
        block.m_cells = in_cells;
        return block;
    }

    /// A CursorCellResult that answers bulk fetches when m_acceptBulk is set: each call
    /// moves past up to the rows asked (at most m_blockRows when not 0) and hands every
    /// bound column its cells, in two blocks when m_splitBlocks is set. It counts the
    /// questions and fetches, and row reads of the row path show in m_retrieveCount.
    class BulkCellResult : public CursorCellResult
    {
    public:
        using CursorCellResult::CursorCellResult;

        bool IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest& in_request) override
        {
            ++m_bulkQuestions;
            m_askedColumns.assign(in_request.GetColumnIndexes().begin(), in_request.GetColumnIndexes().end());
            return m_acceptBulk;
        }

        std::uint64_t BulkFetch(const Kelvo::DSI::BulkFetchRequest& in_request) override
        {
            ++m_bulkFetchCalls;
            if (m_failBulkFetch)
            {
                throw std::runtime_error("the server dropped the fetch");
            }
            const auto left = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_rows.size()) - (m_current + 1));
            std::uint64_t rows = std::min(in_request.GetRowCount(), left);
            if (0 != m_blockRows)
            {
                rows = std::min<std::uint64_t>(rows, m_blockRows);
            }
            if (0 == rows)
            {
                return 0;
            }
            for (Kelvo::DSI::IBulkFetchColumn* column : in_request.GetColumns())
            {
                std::vector<const CursorCell*> source;
                for (std::uint64_t row = 0; row < rows; ++row)
                {
                    source.push_back(&m_rows.at(static_cast<std::size_t>(m_current + 1) + row).at(column->GetColumnIndex()));
                }
                const std::vector<Kelvo::Support::BulkSourceCell> cells = BulkCellsOf(source);
                const auto total = static_cast<std::uint32_t>(rows);
                const std::uint32_t first = m_splitBlocks ? (total / 2) : total;
                std::uint32_t written = column->Convert(BulkCellBlock(cells.data(), first));
                if (first < total)
                {
                    written += column->Convert(BulkCellBlock(cells.data() + first, total - first));
                }
                if (written != total)
                {
                    throw std::logic_error("a column converted another number of rows");
                }
            }
            m_current += static_cast<std::int64_t>(rows);
            return rows;
        }

        bool m_acceptBulk = true;
        bool m_splitBlocks = false;
        bool m_failBulkFetch = false;
        std::uint32_t m_blockRows = 0;
        int m_bulkQuestions = 0;
        int m_bulkFetchCalls = 0;
        std::vector<std::uint16_t> m_askedColumns;
    };

    /// A bulk converter that copies each cell's bytes (at most the element length) and
    /// writes the cell's length as it is: BULK_NULL_LENGTH for a NULL unless it claims
    /// final indicators (then SQL_NULL_DATA), and any negative length a cell carries. It
    /// posts the outcome scripted for a row number and advances the row number per row.
    class ScriptedBulkConverter : public Kelvo::Support::ISqlToCBulkConverter
    {
    public:
        explicit ScriptedBulkConverter(bool in_writesFinalIndicators) : m_writesFinalIndicators(in_writesFinalIndicators)
        {
        }

        std::uint32_t Convert(
            const Kelvo::Support::BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            Kelvo::Support::IBulkWarningListener& in_listener) override
        {
            ++m_calls;
            std::uint32_t* rowNumber = in_listener.GetRowNumberPtr();
            for (std::uint32_t i = 0; i < in_source.m_rowCount; ++i)
            {
                const Kelvo::Support::BulkSourceCell& cell = in_source.m_cells[i];
                SQLLEN length = cell.m_length;
                if ((Kelvo::Support::BULK_NULL_LENGTH == cell.m_length) && m_writesFinalIndicators)
                {
                    length = SQL_NULL_DATA;
                }
                if ((nullptr != in_target) && (0 < cell.m_length))
                {
                    std::memcpy(
                        static_cast<unsigned char*>(in_target) + static_cast<std::ptrdiff_t>(i) * in_targetStride, cell.m_data,
                        static_cast<std::size_t>(std::min(cell.m_length, in_elementLength)));
                }
                std::memcpy(
                    reinterpret_cast<unsigned char*>(in_lengths) + static_cast<std::ptrdiff_t>(i) * in_lengthStride, &length,
                    sizeof(length));
                const auto outcome = m_outcomes.find(*rowNumber);
                if (m_outcomes.end() != outcome)
                {
                    in_listener.PostWarning(*outcome->second);
                }
                ++*rowNumber;
            }
            return in_source.m_rowCount;
        }

        bool WritesFinalIndicators() const override
        {
            return m_writesFinalIndicators;
        }

        std::uint32_t ConvertCustom(
            const Kelvo::Support::BulkSourceBlock&,
            void*,
            std::int32_t,
            std::int32_t,
            SQLLEN*,
            std::int32_t,
            Kelvo::Support::IBulkWarningListener&) override
        {
            throw std::logic_error("no custom layout");
        }

        bool m_writesFinalIndicators;
        /// The outcome to post at a row number (not owned).
        std::map<std::uint32_t, const Kelvo::Support::ConversionResult*> m_outcomes;
        int m_calls = 0;
    };

    /// Hands out the converter it holds (once), or none; records what it was asked.
    class ScriptedBulkFactory : public Kelvo::DSI::ISqlToCBulkConverterFactory
    {
    public:
        std::unique_ptr<Kelvo::Support::ISqlToCBulkConverter> Create(
            Kelvo::Support::SqlTypeMetadata*,
            Kelvo::Support::SqlCTypeMetadata*,
            Kelvo::Support::IWarningListener* in_warningListener) override
        {
            ++m_requests;
            m_listener = in_warningListener;
            return std::move(m_converter);
        }

        std::unique_ptr<Kelvo::Support::ISqlToCBulkConverter> m_converter;
        Kelvo::Support::IWarningListener* m_listener = nullptr;
        int m_requests = 0;
    };

    /// A test connection whose bulk converter factory a test may replace.
    class BulkTestConnection : public TestConnection
    {
    public:
        using TestConnection::TestConnection;

        Kelvo::DSI::ISqlToCBulkConverterFactory* GetSqlToCBulkConverterFactory() override
        {
            return (nullptr != m_bulkFactory) ? m_bulkFactory : TestConnection::GetSqlToCBulkConverterFactory();
        }

        Kelvo::DSI::ISqlToCBulkConverterFactory* m_bulkFactory = nullptr;
    };

    /// How a bound column receives lengths and indicators over three rows, and what each
    /// array holds afterwards (empty: the array is not bound, or is the length array).
    struct BulkLengthBinding
    {
        const char* m_name;
        bool m_octetLength;
        bool m_indicator;
        bool m_shared;
        std::vector<SQLLEN> m_lengths;
        std::vector<SQLLEN> m_indicators;

        SQLLEN* LengthPointer(SQLLEN* in_lengths) const
        {
            return m_octetLength ? in_lengths : nullptr;
        }

        SQLLEN* IndicatorPointer(SQLLEN* in_lengths, SQLLEN* in_indicators) const
        {
            return m_shared ? in_lengths : (m_indicator ? in_indicators : nullptr);
        }

        /// The three lengths and indicators are as expected; an unbound array kept
        /// in_untouched.
        void ExpectArrays(const SQLLEN* in_lengths, const SQLLEN* in_indicators, SQLLEN in_untouched) const
        {
            const std::vector<SQLLEN> untouched(3, in_untouched);
            EXPECT_EQ(m_lengths.empty() ? untouched : m_lengths, std::vector<SQLLEN>(in_lengths, in_lengths + 3));
            if (!m_shared)
            {
                EXPECT_EQ(m_indicators.empty() ? untouched : m_indicators, std::vector<SQLLEN>(in_indicators, in_indicators + 3));
            }
        }
    };

    /// A cursor fixture whose result takes bulk fetches.
    class BulkCursorFixture : public CursorFixture
    {
    protected:
        /// The result stands before its first row.
        void SetBulkRows(std::vector<std::vector<CursorCell>> in_rows)
        {
            m_bulkResult.m_rows = std::move(in_rows);
            m_bulkResult.m_current = -1;
        }

        /// One INTEGER column holding 1 .. in_count.
        void BulkIntegerRows(int in_count)
        {
            AddColumn(SQL_INTEGER);
            std::vector<std::vector<CursorCell>> rows;
            for (int i = 1; i <= in_count; ++i)
            {
                rows.push_back({CursorFixedCell<std::int32_t>(i)});
            }
            SetBulkRows(std::move(rows));
        }

        BulkCellResult m_bulkResult{m_columns};
        /// A second connection of the same driver, for cursors that need another bulk
        /// converter factory.
        std::unique_ptr<BulkTestConnection> m_bulkConnection = std::make_unique<BulkTestConnection>(&m_environment, true);
    };
}
