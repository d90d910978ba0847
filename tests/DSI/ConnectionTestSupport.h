#pragma once

// Fixtures of the connection and statement tests: a driver whose environments make test
// connections, a connection and a statement with the operations a driver must add, and a
// way to capture what a DSI call throws.

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnection.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/DSIStatement.h"
#include "DSI/IDataEngine.h"
#include "DSITestSupport.h"
#include "Support/ErrorException.h"

namespace KelvoTest
{
    /// What an ErrorException said: state, component, key (or literal text) and parameters.
    struct Failure
    {
        bool m_thrown = false;
        Kelvo::Support::DiagState m_state = Kelvo::Support::DIAG_GENERAL_ERROR;
        std::int32_t m_component = 0;
        std::string m_keyOrText;
        std::vector<std::string> m_parameters;
    };

    inline Failure CaptureFailure(const std::function<void()>& in_call)
    {
        Failure failure;
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& exception)
        {
            failure.m_thrown = true;
            failure.m_state = exception.GetDiagState();
            failure.m_component = exception.GetComponentId();
            failure.m_keyOrText = exception.GetMessageKeyOrText().GetAsUTF8();
            for (const Kelvo::Support::kelvo_wstring& parameter : exception.GetMessageParameters())
            {
                failure.m_parameters.push_back(parameter.GetAsUTF8());
            }
        }
        return failure;
    }

    /// The DSI statement base with the one operation a driver must add.
    class TestStatement : public Kelvo::DSI::DSIStatement
    {
    public:
        using DSIStatement::DSIStatement;

        /// Makes the data engines of every TestStatement while set (tests that need one).
        static std::function<std::unique_ptr<Kelvo::DSI::IDataEngine>(TestStatement&)>& DataEngineMaker()
        {
            static std::function<std::unique_ptr<Kelvo::DSI::IDataEngine>(TestStatement&)> s_maker;
            return s_maker;
        }

        std::unique_ptr<Kelvo::DSI::IDataEngine> CreateDataEngine() override
        {
            if (DataEngineMaker())
            {
                return DataEngineMaker()(*this);
            }
            throw std::logic_error("no data engine in these tests");
        }
    };

    /// The DSI connection base with the operations a driver must add, a catalog check that
    /// refuses "forbidden", and a DoReset that counts its calls and fails on request.
    class TestConnection : public Kelvo::DSI::DSIConnection
    {
    public:
        TestConnection(Kelvo::DSI::IEnvironment* in_environment, bool in_loadDefaults) :
            DSIConnection(in_environment, in_loadDefaults)
        {
        }

        std::unique_ptr<Kelvo::DSI::IStatement> CreateStatement() override
        {
            return std::make_unique<TestStatement>(this, true);
        }

        void Disconnect() override
        {
        }

        void DoReset() override
        {
            ++m_resetCount;
            if (m_failReset)
            {
                throw std::runtime_error("driver reset failed");
            }
        }

        bool IsValidCatalog(const Kelvo::Support::kelvo_wstring& in_catalog) override
        {
            return Kelvo::Support::kelvo_wstring(u"forbidden") != in_catalog;
        }

        void SetConnectionSetting(const std::u16string& in_key, const std::u16string& in_value)
        {
            m_connectionSettings[Kelvo::Support::kelvo_wstring(in_key)] =
                Kelvo::Support::Variant(Kelvo::Support::kelvo_wstring(in_value));
        }

        using DSIConnection::ApplyDefaultProperties;
        using DSIConnection::GetTransactionManager;

        int m_resetCount = 0;
        bool m_failReset = false;
    };

    /// An environment whose connections are TestConnections with defaults.
    class ConnectionTestEnvironment : public Kelvo::DSI::DSIEnvironment
    {
    public:
        using DSIEnvironment::DSIEnvironment;
        using DSIEnvironment::CreateConnection;

        std::unique_ptr<Kelvo::DSI::IConnection> CreateConnection() override
        {
            return std::make_unique<TestConnection>(this, true);
        }
    };

    /// A driver-wide settings file, a driver and an environment for one test.
    class ConnectionFixture : public ::testing::Test
    {
    protected:
        std::unique_ptr<TestConnection> MakeConnection(bool in_loadDefaults = true)
        {
            return std::make_unique<TestConnection>(&m_environment, in_loadDefaults);
        }

        ScopedDriverSettings m_settings;
        TestDriver m_driver;
        ConnectionTestEnvironment m_environment{&m_driver};
    };
}
