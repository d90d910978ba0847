/*
 * Checks DSIMessageManager end to end against XML message files written to a temporary folder. The
 * fixture points the ERRORMESSAGESPATH setting at that folder; a test then shapes the files,
 * builds a manager and asks it for a text by locale, key and component ID. A found message comes
 * back tagged with its component and native code, while a failed lookup comes back as a fallback
 * text with code -1 instead of an exception. Several tests rewrite or move the files between
 * lookups and tell from the returned text whether it was cached or read anew.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/DSIMessageManager.h"
#include "DSITestSupport.h"
#include "Support/RecordingLogger.h"

namespace
{
    using Kelvo::DSI::DSIException;
    using Kelvo::DSI::DSIMessageManager;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ErrorElement;
    using KelvoTest::MessageFile;
    using KelvoTest::RecordingLogger;
    using KelvoTest::ScopedDriverSettings;
    using KelvoTest::ScopedSink;
    using ::testing::HasSubstr;

    // Ends with the quote that opens the key, so an expected text carries on with the key itself,
    // as in FALLBACK + "K' and component ID 9: ...". The vendor tag is not part of it and goes in
    // front where a case expects one.
    const std::string FALLBACK = "[DSI] An error occurred while attempting to retrieve the error message for key '";

    /// A message folder named by the driver-wide settings, with an en-US ODBCMessages file.
    class DSIMessageManagerTest : public ::testing::Test
    {
    protected:
        DSIMessageManagerTest() : m_settings({{"ERRORMESSAGESPATH", m_messages.Folder()}})
        {
            m_messages.Write("en-US/ODBCMessages.xml",
                             MessageFile("ODBC", 1, ErrorElement("Known", 11560, "Known text %1%.")));
        }

        /// The text, and the native error code in out_code.
        static std::string Get(DSIMessageManager& io_manager, const std::string& in_locale, const char16_t* in_key,
                               std::int32_t in_componentId, std::int32_t* out_code = nullptr,
                               const std::vector<kelvo_wstring>* in_parameters = nullptr)
        {
            kelvo_wstring text;
            // A start value that is neither a code used in these files nor the -1 of a failed
            // lookup, so a call that left the code unset would show up in the comparison.
            std::int32_t code = -2;
            io_manager.GetErrorMessage(in_locale, kelvo_wstring(in_key), in_componentId, text, code, in_parameters);
            if (nullptr != out_code)
            {
                *out_code = code;
            }
            return text.GetAsUTF8();
        }

        /// An en-US ODBCMessages file holding "Known" (1, "x"), then a fault at "Bad".
        void WriteFileBrokenAtBad()
        {
            // Replaces the file written by the constructor, so it has to run before the first
            // en-US lookup of component 1. The fault is the element nested inside an Error;
            // "Known" stands before it and stays readable.
            m_messages.Write("en-US/ODBCMessages.xml",
                             MessageFile("ODBC", 1,
                                         ErrorElement("Known", 1, "x") +
                                             "<Error Key=\"Bad\" NativeErrorCode=\"1\"><Nested/></Error>"));
        }

        // Must be declared before m_settings: members are built in declaration order, and the
        // constructor passes m_messages.Folder() to m_settings. The reverse order on destruction
        // also ends the settings while the folder object still exists.
        KelvoTest::TempDir m_messages;
        ScopedDriverSettings m_settings;
    };

    TEST_F(DSIMessageManagerTest, FallbackTextsNameTheKeyParametersComponentAndReason)
    {
        const std::vector<kelvo_wstring> parameters{kelvo_wstring(u"a"), kelvo_wstring(u"b")};
        const std::string folder = m_messages.Folder();

        struct FallbackCase
        {
            bool m_tagging;
            // Empty means SetVendorName is not called, which leaves the text without a vendor tag
            // even when tagging is on.
            std::optional<const char16_t*> m_vendor;
            const char16_t* m_key;
            std::int32_t m_componentId;
            bool m_withParameters;
            std::string m_expected;
        };
        // The first three rows show that the vendor tag needs both the flag and a name. The last
        // two separate a key absent from an existing file (component 1) from a component whose
        // file was not written (component 4), where both candidate paths are named.
        const std::vector<FallbackCase> cases{
            {true, u"Kelvo", u"K", 9, false,
             "[Kelvo]" + FALLBACK + "K' and component ID 9: Invalid source component ID: 9"},
            {true, std::nullopt, u"K", 9, false, FALLBACK + "K' and component ID 9: Invalid source component ID: 9"},
            {false, u"Kelvo", u"K", 9, false, FALLBACK + "K' and component ID 9: Invalid source component ID: 9"},
            {true, u"Kelvo", u"Nope", 1, true,
             "[Kelvo]" + FALLBACK + "Nope' with message parameters ['a', 'b'] and component ID 1: " +
                 "Message not found in file \"" + folder + "en-US/ODBCMessages.xml\""},
            {true, u"V", u"Key", 4, false,
             "[V]" + FALLBACK + "Key' and component ID 4: Could not open error message files - Check that \"" + folder +
                 "en-US/SQLEngineMessages.xml\" or \"" + folder + "SQLEngineMessages_en-US.xml\" exists and are " +
                 "accessible."},
        };
        for (const FallbackCase& testCase : cases)
        {
            // A new manager for each row keeps a vendor name set by one row out of the next, which
            // the row without a name depends on.
            DSIMessageManager manager(testCase.m_tagging);
            if (testCase.m_vendor)
            {
                manager.SetVendorName(kelvo_wstring(*testCase.m_vendor));
            }
            std::int32_t code = 0;
            // A null parameter list drops the "with message parameters" part from the text; the
            // row that passes the list gets "with message parameters ['a', 'b']".
            EXPECT_EQ(testCase.m_expected, Get(manager, "en-US", testCase.m_key, testCase.m_componentId, &code,
                                               testCase.m_withParameters ? &parameters : nullptr));
            EXPECT_EQ(-1, code);
        }
    }

    TEST_F(DSIMessageManagerTest, StandardComponentWithoutAFileOfItsOwnHasNoMessage)
    {
        DSIMessageManager manager(true);
        // Component 6 is accepted here without an exception, yet the lookups below do not turn to
        // Custom.xml. The reason given also differs from the one for an unknown ID such as 9,
        // which is "Invalid source component ID".
        manager.RegisterMessages(kelvo_wstring(u"Custom"), {6});
        m_messages.Write("en-US/Custom.xml", MessageFile("X", 6, ErrorElement("K", 1, "never read")));
        EXPECT_EQ(FALLBACK + "K' and component ID 6: No message found for the given MessageID/Component combination.",
                  Get(manager, "en-US", u"K", 6));
        // There is no de-DE file at all, and the answer is still "No message found" and not "Could
        // not open": for this component the outcome does not depend on files.
        EXPECT_THAT(Get(manager, "de-DE", u"K", 6), HasSubstr("No message found"));
    }

    TEST_F(DSIMessageManagerTest, EachLocaleReadsItsOwnFiles)
    {
        // Same key and code as the en-US message, so the text alone tells which locale's file
        // answered.
        m_messages.Write("de-DE/ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("Known", 11560, "Bekannt")));
        // Uses the second place searched, with the locale in the file name and not as a folder.
        m_messages.Write("SQLEngineMessages_de-DE.xml", MessageFile("SQLEngine", 4, ErrorElement("E", 3, "Motor")));
        DSIMessageManager manager(true);
        std::int32_t code = 0;
        EXPECT_EQ("[ODBC] (11560) Bekannt", Get(manager, "de-DE", u"Known", 1, &code));
        EXPECT_EQ(11560, code);
        EXPECT_EQ("[SQLEngine] (3) Motor", Get(manager, "de-DE", u"E", 4));
        EXPECT_EQ("[ODBC] (11560) Known text %1%.", Get(manager, "en-US", u"Known", 1));
        // A locale without files does not borrow the en-US text, although that was read just
        // before.
        EXPECT_THAT(Get(manager, "fr-FR", u"Known", 1), HasSubstr("Could not open error message files"));
    }

    TEST_F(DSIMessageManagerTest, RegisteredFilesServeTheirComponentsAndDuplicatesAreRefused)
    {
        m_messages.Write("en-US/Mine.xml", MessageFile("Mine", 20, ErrorElement("Hello", 5, "Hi")));
        DSIMessageManager manager(true);
        manager.SetVendorName(kelvo_wstring(u"Kelvo"));
        try
        {
            // The IDs are taken in order: 20 is mapped, 2 already belongs to ODBCMessages and
            // throws, and 21 is not reached.
            manager.RegisterMessages(kelvo_wstring(u"Mine"), {20, 2, 21});
            ADD_FAILURE() << "component 2 registered twice";
        }
        catch (const DSIException& exception)
        {
            EXPECT_EQ("DuplicateComponentErr", exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            std::vector<std::string> parameters;
            for (const kelvo_wstring& parameter : exception.GetMessageParameters())
            {
                parameters.push_back(parameter.GetAsUTF8());
            }
            // The parameters are the component ID, the file name being refused and the file name
            // that already holds the component.
            EXPECT_EQ((std::vector<std::string>{"2", "Mine", "ODBCMessages"}), parameters);
        }
        // The ids before the duplicate stay mapped, those after it are not.
        EXPECT_EQ("[Kelvo][Mine] (5) Hi", Get(manager, "en-US", u"Hello", 20));
        EXPECT_THAT(Get(manager, "en-US", u"Hello", 21), HasSubstr("Invalid source component ID: 21"));
        EXPECT_THROW(manager.RegisterMessages(kelvo_wstring(u""), {30}), std::runtime_error);
    }

    TEST_F(DSIMessageManagerTest, OnlyANewVendorNameDropsWhatWasRead)
    {
        DSIMessageManager manager(true);
        manager.SetVendorName(kelvo_wstring(u"Kelvo"));
        EXPECT_EQ("[Kelvo][ODBC] (11560) Known text %1%.", Get(manager, "en-US", u"Known", 1));

        // Both the code and the text change, so the lookups below can tell a cached message
        // (11560) from one read again (2).
        m_messages.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("Known", 2, "rewritten")));
        // Setting the name it already has must leave the cache alone, hence the old text in the
        // next lookup.
        manager.SetVendorName(kelvo_wstring(u"Kelvo"));
        EXPECT_EQ("[Kelvo][ODBC] (11560) Known text %1%.", Get(manager, "en-US", u"Known", 1));

        // The vendor name is part of the finished text, so texts made under the old name cannot be
        // kept. The next lookup goes back to the file and picks up the rewritten message as well
        // as the new tag.
        manager.SetVendorName(kelvo_wstring(u"Acme"));
        EXPECT_EQ("[Acme][ODBC] (2) rewritten", Get(manager, "en-US", u"Known", 1));
    }

    TEST_F(DSIMessageManagerTest, AChangedMessageFolderIsSeenByTheNextMessageNotCached)
    {
        DSIMessageManager manager(true);
        EXPECT_EQ("[ODBC] (11560) Known text %1%.", Get(manager, "en-US", u"Known", 1));

        KelvoTest::TempDir other;
        // "Known" exists in both folders with different codes, 11560 and 4, which shows later
        // whether the old text survived the move.
        other.Write("en-US/ODBCMessages.xml",
                    MessageFile("ODBC", 1, ErrorElement("Known", 4, "other known") + ErrorElement("New", 5, "new")));
        m_settings.Apply({{"ERRORMESSAGESPATH", other.Folder()}});
        // The order of these two lookups matters. "New" is not cached, so asking for it makes the
        // manager notice the changed setting; "Known" was cached from the old folder and is asked
        // for afterwards to show that it was dropped.
        EXPECT_EQ("[ODBC] (5) new", Get(manager, "en-US", u"New", 1));
        // What came from the old folder went with it.
        EXPECT_EQ("[ODBC] (4) other known", Get(manager, "en-US", u"Known", 1));
    }

    TEST_F(DSIMessageManagerTest, FailuresBecomeTheFallbackAndOneLogLine)
    {
        WriteFileBrokenAtBad();
        RecordingLogger logger;
        // Installed before the manager is made, and declared after the logger so that it is gone
        // before the logger it writes to.
        ScopedSink sink(logger);
        DSIMessageManager manager(true);
        manager.SetVendorName(kelvo_wstring(u"Kelvo"));
        const std::vector<kelvo_wstring> parameters{kelvo_wstring(u"p")};
        std::int32_t code = 0;

        EXPECT_EQ("[Kelvo]" + FALLBACK +
                      "Bad' with message parameters ['p'] and component ID 1: XML_Parse() failed while parsing error "
                      "message file.",
                  Get(manager, "en-US", u"Bad", 1, &code, &parameters));
        EXPECT_EQ(-1, code);
        std::vector<std::string> lines;
        for (const RecordingLogger::Entry& entry : logger.Entries())
        {
            // Counts just the lines logged under the manager's own class name. Entries from other
            // classes about the same fault would not fail this test.
            if ((entry.m_operation == "LogError") && (entry.m_className == "DSIMessageManager"))
            {
                lines.push_back(entry.m_message);
            }
        }
        EXPECT_EQ((std::vector<std::string>{"Exception caught - in_locale='en-US' in_messageID='Bad' "
                                            "in_messageParameters=['p'] in_sourceComponentID=1 : XML_Parse() failed "
                                            "while parsing error message file."}),
                  lines);
        // The message read before the fault is kept.
        EXPECT_EQ("[Kelvo][ODBC] (1) x", Get(manager, "en-US", u"Known", 1));
    }

    TEST_F(DSIMessageManagerTest, ABrokenFileIsParsedAndReportedOnceUntilItChanges)
    {
        WriteFileBrokenAtBad();
        RecordingLogger logger;
        ScopedSink sink(logger);
        DSIMessageManager manager(false);
        // Unlike the filter in the test above, this counts errors from every class, so a repeated
        // report would be noticed wherever it came from.
        const auto errorLines = [&] {
            std::size_t count = 0;
            for (const RecordingLogger::Entry& entry : logger.Entries())
            {
                count += (entry.m_operation == "LogError") ? 1 : 0;
            }
            return count;
        };
        const std::string reason = "component ID 1: XML_Parse() failed while parsing error message file.";

        EXPECT_THAT(Get(manager, "en-US", u"Bad", 1), HasSubstr(reason));
        // Taken as a baseline because the first failure may be reported by more than one class;
        // what matters below is that the number stays the same.
        const std::size_t reported = errorLines();
        EXPECT_LE(1u, reported);
        // "Other" does not occur in the file and "Bad" sits at the fault. Both get the parse
        // failure as their reason, not "Message not found", since the part behind the fault was
        // not read and could hold the key.
        for (const char16_t* key : {u"Other", u"Bad"})
        {
            std::int32_t code = 0;
            EXPECT_THAT(Get(manager, "en-US", key, 1, &code), HasSubstr(reason));
            EXPECT_EQ(-1, code);
        }
        // Two more failed lookups added no error line, although their callers still got the full
        // reason and -1.
        EXPECT_EQ(reported, errorLines());
        EXPECT_EQ("[ODBC] (1) x", Get(manager, "en-US", u"Known", 1));

        // A changed file is read again.
        m_messages.Write("en-US/ODBCMessages.xml",
                         MessageFile("ODBC", 1, ErrorElement("Other", 5, "other") + ErrorElement("Bad", 6, "mended")));
        // "Other" failed a moment ago, so this also shows that a failed lookup is not remembered
        // once the file has changed.
        EXPECT_EQ("[ODBC] (5) other", Get(manager, "en-US", u"Other", 1));
        EXPECT_EQ("[ODBC] (6) mended", Get(manager, "en-US", u"Bad", 1));
        EXPECT_EQ(reported, errorLines());
    }
}
