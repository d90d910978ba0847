#pragma once

#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/IDataSource.h"

namespace Kelvo::Support
{
    class ISqlToSqlConverter;
    class IWarningListener;
    class SqlConverterFactory;
    class SqlData;
    class SqlDataFactory;
    class SqlTypeMetadata;

    /// What the converting data sources share: the upstream, a holder of the source type
    /// that receives the upstream's pieces, and the upstream's row counter. A counter value
    /// other than the one last seen means that the upstream has moved to another value, and
    /// the source restarts.
    class BaseConvertingDataSource : public IDataSource
    {
    public:
        ~BaseConvertingDataSource() override;

    protected:
        /// The upstream and its row counter are borrowed; the holder is made by the factory
        /// for the source metadata. The first call always starts a new value.
        BaseConvertingDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlDataFactory* in_sqlDataFactory);

        /// The upstream has moved to another value since RememberRow.
        bool IsNewValue() const
        {
            return *m_rowCounter != m_lastRowCounter;
        }

        void RememberRow()
        {
            m_lastRowCounter = *m_rowCounter;
        }

        /// An SQL to SQL converter from the source holder to a holder of the target type.
        std::unique_ptr<ISqlToSqlConverter> CreateConverter(
            SqlConverterFactory& in_converterFactory,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory,
            IWarningListener* in_warningListener);

        /// Converts the source holder into the target: warnings are posted to the listener,
        /// errors thrown (column and row 0).
        void ConvertInto(ISqlToSqlConverter& in_converter, SqlData& io_target, IWarningListener* in_warningListener);

        IDataSource* m_upstream;
        std::unique_ptr<SqlData> m_sourceSqlData;

    private:
        const std::int64_t* m_rowCounter;
        std::int64_t m_lastRowCounter;
    };
}
