#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETHashAggregateFn::AggrFnStateUpdater::AggrFnStateUpdater(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata) :
        m_operand(std::move(in_operand)),
        m_metadata(in_metadata)
    {
        if (nullptr != m_metadata)
        {
            m_request.SetMetadata(m_metadata, true);
            m_request.SetMaxSize(-1);
        }
    }

    ETHashAggregateFn::AggrFnStateUpdater::~AggrFnStateUpdater() = default;

    bool ETHashAggregateFn::AggrFnStateUpdater::FetchOperand()
    {
        Support::SqlData* data = m_request.GetSqlData();
        data->SetNull(false);
        GetOperand()->RetrieveData(m_request);
        return !data->IsNull();
    }

    void* ETHashAggregateFn::AggrFnStateUpdater::GetInputBuffer() const
    {
        return m_request.GetSqlData()->GetBuffer();
    }

    ETHashAggregateFn::ETHashAggregateFn(
        Support::SqlTypeMetadata* in_metadata,
        std::int32_t in_functionId,
        std::int32_t in_setQuantifier,
        bool in_isVariableLength) :
        m_metadata(in_metadata),
        m_functionId(in_functionId),
        m_setQuantifier(in_setQuantifier),
        m_isVariableLength(in_isVariableLength)
    {
    }

    void ETHashAggregateFn::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        in_visitor->Visit(*this);
    }

    ETNode* ETHashAggregateFn::GetChild(std::size_t)
    {
        SETHROW_INVALID_OPR("GetChild");
    }
}
