#include "ODBC/Environment/Environment.h"

#include "DSI/IEnvironment.h"

namespace Kelvo::ODBC
{
    Environment::Environment(std::unique_ptr<DSI::IEnvironment> in_dsiEnvironment)
        : m_dsiEnvironment(std::move(in_dsiEnvironment)), m_diagManager(m_dsiEnvironment->GetMessageSource())
    {
    }

    Environment::~Environment()
    {
        // The DSI environment must not report to the area after it is gone.
        m_dsiEnvironment->RegisterWarningListener(nullptr);
    }
}
