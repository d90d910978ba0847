#include "E2EStatement.h"

#include "E2EDataEngine.h"

namespace KelvoE2E
{
    E2EStatement::E2EStatement(Kelvo::DSI::IConnection* in_connection) : DSIStatement(in_connection, true)
    {
    }

    std::unique_ptr<Kelvo::DSI::IDataEngine> E2EStatement::CreateDataEngine()
    {
        return std::make_unique<E2EDataEngine>(this);
    }
}
