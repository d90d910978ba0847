/*
 * Lets the data engine compute a value from this node's arguments. Open opens the arguments, then
 * creates a fresh evaluator from the names, types and argument expressions matched by index.
 * RetrieveData forwards each request to that evaluator, so Open has to come first.
 */
#include "SQLEngine/Executor/ETree/Value/ETNativeValueExpr.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    ETNativeValueExpr::ETNativeValueExpr(
        const Support::SharedPtr<DSIExtNativeValue>& in_nativeValue,
        std::vector<Support::SqlTypeMetadata*> in_metadata,
        ETValueListPtr in_arguments,
        std::vector<Support::kelvo_wstring> in_names) :
        m_nativeValue(in_nativeValue),
        m_metadata(std::move(in_metadata)),
        m_arguments(std::move(in_arguments)),
        m_names(std::move(in_names))
    {
        // Open walks the three lists with one index, so their sizes must agree. The members are
        // tested because the parameters have already been moved from.
        if (m_nativeValue.IsNull() || (nullptr == m_arguments) || (m_names.size() != m_metadata.size()) ||
            (m_arguments->GetChildCount() != m_metadata.size()))
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETNativeValueExpr::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    void ETNativeValueExpr::Open()
    {
        if (m_isOpen)
        {
            SETHROW_LOGIC_ERROR();
        }
        // Arguments are opened first, so they are ready when the evaluator is created.
        m_arguments->Open();
        try
        {
            std::vector<DSIExtNamedParameterValue> parameters;
            parameters.reserve(m_metadata.size());
            for (std::size_t i = 0; i < m_metadata.size(); ++i)
            {
                // The cast is unchecked and relies on the list holding value expressions only.
                parameters.emplace_back(m_names[i], m_metadata[i], static_cast<ETValueExpr*>(m_arguments->GetChild(i)));
            }
            m_evaluator = m_nativeValue->CreateEvaluator(parameters);
            m_isOpen = true;
        }
        catch (...)
        {
            // m_isOpen is still false here, so closing the arguments restores the closed state and
            // Open may be tried again.
            m_arguments->Close();
            throw;
        }
    }

    bool ETNativeValueExpr::RetrieveData(ETDataRequest& io_request)
    {
        if (nullptr == m_evaluator)
        {
            SETHROW_LOGIC_ERROR();
        }
        return m_evaluator->RetrieveData(io_request);
    }

    bool ETNativeValueExpr::NegotiateMetadata(const Support::SqlTypeMetadata& in_expected)
    {
        // The clone starts as the expected type and is kept even when the answer is false.
        m_delivered = in_expected.Clone();
        return m_nativeValue->NegotiateMetadata(in_expected, *m_delivered);
    }
}
