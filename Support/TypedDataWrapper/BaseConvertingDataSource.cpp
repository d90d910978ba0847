/*
 * Keeps what a converting source needs between calls: one holder of the source type, made at
 * construction, and the row counter last seen. CreateConverter builds a converter for that
 * holder's type and a target type; ConvertInto then runs it on whatever the holder contains at
 * that moment. The holder must therefore be filled from the upstream before each conversion.
 */
#include "Support/TypedDataWrapper/BaseConvertingDataSource.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

namespace Kelvo::Support
{
    BaseConvertingDataSource::BaseConvertingDataSource(
        IDataSource* in_upstream,
        const std::int64_t* in_rowCounter,
        SqlTypeMetadata* in_sourceMetadata,
        SqlDataFactory* in_sqlDataFactory) :
        m_upstream(in_upstream),
        m_rowCounter(in_rowCounter),
        m_lastRowCounter(0)
    {
        // The initialisers above only copy the pointers, so these checks still come before the
        // first dereference of the factory and the counter.
        KELVO_ASSERT(in_upstream);
        KELVO_ASSERT(in_rowCounter);
        KELVO_ASSERT(in_sqlDataFactory);
        m_sourceSqlData = in_sqlDataFactory->CreateNewSqlData(in_sourceMetadata);
        KELVO_ASSERT_MSG(m_sourceSqlData, "%s", "!m_sourceSqlData.IsNull()");
        // Unsigned arithmetic: any counter value, the lowest included, differs from this.
        m_lastRowCounter = static_cast<std::int64_t>(static_cast<std::uint64_t>(*in_rowCounter) - 1);
    }

    BaseConvertingDataSource::~BaseConvertingDataSource() = default;

    std::unique_ptr<ISqlToSqlConverter> BaseConvertingDataSource::CreateConverter(
        SqlConverterFactory& in_converterFactory,
        SqlTypeMetadata* in_targetMetadata,
        SqlDataFactory* in_sqlDataFactory,
        IWarningListener* in_warningListener)
    {
        // This target only shows the converter factory the target type. It is destroyed on return,
        // so the converter must not hold on to it; ConvertInto passes the real target with each
        // call.
        std::unique_ptr<SqlData> target = in_sqlDataFactory->CreateNewSqlData(in_targetMetadata);
        KELVO_ASSERT(target);
        std::unique_ptr<ISqlToSqlConverter> result =
            in_converterFactory.CreateNewSqlToSqlConverter(*m_sourceSqlData, *target, in_warningListener);
        KELVO_ASSERT_MSG(result, "%s", "!result.IsNull()");
        return result;
    }

    void BaseConvertingDataSource::ConvertInto(
        ISqlToSqlConverter& in_converter,
        SqlData& io_target,
        IWarningListener* in_warningListener)
    {
        // A null result means the conversion has nothing to report.
        std::unique_ptr<ConversionResult> result = in_converter.Convert(*m_sourceSqlData, io_target);
        if (result)
        {
            ConversionUtilities::CheckConversionResultUnsafe(in_warningListener, result.get(), 0, 0);
        }
    }
}
