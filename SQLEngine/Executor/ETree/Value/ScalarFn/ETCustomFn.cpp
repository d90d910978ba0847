/*
 * Runs a scalar function supplied by the data engine as a node of the execution tree. The
 * constructor pairs the function's declared inputs with the argument expressions once;
 * RetrieveData hands those pairs to Execute and then asks the function for its result, piece by
 * piece.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETCustomFn.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"

namespace Kelvo::SQLEngine
{
    ETCustomFn::ETCustomFn(const Support::SharedPtr<DSIExtCustomScalarFunction>& in_scalarFn, ETValueListPtr in_arguments) :
        m_scalarFn(in_scalarFn),
        m_arguments(std::move(in_arguments))
    {
        if (m_scalarFn.IsNull() || (nullptr == m_arguments))
        {
            SETHROW_INVALID_ARG();
        }
        const std::vector<const Support::SqlTypeMetadata*> inputs = m_scalarFn->GetArgumentMetadata();
        KELVO_ASSERT_MSG(m_arguments->GetChildCount() == inputs.size(),
            "m_arguments->GetChildCount() == in_scalarFn->GetInputMetadata().size()");
        m_inputs.reserve(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            // Input i joins the metadata the function declares at i with argument i; m_arguments
            // still owns the argument.
            m_inputs.emplace_back(const_cast<Support::SqlTypeMetadata*>(inputs[i]),
                static_cast<ETValueExpr*>(m_arguments->GetChild(i)), false);
        }
    }

    Support::kelvo_wstring ETCustomFn::GetLogString() const
    {
        Support::kelvo_wstring name;
        m_scalarFn->GetName(name);
        Support::kelvo_wstring text("ETCustomFn: ");
        text += name;
        return text;
    }

    bool ETCustomFn::RetrieveData(ETDataRequest& io_request)
    {
        // Reading a row's value must begin at offset 0: a later offset alone would be answered
        // from the previous row's execution.
        if (0 == io_request.GetOffset())
        {
            m_scalarFn->Execute(m_inputs);
        }
        return m_scalarFn->RetrieveData(io_request.GetSqlData(), io_request.GetOffset(), io_request.GetMaxSize());
    }
}
