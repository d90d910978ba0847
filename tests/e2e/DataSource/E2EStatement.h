#pragma once

#include <memory>

#include "DSI/DSIStatement.h"

namespace KelvoE2E
{
    /// A statement of the test data source: its data engines run the connection's script.
    class E2EStatement : public Kelvo::DSI::DSIStatement
    {
    public:
        /// The connection is an E2EConnection and outlives the statement.
        explicit E2EStatement(Kelvo::DSI::IConnection* in_connection);

        std::unique_ptr<Kelvo::DSI::IDataEngine> CreateDataEngine() override;
    };
}
