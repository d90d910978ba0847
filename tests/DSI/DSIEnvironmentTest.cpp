/*
 * Checks how an environment stores, defaults and refuses numbered properties, and what it takes
 * from its parent driver. For each test the fixture builds settings, a driver and an environment
 * on that driver, so a property set in one test is not seen in the next. Refusals are judged by
 * the message key, state and parameters of the caught exception.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIEnvironment.h"
#include "DSI/DSIException.h"
#include "DSITestSupport.h"
#include "Support/AttributeData.h"

namespace
{
    using Kelvo::DSI::DSIEnvironment;
    using Kelvo::DSI::DSIException;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ScopedDriverSettings;
    using KelvoTest::TestDriver;
    using KelvoTest::TestEnvironment;

    class DSIEnvironmentTest : public ::testing::Test
    {
    protected:
        // Members are built in this order and destroyed in reverse: the settings must be in place
        // before the driver is made, and the driver must outlive the environment that holds its
        // address.
        ScopedDriverSettings m_settings;
        TestDriver m_driver;
        TestEnvironment m_environment{&m_driver};
    };

    TEST_F(DSIEnvironmentTest, DefaultsOfTheProperties)
    {
        // Both sides are dereferenced to compare the values; the factory makes a new object per
        // call, so comparing pointers could not succeed.
        EXPECT_TRUE(*AttributeData::MakeNewUInt32AttributeData(1) == *m_environment.GetProperty(1));
        EXPECT_TRUE(*AttributeData::MakeNewUInt16AttributeData(0) == *m_environment.GetProperty(2));
        EXPECT_TRUE(*AttributeData::MakeNewInt32AttributeData(3) == *m_environment.GetProperty(3));
        EXPECT_TRUE(*AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"")) == *m_environment.GetProperty(5));
        EXPECT_TRUE(*AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"")) == *m_environment.GetProperty(6));

        // The client kind has no default.
        try
        {
            (void)m_environment.GetProperty(4);
            ADD_FAILURE();
        }
        catch (const DSIException& exception)
        {
            // The number of the missing property travels as the one message parameter, in text
            // form. The size is asserted first because indexing an empty list would be undefined.
            EXPECT_EQ("DSIEnvPropNotFound", exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            ASSERT_EQ(1u, exception.GetMessageParameters().size());
            EXPECT_EQ("4", exception.GetMessageParameters()[0].GetAsUTF8());
        }
        m_environment.SetProperty(4, AttributeData::MakeNewInt32AttributeData(1));
        EXPECT_EQ(1, m_environment.GetProperty(4)->GetInt32Value());
    }

    TEST_F(DSIEnvironmentTest, NulTerminationCannotBeTurnedOff)
    {
        using ValueFactory = std::unique_ptr<AttributeData> (*)();
        // The captureless lambdas become plain function pointers, which gives the list one element
        // type. Factories are used because SetProperty takes ownership, and a unique_ptr cannot be
        // moved out of an initializer list.
        for (const ValueFactory zero : {ValueFactory([] { return AttributeData::MakeNewUInt32AttributeData(0); }),
                                        ValueFactory([] { return AttributeData::MakeNewInt32AttributeData(0); })})
        {
            try
            {
                m_environment.SetProperty(1, zero());
                ADD_FAILURE();
            }
            catch (const ErrorException& exception)
            {
                EXPECT_STREQ("HYC00", exception.GetCustomState().GetCString());
                EXPECT_EQ(Kelvo::Support::DSI_ERROR, exception.GetComponentId());
                EXPECT_EQ("EnvAttrOutputNtsNotSupported",
                          exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                EXPECT_EQ(-1, exception.GetRowNumber());
                EXPECT_EQ(-1, exception.GetColumnNumber());
            }
            // A refused zero must leave the stored 1 in place, so the signed round starts from the
            // same state as the unsigned one.
            EXPECT_EQ(1u, m_environment.GetProperty(1)->GetUInt32Value());
        }

        // Any other value is dropped: the stored value stays.
        m_environment.SetProperty(1, AttributeData::MakeNewUInt32AttributeData(5));
        EXPECT_EQ(1u, m_environment.GetProperty(1)->GetUInt32Value());
    }

    TEST_F(DSIEnvironmentTest, OtherPropertiesAreReplaced)
    {
        m_environment.SetProperty(3, AttributeData::MakeNewInt32AttributeData(2));
        EXPECT_EQ(2, m_environment.GetProperty(3)->GetInt32Value());
        m_environment.SetProperty(5, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"x")));
        EXPECT_EQ("x", m_environment.GetProperty(5)->GetWStringValue().GetAsUTF8());
    }

    TEST_F(DSIEnvironmentTest, ParentDriverSuppliesLogAndMessages)
    {
        EXPECT_EQ(&m_driver, m_environment.GetParentDriver());
        // Pointers are compared here and below: the environment hands out the driver's own log and
        // message source.
        EXPECT_EQ(m_driver.GetDriverLog(), m_environment.GetLog());
        EXPECT_EQ(m_driver.GetMessageSource().Get(), m_environment.GetMessageSource().Get());
        EXPECT_EQ(nullptr, m_environment.GetWarningListener());
    }
}
