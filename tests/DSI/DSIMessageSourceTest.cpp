/*
 * Tests DSIMessageSource, first its parameter substitution on plain strings, then its loading of
 * messages from XML files. The file tests share a fixture that writes an en-US ODBCMessages file
 * to a temporary folder and names that folder in the driver settings. A source reads a file as far
 * as a request needs, caches what it read, and drops the cache when the settings reader reports a
 * changed folder. The tests follow that path through found, missing and broken files, and end with
 * how a source's reference count ties in with its listening to the settings.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/DSIMessageSource.h"
#include "DSITestSupport.h"
#include "Support/RecordingLogger.h"

namespace
{
    using Kelvo::DSI::DSIException;
    using Kelvo::DSI::DSIMessageSource;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::KelvoSettingReader;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::ErrorElement;
    using KelvoTest::MessageFile;
    using KelvoTest::RecordingLogger;
    using KelvoTest::ScopedDriverSettings;
    using KelvoTest::ScopedSink;
    using ::testing::HasSubstr;

    // Takes UTF-16 literals so that a test can list its parameters inline, as in Params({u"A",
    // u"B"}).
    std::vector<kelvo_wstring> Params(std::initializer_list<const char16_t*> in_texts)
    {
        std::vector<kelvo_wstring> parameters;
        for (const char16_t* text : in_texts)
        {
            parameters.emplace_back(text);
        }
        return parameters;
    }

    // Keeps the logged order, so a result can be compared with a full list of expected messages or
    // just checked for being empty.
    std::vector<std::string> MessagesOf(const RecordingLogger& in_logger, const std::string& in_operation)
    {
        std::vector<std::string> messages;
        for (const RecordingLogger::Entry& entry : in_logger.Entries())
        {
            if (entry.m_operation == in_operation)
            {
                messages.push_back(entry.m_message);
            }
        }
        return messages;
    }

    // Parameter substitution ---------------------------------------------------------------

    struct ParameterCase
    {
        const char16_t* m_text;
        std::vector<kelvo_wstring> m_parameters;
        const char16_t* m_expected;
        // The complete list in logged order: an empty one means that no warning may be logged.
        std::vector<std::string> m_warnings;
        // True when the text between two percent signs cannot be turned into a number, which is
        // seen as a LogErrorException entry and not as a warning.
        bool m_expectsConversionFailure;
    };

    class ParameterizedMessageTest : public ::testing::TestWithParam<ParameterCase>
    {
    };

    TEST_P(ParameterizedMessageTest, SubstitutesMarkersAndLogsMisuse)
    {
        const ParameterCase& testCase = GetParam();
        RecordingLogger logger;
        ScopedSink sink(logger);

        // A static call on strings alone, so these cases need neither message files nor settings.
        const kelvo_wstring result =
            DSIMessageSource::GetParameterizedMessage(kelvo_wstring(testCase.m_text), testCase.m_parameters);

        // Compared as UTF-8 so that a failing case prints readable text.
        EXPECT_EQ(kelvo_wstring(testCase.m_expected).GetAsUTF8(), result.GetAsUTF8());
        EXPECT_EQ(testCase.m_warnings, MessagesOf(logger, "LogWarning"));
        for (const RecordingLogger::Entry& entry : logger.Entries())
        {
            EXPECT_EQ("Kelvo::DSI", entry.m_namespace);
            EXPECT_EQ("DSIMessageSource", entry.m_className);
        }
        EXPECT_EQ(testCase.m_expectsConversionFailure, !MessagesOf(logger, "LogErrorException").empty());
    }

    // Markers count from 1, the indexes in the warnings from 0: with just "A" given, %2% stays as
    // written and is reported as index 1. For %-1% the index is -1 - 1 = -2, which prints as
    // 4294967294 in unsigned 32 bits. In "%%1%" nothing stands between the first two signs, so
    // that conversion fails, the first sign is kept and the second opens %1%, giving "%A". A lone
    // sign, as in "100% sure", is plain text. The warnings name the message by its tag and code
    // when it has them, otherwise as <Unknown>.
    INSTANTIATE_TEST_SUITE_P(
        Markers,
        ParameterizedMessageTest,
        ::testing::Values(
            ParameterCase{u"%1% and later %2%", Params({u"A", u"B"}), u"A and later B", {}, false},
            ParameterCase{u"%1% and later %2%",
                          Params({u"A"}),
                          u"A and later %2%",
                          {"The parameter with index = 1 is out of range in error message <Unknown>."},
                          false},
            ParameterCase{u"%2% then %1%", Params({u"A", u"B"}), u"B then A", {}, false},
            ParameterCase{u"[Kelvo][ODBC] (42) %1%, %1%",
                          Params({u"A"}),
                          u"[Kelvo][ODBC] (42) A, A",
                          {"The parameter with index = 0 has been used multiple times in error message "
                           "[Kelvo][ODBC] (42)."},
                          false},
            ParameterCase{u"only %1%",
                          Params({u"A", u"B"}),
                          u"only A",
                          {"The parameter with index = 1 has not been used in error message <Unknown>."},
                          false},
            ParameterCase{u"100% sure", {}, u"100% sure", {}, false},
            ParameterCase{u"%x% %1%", Params({u"A"}), u"%x% A", {}, true},
            ParameterCase{u"%0%", {}, u"%0%", {}, false},
            ParameterCase{u"%-1%",
                          {},
                          u"%-1%",
                          {"The parameter with index = 4294967294 is out of range in error message <Unknown>."},
                          false},
            ParameterCase{u"%%1%", Params({u"A"}), u"%A", {}, true},
            ParameterCase{u"<%1%>", {kelvo_wstring()}, u"<>", {}, false},
            ParameterCase{u"%99999999999% x", {}, u"%99999999999% x", {}, true}));

    // Messages from files ------------------------------------------------------------------

    constexpr const char* ODBC_ERRORS_EN =
        "    <Error Key=\"InvalidConnStr\" NativeErrorCode=\"11560\" Params=\"1\">Invalid connection string: %1%."
        "</Error>\n"
        "    <Error Key=\"Plain\" NativeErrorCode=\"7\" Component=\"Other\">Nothing to fill: %1%.</Error>\n"
        "    <Error Key=\"InvalidConnStr\" NativeErrorCode=\"1\">A second definition loses.</Error>\n";

    // Gives each test a message folder that the driver settings already point to, plus helpers
    // that make a source and load a text from it.
    class MessageFilesTest : public ::testing::Test
    {
    protected:
        MessageFilesTest() : m_settings({{"ERRORMESSAGESPATH", m_messages.Folder()}})
        {
            // This file answers for component 1. It defines InvalidConnStr twice, where the first
            // definition counts, and gives Plain a component name that differs from the package
            // default.
            m_messages.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, ODBC_ERRORS_EN));
        }

        // Made by the test and not by the fixture, so that a test can change files or settings
        // before the source exists.
        SharedPtr<DSIMessageSource> NewSource(bool in_prefixWithVendor = true)
        {
            // The returned pointer is the sole holder of the new source, which the reference count
            // test relies on.
            return SharedPtr<DSIMessageSource>(new DSIMessageSource(in_prefixWithVendor));
        }

        // Loads with parameters, so the markers in the text are filled. The native code is handed
        // out just when the caller asks for it.
        std::string Load(DSIMessageSource& io_source, const std::string& in_locale, const char16_t* in_key,
                         std::int32_t in_componentId, const std::vector<kelvo_wstring>& in_parameters,
                         std::int32_t* out_code = nullptr)
        {
            kelvo_wstring text;
            std::int32_t code = 0;
            io_source.LoadMessage(in_locale, kelvo_wstring(in_key), in_componentId, in_parameters, text, code);
            if (nullptr != out_code)
            {
                *out_code = code;
            }
            return text.GetAsUTF8();
        }

        // Loads through the overload without parameters, which leaves markers such as %1% in the
        // text as they are.
        std::string LoadUnfilled(DSIMessageSource& io_source, const std::string& in_locale, const char16_t* in_key,
                                 std::int32_t in_componentId, std::int32_t* out_code = nullptr)
        {
            kelvo_wstring text;
            std::int32_t code = 0;
            io_source.LoadMessage(in_locale, kelvo_wstring(in_key), in_componentId, text, code);
            if (nullptr != out_code)
            {
                *out_code = code;
            }
            return text.GetAsUTF8();
        }

        // Has to come before m_settings, whose initialiser in the constructor uses this folder's
        // path.
        KelvoTest::TempDir m_messages;
        ScopedDriverSettings m_settings;
    };

    TEST_F(MessageFilesTest, TextCarriesVendorComponentAndCodeWithParametersFilled)
    {
        SharedPtr<DSIMessageSource> source = NewSource();
        std::int32_t code = 0;
        // The parts in order are the vendor name, the package's default component, the native code
        // in parentheses, and the text with %1% replaced by "DSN=x". No vendor name was set, so
        // "Kelvo" is what a new source starts with.
        EXPECT_EQ("[Kelvo][ODBC] (11560) Invalid connection string: DSN=x.",
                  Load(*source, "en-US", u"InvalidConnStr", 1, Params({u"DSN=x"}), &code));
        EXPECT_EQ(11560, code);

        // The Error's own component names the tag; the text is kept as written without
        // parameters.
        EXPECT_EQ("[Kelvo][Other] (7) Nothing to fill: %1%.", LoadUnfilled(*source, "en-US", u"Plain", 1, &code));
        EXPECT_EQ(7, code);
        // This call takes no locale. It gives 11560 and not 1, so the first of the two definitions
        // counts here as well.
        EXPECT_EQ(11560, source->GetNativeErrorCode(kelvo_wstring(u"InvalidConnStr"), 1));
    }

    TEST_F(MessageFilesTest, VendorTagFollowsTheNameAndTheFlag)
    {
        SharedPtr<DSIMessageSource> source = NewSource();
        // Set before the first load, so the text is built with the new name from the start.
        source->SetVendorName(kelvo_wstring(u"Acme"));
        EXPECT_EQ("[Acme][ODBC] (11560) Invalid connection string: x.",
                  Load(*source, "en-US", u"InvalidConnStr", 1, Params({u"x"})));

        // With the flag off the vendor tag is left out, although the source still has its initial
        // vendor name.
        SharedPtr<DSIMessageSource> untagged = NewSource(false);
        EXPECT_EQ("[ODBC] (11560) Invalid connection string: x.",
                  Load(*untagged, "en-US", u"InvalidConnStr", 1, Params({u"x"})));
    }

    TEST_F(MessageFilesTest, MissingMessagesGetTheFallbackUnchanged)
    {
        SharedPtr<DSIMessageSource> source = NewSource();
        const std::string path = m_messages.Folder() + "en-US/ODBCMessages.xml";
        std::int32_t code = 0;

        // The key itself contains %1% and parameters are given, yet it comes out as 'Nope%1%': the
        // fallback text does not go through parameter substitution. The parameters are just
        // listed.
        EXPECT_EQ("[Kelvo][DSI] An error occurred while attempting to retrieve the error message for key 'Nope%1%' "
                  "with message parameters ['a', 'b'] and component ID 1: Message not found in file \"" +
                      path + "\"",
                  Load(*source, "en-US", u"Nope%1%", 1, Params({u"a", u"b"}), &code));
        EXPECT_EQ(-1, code);
        // A missing message yields the same -1 here as it does through LoadMessage, and no
        // exception.
        EXPECT_EQ(-1, source->GetNativeErrorCode(kelvo_wstring(u"Nope"), 1));

        // Component 9 has no file name mapped to it, so the lookup ends before a file comes into
        // play and the text names no path.
        EXPECT_EQ("[Kelvo][DSI] An error occurred while attempting to retrieve the error message for key 'Key' and "
                  "component ID 9: Invalid source component ID: 9",
                  LoadUnfilled(*source, "en-US", u"Key", 9, &code));
        EXPECT_EQ(-1, code);

        // Component 4 is mapped to SQLEngineMessages, but neither candidate file was written. The
        // text lists both paths in full: the locale as a folder, and the locale as a suffix of the
        // file name.
        EXPECT_EQ("[Kelvo][DSI] An error occurred while attempting to retrieve the error message for key 'Key' and "
                  "component ID 4: Could not open error message files - Check that \"" +
                      m_messages.Folder() + "en-US/SQLEngineMessages.xml\" or \"" + m_messages.Folder() +
                      "SQLEngineMessages_en-US.xml\" exists and are accessible.",
                  LoadUnfilled(*source, "en-US", u"Key", 4, &code));
        EXPECT_EQ(-1, code);
    }

    TEST_F(MessageFilesTest, SecondCandidateAndLocalesAreFound)
    {
        // Written straight into the message folder with the locale in its name. There is no de-DE
        // folder, so the source has to go on to the second candidate.
        m_messages.Write("ODBCMessages_de-DE.xml",
                         MessageFile("ODBC", 1, ErrorElement("InvalidConnStr", 11560, "Ungültig: %1%.")));
        SharedPtr<DSIMessageSource> source = NewSource();
        EXPECT_EQ("[Kelvo][ODBC] (11560) Ungültig: x.", Load(*source, "de-DE", u"InvalidConnStr", 1, Params({u"x"})));
        // Each locale has its own files.
        EXPECT_THAT(Load(*source, "fr-FR", u"InvalidConnStr", 1, Params({u"x"})),
                    HasSubstr("Could not open error message files"));
    }

    TEST_F(MessageFilesTest, FileNamesAreCaseSensitive)
    {
        KelvoTest::TempDir lowerCase;
        // Differs from the expected ODBCMessages.xml in case alone and holds the key that is asked
        // for, so a match that ignored case would return "found".
        lowerCase.Write("en-US/odbcmessages.xml",
                        MessageFile("ODBC", 1, ErrorElement("InvalidConnStr", 11560, "found")));
        // Applied before the source is made, because applying settings starts the reader over
        // without the listeners it had.
        m_settings.Apply({{"ERRORMESSAGESPATH", lowerCase.Folder()}});

        SharedPtr<DSIMessageSource> source = NewSource();
        EXPECT_THAT(LoadUnfilled(*source, "en-US", u"InvalidConnStr", 1),
                    HasSubstr("Could not open error message files"));
    }

    TEST_F(MessageFilesTest, LocalesCannotLeaveTheMessageFolder)
    {
        // A locale of ".." would name the folder's parent.
        const KelvoTest::TempDir& root = m_settings.Folder();
        // The bait: with the message folder set to "messages/" below this root, a locale of ".."
        // would give messages/../ODBCMessages.xml, which is this file.
        root.Write("ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("InvalidConnStr", 1, "outside")));
        m_settings.Apply({{"ERRORMESSAGESPATH", root.Folder() + "messages/"}});

        SharedPtr<DSIMessageSource> source = NewSource();
        // The first locale climbs out directly, the second climbs out and comes back, and the
        // third goes down and up again without leaving the folder. All three must end as if there
        // were no file.
        for (const char* locale : {"..", "../messages", "en-US/.."})
        {
            EXPECT_THAT(LoadUnfilled(*source, locale, u"InvalidConnStr", 1), HasSubstr("Could not open")) << locale;
        }
    }

    TEST_F(MessageFilesTest, DriverFilesAreRegisteredOncePerComponent)
    {
        m_messages.Write("en-US/TolvaMessages.xml", MessageFile("Tolva", 20, ErrorElement("Hello", 5, "Hi %1%")));
        SharedPtr<DSIMessageSource> source = NewSource();
        // Ties component 20 to the file name without its folder or extension; the locale is added
        // when a message is loaded.
        source->RegisterMessages("TolvaMessages", 20);
        EXPECT_EQ("[Kelvo][Tolva] (5) Hi you", Load(*source, "en-US", u"Hello", 20, Params({u"you"})));

        struct DuplicateCase
        {
            // The component to register a second time, followed by the expected exception
            // parameters: its ID, the refused file name and the name that already holds it.
            std::int32_t m_component;
            std::vector<std::string> m_parameters;
        };
        // Component 20 was registered a few lines above, while 2 is mapped to ODBCMessages from
        // the start. Both must be refused in the same way.
        for (const DuplicateCase& duplicate :
             {DuplicateCase{20, {"20", "Other", "TolvaMessages"}}, DuplicateCase{2, {"2", "Other", "ODBCMessages"}}})
        {
            try
            {
                source->RegisterMessages("Other", duplicate.m_component);
                ADD_FAILURE() << "no exception for component " << duplicate.m_component;
            }
            catch (const DSIException& exception)
            {
                EXPECT_EQ("DuplicateComponentErr", exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                // The exception names the component that reports the error, not the one whose
                // registration was refused; that one is in the parameters.
                EXPECT_EQ(Kelvo::Support::DSI_ERROR, exception.GetComponentId());
                std::vector<std::string> parameters;
                for (const kelvo_wstring& parameter : exception.GetMessageParameters())
                {
                    parameters.push_back(parameter.GetAsUTF8());
                }
                EXPECT_EQ(duplicate.m_parameters, parameters);
            }
        }
    }

    TEST_F(MessageFilesTest, BrokenFilesKeepWhatWasReadAndReportTheFault)
    {
        // The unexpected element stands between two valid messages, so one of them can be read
        // before the parser meets the fault and the other cannot.
        m_messages.Write("en-US/ODBCMessages.xml",
                         "<Messages><Package DefaultComponent=\"ODBC\" ID=\"1\">" +
                             ErrorElement("Before", 1, "read before the fault") +
                             "<Stray/>" + ErrorElement("After", 2, "never read") + "</Package></Messages>");
        RecordingLogger logger;
        ScopedSink sink(logger);
        SharedPtr<DSIMessageSource> source = NewSource();

        // The file is parsed only as far as the message asked for: the fault lies beyond.
        EXPECT_EQ("[Kelvo][ODBC] (1) read before the fault", LoadUnfilled(*source, "en-US", u"Before", 1));
        // An empty error log shows that parsing stopped at "Before" and had not yet reached the
        // stray element.
        EXPECT_TRUE(MessagesOf(logger, "LogError").empty());

        // "After" is in the file but behind the fault, so the reason given is the parse failure
        // and not a missing message.
        EXPECT_THAT(LoadUnfilled(*source, "en-US", u"After", 1),
                    HasSubstr("component ID 1: XML_Parse() failed while parsing error message file."));
        // Looks for one matching line among those logged, so further error lines would not fail
        // the test.
        EXPECT_THAT(MessagesOf(logger, "LogError"),
                    ::testing::Contains(HasSubstr("in_messageID='After' in_messageParameters=[] "
                                                  "in_sourceComponentID=1 : XML_Parse() failed")));
        // Reading "After" ran into the fault, and that must not cost the messages already cached.
        EXPECT_EQ("[Kelvo][ODBC] (1) read before the fault", LoadUnfilled(*source, "en-US", u"Before", 1));

        // The fault does not hide the file for good: the next request reads it again.
        m_messages.Write("en-US/ODBCMessages.xml",
                         MessageFile("ODBC", 1,
                                     ErrorElement("Before", 7, "replaced") + ErrorElement("After", 2, "now read")));
        // "After" is not cached, so this request goes back to the file and finds the replaced
        // version.
        EXPECT_EQ("[Kelvo][ODBC] (2) now read", LoadUnfilled(*source, "en-US", u"After", 1));
        // The new file gives "Before" the code 7, but the cached text with code 1 is still
        // returned. Reading a file again adds what was missing and does not replace what is
        // cached; that takes a reset.
        EXPECT_EQ("[Kelvo][ODBC] (1) read before the fault", LoadUnfilled(*source, "en-US", u"Before", 1));
    }

    TEST_F(MessageFilesTest, ResetOnSettingChangeReadsTheFilesAgain)
    {
        SharedPtr<DSIMessageSource> source = NewSource();
        // Puts the message in the cache, without which the next lookups would prove nothing about
        // keeping it.
        EXPECT_THAT(LoadUnfilled(*source, "en-US", u"InvalidConnStr", 1), HasSubstr("Invalid connection string"));

        m_messages.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("InvalidConnStr", 3, "v2")));
        // Read once, kept until told.
        EXPECT_THAT(LoadUnfilled(*source, "en-US", u"InvalidConnStr", 1), HasSubstr("Invalid connection string"));
        // Called directly in place of the settings reader. The two values just have to differ; the
        // folder itself is still the one in the settings.
        source->OnSettingChanged("ERRORMESSAGESPATH", "old", "new");
        EXPECT_EQ("[Kelvo][ODBC] (3) v2", LoadUnfilled(*source, "en-US", u"InvalidConnStr", 1));

        // The source listens for its own setting alone and refuses a call about another one.
        EXPECT_THROW(source->OnSettingChanged("LogLevel", "1", "2"), std::runtime_error);
        // A call that reports no actual change is refused too, so a caller must compare the values
        // first.
        EXPECT_THROW(source->OnSettingChanged("ERRORMESSAGESPATH", "same", "same"), std::runtime_error);
    }

    TEST_F(MessageFilesTest, ChangedMessageFolderSettingIsReadThroughTheListener)
    {
        SharedPtr<DSIMessageSource> source = NewSource();
        EXPECT_THAT(LoadUnfilled(*source, "en-US", u"InvalidConnStr", 1), HasSubstr("Invalid connection string"));

        // Another folder.
        KelvoTest::TempDir other;
        // Same key as in the first folder but with code 8, so the result tells which folder it
        // came from.
        other.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("InvalidConnStr", 8, "other")));
        m_settings.Apply({{"ERRORMESSAGESPATH", other.Folder()}});
        // The reader starts over without the listeners of other objects; put it back as a
        // source made now would be.
        KelvoSettingReader::RegisterListener(source.Get(), DSIMessageSource::SETTING_ERRORMESSAGESPATH);
        // Cached texts are answered without reading the settings; the next reading of the
        // settings tells the source, which drops them.
        EXPECT_THAT(LoadUnfilled(*source, "en-US", u"InvalidConnStr", 1), HasSubstr("Invalid connection string"));
        // Asking for an unrelated setting is enough: it makes the reader load the settings, and
        // that is when the source hears of the new folder.
        EXPECT_EQ("", KelvoSettingReader::ReadSetting("LogLevel"));
        EXPECT_EQ("[Kelvo][ODBC] (8) other", LoadUnfilled(*source, "en-US", u"InvalidConnStr", 1));

        // A message not cached yet reads the settings itself, before the message lock is
        // taken, and so is looked up in the new folder.
        KelvoTest::TempDir third;
        // Holds just "Plain", which this source has not loaded so far, so the lookup below cannot
        // be answered from the cache.
        third.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("Plain", 9, "third")));
        m_settings.Apply({{"ERRORMESSAGESPATH", third.Folder()}});
        KelvoSettingReader::RegisterListener(source.Get(), DSIMessageSource::SETTING_ERRORMESSAGESPATH);
        // No setting is read by hand this time; the lookup does it. The tag is ODBC and not Other
        // because this file's "Plain" does not carry the component name that the first file gave
        // it.
        EXPECT_EQ("[Kelvo][ODBC] (9) third", LoadUnfilled(*source, "en-US", u"Plain", 1));
    }

    TEST_F(MessageFilesTest, SourceIsReleasedByItsLastHolder)
    {
        SharedPtr<DSIMessageSource> first = NewSource();
        // A source held by a single pointer has a count of one.
        EXPECT_EQ(1u, first->GetRefCount());
        {
            SharedPtr<DSIMessageSource> second = first;
            // Copying the pointer shares the source and adds one to its count; leaving the block
            // takes it away again.
            EXPECT_EQ(2u, first->GetRefCount());
        }
        EXPECT_EQ(1u, first->GetRefCount());
        // The last holder destroys it, which stops the listening: the settings are read only
        // now, and the reader must not call the destroyed source.
        first.Reset();
        // Reading the settings is what makes the reader call its listeners, so a source still
        // registered after its destruction would be called here.
        EXPECT_EQ(m_messages.Folder(), KelvoSettingReader::GetErrorMessagesPath(""));
    }

    TEST_F(MessageFilesTest, ASourceOutlivingTheSettingsReadersListenersGoesQuietly)
    {
        // In this style the child process starts the test program afresh and runs just this test,
        // so it gets a fixture of its own and does not depend on threads of the parent.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Runs in a child process because Clear() empties the reader that the whole process
        // shares. The source is then released with its registration already gone. The exit code 0
        // is reached just when that release returns normally; a crash or an escaping exception
        // would end the child differently.
        EXPECT_EXIT(
            {
                SharedPtr<DSIMessageSource> source = NewSource();
                KelvoSettingReader::Clear();
                source.Reset();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            "");
    }
}
