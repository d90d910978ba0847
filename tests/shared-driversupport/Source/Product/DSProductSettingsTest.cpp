#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Product/DSProductHelper.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::EncryptProductText;
    using KelvoTest::RunInOwnProcess;

    using ProductMap = std::map<kelvo_wstring, kelvo_wstring>;

    std::string Value(const ProductMap& in_map, const char16_t* in_key)
    {
        const auto found = in_map.find(kelvo_wstring(in_key));
        return (in_map.end() == found) ? "<absent>" : found->second.GetAsUTF8();
    }

    std::string Text(const kelvo_wstring& in_text)
    {
        return in_text.IsNull() ? "<NULL>" : in_text.GetAsUTF8();
    }

    const char* const PRODUCT_DOCUMENT =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<product>\n"
        "  <driver-name>A B</driver-name>\n"
        "  <vendor-name>Vend</vendor-name>\n"
        "  <version-number>2.12.1.1001</version-number>\n"
        "  <driver-log-file-name-prefix>drvlog</driver-log-file-name-prefix>\n"
        "  <check-cert-revocation>false</check-cert-revocation>\n"
        "  <use-system-trust-store>true</use-system-trust-store>\n"
        "  <access-mode>rw</access-mode>\n"
        "  <bool1>TRUE</bool1><bool2>False</bool2><bool3>yes</bool3><bool4>0</bool4>\n"
        "</product>\n";

    TEST(DSProductDocumentTest, ElementsBecomeTrimmedSettings)
    {
        ProductMap map;
        DSProductSettings::ParseProductDocument(
            "<p>\n  <dup>first</dup><dup>second</dup>\n"
            "  <spaced>\n  value  \n</spaced>\n"
            "  <Driver-Name>upper</Driver-Name>\n"
            "  <a>x<b>y</b></a>\n"
            "  <attr name=\"ignored\">kept</attr>\n"
            "</p>",
            map);
        EXPECT_EQ("second", Value(map, u"dup"));
        EXPECT_EQ("value", Value(map, u"spaced"));
        EXPECT_EQ("upper", Value(map, u"Driver-Name"));
        EXPECT_EQ("<absent>", Value(map, u"driver-name"));
        EXPECT_EQ("xy", Value(map, u"b"));
        EXPECT_EQ("<absent>", Value(map, u"a"));
        EXPECT_EQ("kept", Value(map, u"attr"));
    }

    TEST(DSProductDocumentTest, MalformedDocumentKeepsCompletedEntries)
    {
        ProductMap map;
        DSProductSettings::ParseProductDocument("<p><one>1</one><two>2</tw", map);
        EXPECT_EQ("1", Value(map, u"one"));
        EXPECT_EQ("<absent>", Value(map, u"two"));
    }

    TEST(DSProductDocumentTest, DecryptionIsAllOrNothing)
    {
        const std::string document = PRODUCT_DOCUMENT;
        const std::string cipher = EncryptProductText(document);
        std::string plain;
        ASSERT_TRUE(DSProductSettings::DecryptProductFile(cipher, plain));
        EXPECT_EQ(document, plain);

        // One cipher block (plain text under 16 bytes) is read too.
        ASSERT_TRUE(DSProductSettings::DecryptProductFile(EncryptProductText("<a>b</a>"), plain));
        EXPECT_EQ("<a>b</a>", plain);

        struct Case
        {
            const char* m_name;
            std::string m_cipher;
        };
        const Case cases[] = {
            {"truncated", cipher.substr(0, cipher.size() - 5)},
            {"one byte", cipher.substr(0, 1)},
            {"empty", ""},
            {"other key",
             EncryptProductText("<p><driver-name>X</driver-name></p>", "an-entirely-different-passphrase", "0011223344556677")}};
        for (const Case& testCase : cases)
        {
            plain = "stale";
            const bool decrypted = DSProductSettings::DecryptProductFile(testCase.m_cipher, plain);
            if (decrypted)
            {
                // A wrong key passes the padding check now and then; its text is never a
                // document.
                ProductMap map;
                DSProductSettings::ParseProductDocument(plain, map);
                EXPECT_EQ("<absent>", Value(map, u"driver-name")) << testCase.m_name;
            }
            else
            {
                EXPECT_EQ("", plain) << testCase.m_name;
            }
        }
        EXPECT_FALSE(DSProductSettings::DecryptProductFile(cipher.substr(0, cipher.size() - 5), plain));
    }

    TEST(DSProductDocumentTest, IniFileNamesFromVendorDriverAndSuffix)
    {
        const kelvo_wstring suffix(u".quarventisodbc.ini");
        EXPECT_EQ("kelvo.quarventisodbc.ini",
                  DSProductSettings::BuildIniFileName(kelvo_wstring(u"Kelvo"), kelvo_wstring(u"Anything"), &suffix).GetAsUTF8());
        EXPECT_EQ("kelvo.sampleociodbc.ini", DSProductSettings::BuildIniFileName(
                                                  kelvo_wstring(u"Kelvo"), kelvo_wstring(u"Kelvo Sample OCI ODBC Driver"), nullptr)
                                                  .GetAsUTF8());
    }

    TEST(DSProductSettingsTest, ProductFileIsReadBackOncePerProcess)
    {
        RunInOwnProcess([] {
            const KelvoTest::ScopedProductFile file(EncryptProductText(PRODUCT_DOCUMENT));
            DSProductSettings::Initialize(file.Name(), kelvo_wstring(u"Default Driver"), kelvo_wstring(u"1.0.0.0"), nullptr,
                                          kelvo_wstring(u"DefVendor"));
            EXPECT_EQ("A B", Text(DSProductSettings::GetDriverName()));
            EXPECT_EQ("Vend", Text(DSProductSettings::GetVendorName()));
            EXPECT_EQ("2.12.1.1001", Text(DSProductSettings::GetVersionNumber()));
            EXPECT_EQ("<NULL>", Text(DSProductSettings::GetSetting(kelvo_wstring(u"Driver-Name"))));
            EXPECT_EQ("drvlog.log", Text(DSProductSettings::GetDriverLogFileName()));
            EXPECT_EQ("ab_connection_7.log", Text(DSProductSettings::GetConnectionLogFileName(7)));
            EXPECT_EQ("AB/2.12 (GPN:Kelvo;E)", Text(DSProductSettings::BuildUserAgent(kelvo_wstring(u"E"), kelvo_wstring())));
            EXPECT_EQ("AB/2.12 (GPN:Kelvo;) sfx",
                      Text(DSProductSettings::BuildUserAgent(kelvo_wstring(u""), kelvo_wstring(u" sfx"))));
            EXPECT_TRUE(DSProductSettings::IsCheckCertRevocationEnabled());
            EXPECT_FALSE(DSProductSettings::UseSystemTrustStore());
            EXPECT_EQ("vend.ab.ini", Kelvo::Support::KelvoSettingReader::GetSettingsFileName().GetAsUTF8());

            const std::pair<const char16_t*, int> booleans[] = {
                {u"bool1", 1}, {u"bool2", 0}, {u"bool3", -1}, {u"bool4", 0}, {u"absent", -1}};
            for (const auto& [key, expected] : booleans)
            {
                bool value = true;
                const bool recognised = DSProductSettings::GetBoolSetting(kelvo_wstring(key), value);
                EXPECT_EQ(expected >= 0, recognised) << kelvo_wstring(key).GetAsUTF8();
                EXPECT_EQ(expected != 0, value) << kelvo_wstring(key).GetAsUTF8();
            }

            KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
            DSProductHelper::LogProductInfo(&logger);
            const auto entries = logger.Entries();
            ASSERT_EQ(5u, entries.size());
            EXPECT_EQ("Vendor name: Vend", entries[0].m_message);
            EXPECT_EQ("Driver name: A B", entries[1].m_message);
            EXPECT_EQ("Driver version: 2.12.1.1001", entries[2].m_message);
            EXPECT_EQ("Driver is read-write", entries[3].m_message);
            EXPECT_NE(std::string::npos, entries[4].m_message.find(" loaded this 64-bit driver"));
            EXPECT_EQ("DSProductHelper", entries[0].m_className);
            EXPECT_EQ("LogProductInfo", entries[0].m_functionName);
        });
    }

    TEST(DSProductSettingsTest, BrokenProductFilesGiveTheDefaults)
    {
        const std::string cipher = EncryptProductText(PRODUCT_DOCUMENT);
        for (const std::string& content : {cipher.substr(0, cipher.size() - 5), std::string("not encrypted at all"),
                                           std::string("<missing>")})
        {
            RunInOwnProcess([&content] {
                std::unique_ptr<KelvoTest::ScopedProductFile> file;
                kelvo_wstring name(u"kelvo-test-no-such-product.did");
                if ("<missing>" != content)
                {
                    file = std::make_unique<KelvoTest::ScopedProductFile>(content);
                    name = file->Name();
                }
                DSProductSettings::Initialize(name, kelvo_wstring(u"My Driver 2.0"), kelvo_wstring(u"3.4.5.6"), nullptr,
                                              kelvo_wstring(u"DefVendor"));
                EXPECT_EQ("My Driver 2.0", Text(DSProductSettings::GetDriverName()));
                EXPECT_EQ("DefVendor", Text(DSProductSettings::GetVendorName()));
                EXPECT_EQ("mydriver2.0.log", Text(DSProductSettings::GetDriverLogFileName()));
                EXPECT_EQ("mydriver2.0_connection_7.log", Text(DSProductSettings::GetConnectionLogFileName(7)));
                EXPECT_EQ("MyDriver2.0/3.4 (GPN:Kelvo;)", Text(DSProductSettings::BuildUserAgent(kelvo_wstring(), kelvo_wstring())));
                EXPECT_TRUE(DSProductSettings::IsCheckCertRevocationEnabled());
                EXPECT_FALSE(DSProductSettings::UseSystemTrustStore());
            });
        }
    }

    TEST(DSProductSettingsTest, DriverWideValuesOverlayTheIniFileOnTheRegistry)
    {
        RunInOwnProcess([] {
            const KelvoTest::ScopedHives hives;
            using Kelvo::Support::RegistryValue;
            const kelvo_wstring keyPath(u"SOFTWARE\\Vend\\Drv\\Driver");
            ASSERT_TRUE(Kelvo::Support::Registry::SetValue(Kelvo::Support::HIVE_LOCAL_MACHINE, keyPath,
                                                           RegistryValue::MakeString(kelvo_wstring(u"Key1"), kelvo_wstring(u"reg1")))
                            .IsSuccess());
            ASSERT_TRUE(Kelvo::Support::Registry::SetValue(Kelvo::Support::HIVE_LOCAL_MACHINE, keyPath,
                                                           RegistryValue::MakeString(kelvo_wstring(u"Key2"), kelvo_wstring(u"reg2")))
                            .IsSuccess());
            const std::filesystem::path ini = hives.Folder().Write("drv.ini", "[Driver]\nkey2=ini2\nKey3=ini3\n[Other]\nKey4=x\n");

            DSProductSettings::Initialize(kelvo_wstring(u"kelvo-test-no-such-product.did"), kelvo_wstring(u"Drv"),
                                          kelvo_wstring(u"1.0"), nullptr, kelvo_wstring(u"Vend"));
            Kelvo::Support::KelvoSettingReader::SetSettingsFileName(kelvo_wstring::CreateFromUTF8(ini.string()));

            for (const bool folded : {false, true})
            {
                EXPECT_EQ("reg1", Text(DSProductSettings::GetDriverWideRegistryValue(kelvo_wstring(u"KEY1"), folded)));
                EXPECT_EQ("ini2", Text(DSProductSettings::GetDriverWideRegistryValue(kelvo_wstring(u"Key2"), folded)));
                EXPECT_EQ("ini3", Text(DSProductSettings::GetDriverWideRegistryValue(kelvo_wstring(u"key3"), folded)));
                EXPECT_EQ("<NULL>", Text(DSProductSettings::GetDriverWideRegistryValue(kelvo_wstring(u"Key4"), folded)));
                EXPECT_EQ("dflt", Text(DSProductSettings::GetDriverWideRegistryValueOr(kelvo_wstring(u"Key4"),
                                                                                       kelvo_wstring(u"dflt"), folded)));
                EXPECT_EQ(3u, DSProductSettings::GetDriverWideRegistryMap(folded).size());
                // Keys keep the case they were written in (the registry's where both have one).
                std::vector<std::string> keys;
                for (const auto& entry : DSProductSettings::GetDriverWideRegistryMap(folded))
                {
                    keys.push_back(entry.first.GetAsUTF8());
                }
                EXPECT_EQ((std::vector<std::string>{"Key1", "Key2", "Key3"}), keys);
            }
        });
    }

    TEST(DSProductSettingsTest, ModuleFactsComeFromTheLibraryHoldingTheCode)
    {
        const kelvo_wstring directory = DSProductSettings::GetModuleDirectory();
        ASSERT_GT(directory.GetLength(), 0);
        EXPECT_EQ('/', directory.GetAsUTF8().back());
        EXPECT_TRUE(std::filesystem::is_directory(directory.GetAsUTF8()));
        EXPECT_NE(nullptr, DSProductSettings::GetModuleInstance());
        static const char anchor = 0;
        DSProductSettings::SetModuleInstance(&anchor);
        EXPECT_EQ(&anchor, DSProductSettings::GetModuleInstance());
        EXPECT_EQ(&anchor, *DSProductSettings::GetModuleInstancePtr());
        DSProductSettings::SetModuleInstance(nullptr);
    }
}
