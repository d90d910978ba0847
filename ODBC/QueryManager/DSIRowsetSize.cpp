/*
 * Mirrors the application's rowset size into the statement property, skipping sizes already
 * pushed.
 */
#include "ODBC/QueryManager/DSIRowsetSize.h"

#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "Support/AttributeData.h"

namespace Kelvo::ODBC
{
    DSIRowsetSize::DSIRowsetSize(DSI::IStatement& in_statement) : m_statement(in_statement), m_recorded(0)
    {
        const Support::SharedAttributeData size = m_statement.GetProperty(DSI::DSI_STMT_ROWSET_SIZE);
        m_recorded = (nullptr == size) ? 0 : static_cast<SQLULEN>(size->GetUIntNativeValue());
    }

    void DSIRowsetSize::Update(SQLULEN in_requested)
    {
        if (in_requested == m_recorded)
        {
            return;
        }
        std::unique_ptr<Support::AttributeData> value = Support::AttributeData::MakeNewUIntNativeAttributeData(in_requested);
        std::unique_ptr<Support::AttributeData> fitted = m_statement.GetSubstituteValue(DSI::DSI_STMT_ROWSET_SIZE, *value);
        // If 5000 is requested and the statement substitutes 1000, the property holds 1000 while
        // m_recorded becomes 5000, so the next Update(5000) returns at once.
        m_statement.SetProperty(DSI::DSI_STMT_ROWSET_SIZE, (nullptr != fitted) ? std::move(fitted) : std::move(value));
        // Recorded last, so a size whose SetProperty throws is tried again next time.
        m_recorded = in_requested;
    }
}
