#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Value/ETConvertBase.h"
#include "SQLEngine/Executor/ETree/Value/ETConvertWarningCollector.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/TypedDataWrapper/IDataSource.h"

namespace Kelvo::Support
{
    class SqlConverterFactory;
    class SqlDataFactory;
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// Reads a conversion node's operand for the converting data source.
    class ETConvertOperandSource : public Support::IDataSource
    {
    public:
        explicit ETConvertOperandSource(ETValueExpr* in_operand) : m_operand(in_operand)
        {
        }

        /// NO_TOTAL (-4) while more remains, 0 for NULL, else the holder's length.
        std::int64_t RetrieveData(Support::DataRequest& io_dataRequest) override;

    private:
        ETValueExpr* m_operand;
    };

    using ETConvertFrame = ETUnaryExprT<ETValueExpr, ETValueExpr, ETValueExprPtr>;

    /// Converts its operand's value from the operand's SQL type to the type the consumer asks
    /// for, through a converting data source of the connection's converter factory. A literal
    /// operand (or a negated literal) is converted once, as a whole, and served from a byte
    /// cache afterwards, piecewise as the consumer asks; the diagnostics of that one conversion
    /// are posted again once after each Open, not on every row.
    class ETConvert : public ETConvertFrame, public ETConvertBase
    {
    public:
        enum CacheStatus : std::int32_t
        {
            OPERAND_IS_LITERAL = 0,
            OPERAND_IS_CACHED_LITERAL = 1,
            OPERAND_IS_NOT_LITERAL = 2
        };

        /// The target metadata stays the caller's. The listener and the two factories (the
        /// connection's) are borrowed and outlive the node.
        ETConvert(
            Support::SqlTypeMetadata* in_targetMetadata,
            ETValueExprPtr in_operand,
            Support::SqlTypeMetadata* in_sourceMetadata,
            Support::IWarningListener* in_warningListener,
            Support::SqlConverterFactory* in_converterFactory,
            Support::SqlDataFactory* in_dataFactory);

        /// Takes over the target metadata; an empty pointer fails the check "in_autoPtr".
        ETConvert(
            std::unique_ptr<Support::SqlTypeMetadata> in_targetMetadata,
            ETValueExprPtr in_operand,
            Support::SqlTypeMetadata* in_sourceMetadata,
            Support::IWarningListener* in_warningListener,
            Support::SqlConverterFactory* in_converterFactory,
            Support::SqlDataFactory* in_dataFactory);

        ~ETConvert() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CONVERT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETConvert");
        }

        /// Opens the operand; the cached literal's diagnostics are posted again with the next
        /// retrieval.
        void Open() override;

        /// True when the value is not NULL and more of it remains than the request received.
        /// Conversion errors propagate; a literal whose conversion failed converts again next
        /// time.
        bool RetrieveData(ETDataRequest& io_dataRequest) override;

        ETConvertBase* GetAsETConvertBase() override
        {
            return this;
        }

        Support::SqlData* GetSqlData() override;
        Support::ISqlToSqlConverter* GetInputConverter() override;
        Support::IWarningListener* GetWarningListener() override
        {
            return m_warningListener;
        }

        CacheStatus GetCacheStatus() const
        {
            return m_cacheStatus;
        }

        Support::SqlTypeMetadata* GetTargetMetadata() const
        {
            return m_targetMetadata;
        }

    private:
        void CacheLiteralData(ETDataRequest& io_dataRequest);
        bool RetrieveDataFromCache(ETDataRequest& io_dataRequest);
        /// A new holder of the operand's type.
        std::unique_ptr<Support::SqlData> CreateSqlDataForOperand();
        Support::IDataSource& GetConvertingDataSource(Support::SqlTypeMetadata* in_targetMetadata);

        std::unique_ptr<Support::SqlTypeMetadata> m_ownedTargetMetadata;
        Support::SqlTypeMetadata* m_targetMetadata;
        Support::IWarningListener* m_warningListener;
        ETConvertWarningCollector m_warningCollector;
        Support::SqlTypeMetadata* m_sourceMetadata;
        std::unique_ptr<Support::SqlData> m_sqlData;
        ETConvertOperandSource m_operandSource;
        std::unique_ptr<Support::IDataSource> m_convertingDataSource;
        std::unique_ptr<Support::ISqlToSqlConverter> m_inputConverter;
        Support::SqlConverterFactory* m_converterFactory;
        Support::SqlDataFactory* m_dataFactory;
        std::int64_t m_retrievalCounter = 0;
        std::uint32_t m_cachedLength = 0;
        std::unique_ptr<std::uint8_t[]> m_cachedData;
        CacheStatus m_cacheStatus;
        /// The cached literal's diagnostics were posted since the last Open.
        bool m_diagnosticsPosted = false;
    };

    /// Whether the operand is a literal, or a unary minus over one.
    bool HasDirectLiteralChild(ETValueExpr* in_operand);
}
