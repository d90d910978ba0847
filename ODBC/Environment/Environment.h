#pragma once

#include <memory>

#include "ODBC/Driver/ObjectWithHandle.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::DSI
{
    class IEnvironment;
}

namespace Kelvo::ODBC
{
    /// The object behind an ODBC environment handle: its DSI environment and its
    /// diagnostics area. The driver object creates, registers and deletes it.
    class Environment : public ObjectWithHandle
    {
    public:
        /// Takes the DSI environment over; its diagnostics use the DSI environment's message
        /// source.
        explicit Environment(std::unique_ptr<DSI::IEnvironment> in_dsiEnvironment);

        ~Environment() override;

        DSI::IEnvironment& GetDSIEnvironment()
        {
            return *m_dsiEnvironment;
        }

        DiagManager& GetDiagManager()
        {
            return m_diagManager;
        }

        /// Serialises the calls on this environment.
        Support::CriticalSection& GetLock()
        {
            return m_lock;
        }

    private:
        std::unique_ptr<DSI::IEnvironment> m_dsiEnvironment;
        DiagManager m_diagManager;
        Support::CriticalSection m_lock;
    };
}
