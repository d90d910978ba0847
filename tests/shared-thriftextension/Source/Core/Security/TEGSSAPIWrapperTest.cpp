#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gssapi/gssapi.h>

#include "Support/SharedLibrary.h"
#include "shared-thriftextension/TETestSupport.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/Core/Security/TESecurityContext.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

using Kelvo::ThriftExtension::TEGSSAPIWrapper;
using Kelvo::ThriftExtension::TESecurityContext;

namespace
{
    void ExpectLoadFailure(TEGSSAPIWrapper& io_wrapper)
    {
        const Kelvo::Support::ErrorException error =
            KelvoTest::ExpectErrorKey([&] { io_wrapper.CheckDelayLoad(); }, "GSSAPILoadFailed");
        ASSERT_EQ(1u, error.GetMessageParameters().size());
        EXPECT_EQ("libgssapi_krb5.so.2", error.GetMessageParameters()[0].GetAsUTF8());
        EXPECT_FALSE(io_wrapper.IsLoaded());
        EXPECT_EQ(nullptr, io_wrapper.m_initSecContext);
    }
}

TEST(TEGSSAPIWrapper, MissingLibraryFailsEveryCallAndALaterCallTriesAgain)
{
    Kelvo::Support::SharedLibrary* library = nullptr;
    auto shared = std::make_shared<TEGSSAPIWrapper>([&library] { return library; });
    TEGSSAPIWrapper& wrapper = *shared;
    ExpectLoadFailure(wrapper);
    ExpectLoadFailure(wrapper);
    KelvoTest::ExpectErrorKey(
        [&] { TESecurityContext(nullptr, shared, GSS_C_NO_CREDENTIAL, Kelvo::Support::kelvo_wstring(u"HTTP/localhost")); },
        "GSSAPILoadFailed");

    library = Kelvo::ThriftExtension::TEUtils::GetMITKerberosLibrary();
    ASSERT_NE(nullptr, library);
    wrapper.CheckDelayLoad();
    EXPECT_TRUE(wrapper.IsLoaded());
    EXPECT_NE(nullptr, wrapper.m_inquireContext);
}

TEST(TEGSSAPIWrapper, LibraryWithoutTheEntryPointsIsRefused)
{
    // The test program itself exports no GSSAPI function.
    Kelvo::Support::SharedLibrary executable(Kelvo::Support::kelvo_wstring(), nullptr);
    TEGSSAPIWrapper wrapper([&executable] { return &executable; });
    ExpectLoadFailure(wrapper);
}

TEST(TEGSSAPIWrapper, StatusTextHasOneSectionPerKindOfBits)
{
    TEGSSAPIWrapper wrapper;
    struct Case
    {
        OM_uint32 m_major;
        OM_uint32 m_minor;
        std::vector<std::string> m_sections;
    };
    const Case cases[] = {
        {GSS_S_BAD_NAME, 0, {"Routine Error: "}},
        {GSS_S_CALL_INACCESSIBLE_READ, 0, {"Calling Error: "}},
        {GSS_S_CONTINUE_NEEDED, 0, {"Supplementary Info: "}},
        {GSS_S_FAILURE | GSS_S_CALL_BAD_STRUCTURE | GSS_S_DUPLICATE_TOKEN, 0,
         {"Routine Error: ", "Calling Error: ", "Supplementary Info: "}},
        {0, 2529639053u, {"Mechanism Info: "}}}; // a Kerberos code: no credentials cache
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_major);
        const std::string text = wrapper.FormatStatus(c.m_major, c.m_minor).GetAsUTF8();
        std::size_t position = 0;
        for (const std::string& section : c.m_sections)
        {
            const std::size_t found = text.find(section, position);
            ASSERT_NE(std::string::npos, found) << text;
            EXPECT_TRUE((0 == found) || ('\n' == text[found - 1])) << text;
            EXPECT_EQ('\n', text[found + section.size()]) << text; // a message follows
            position = found + section.size();
        }
        for (const char* other : {"Routine Error: ", "Calling Error: ", "Supplementary Info: ", "Mechanism Info: "})
        {
            if (c.m_sections.end() == std::find(c.m_sections.begin(), c.m_sections.end(), other))
            {
                EXPECT_EQ(std::string::npos, text.find(other)) << text;
            }
        }
        const std::string tail = "\nMajor: " + std::to_string(c.m_major) + " Minor: " + std::to_string(c.m_minor);
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << text;
    }
    EXPECT_EQ("Major: 0 Minor: 0", wrapper.FormatStatus(0, 0).GetAsUTF8());
}
