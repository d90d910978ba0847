/*
 * These tests pin how encodings are found by number and by name, which converters ICU can open,
 * and how the default and application encodings are chosen. Lookups by name are checked through
 * the error key that ErrorKey returns, so a refused name and an accepted one can be compared as
 * plain strings. The converter test walks the encoding numbers from 0 to ENC_MAX and sends a short
 * text through each converter and back. Tests that change the locale, the environment or the
 * application encoding run in a fresh process, because those are process-wide and would leak into
 * other tests.
 */
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"

#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/Exceptions/StartupInitException.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"
#include "Support/SupportTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        // Runs the call and turns an ErrorException into its message key. Any exception not of
        // that type passes through and fails the test by itself. "no exception" is returned rather
        // than an empty string so that a missing error shows up readably in the failed comparison.
        std::string ErrorKey(const std::function<void()>& in_call)
        {
            try
            {
                in_call();
            }
            catch (const ErrorException& e)
            {
                return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            }
            return "no exception";
        }

        TEST(ICUUtilsTest, ConverterNamesByNumber)
        {
            EXPECT_STREQ("UTF-8", ICUUtils::GetEncoding(ENC_UTF8));
            EXPECT_STREQ("UTF-16LE", ICUUtils::GetEncoding(ENC_UTF16_LE));
            EXPECT_STREQ("cp1252", ICUUtils::GetEncoding(ENC_CP1252));
            EXPECT_STREQ("ibm-5348", ICUUtils::GetEncodingName(ENC_IBM_5348));
            EXPECT_STREQ("td_kanjieuc_0u", ICUUtils::GetEncoding(EncodingType(119)));
            EXPECT_STREQ("CESU-8", ICUUtils::GetEncoding(ENC_MAX));
            // 141 lies beyond ENC_MAX and ENC_INVALID names no encoding. Both must throw rather
            // than index past the known names.
            EXPECT_THROW(ICUUtils::GetEncoding(EncodingType(141)), std::runtime_error);
            EXPECT_THROW(ICUUtils::GetEncoding(ENC_INVALID), std::runtime_error);
        }

        struct NameRow
        {
            const char* m_name;
            std::int32_t m_expected;
        };

        // The expected values are the encoding numbers themselves, so renumbering the encodings
        // breaks these rows. Several names may share a number: "sjis" and "SHIFT-JIS" both give
        // 18.
        const NameRow s_names[] = {
            {"utf-16le", 1},         // case does not matter
            {"UTF-8", 0},
            {"SHIFT-JIS", 18},       // an added alias
            {"jis_encoding", 17},
            {"TIS-620", 90},
            {"ISO-8859-1", 5},       // known to ICU as an alias of latin1
            {"windows-1252", 96},    // ICU lists ibm-5348 first among its aliases
            {"sjis", 18},
            {"EUC-KR", 23},
        };

        TEST(ICUUtilsTest, NamesAndAliasesResolve)
        {
            for (const NameRow& row : s_names)
            {
                SCOPED_TRACE(row.m_name);
                EXPECT_EQ(row.m_expected, ICUUtils::GetEncodingEnum(row.m_name));
            }
            EXPECT_EQ("EncodingNotRecog", ErrorKey([]() { ICUUtils::GetEncodingEnum("no-such-encoding"); }));
            // An empty name is refused with the same key as an unknown one; it does not select a
            // default.
            EXPECT_EQ("EncodingNotRecog", ErrorKey([]() { ICUUtils::GetEncodingEnum(""); }));
        }

        TEST(ICUUtilsTest, ApplicationEncodingNames)
        {
            EXPECT_EQ(ENC_UTF8, AppCharEncodingFromName("utf-8"));
            // A name without a byte order resolves to the little-endian encoding, for UTF-16 here
            // and for UTF-32 on the next line.
            EXPECT_EQ(ENC_UTF16_LE, AppCharEncodingFromName("UTF-16"));
            EXPECT_EQ(ENC_UTF32_LE, AppCharEncodingFromName("Utf-32"));
            EXPECT_EQ(ENC_CP1252, AppCharEncodingFromName("cp1252"));
            EXPECT_EQ("EncodingNotRecog", ErrorKey([]() { AppCharEncodingFromName("UTF-8x"); }));
        }

        // Each encoding's converter, by its own name: every one of them opens in ICU 72
        // except the "td_" converters, which report the converter-creation error.
        TEST(ICUUtilsTest, EveryConverterOpensExceptTheTdOnes)
        {
            IWStringConverter& converter = PlatformHooks::GetWStringConverter();
            // The upper bound is inclusive because ENC_MAX is itself a usable encoding, CESU-8,
            // and not a count.
            for (std::int32_t value = 0; value <= ENC_MAX; ++value)
            {
                const EncodingType encoding = EncodingType(value);
                const std::string name = ICUUtils::GetEncoding(encoding);
                SCOPED_TRACE(name);
                // Searching backwards from position 0 can match at the start alone, so this is a
                // prefix test that does not scan the rest of the name.
                const bool isTd = (0 == name.rfind("td_", 0));
                EXPECT_EQ(!isTd, ICUUtils::CanOpenConverter(encoding));

                char buffer[64];
                // Starts as true so that the later check for false proves that the conversion
                // wrote the flag.
                bool truncated = true;
                try
                {
                    const std::int32_t written =
                        converter.ConvertFromWString(kelvo_wstring(u"A1"), buffer, sizeof(buffer), encoding, &truncated);
                    EXPECT_FALSE(isTd) << "opened a converter that ICU 72 does not carry";
                    EXPECT_FALSE(truncated);
                    // The bytes of "A1" differ between encodings, so the test decodes what was
                    // written and compares the text instead of listing bytes for each encoding.
                    const kelvo_wstring back(buffer, written, encoding);
                    EXPECT_EQ(u"A1", back.GetAsPlatformWString());
                }
                catch (const ErrorException& e)
                {
                    EXPECT_TRUE(isTd) << e.what();
                    EXPECT_EQ(u"ICUCreateUConverterErr", e.GetLocalizableDiagnostic().GetMessageKey().GetAsPlatformWString());
                    // ASSERT rather than EXPECT, because the next check reads element 0 and must
                    // not run on an empty list.
                    ASSERT_EQ(1u, e.GetMessageParameters().size());
                    EXPECT_EQ(name, e.GetMessageParameters()[0].GetAsUTF8());
                    // Decoding fails the same way.
                    EXPECT_EQ("ICUCreateUConverterErr", ErrorKey([&]() { kelvo_wstring("A", 1, encoding); }));
                }
            }
        }

        TEST(ICUUtilsTest, DefaultAnsiEncodingOfTheCLocaleIsUtf8)
        {
            // The child reports by its return value: an empty string means success, and other text
            // describes the failure.
            TestHelpers::RunInFreshProcess([]() -> std::string {
                std::setlocale(LC_ALL, "C");
                return (ENC_UTF8 == ICUUtils::GetDefaultAnsiEncoding()) ? "" : "C locale did not give UTF-8\n";
            });
        }

        TEST(ICUUtilsTest, DefaultAnsiEncodingFollowsTheLocaleCodeSet)
        {
            TestHelpers::RunInFreshProcess([]() -> std::string {
                // setlocale returns null when the system does not have this locale. The test then
                // passes without checking anything, as the locale's absence says nothing about the
                // code.
                if (nullptr == std::setlocale(LC_ALL, "C.UTF-8"))
                {
                    return "";
                }
                return (ENC_UTF8 == ICUUtils::GetDefaultAnsiEncoding()) ? "" : "C.UTF-8 did not give UTF-8\n";
            });
        }

        TEST(ICUUtilsTest, ApplicationEncodingFromTheEnvironment)
        {
            TestHelpers::RunInFreshProcess([]() -> std::string {
                // Failures are gathered in one string so that an early one does not hide those
                // after it.
                std::string failures;
                ::unsetenv("KELVO_APP_ANSI_ENCODING");
                if (ENC_INVALID != PlatformHooks::GetAppCharEncodingFromEnvironment())
                {
                    failures += "unset variable\n";
                }
                ::setenv("KELVO_APP_ANSI_ENCODING", "", 1);
                // An empty variable counts as unset: both give ENC_INVALID, which means that the
                // environment makes no choice, not that an error occurred.
                if (ENC_INVALID != PlatformHooks::GetAppCharEncodingFromEnvironment())
                {
                    failures += "empty variable\n";
                }
                ::setenv("KELVO_APP_ANSI_ENCODING", "windows-1252", 1);
                if (ENC_IBM_5348 != PlatformHooks::GetAppCharEncodingFromEnvironment())
                {
                    failures += "windows-1252\n";
                }
                ::setenv("KELVO_APP_ANSI_ENCODING", "no-such-encoding", 1);
                try
                {
                    // A name that is set but unknown throws instead of giving ENC_INVALID, so a
                    // typing error cannot silently fall back to the locale.
                    PlatformHooks::GetAppCharEncodingFromEnvironment();
                    failures += "an illegal name was accepted\n";
                }
                catch (const StartupInitException& e)
                {
                    // The text is compared in full because it has to quote the rejected name.
                    if (std::string(e.what()) !=
                        "KelvoSettingReader::GetAppCharEncoding(): \"no-such-encoding\" is not a legal encoding.")
                    {
                        failures += std::string("wrong text: ") + e.what() + "\n";
                    }
                }
                // Without the variable the locale decides: the C locale reads as UTF-8.
                ::unsetenv("KELVO_APP_ANSI_ENCODING");
                std::setlocale(LC_ALL, "C");
                // This successful call also sets the value that the refusal below must leave in
                // place, so it has to come first.
                kelvo_wstring::InitializeAppCharEncoding();
                if (ENC_UTF8 != kelvo_wstring::GetAppCharEncoding())
                {
                    failures += "C locale application encoding\n";
                }
                // An encoding whose converter ICU lacks is refused at start-up.
                ::setenv("KELVO_APP_ANSI_ENCODING", "td_latin1_0a", 1);
                try
                {
                    kelvo_wstring::InitializeAppCharEncoding();
                    failures += "an application encoding without converter was accepted\n";
                }
                catch (const StartupInitException&)
                {
                }
                // Still UTF-8 from the earlier call: the converter has to be tried before the new
                // encoding is stored.
                if (ENC_UTF8 != kelvo_wstring::GetAppCharEncoding())
                {
                    failures += "a refused encoding replaced the previous one\n";
                }
                return failures;
            });
        }
    }
}
