// The single-value converter against the bare call of its functor, in the same run: the
// wrapper's checks, NULL handling and length storing are what the ratio measures.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/kelvo_wstring.h"

namespace
{
    using namespace Kelvo::Support;

    /// The two holders and the converter the factory makes for them.
    struct ConverterBenchSetup
    {
        // The steps depend on each other: the metadata comes before the data made from it, the
        // length is set before the buffer is fetched and filled, and the converter comes last
        // because it is made from both finished holders. in_value must have in_length readable
        // bytes.
        ConverterBenchSetup(std::int16_t in_sqlType, std::int16_t in_cType, const void* in_value, std::uint32_t in_length)
        {
            // Wide buffers in UTF-16LE, as the driver manager exchanges them.
            kelvo_wstring::SetDriverManagerEncoding(ENC_UTF16_LE);
            m_sourceMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(in_sqlType);
            m_source = m_dataFactory.CreateNewSqlData(m_sourceMeta.get());
            m_source->SetLength(in_length);
            std::memcpy(m_source->GetBuffer(), in_value, in_length);
            m_target = std::make_unique<SqlCData>(&m_cMetadataFactory, in_cType);
            // Only a wide target gets its encoding set here. Other C types keep what the metadata
            // factory gave them.
            if (SQL_C_WCHAR == in_cType)
            {
                m_target->GetMetadata()->SetEncoding(ENC_UTF16_LE);
            }
            // The target writes straight into m_buffer, so the vector must not be resized after
            // this, or the data pointer would dangle. It already has its 256 bytes here, since
            // member initializers run before the constructor body.
            m_target->GetMetadata()->SetBufferLength(static_cast<std::int64_t>(m_buffer.size()));
            m_target->SetDataPointer(m_buffer.data());
            // The factory only checks that a listener is given; the table's converters never
            // call it.
            m_converter = m_converterFactory.CreateNewSqlToCConverter(*m_source, *m_target, reinterpret_cast<IWarningListener*>(this));
        }

        // Members are destroyed in reverse order, so the converter goes first, then the buffer and
        // the holders, and the factories last. Keep this order: the target was given a pointer to
        // m_cMetadataFactory.
        SqlTypeMetadataFactory m_sqlMetadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlCTypeMetadataFactory m_cMetadataFactory{nullptr, ENC_UTF8};
        SqlDataFactory m_dataFactory;
        SqlConverterFactory m_converterFactory;
        std::unique_ptr<SqlTypeMetadata> m_sourceMeta;
        std::unique_ptr<SqlData> m_source;
        std::unique_ptr<SqlCData> m_target;
        std::vector<unsigned char> m_buffer = std::vector<unsigned char>(256);
        std::unique_ptr<ISqlToCConverter> m_converter;
    };

    const std::int32_t INTEGER_VALUE = -123456;
    // The array includes the terminating zero, so callers pass sizeof minus 1, which is 55 bytes.
    // As UTF-16LE the text takes 110 bytes and fits the 256-byte buffer without truncation.
    const char TEXT_VALUE[] = "The quick brown fox jumps over the lazy dog, 0123456789";

    void BM_Convert_SIntegerToSLong(benchmark::State& io_state)
    {
        ConverterBenchSetup setup(SQL_INTEGER, SQL_C_SLONG, &INTEGER_VALUE, sizeof(INTEGER_VALUE));
        for (auto _ : io_state)
        {
            // The converter is called through its interface pointer, with the same holders each
            // time. The returned result is also destroyed inside the loop, so that cost is part of
            // the measurement.
            std::unique_ptr<ConversionResult> result = setup.m_converter->Convert(*setup.m_source, *setup.m_target);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(setup.m_buffer.data());
        }
    }

    void BM_Functor_SIntegerToSLong(benchmark::State& io_state)
    {
        ConverterBenchSetup setup(SQL_INTEGER, SQL_C_SLONG, &INTEGER_VALUE, sizeof(INTEGER_VALUE));
        // The functor's type is fixed at compile time for this pair of types, so the baseline has
        // no call through the converter interface. It still uses the setup's buffers, so both
        // benchmarks read and write the same kind of memory.
        const SqlToCFunctor<TDW_SQL_SINTEGER, TDW_C_SLONG> functor{SqlToCFunctorSettings()};
        for (auto _ : io_state)
        {
            // The holder and the length are made anew in each iteration, because TakeResult
            // empties the holder and the length is passed as a variable the functor may change.
            // Each call thus starts from the same state.
            ConversionResultHolder holder;
            std::int32_t length = 4;
            functor(setup.m_source->GetBuffer(), 4, setup.m_buffer.data(), length, holder);
            // Taking the result out leaves the baseline with the same kind of object that Convert
            // returns, so both loops also pay for its destruction.
            std::unique_ptr<ConversionResult> result = holder.TakeResult();
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(length);
            benchmark::DoNotOptimize(setup.m_buffer.data());
        }
    }

    void BM_Convert_VarcharUtf8ToWChar(benchmark::State& io_state)
    {
        ConverterBenchSetup setup(SQL_VARCHAR, SQL_C_WCHAR, TEXT_VALUE, sizeof(TEXT_VALUE) - 1);
        for (auto _ : io_state)
        {
            std::unique_ptr<ConversionResult> result = setup.m_converter->Convert(*setup.m_source, *setup.m_target);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(setup.m_buffer.data());
        }
    }

    void BM_Functor_VarcharUtf8ToWChar(benchmark::State& io_state)
    {
        ConverterBenchSetup setup(SQL_VARCHAR, SQL_C_WCHAR, TEXT_VALUE, sizeof(TEXT_VALUE) - 1);
        // Both encodings are template arguments, and the functor is built once from the setup's
        // own metadata. It is declared after the setup and is therefore destroyed before it.
        const OptimizedSqlToCEncodingConverter<ENC_UTF8, ENC_UTF16_LE> functor(*setup.m_sourceMeta, *setup.m_target->GetMetadata());
        for (auto _ : io_state)
        {
            ConversionResultHolder holder;
            // This is the size of the target buffer in bytes and must follow m_buffer if that
            // changes. It is set again for each call, so an earlier output length can't shrink the
            // room for the next one.
            std::int32_t length = 256;
            functor(setup.m_source->GetBuffer(), sizeof(TEXT_VALUE) - 1, setup.m_buffer.data(), length, holder);
            std::unique_ptr<ConversionResult> result = holder.TakeResult();
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(length);
            benchmark::DoNotOptimize(setup.m_buffer.data());
        }
    }
}

// The registered names pair up by prefix: the _Convert time divided by the _Baseline time of the
// same prefix gives the wrapper's cost.
BENCHMARK(BM_Convert_SIntegerToSLong)->Name("SIntegerToSLong_Convert");
BENCHMARK(BM_Functor_SIntegerToSLong)->Name("SIntegerToSLong_Baseline");
BENCHMARK(BM_Convert_VarcharUtf8ToWChar)->Name("VarcharUtf8ToWChar_Convert");
BENCHMARK(BM_Functor_VarcharUtf8ToWChar)->Name("VarcharUtf8ToWChar_Baseline");
