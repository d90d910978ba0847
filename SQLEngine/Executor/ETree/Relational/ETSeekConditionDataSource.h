#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::Support
{
    class ISqlToSqlConverter;
    class IWarningListener;
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// How a seek value fits the indexed column.
    enum ETSeekConditionDataSourceStatus : std::int32_t
    {
        /// The value (or NULL) is held exactly.
        ET_SCDS_EXACT = 0,
        /// Below the smallest value of the column's type; nothing is held.
        ET_SCDS_BELOW_RANGE = 1,
        /// Above the largest value of the column's type; nothing is held.
        ET_SCDS_ABOVE_RANGE = 2,
        /// The held value is the sought one with its fraction dropped (smaller).
        ET_SCDS_ROUNDED_DOWN = 3,
        /// The held value is the sought one rounded up (larger).
        ET_SCDS_ROUNDED_UP = 4
    };

    /// One seek value of an index access: the current value of a query expression in the
    /// indexed column's type, cached until a relation or parameter it depends on tells it
    /// that it is stale.
    class ETSeekConditionDataSource : public ETCacheInvalidationListener
    {
    public:
        ~ETSeekConditionDataSource() override;

        ETSeekConditionDataSource(const ETSeekConditionDataSource&) = delete;
        ETSeekConditionDataSource& operator=(const ETSeekConditionDataSource&) = delete;

        /// Refreshes a stale value; the status goes to out_status. True when it recomputed.
        virtual bool UpdateData(std::int32_t& out_status) = 0;

        /// The value's bytes and length: a null pointer for NULL (the empty value instead
        /// under NULL-as-empty). In an out-of-range status SEInvalidOperationException
        /// ("GetData").
        void GetData(const void*& out_data, std::uint32_t& out_length) const;

        ETValueExpr* GetOperand() const
        {
            return m_operand.Get();
        }

    protected:
        /// A null operand raises SEInvalidArgumentException, metadata that does not own its
        /// buffers SEInvalidOperationException ("ETSeekConditionDataSource").
        ETSeekConditionDataSource(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, bool in_nullAsEmpty);

        /// Reads the operand's whole value into the request.
        void FetchOperand();

        /// Drops one trailing all-zero code unit of a character value.
        static void TrimTrailingTerminator(Support::SqlData& io_holder);

        /// Takes the holder's value as the current one (pointer into the holder).
        void CaptureData(const Support::SqlData& in_holder);

        void ClearData()
        {
            m_data = nullptr;
            m_length = 0;
        }

        ETDataRequest m_request;
        std::int32_t m_status = ET_SCDS_EXACT;

    private:
        ETValueExprPtr m_operand;
        const void* m_data = nullptr;
        std::uint32_t m_length = 0;
        bool m_nullAsEmpty;
    };

    /// A seek value whose type already is the indexed column's.
    class ETDirectSeekConditionDataSource : public ETSeekConditionDataSource
    {
    public:
        /// NULL-as-empty is kept only for a character type.
        ETDirectSeekConditionDataSource(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, bool in_nullAsEmpty);

        bool UpdateData(std::int32_t& out_status) override;
    };

    /// A seek value converted to the indexed column's type; values outside the type's range
    /// and values that had to be rounded are reported by status, not raised.
    class ETConvertingSeekConditionDataSource : public ETSeekConditionDataSource
    {
    public:
        /// in_valueMetadata is the value's own type, in_columnMetadata the column's (both
        /// copied). A conversion an index cannot serve, or a target of 2^32 bytes or more,
        /// raises SEInvalidArgumentException. NULL-as-empty is kept only for a character
        /// column. The connection's factories are used when it is given, else the
        /// process-wide ones.
        ETConvertingSeekConditionDataSource(
            ETValueExprPtr in_operand,
            const Support::SqlTypeMetadata& in_valueMetadata,
            const Support::SqlTypeMetadata& in_columnMetadata,
            Support::IWarningListener* in_warningListener,
            bool in_nullAsEmpty,
            DSI::IConnection* in_connection);

        ~ETConvertingSeekConditionDataSource() override;

        bool UpdateData(std::int32_t& out_status) override;

    private:
        std::unique_ptr<Support::SqlTypeMetadata> m_targetMetadata;
        std::unique_ptr<Support::SqlData> m_target;
        std::unique_ptr<Support::ISqlToSqlConverter> m_converter;
        Support::IWarningListener* m_warningListener;
    };

    /// The rest of a filter that an index seek does not settle, checked on each index row.
    class ETScreeningPredicate : public ETCacheInvalidationListener
    {
    public:
        /// A null predicate raises SEInvalidArgumentException.
        explicit ETScreeningPredicate(ETBooleanExprPtr in_predicate);

        ETBooleanExpr* GetBooleanExpr() const;

    private:
        ETBooleanExprPtr m_predicate;
    };
}
