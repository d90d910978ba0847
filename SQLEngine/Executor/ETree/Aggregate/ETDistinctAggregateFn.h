#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctValueStore.h"
#include "SQLEngine/Executor/ETree/ETNodeType.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    /// An aggregate evaluated as a value expression over its operand: the operand's values
    /// are fetched (whole) through a request of the argument's type.
    class ETAggregateFn : public ETUnaryExprT<ETValueExpr, ETValueExpr, ETValueExprPtr>
    {
    public:
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_DISTINCT_AGGR_FN;
        }

        std::int32_t GetSetQuantifier() const
        {
            return m_setQuantifier;
        }

        std::int32_t GetFunctionID() const
        {
            return m_functionId;
        }

        Support::SqlTypeMetadata* GetArgumentMetadata() const
        {
            return m_metadata;
        }

    protected:
        /// A null operand raises SEInvalidArgumentException.
        ETAggregateFn(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, std::int32_t in_functionId, std::int32_t in_setQuantifier);

        Support::SqlTypeMetadata* m_metadata;
        ETDataRequest m_request;
        std::int32_t m_functionId;
        std::int32_t m_setQuantifier;
    };

    /// The frame of the DISTINCT aggregates: Update gathers the group's non-NULL values in a
    /// value store; the first RetrieveData lets the family compute its result over the
    /// distinct values (in ascending order, each once) and caches it until Reset.
    template <typename R, typename I>
    class ETDistinctAggregateFn : public ETAggregateFn
    {
    public:
        /// Closes the operand and empties the store; the cached result stays.
        void Close() override
        {
            m_operand->Close();
            m_valueStore->Clear();
        }

        /// Empties the store and forgets the result; the operand is not reset.
        void Reset() override
        {
            m_valueStore->Clear();
            m_hasCachedValue = false;
            m_resultIsNull = true;
            m_hasCurrentValue = false;
        }

        /// The group's result (computed once) into the request, or NULL.
        bool RetrieveData(ETDataRequest& io_request) override
        {
            if (!m_hasCachedValue)
            {
                m_resultIsNull = ComputeResult(m_cachedResult);
                m_hasCachedValue = true;
            }
            if (m_resultIsNull)
            {
                io_request.GetSqlData()->SetNull(true);
            }
            else
            {
                WriteResult(m_cachedResult, io_request);
            }
            return false;
        }

        /// Adds the operand's current value to the store unless it is NULL; refused once the
        /// result was computed ("!m_hasCachedValue") until the next Reset.
        void Update() override
        {
            KELVO_ASSERT(!m_hasCachedValue);
            Support::SqlData* data = m_request.GetSqlData();
            data->SetNull(false);
            m_operand->RetrieveData(m_request);
            if (data->IsNull())
            {
                return;
            }
            m_valueStore->AppendCell();
            m_valueStore->WriteData(data, 0);
        }

        ETDistinctValueStore& GetValueStore() const
        {
            return *m_valueStore;
        }

    protected:
        ETDistinctAggregateFn(
            ETValueExprPtr in_operand,
            Support::SqlTypeMetadata* in_metadata,
            std::int32_t in_functionId,
            const ETDistinctValueStore::Environment& in_environment) :
            ETAggregateFn(std::move(in_operand), in_metadata, in_functionId, SE_SQ_DISTINCT),
            m_valueStore(std::make_unique<ETDistinctValueStore>(in_metadata, 16384, 8, in_environment)),
            m_cachedResult()
        {
        }

        /// Computes the result over the distinct values; true when it is NULL.
        virtual bool ComputeResult(R& out_result) = 0;

        /// Copies a non-NULL result into the request's buffer.
        virtual void WriteResult(const R& in_result, ETDataRequest& io_request)
        {
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &in_result, sizeof(R));
        }

        /// Moves to the next distinct value (the first sorts the store); false at the end.
        bool MoveToNextDistinctValue()
        {
            m_hasCurrentValue = m_valueStore->MoveToNext();
            return m_hasCurrentValue;
        }

        /// The current distinct value; without one SEInvalidOperationException.
        I GetDistinctValue()
        {
            KELVO_ASSERT(!m_metadata->IsCharacterOrBinaryType());
            if (!m_hasCurrentValue)
            {
                SETHROW_INVALID_OPR("GetDistinctValue");
            }
            m_valueStore->RetrieveValue(m_request);
            I value;
            std::memcpy(&value, m_request.GetSqlData()->GetBuffer(), sizeof(I));
            return value;
        }

    private:
        std::unique_ptr<ETDistinctValueStore> m_valueStore;
        R m_cachedResult;
        bool m_hasCachedValue = false;
        bool m_resultIsNull = true;
        bool m_hasCurrentValue = false;
    };
}
