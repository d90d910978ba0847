// How a value handed to a data engine's function or native SQL is read: from the execution
// tree's expression behind it. Kept with that type; the value itself stands below the
// execution tree and holds the expression only by pointer.
#include "SQLEngine/DSIExt/DSIExtParameterValue.h"

#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    bool DSIExtParameterValue::Retrieve()
    {
        if (nullptr == m_expression)
        {
            return false;
        }
        m_request.SetOffset(0);
        m_request.GetSqlData()->SetNull(false);
        m_expression->RetrieveData(m_request);
        return !m_request.GetSqlData()->IsNull();
    }
}
