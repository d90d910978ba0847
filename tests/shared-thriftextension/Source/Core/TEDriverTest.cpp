#include <gtest/gtest.h>

#include <memory>

#include "DSI/DSIDriverProperties.h"
#include "DSI/ODBCSemantics.h"
#include "DSI/ServerSemantics.h"
#include "Support/Security/ICredentials.h"
#include "Support/AttributeData.h"
#include "Support/SingletonWrapperT.h"
#include "Support/Security/KelvoCredentialFactory.h"
#include "Support/Security/KelvoSecurity.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Core/DSODBCSemantics.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/Core/TEDriverTestSupport.h"

using Kelvo::Support::AttributeData;
using Kelvo::Support::ICredentialFactory;
using Kelvo::ThriftExtension::TECredentialFactory;
using Kelvo::ThriftExtension::TEDriver;
using KelvoTest::ScopedDriverSettings;
using KelvoTest::TestTEDriver;

namespace
{
    using SecurityHolder = Kelvo::Support::SingletonWrapperT<Kelvo::Support::KelvoSecurity>;

    /// The process security object for a scope (the support library's credentials need it).
    struct ScopedSecurity
    {
        ScopedSecurity()
        {
            SecurityHolder::SetInstance(new Kelvo::Support::KelvoSecurity());
        }
        ~ScopedSecurity()
        {
            SecurityHolder::DeleteInstance();
        }
    };

    enum class FactoryKind
    {
        SupportLibrary,
        GSSAPI
    };

    FactoryKind KindOf(const std::unique_ptr<ICredentialFactory>& in_factory)
    {
        EXPECT_NE(nullptr, in_factory);
        if (nullptr != dynamic_cast<TECredentialFactory*>(in_factory.get()))
        {
            return FactoryKind::GSSAPI;
        }
        EXPECT_NE(nullptr, dynamic_cast<Kelvo::Support::KelvoCredentialFactory*>(in_factory.get()));
        return FactoryKind::SupportLibrary;
    }
}

TEST(TEDriverTest, CredentialFactoryFollowsUseOnlySSPIAndTheLibrary)
{
    struct Case
    {
        const char* m_name;
        const char* m_useOnlySSPI; // null: absent
        bool m_hasLibrary;
        FactoryKind m_kind;
    };
    const Case cases[] = {{"TRUE", "TRUE", true, FactoryKind::SupportLibrary},
                          {"1", "1", true, FactoryKind::SupportLibrary},
                          {"absent", nullptr, true, FactoryKind::GSSAPI},
                          {"0", "0", true, FactoryKind::GSSAPI},
                          {"yes", "yes", true, FactoryKind::GSSAPI},
                          {"library missing", nullptr, false, FactoryKind::SupportLibrary}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // The driver-wide values load once per process.
        KelvoTest::RunInOwnProcess([&c] {
            KelvoTest::SettingMap settings;
            if (nullptr != c.m_useOnlySSPI)
            {
                settings.emplace("UseOnlySSPI", c.m_useOnlySSPI);
            }
            ScopedDriverSettings driverSettings(settings);
            ScopedSecurity security;
            TestTEDriver driver(c.m_hasLibrary);
            EXPECT_TRUE(c.m_kind == KindOf(driver.CreateCredentialFactory()));
        });
    }
}

TEST(TEDriverTest, FactoriesShareOneWrapperThatIsRemadeWithTheNextDriver)
{
    ScopedDriverSettings settings;
    std::shared_ptr<Kelvo::ThriftExtension::TEGSSAPIWrapper> first;
    {
        TestTEDriver driver;
        auto one = driver.CreateCredentialFactory();
        auto two = driver.CreateCredentialFactory();
        first = static_cast<TECredentialFactory&>(*one).GetWrapper();
        EXPECT_EQ(first, static_cast<TECredentialFactory&>(*two).GetWrapper());
        EXPECT_EQ(first, TEDriver::GetGSSAPIWrapper());
        EXPECT_NE(nullptr, one->GetLocalCredentials());
    }
    // The driver went, as after each connect cycle of the driver manager; the next driver
    // makes a new wrapper and its factories work.
    EXPECT_EQ(nullptr, TEDriver::GetGSSAPIWrapper());
    TestTEDriver next;
    auto fresh = next.CreateCredentialFactory();
    const auto& wrapper = static_cast<TECredentialFactory&>(*fresh).GetWrapper();
    EXPECT_NE(first, wrapper);
    EXPECT_EQ(wrapper, TEDriver::GetGSSAPIWrapper());
    wrapper->CheckDelayLoad();
    EXPECT_NE(nullptr, fresh->GetLocalCredentials());
}

TEST(TEDriverTest, PropertiesAndConversionFlags)
{
    ScopedDriverSettings settings;
    TestTEDriver driver;
    driver.SetTEDriverProperties();
    const AttributeData* integratedSecurity = driver.GetProperty(Kelvo::DSI::DSI_DRIVER_INTEGRATED_SECURITY);
    ASSERT_NE(nullptr, integratedSecurity);
    EXPECT_EQ(1u, integratedSecurity->GetUInt32Value());

    struct Flag
    {
        std::int32_t m_property;
        bool (TEDriver::*m_flag)() const;
    };
    const Flag flags[] = {{17, &TEDriver::KeepNumStringLeadingZero},
                          {27, &TEDriver::TruncateNumStringZero},
                          {21, &TEDriver::PadLeadingIntervalField},
                          {25, &TEDriver::KeepTimestampStringFractionZero},
                          {26, &TEDriver::KeepTimeStringFractionZero}};
    for (const Flag& flag : flags)
    {
        SCOPED_TRACE(flag.m_property);
        driver.SetProperty(flag.m_property, AttributeData::MakeNewUInt32AttributeData(1));
        EXPECT_TRUE((driver.*flag.m_flag)());
        driver.SetProperty(flag.m_property, AttributeData::MakeNewUInt32AttributeData(2));
        EXPECT_FALSE((driver.*flag.m_flag)());
    }
}

TEST(TEDriverTest, SemanticsComeFromTheDriverSupportLayer)
{
    ScopedDriverSettings settings;
    TestTEDriver driver;
    std::unique_ptr<Kelvo::DSI::ODBCSemantics> semantics = driver.CreateODBCSemantics();
    ASSERT_NE(nullptr, dynamic_cast<Kelvo::DriverSupport::DSODBCSemantics*>(semantics.get()));
    EXPECT_FALSE(semantics->IsTransactionsIgnored(nullptr));
    EXPECT_NE(nullptr, driver.CreateServerSemantics());
}
