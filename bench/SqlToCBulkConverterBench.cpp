// Bulk SQL-to-C conversion of 1,000,000 rows against the plainest code that delivers the
// same bytes, in the same run: fixed-width values against a memcpy of the values plus the
// filling of the indicators, text copies against a memcpy loop over the same cells, and
// UTF-8 to UTF-16 against the transcoder called once per cell.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tools/siconv.h"

namespace
{
    using namespace Kelvo::Support;

    constexpr std::uint32_t BENCH_ROWS = 1000000;

    using BenchListener = FunctorTest::CountingBulkListener;

    /// A strided column of fixed-width values.
    template <typename T>
    struct FixedColumn
    {
        FixedColumn()
        {
            for (std::uint32_t row = 0; row < BENCH_ROWS; ++row)
            {
                m_values[row] = static_cast<T>(row * 7 - 1000);
            }
            m_block.m_rowCount = BENCH_ROWS;
            m_block.m_data = m_values.data();
            m_block.m_dataStride = sizeof(T);
            m_block.m_lengths = m_lengths.data();
        }

        std::vector<T> m_values = std::vector<T>(BENCH_ROWS);
        std::vector<std::int32_t> m_lengths = std::vector<std::int32_t>(BENCH_ROWS, sizeof(T));
        std::vector<T> m_target = std::vector<T>(BENCH_ROWS);
        std::vector<SQLLEN> m_slots = std::vector<SQLLEN>(BENCH_ROWS);
        BulkSourceBlock m_block;
    };

    template <TDWType S, TDWType C, typename T>
    void BulkFixed(benchmark::State& io_state)
    {
        FixedColumn<T> column;
        SqlToCBulkConverter<SqlToCFunctor<S, C>, 0> converter{SqlToCFunctorSettings()};
        BenchListener listener;
        for (auto _ : io_state)
        {
            listener.m_row = 1;
            converter.Convert(column.m_block, column.m_target.data(), sizeof(T), sizeof(T), column.m_slots.data(), sizeof(SQLLEN), listener);
            benchmark::DoNotOptimize(column.m_target.data());
            benchmark::DoNotOptimize(column.m_slots.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_ROWS);
    }

    /// The baseline: the values copied, each row's indicator set from its length (NULL
    /// checked as the converter does).
    template <typename T>
    void BaselineFixed(benchmark::State& io_state)
    {
        FixedColumn<T> column;
        for (auto _ : io_state)
        {
            std::memcpy(column.m_target.data(), column.m_values.data(), BENCH_ROWS * sizeof(T));
            for (std::uint32_t row = 0; row < BENCH_ROWS; ++row)
            {
                column.m_slots[row] = (BULK_NULL_LENGTH == column.m_lengths[row]) ? SQL_NULL_DATA : SQLLEN{sizeof(T)};
            }
            benchmark::DoNotOptimize(column.m_target.data());
            benchmark::DoNotOptimize(column.m_slots.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_ROWS);
    }

    constexpr std::int32_t TEXT_ELEMENT = 96;  // room for every text, also as UTF-16

    /// A cell column of UTF-8 texts of 5 to 40 bytes (some with two-byte characters).
    struct TextColumn
    {
        TextColumn()
        {
            const std::string samples[] = {"hello", "The quick brown fox", "caf\xC3\xA9 au lait, s'il vous pla\xC3\xAEt",
                                           "0123456789012345678901234567890123456789", "r\xC3\xA9sum\xC3\xA9"};
            std::size_t total = 0;
            for (std::uint32_t row = 0; row < BENCH_ROWS; ++row)
            {
                total += samples[row % 5].size();
            }
            m_bytes.resize(total);
            std::size_t offset = 0;
            for (std::uint32_t row = 0; row < BENCH_ROWS; ++row)
            {
                const std::string& text = samples[row % 5];
                std::memcpy(m_bytes.data() + offset, text.data(), text.size());
                m_cells[row] = BulkSourceCell{m_bytes.data() + offset, static_cast<std::int32_t>(text.size())};
                offset += text.size();
            }
            m_block.m_layout = BULK_LAYOUT_CELLS;
            m_block.m_rowCount = BENCH_ROWS;
            m_block.m_cells = m_cells.data();
        }

        std::vector<unsigned char> m_bytes;
        std::vector<BulkSourceCell> m_cells = std::vector<BulkSourceCell>(BENCH_ROWS);
        std::vector<unsigned char> m_target = std::vector<unsigned char>(static_cast<std::size_t>(BENCH_ROWS) * TEXT_ELEMENT);
        std::vector<SQLLEN> m_slots = std::vector<SQLLEN>(BENCH_ROWS);
        BulkSourceBlock m_block;
    };

    /// The character cells' converter for UTF-8 text into in_cType of in_targetEncoding.
    std::unique_ptr<ISqlToCBulkConverter> TextConverter(std::int16_t in_cType, EncodingType in_targetEncoding)
    {
        SqlTypeMetadataFactory sqlFactory(ENC_UTF8, ENC_UTF16_LE);
        SqlCTypeMetadataFactory cFactory(nullptr, ENC_UTF8);
        std::unique_ptr<SqlTypeMetadata> source = sqlFactory.CreateNewSqlTypeMetadata(SQL_VARCHAR);
        source->SetEncoding(ENC_UTF8);
        std::unique_ptr<SqlCTypeMetadata> target = cFactory.CreateNewSqlCTypeMetadata(in_cType);
        target->SetEncoding(in_targetEncoding);
        target->SetBufferLength(TEXT_ELEMENT);
        return CreateCharToCharSqlToCBulkConverter(*source, *target);
    }

    void BulkTextCopy(benchmark::State& io_state)
    {
        TextColumn column;
        std::unique_ptr<ISqlToCBulkConverter> converter = TextConverter(SQL_C_CHAR, ENC_UTF8);
        BenchListener listener;
        for (auto _ : io_state)
        {
            listener.m_row = 1;
            converter->Convert(column.m_block, column.m_target.data(), TEXT_ELEMENT, TEXT_ELEMENT, column.m_slots.data(), sizeof(SQLLEN), listener);
            benchmark::DoNotOptimize(column.m_target.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_ROWS);
    }

    /// The baseline: each cell copied into its element with a terminator, its length stored.
    void BaselineTextCopy(benchmark::State& io_state)
    {
        TextColumn column;
        for (auto _ : io_state)
        {
            for (std::uint32_t row = 0; row < BENCH_ROWS; ++row)
            {
                const BulkSourceCell& cell = column.m_cells[row];
                unsigned char* element = column.m_target.data() + static_cast<std::size_t>(row) * TEXT_ELEMENT;
                std::memcpy(element, cell.m_data, static_cast<std::size_t>(cell.m_length));
                element[cell.m_length] = 0;
                column.m_slots[row] = cell.m_length;
            }
            benchmark::DoNotOptimize(column.m_target.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_ROWS);
    }

    void BulkTextToUtf16(benchmark::State& io_state)
    {
        TextColumn column;
        std::unique_ptr<ISqlToCBulkConverter> converter = TextConverter(SQL_C_WCHAR, ENC_UTF16_LE);
        BenchListener listener;
        for (auto _ : io_state)
        {
            listener.m_row = 1;
            converter->Convert(column.m_block, column.m_target.data(), TEXT_ELEMENT, TEXT_ELEMENT, column.m_slots.data(), sizeof(SQLLEN), listener);
            benchmark::DoNotOptimize(column.m_target.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_ROWS);
    }

    /// The baseline: the transcoder once per cell into the element (less a terminator),
    /// the terminator and the length stored.
    void BaselineTextToUtf16(benchmark::State& io_state)
    {
        TextColumn column;
        for (auto _ : io_state)
        {
            for (std::uint32_t row = 0; row < BENCH_ROWS; ++row)
            {
                const BulkSourceCell& cell = column.m_cells[row];
                unsigned char* element = column.m_target.data() + static_cast<std::size_t>(row) * TEXT_ELEMENT;
                std::size_t consumed = 0;
                std::size_t produced = 0;
                Kelvo::siconv_convert(
                    Kelvo::SICONV_UTF8, Kelvo::SICONV_UTF16LE, static_cast<const unsigned char*>(cell.m_data),
                    static_cast<std::size_t>(cell.m_length), element, TEXT_ELEMENT - 2, Kelvo::SICONV_FINAL, consumed, produced);
                element[produced] = 0;
                element[produced + 1] = 0;
                column.m_slots[row] = static_cast<SQLLEN>(produced);
            }
            benchmark::DoNotOptimize(column.m_target.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * BENCH_ROWS);
    }

    BENCHMARK(BulkFixed<TDW_SQL_SINTEGER, TDW_C_SLONG, std::int32_t>)->Name("Bulk/IntegerToSLong")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineFixed<std::int32_t>)->Name("Baseline/IntegerMemcpyAndIndicators")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkFixed<TDW_SQL_DOUBLE, TDW_C_DOUBLE, double>)->Name("Bulk/DoubleToDouble")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineFixed<double>)->Name("Baseline/DoubleMemcpyAndIndicators")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkTextCopy)->Name("Bulk/VarcharUtf8ToChar")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineTextCopy)->Name("Baseline/CellMemcpyLoop")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkTextToUtf16)->Name("Bulk/VarcharUtf8ToWChar")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineTextToUtf16)->Name("Baseline/SiconvPerCell")->Unit(benchmark::kMillisecond);
}
