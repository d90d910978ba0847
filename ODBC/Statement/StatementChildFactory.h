#pragma once

#include "ODBC/Connection/IConnectionStatement.h"

namespace Kelvo::ODBC
{
    /// Makes the statements and explicitly allocated application descriptors of every
    /// connection; the connection uses it unless another factory was installed.
    class StatementChildFactory : public IConnectionChildFactory
    {
    public:
        static StatementChildFactory& GetInstance();

        std::unique_ptr<IConnectionStatement> CreateStatement(Connection& in_connection) override;
        std::unique_ptr<ObjectWithHandle> CreateExplicitAppDescriptor(Connection& in_connection) override;
        DiagManager& GetDescriptorDiagManager(ObjectWithHandle& in_descriptor) override;

    private:
        StatementChildFactory() = default;
    };
}
