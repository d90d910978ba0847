/*
 * Checks a driver object without registering it: the defaults of its properties, how configuration
 * settings change them, which values are refused, and its log, folders and factories. Where a
 * driver is built, a ScopedDriverSettings object is created first and outlives it, so the driver
 * sees the test's configuration. Expected values are built as AttributeData and compared with
 * GetProperty through ExpectProperty. Blocks inside a test end a driver's life early where its
 * destructor, or a second configuration, is the subject.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIException.h"
#include "DSI/ODBCSemantics.h"
#include "DSI/ServerSemantics.h"
#include "DSITestSupport.h"
#include "Support/AttributeData.h"
#include "Support/ILogger.h"
#include "Support/Security/ICredentialFactory.h"
#include "Support/Security/KelvoSecurity.h"
#include "Support/SingletonWrapperT.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/TypedDataWrapper/UtilityFactory.h"

namespace
{
    using Kelvo::DSI::DSIDriver;
    using Kelvo::DSI::DSIException;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ScopedDriverSettings;
    using KelvoTest::TempDir;
    using KelvoTest::TestDriver;

    using ValueFactory = std::unique_ptr<AttributeData> (*)();

    // Owns its expected value through a unique_ptr, so a case can be moved but not copied.
    struct PropertyCase
    {
        std::int32_t m_key;
        std::unique_ptr<AttributeData> m_expected;
    };

    // This helper and those below fix the integer type of an expected value, which a bare number
    // would leave open: property 1 is a UInt16 of 0, property 10 an Int32 of 0.
    std::unique_ptr<AttributeData> UInt16(std::uint16_t in_value)
    {
        return AttributeData::MakeNewUInt16AttributeData(in_value);
    }

    std::unique_ptr<AttributeData> Int16(std::int16_t in_value)
    {
        return AttributeData::MakeNewInt16AttributeData(in_value);
    }

    std::unique_ptr<AttributeData> UInt32(std::uint32_t in_value)
    {
        return AttributeData::MakeNewUInt32AttributeData(in_value);
    }

    std::unique_ptr<AttributeData> Int32(std::int32_t in_value)
    {
        return AttributeData::MakeNewInt32AttributeData(in_value);
    }

    std::unique_ptr<AttributeData> UIntNative(std::uintptr_t in_value)
    {
        return AttributeData::MakeNewUIntNativeAttributeData(in_value);
    }

    // Takes a kelvo_wstring and not a literal, so that a NULL string can be passed as well as an
    // empty one.
    std::unique_ptr<AttributeData> Text(const kelvo_wstring& in_value)
    {
        return AttributeData::MakeNewWStringAttributeData(in_value);
    }

    // The type is printed before the value, since a UInt32 of 1 and an Int16 of 1 would otherwise
    // look alike in a failure message. A NULL string is shown as NULL, which keeps it apart from
    // the empty text.
    std::string Describe(const AttributeData& in_value)
    {
        return "type " + std::to_string(in_value.GetAttributeType()) + " value '" +
               (in_value.GetAttributeType() == Kelvo::Support::ATTR_WSTRING && in_value.GetWStringValue().IsNull()
                    ? std::string("NULL")
                    : in_value.ToString().GetAsUTF8()) +
               "'";
    }

    // The ASSERT leaves only this helper, so a loop in the caller goes on with its next case. The
    // pointer from GetProperty belongs to the driver and is not freed here.
    void ExpectProperty(const DSIDriver& in_driver, std::int32_t in_key, const AttributeData& in_expected)
    {
        const AttributeData* actual = in_driver.GetProperty(in_key);
        ASSERT_NE(nullptr, actual) << in_key;
        EXPECT_TRUE(*actual == in_expected)
            << "property " << in_key << ": " << Describe(*actual) << ", expected " << Describe(in_expected);
    }

    TEST(DSIDriverTest, DefaultsOfEveryProperty)
    {
        ScopedDriverSettings settings;
        TestDriver driver;

        // Filled by push_back because an initializer list would have to copy the cases, which
        // their unique_ptr does not allow.
        std::vector<PropertyCase> cases;
        // The keys run from 1 to 40 without a gap. AbsentPropertyThrowsWithItsId relies on the
        // same range, so a new property 41 means a change in both tests.
        cases.push_back({1, UInt16(0)});
        cases.push_back({2, UInt32(2)});
        cases.push_back({3, Text(kelvo_wstring(u""))});
        cases.push_back({4, Text(kelvo_wstring(u"03.80"))});
        cases.push_back({5, Text(kelvo_wstring(u"10.03.1001"))});
        cases.push_back({6, UInt16(0)});
        cases.push_back({7, Int32(65532)});
        cases.push_back({8, Int32(65532)});
        cases.push_back({9, Int32(65532)});
        cases.push_back({10, Int32(0)});
        cases.push_back({11, UInt32(1)});
        cases.push_back({12, Int16(1)});
        cases.push_back({13, UInt32(2)});
        // The expected value is computed, not written down, because the application's character
        // encoding depends on the process.
        cases.push_back({14, Int16(static_cast<std::int16_t>(kelvo_wstring::GetAppCharEncoding()))});
        cases.push_back({15, Int16(1)});
        cases.push_back({16, Text(kelvo_wstring(u"1995"))});
        cases.push_back({17, UInt32(0)});
        cases.push_back({18, UInt16(2)});
        cases.push_back({19, UIntNative(1024)});
        cases.push_back({20, UInt32(0)});
        cases.push_back({21, UInt32(0)});
        cases.push_back({22, UInt32(1)});
        cases.push_back({23, UInt16(80)});
        cases.push_back({24, Text(kelvo_wstring())});
        cases.push_back({25, UInt32(0)});
        cases.push_back({26, UInt32(0)});
        cases.push_back({27, UInt32(1)});
        cases.push_back({28, UInt32(1)});
        cases.push_back({29, UInt32(1)});
        cases.push_back({30, UInt32(1)});
        cases.push_back({31, UIntNative(0)});
        cases.push_back({32, UInt32(0)});
        cases.push_back({33, UInt32(0)});
        cases.push_back({34, UInt32(1)});
        cases.push_back({35, UInt32(0)});
        cases.push_back({36, UInt32(0)});
        cases.push_back({37, UInt32(0)});
        cases.push_back({38, UInt32(1)});
        cases.push_back({39, UInt32(1)});
        cases.push_back({40, Int32(5)});

        for (const PropertyCase& testCase : cases)
        {
            ExpectProperty(driver, testCase.m_key, *testCase.m_expected);
        }
        // A NULL driver-property 24 is not the empty text of 3.
        EXPECT_TRUE(driver.GetProperty(24)->GetWStringValue().IsNull());
        EXPECT_FALSE(driver.GetProperty(3)->GetWStringValue().IsNull());
        // Rules out that property 14 matched above merely because both sides held the invalid
        // encoding.
        EXPECT_NE(Kelvo::Support::ENC_INVALID, kelvo_wstring::GetAppCharEncoding());
    }

    TEST(DSIDriverTest, AbsentPropertyThrowsWithItsId)
    {
        ScopedDriverSettings settings;
        TestDriver driver;
        // The neighbours of the valid range 1 to 40, and a negative key. An unknown key throws and
        // does not return a null pointer.
        for (const std::int32_t key : {0, 41, -5})
        {
            try
            {
                (void)driver.GetProperty(key);
                ADD_FAILURE() << key;
            }
            catch (const DSIException& exception)
            {
                EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, exception.GetDiagState());
                EXPECT_EQ(Kelvo::Support::DSI_ERROR, exception.GetComponentId());
                EXPECT_EQ("DSIDriverPropNotFound", exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                // An ASSERT, since the next line reads element 0. The key is passed as decimal
                // text, for example "41".
                ASSERT_EQ(1u, exception.GetMessageParameters().size());
                EXPECT_EQ(std::to_string(key), exception.GetMessageParameters()[0].GetAsUTF8());
            }
        }
    }

    struct SettingCase
    {
        const char* m_setting;
        const char* m_value;
        std::int32_t m_key;
        // A function pointer instead of a value: lambdas without captures convert to it, so the
        // cases can be listed in a plain constant array, and each call makes a fresh value.
        ValueFactory m_expected;
    };

    TEST(DSIDriverTest, SettingsChooseMemoryManagerAndEncryptionProperties)
    {
        // Values that are out of range or not fully numeric leave the default in place. For
        // property 23, "100" and "0" are taken, while "101" and "8x" give 80. For property 18, "1"
        // and "3" are taken and "0", "4" and "70000" give 2. For property 19 both "0" and "-5"
        // give 1024, and for 31 "lots" gives 0. EncryptSwapFile is compared as text: "1" alone
        // turns it on, and "01", "true" or a trailing space do not.
        const SettingCase cases[] = {
            {"MemoryManagerThresholdPercent", "100", 23, [] { return UInt16(100); }},
            {"MemoryManagerThresholdPercent", "101", 23, [] { return UInt16(80); }},
            {"MemoryManagerThresholdPercent", "0", 23, [] { return UInt16(0); }},
            {"MemoryManagerThresholdPercent", "8x", 23, [] { return UInt16(80); }},
            {"MemoryManagerStrategy", "0", 18, [] { return UInt16(2); }},
            {"MemoryManagerStrategy", "4", 18, [] { return UInt16(2); }},
            {"MemoryManagerStrategy", "1", 18, [] { return UInt16(1); }},
            {"MemoryManagerStrategy", "3", 18, [] { return UInt16(3); }},
            {"MemoryManagerStrategy", "70000", 18, [] { return UInt16(2); }},
            {"MemoryManagerMemoryLimit", "0", 19, [] { return UIntNative(1024); }},
            {"MemoryManagerMemoryLimit", "4096", 19, [] { return UIntNative(4096); }},
            {"MemoryManagerMemoryLimit", "-5", 19, [] { return UIntNative(1024); }},
            {"MemoryManagerSwapDiskLimit", "500", 31, [] { return UIntNative(500); }},
            {"MemoryManagerSwapDiskLimit", "lots", 31, [] { return UIntNative(0); }},
            {"EncryptSwapFile", "1", 33, [] { return UInt32(1); }},
            {"EncryptSwapFile", "01", 33, [] { return UInt32(0); }},
            {"EncryptSwapFile", "true", 33, [] { return UInt32(0); }},
            {"EncryptSwapFile", "1 ", 33, [] { return UInt32(0); }},
        };
        for (const SettingCase& testCase : cases)
        {
            // All cases fail on the same line of ExpectProperty, so the trace names the setting
            // and value that were active.
            SCOPED_TRACE(std::string(testCase.m_setting) + "='" + testCase.m_value + "'");
            // Settings and driver are made anew in each round, so one case's setting cannot carry
            // over to the next.
            ScopedDriverSettings settings(KelvoTest::SettingMap{{testCase.m_setting, testCase.m_value}});
            TestDriver driver;
            ExpectProperty(driver, testCase.m_key, *testCase.m_expected());
        }
    }

    TEST(DSIDriverTest, QueryLogLevelPropertyAcceptsOnlyLevels)
    {
        ScopedDriverSettings settings;
        TestDriver driver;
        // Accepted levels are stored as int32, whatever integer type they came in: batch
        // execution reads the property with the int32 getter.
        const std::pair<ValueFactory, std::int32_t> cases[] = {
            {[] { return Int32(7); }, -1},  {[] { return Int32(-1); }, -1}, {[] { return UInt32(9); }, -1},
            {[] { return Int32(0); }, 0},   {[] { return Int32(6); }, 6},   {[] { return Int16(3); }, 3},
            {[] { return UInt32(2); }, 2},  {[] { return UInt16(5); }, 5}};
        for (const auto& [value, stored] : cases)
        {
            const std::unique_ptr<AttributeData> candidate = value();
            // A copy, because GetProperty points to the driver's own value, which SetProperty may
            // replace. It holds the default 5 at first and later the level stored by the preceding
            // case.
            const std::unique_ptr<AttributeData> before = driver.GetProperty(40)->Clone();
            if (stored >= 0)
            {
                // SetProperty takes ownership of what it is given, so a clone goes in and the
                // candidate stays available for the failure message.
                driver.SetProperty(40, candidate->Clone());
                ExpectProperty(driver, 40, *Int32(stored));
                EXPECT_EQ(stored, driver.GetProperty(40)->GetInt32Value()) << Describe(*candidate);
            }
            else
            {
                try
                {
                    driver.SetProperty(40, candidate->Clone());
                    ADD_FAILURE() << Describe(*candidate);
                }
                catch (const std::runtime_error& error)
                {
                    EXPECT_NE(std::string::npos,
                              std::string(error.what()).find("Invalid value for DSI_DRIVER_LOG_QUERY_AT_PREPARE: "))
                        << error.what();
                }
                // A refused level must leave the previous one in force.
                ExpectProperty(driver, 40, *before);
            }
        }
    }

    TEST(DSIDriverTest, HostApplicationsAreMatchedAtTheEndOfTheExecutablePath)
    {
        // Letter case does not matter, and paths with either kind of slash are recognised. A bare
        // file name is not, nor is a path with more text after the name, such as qv.exe.bak, nor
        // an empty path.
        const std::pair<const char*, bool> cases[] = {
            {"/opt/office/msqry32.exe", true},  {"/opt/office/MSQRY32.EXE", true}, {"C:\\Apps\\QlikSense.exe", true},
            {"/usr/bin/aqv.exe", true},         {"MSQRY32.EXE", false},           {"qv.exe", false},
            {"/usr/bin/qv.exe.bak", false},     {"/usr/bin/isql", false},         {"", false}};
        for (const auto& [path, listed] : cases)
        {
            EXPECT_EQ(listed, DSIDriver::IsListedHostApplication(path)) << path;
        }
    }

    TEST(DSIDriverTest, ConversionFlagsReadTheirProperties)
    {
        ScopedDriverSettings settings;
        TestDriver driver;
        // Of the five flags only TruncateNumStringZero is on by default.
        EXPECT_FALSE(driver.KeepNumStringLeadingZero());
        EXPECT_TRUE(driver.TruncateNumStringZero());
        EXPECT_FALSE(driver.PadLeadingIntervalField());
        EXPECT_FALSE(driver.KeepTimestampStringFractionZero());
        EXPECT_FALSE(driver.KeepTimeStringFractionZero());

        // Each flag is now turned to the opposite of its default, so a getter that reads another
        // flag's property is likely to show up.
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_KEEP_NUM_STRING_LEADING_ZERO, UInt32(1));
        // The value 2 switches this flag off: a non-zero number alone does not count as on.
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_TRUNCATE_NUM_STRING_ZERO, UInt32(2));
        // Stored as UInt16 while the other flags use UInt32, which shows that the getter accepts
        // the narrower type too.
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_PAD_LEADING_INTERVAL_FIELD, UInt16(1));
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_KEEP_TIMESTAMP_STRING_FRACTION_ZERO, UInt32(1));
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_KEEP_TIME_STRING_FRACTION_ZERO, UInt32(1));
        EXPECT_TRUE(driver.KeepNumStringLeadingZero());
        EXPECT_FALSE(driver.TruncateNumStringZero());
        EXPECT_TRUE(driver.PadLeadingIntervalField());
        EXPECT_TRUE(driver.KeepTimestampStringFractionZero());
        EXPECT_TRUE(driver.KeepTimeStringFractionZero());
    }

    TEST(DSIDriverTest, DriverLogIsNamedAfterTheProcessUnlessThePrefixIsOff)
    {
        {
            ScopedDriverSettings settings({{"UseLogPrefix", "false"}, {"LogLevel", "INFO"}});
            TestDriver driver;
            Kelvo::Support::ILogger* log = driver.GetDriverLog();
            // Repeated calls return the same logger, not a new one each time.
            EXPECT_EQ(log, driver.GetDriverLog());
            // An entry is written before the file is looked for, since a log may open its file no
            // earlier than its first write. INFO is the configured level, so the entry passes.
            log->LogInfo("Kelvo::DSI", "Test", "F", "hello");
            EXPECT_TRUE(std::filesystem::exists(settings.LogFolder() / "driver.log"));
            EXPECT_EQ("", DSIDriver::GetDriverLogPrefix());
        }
        {
            ScopedDriverSettings settings(KelvoTest::SettingMap{{"LogLevel", "INFO"}});
            const std::string prefix = DSIDriver::GetDriverLogPrefix();
            // For process 1234 the prefix must end in "_1234_", which keeps the logs of processes
            // running at the same time apart.
            const std::string processPart = "_" + std::to_string(::getpid()) + "_";
            EXPECT_GE(prefix.size(), processPart.size());
            // std::min keeps the start position from wrapping below zero if the prefix is too
            // short. The EXPECT_GE above would report that but not stop the test, and substr would
            // then throw.
            EXPECT_EQ(processPart, prefix.substr(prefix.size() - std::min(prefix.size(), processPart.size())));
            // The prefix is put in front of a file name, so a slash from the executable's path
            // would point the log to a different folder.
            EXPECT_EQ(std::string::npos, prefix.find('/')) << prefix;
            TestDriver driver;
            driver.GetDriverLog()->LogInfo("Kelvo::DSI", "Test", "F", "hello");
            EXPECT_TRUE(std::filesystem::exists(settings.LogFolder() / (prefix + "driver.log")));
        }
    }

    TEST(DSIDriverTest, CredentialFactoriesComeFromTheProcessSecurityObject)
    {
        using Holder = Kelvo::Support::SingletonWrapperT<Kelvo::Support::KelvoSecurity>;
        ScopedDriverSettings settings;
        TestDriver driver;
        // GetInstanceIfSet looks without creating anything. The test needs a process without a
        // security object to reach the failure on the next line.
        ASSERT_EQ(nullptr, Holder::GetInstanceIfSet());
        EXPECT_THROW(driver.CreateCredentialFactory(), std::runtime_error);
        // The holder takes over the raw pointer; DeleteInstance below frees it.
        Holder::SetInstance(new Kelvo::Support::KelvoSecurity());
        EXPECT_NE(nullptr, driver.CreateCredentialFactory());
        // Returns the process to the state the test began with, since the holder is shared by all
        // tests in it.
        Holder::DeleteInstance();
    }

    TEST(DSIDriverTest, ModuleInstanceRecordsTheLibraryFolder)
    {
        ScopedDriverSettings settings;
        TestDriver driver;
        EXPECT_EQ(nullptr, driver.GetModuleInstance());
        // Until a module is set the folder is the empty text.
        EXPECT_EQ(0, driver.GetDriverLibraryFolder().GetLength());

        // Its address serves as a module handle and is only compared.
        int marker = 0;
        driver.SetModuleInstance(&marker);
        EXPECT_EQ(&marker, driver.GetModuleInstance());
        const kelvo_wstring& folder = driver.GetDriverLibraryFolder();
        // SetModuleInstance has also recorded the folder, taken from the directory utility and not
        // from the marker's address.
        EXPECT_EQ(Kelvo::Support::DirectoryUtil::GetDriverLibDirPath().GetAsUTF8(), folder.GetAsUTF8());
        // The closing slash lets a file name be appended directly.
        EXPECT_TRUE(folder.EndsWith(kelvo_wstring(u"/"))) << folder.GetAsUTF8();
    }

    TEST(DSIDriverTest, SharedObjectsAndFactories)
    {
        ScopedDriverSettings settings;
        TestDriver driver;
        const auto first = driver.GetMessageSource();
        const auto second = driver.GetMessageSource();
        ASSERT_TRUE(first);
        // Both calls share one object, compared here by address.
        EXPECT_EQ(first.Get(), second.Get());
        // The driver's own reference and the two here.
        EXPECT_EQ(3u, first->GetRefCount());

        EXPECT_EQ(&driver, driver.CreateServerSemantics()->GetDriver());
        EXPECT_NE(nullptr, driver.CreateODBCSemantics());
        EXPECT_NE(nullptr, driver.CreateUtilityFactory());
        // The base driver offers no extension, so callers have to expect a null pointer.
        EXPECT_EQ(nullptr, driver.GetDriverExtension());

        EXPECT_FALSE(driver.IsShutdownMarked());
        driver.MarkShutdown();
        EXPECT_TRUE(driver.IsShutdownMarked());

        // Declared after the driver and therefore destroyed before it, which matters because the
        // environment refers back to its parent.
        const std::unique_ptr<Kelvo::DSI::IEnvironment> environment = driver.CreateEnvironment();
        EXPECT_EQ(&driver, environment->GetParentDriver());
    }

    TEST(DSIDriverTest, DestructionRemovesTheSpillFolderWithItsFiles)
    {
        ScopedDriverSettings settings;
        TempDir root;
        const std::filesystem::path spill = root.Path() / "spill";
        // One file directly in the folder and one in a subfolder, so the removal has to be
        // recursive.
        root.Write("spill/join-1", "data");
        root.Write("spill/nested/join-2", "data");
        {
            TestDriver driver;
            // The path ends in a slash, the form in which GetChilbertFilePath returns the folder.
            // The driver's destructor at the end of this block does the removal.
            driver.SetChilbertFilePath(kelvo_wstring::CreateFromUTF8(spill.string() + "/"));
        }
        EXPECT_FALSE(std::filesystem::exists(spill));

        // A link in place of the folder is removed neither with nor through it.
        root.Write("target/keep", "data");
        // The path handed over below is the link with a slash at its end, which POSIX resolves to
        // the target folder. A removal that used the path as given would therefore reach
        // target/keep.
        std::filesystem::create_directory_symlink(root.Path() / "target", root.Path() / "link");
        {
            TestDriver driver;
            driver.SetChilbertFilePath(kelvo_wstring::CreateFromUTF8((root.Path() / "link").string() + "/"));
        }
        EXPECT_TRUE(std::filesystem::exists(root.Path() / "target" / "keep"));
    }
}
