#include "ODBC/Statement/StatementChildFactory.h"

#include "ODBC/Connection/Connection.h"
#include "ODBC/Descriptor/ExplicitAppDescriptor.h"
#include "ODBC/Statement/Statement.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Connections make their statements and descriptors through this maker unless a test
        // installs another.
        [[maybe_unused]] const bool s_isDefaultRegistered = (Connection::SetDefaultChildFactory(StatementChildFactory::GetInstance()), true);
    }

    StatementChildFactory& StatementChildFactory::GetInstance()
    {
        // Never destroyed: connections may still be freed while the process exits.
        static StatementChildFactory* const s_instance = new StatementChildFactory();
        return *s_instance;
    }

    std::unique_ptr<IConnectionStatement> StatementChildFactory::CreateStatement(Connection& in_connection)
    {
        return std::make_unique<Statement>(in_connection);
    }

    std::unique_ptr<ObjectWithHandle> StatementChildFactory::CreateExplicitAppDescriptor(Connection& in_connection)
    {
        return ExplicitAppDescriptor::Create(in_connection);
    }

    DiagManager& StatementChildFactory::GetDescriptorDiagManager(ObjectWithHandle& in_descriptor)
    {
        return static_cast<Descriptor&>(in_descriptor).GetDiagManager();
    }
}
