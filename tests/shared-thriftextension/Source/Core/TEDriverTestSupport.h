#pragma once

// Test support of the driver-object tests: a Thrift-extension driver with the one operation
// a driver must add, and a switch for whether the MIT Kerberos library counts as present.

#include <memory>

#include "DSI/DSITestSupport.h"
#include "shared-thriftextension/Source/Core/TEDriver.h"

namespace KelvoTest
{
    class TestTEDriver : public Kelvo::ThriftExtension::TEDriver
    {
    public:
        explicit TestTEDriver(bool in_hasGSSAPILibrary = true) : m_hasGSSAPILibrary(in_hasGSSAPILibrary)
        {
        }

        std::unique_ptr<Kelvo::DSI::IEnvironment> CreateEnvironment() override
        {
            return std::make_unique<TestEnvironment>(this);
        }

    protected:
        bool IsGSSAPILibraryAvailable() override
        {
            return m_hasGSSAPILibrary && TEDriver::IsGSSAPILibraryAvailable();
        }

    private:
        bool m_hasGSSAPILibrary;
    };
}
