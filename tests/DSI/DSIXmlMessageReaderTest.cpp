/*
 * Runs the message cache and the XML reader together on message files written into a temporary
 * folder, then checks the text, the lookup result, the log and what ended up in the cache. Most
 * tests write a file, then call Text(), which goes through Lookup() to GetErrorMessage() with the
 * fixture's reader; IsCached() asks the cache alone and so shows how far a parse got. The reader
 * keeps its place in the file between lookups, so the order of lookups within a test matters.
 * Later tests feed in broken files, files that end at a piece boundary, and locales that point out
 * of the folder.
 */
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIMessageCache.h"
#include "DSI/DSIXmlMessageReader.h"
#include "DSITestSupport.h"
#include "Support/RecordingLogger.h"

namespace
{
    using Kelvo::DSI::DSIMessageCache;
    using Kelvo::DSI::DSIXmlMessageReader;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ErrorElement;
    using KelvoTest::MessageFile;
    using KelvoTest::RecordingLogger;
    using KelvoTest::ScopedSink;
    using ::testing::HasSubstr;

    /// A message folder and the reader and cache of one file of one locale in it.
    class DSIXmlMessageReaderTest : public ::testing::Test
    {
    protected:
        // Sets m_locale together with the reader, because FilePath() and Lookup() build on
        // m_locale and would otherwise look for another locale than the reader's. A second call
        // destroys the previous reader and its parse position, while m_cache keeps its entries.
        void MakeReader(const std::string& in_locale = "en-US", bool in_tagging = true)
        {
            m_locale = in_locale;
            m_reader = std::make_unique<DSIXmlMessageReader>(kelvo_wstring(u"ODBCMessages"), in_locale, in_tagging);
        }

        // Folder() is joined without a separator, so it has to end in a slash. With "en-US" this
        // gives the folder plus "en-US/ODBCMessages.xml", the same file the tests create through
        // m_folder.Write().
        std::string FilePath() const
        {
            return m_folder.Folder() + m_locale + "/ODBCMessages.xml";
        }

        /// The lookup result; the text (or "") in out_text.
        DSIMessageCache::LookupResult Lookup(const std::string& in_key, std::string& out_text,
                                             std::int32_t in_componentId = 1,
                                             const kelvo_wstring& in_prefix = kelvo_wstring())
        {
            // Made on first use and then kept, so that later lookups in a test go on with the same
            // reader and its parse position.
            if (!m_reader)
            {
                MakeReader();
            }
            kelvo_wstring text;
            // A start value that none of the expected texts contains: a lookup that reported
            // success without setting the code would show up as "(-2)" in the text.
            std::int32_t code = -2;
            const DSIMessageCache::LookupResult result =
                m_cache.GetErrorMessage(*m_reader, m_folder.Folder(), m_locale, kelvo_wstring::CreateFromUTF8(in_key),
                                        in_componentId, in_prefix, text, code);
            out_text = text.GetAsUTF8();
            // The code goes in front of the text so that one comparison checks both: code 3 with
            // the text "[ODBC] (3) Salut" becomes "(3)[ODBC] (3) Salut".
            if (DSIMessageCache::MESSAGE_FOUND == result)
            {
                out_text = "(" + std::to_string(code) + ")" + out_text;
            }
            return result;
        }

        /// The text found, or the lookup result as "result N".
        std::string Text(const std::string& in_key, std::int32_t in_componentId = 1,
                         const kelvo_wstring& in_prefix = kelvo_wstring())
        {
            std::string text;
            const DSIMessageCache::LookupResult result = Lookup(in_key, text, in_componentId, in_prefix);
            // Failures appear by their numeric value, so the expectations depend on the order of
            // the LookupResult values: "result 1" for a key that a fully read file lacks, "result
            // 2" when there is no file.
            return (DSIMessageCache::MESSAGE_FOUND == result) ? text : "result " + std::to_string(result);
        }

        // No reader is passed here, so the check cannot move the parse on; it sees just what
        // earlier lookups stored under this locale, component and key.
        bool IsCached(const std::string& in_key, std::int32_t in_componentId = 1)
        {
            kelvo_wstring text;
            std::int32_t code = 0;
            return m_cache.TryGetMessage(m_locale, kelvo_wstring::CreateFromUTF8(in_key), in_componentId, text, code);
        }

        KelvoTest::TempDir m_folder;
        std::string m_locale = "en-US";
        DSIMessageCache m_cache;
        // Declared after the folder and the cache, and therefore destroyed before them.
        std::unique_ptr<DSIXmlMessageReader> m_reader;
    };

    TEST_F(DSIXmlMessageReaderTest, ParsesOnlyAsFarAsAskedAndResumesWithoutReopening)
    {
        std::string errors;
        for (int key = 0; key < 600; ++key)
        {
            errors += ErrorElement("Key" + std::to_string(key), key, "message number " + std::to_string(key));
        }
        m_folder.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, errors));
        // The file has to span several pieces of 8192 bytes. If it fitted into one, the whole
        // content could already be in memory after the first lookup, and removing the file below
        // would prove nothing.
        ASSERT_GT(std::filesystem::file_size(FilePath()), 4u * 8192u);

        // The code appears twice: Lookup() adds the first, the second is part of the message text
        // itself.
        EXPECT_EQ("(0)[ODBC] (0) message number 0", Text("Key0"));
        // Paused right after the message asked for.
        EXPECT_FALSE(IsCached("Key1"));

        // The file stays open between requests: gone from the folder, it is still read on.
        std::filesystem::remove(FilePath());
        EXPECT_EQ("(599)[ODBC] (599) message number 599", Text("Key599"));
        // On the way to Key599 the parse passes the keys between, and they are cached although
        // nobody asked for them.
        EXPECT_TRUE(IsCached("Key1"));
        EXPECT_TRUE(IsCached("Key300"));

        // Read to the end: a key the file lacks is missing from the file, and stays so.
        EXPECT_EQ("result 1", Text("Key600"));
        EXPECT_EQ("result 1", Text("Key600"));
        // The path stays available after the file has been read to its end, and comes back in
        // double quotes.
        EXPECT_EQ("\"" + FilePath() + "\"", m_reader->GetFilePath().GetAsUTF8());
        // Another component's key of the same name is another message.
        EXPECT_EQ("result 1", Text("Key5", 2));
    }

    TEST_F(DSIXmlMessageReaderTest, SecondCandidateIsOpenedAndItsPathQuoted)
    {
        // A folder name with a double quote, which the quoted path doubles.
        const std::string folder = m_folder.Folder() + "say \"hi\"/";
        std::filesystem::create_directories(folder);
        {
            // The inner block destroys the stream, which flushes and closes the file before a
            // reader looks for it. Only the second candidate is created; fr-FR/ODBCMessages.xml
            // does not exist.
            std::ofstream file(folder + "ODBCMessages_fr-FR.xml", std::ios::binary);
            file << MessageFile("ODBC", 1, ErrorElement("Bonjour", 3, "Salut"));
        }
        DSIXmlMessageReader reader(kelvo_wstring(u"ODBCMessages"), "fr-FR", true);

        // The order of the paths is the order of the search: the locale's own folder first, then
        // the file with the locale in its name. The flag selects plain paths (false) or quoted
        // ones (true).
        const std::vector<kelvo_wstring> paths = reader.GetFilePaths(folder, false);
        ASSERT_EQ(2u, paths.size());
        EXPECT_EQ(folder + "fr-FR/ODBCMessages.xml", paths[0].GetAsUTF8());
        EXPECT_EQ(folder + "ODBCMessages_fr-FR.xml", paths[1].GetAsUTF8());
        EXPECT_EQ("\"" + m_folder.Folder() + "say \"\"hi\"\"/fr-FR/ODBCMessages.xml\"",
                  reader.GetFilePaths(folder, true)[0].GetAsUTF8());
        // Listing the candidates opens nothing, so there is no path to report until the lookup
        // below.
        EXPECT_TRUE(reader.GetFilePath().IsNull());

        kelvo_wstring text;
        std::int32_t code = 0;
        EXPECT_EQ(DSIMessageCache::MESSAGE_FOUND,
                  m_cache.GetErrorMessage(reader, folder, "fr-FR", kelvo_wstring(u"Bonjour"), 1, kelvo_wstring(), text,
                                          code));
        EXPECT_EQ("[ODBC] (3) Salut", text.GetAsUTF8());
        // The path reported is that of the candidate that was opened, with each quote of the
        // folder name doubled: say "hi" becomes say ""hi"".
        EXPECT_EQ("\"" + m_folder.Folder() + "say \"\"hi\"\"/ODBCMessages_fr-FR.xml\"",
                  reader.GetFilePath().GetAsUTF8());
    }

    TEST_F(DSIXmlMessageReaderTest, TextsCarryTheirTagAndCodeAndTheFirstDefinitionWins)
    {
        m_folder.Write("en-US/ODBCMessages.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<Messages>\n"
                       "  <Package DefaultComponent=\"ODBC\" ID=\"1\">\n"
                       "    <Error Key=\"Plain\" NativeErrorCode=\"11560\" Params=\"2\">Bad %1% in %2%.</Error>\n"
                       "    <Error Key=\"Own\" NativeErrorCode=\"-4\" Component=\"Other\">Own tag</Error>\n"
                       "    <Error Key=\"Entities\" NativeErrorCode=\"0\">&lt;a&gt; &amp; &#x263A;  two  blanks\n"
                       "next line</Error>\n"
                       "    <Error Key=\"Plain\" NativeErrorCode=\"1\">A second definition loses.</Error>\n"
                       "  </Package>\n"
                       "  <Package DefaultComponent=\"SQLEngine\" ID=\"4\">\n"
                       "    <Error Key=\"Plain\" NativeErrorCode=\"9\">Engine text</Error>\n"
                       "  </Package>\n"
                       "</Messages>\n");

        // The placeholders %1% and %2% come back unfilled; a lookup does not insert parameters.
        EXPECT_EQ("(11560)[ODBC] (11560) Bad %1% in %2%.", Text("Plain"));
        // The Component attribute replaces the package's tag in the text, but the message is still
        // found under the ID of its package, 1.
        EXPECT_EQ("(-4)[Other] (-4) Own tag", Text("Own"));
        // Entities and the character reference are decoded, while double blanks and the line break
        // inside the element are kept as they are.
        EXPECT_EQ("(0)[ODBC] (0) <a> & \u263A  two  blanks\nnext line", Text("Entities"));
        EXPECT_EQ("(9)[SQLEngine] (9) Engine text", Text("Plain", 4));
        // Asked again on purpose. At the first request the parse had not yet reached the second
        // definition of "Plain" in package 1; the lookup in package 4 has since read past it, so
        // this shows that the duplicate did not replace the first text.
        EXPECT_EQ("(11560)[ODBC] (11560) Bad %1% in %2%.", Text("Plain"));
    }

    TEST_F(DSIXmlMessageReaderTest, PrefixAndUntaggedReaders)
    {
        m_folder.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("Key", 12, "text")));
        // The prefix comes before the component tag, without a separator.
        EXPECT_EQ("(12)[Vendor][ODBC] (12) text", Text("Key", 1, kelvo_wstring(u"[Vendor]")));

        // m_cache already holds the tagged text for this locale, component and key, so a new cache
        // is needed to see what the untagged reader delivers.
        DSIMessageCache untaggedCache;
        DSIXmlMessageReader untagged(kelvo_wstring(u"ODBCMessages"), "en-US", false);
        kelvo_wstring text;
        std::int32_t code = 0;
        ASSERT_EQ(DSIMessageCache::MESSAGE_FOUND, untaggedCache.GetErrorMessage(untagged, m_folder.Folder(), "en-US",
                                                                                 kelvo_wstring(u"Key"), 1,
                                                                                 kelvo_wstring(), text, code));
        // Without tagging the component tag is gone, but the code in parentheses stays.
        EXPECT_EQ("(12) text", text.GetAsUTF8());
    }

    TEST_F(DSIXmlMessageReaderTest, EmptyMessageIsTheTagAndCodeAndIsLogged)
    {
        m_folder.Write("en-US/ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("Empty", 5, "")));
        RecordingLogger logger;
        ScopedSink sink(logger);

        // An empty message counts as found, not as missing; the text ends with the blank that
        // follows the code.
        EXPECT_EQ("(5)[ODBC] (5) ", Text("Empty"));
        bool logged = false;
        for (const RecordingLogger::Entry& entry : logger.Entries())
        {
            if ((entry.m_operation == "LogDebug") &&
                (entry.m_message == "Message for messagekey 'Empty' in file '" + FilePath() + "' is empty."))
            {
                logged = true;
            }
        }
        EXPECT_TRUE(logged);
    }

    /// A file that a parse cannot read to the end.
    struct BrokenFileCase
    {
        // Becomes part of the test's name through the generator at the end of the instantiation,
        // so it must be unique and consist of characters googletest accepts in names.
        const char* m_name;
        std::string m_content;
        const char* m_exception;
        // Part of one error line expected in the log, or null if the case does not check the log.
        const char* m_logLine;
        // Keys that stand before the fault and must be in the cache in spite of the failure.
        std::vector<std::string> m_readBefore;
    };

    // Adds the parameter to the fixture above. As googletest builds a new fixture for each case,
    // no case sees the cache or the reader of another.
    class BrokenFileTest : public DSIXmlMessageReaderTest, public ::testing::WithParamInterface<BrokenFileCase>
    {
    };

    TEST_P(BrokenFileTest, FailsAndKeepsWhatWasReadBefore)
    {
        const BrokenFileCase& testCase = GetParam();
        m_folder.Write("en-US/ODBCMessages.xml", testCase.m_content);
        RecordingLogger logger;
        ScopedSink sink(logger);

        std::string text;
        try
        {
            // The first request that meets the fault throws instead of returning a result;
            // reaching the next line is the failure.
            Lookup("Wanted", text);
            ADD_FAILURE() << "no failure";
        }
        catch (const std::exception& exception)
        {
            EXPECT_THAT(exception.what(), HasSubstr(testCase.m_exception));
        }
        if (nullptr != testCase.m_logLine)
        {
            std::vector<std::string> errors;
            for (const RecordingLogger::Entry& entry : logger.Entries())
            {
                if (entry.m_operation == "LogError")
                {
                    errors.push_back(entry.m_message);
                }
            }
            // One matching line is enough, since a single fault may log several errors.
            EXPECT_THAT(errors, ::testing::Contains(HasSubstr(testCase.m_logLine)));
        }
        for (const std::string& key : testCase.m_readBefore)
        {
            EXPECT_TRUE(IsCached(key)) << key;
        }
        // While the file stays as it was, the next request is answered from the failure,
        // without parsing or reporting it again.
        const std::size_t entries = logger.Entries().size();
        // The same request that threw before now returns a result, and the reader still holds the
        // reason of the first failure.
        EXPECT_EQ(DSIMessageCache::MESSAGE_FILE_BROKEN, Lookup("Wanted", text));
        EXPECT_THAT(m_reader->GetFailureReason().GetAsUTF8(), HasSubstr(testCase.m_exception));
        EXPECT_EQ(entries, logger.Entries().size());
    }

    const std::string BEFORE = ErrorElement("Before", 1, "read before the fault");

    INSTANTIATE_TEST_SUITE_P(
        Faults,
        BrokenFileTest,
        ::testing::Values(
            BrokenFileCase{"StrayElement",
                           MessageFile("ODBC", 1, BEFORE + "    <Stray/>\n" + ErrorElement("Wanted", 2, "x")),
                           "XML_Parse() failed while parsing error message file.",
                           "Parsing error occurred at line 5 of file",
                           {"Before"}},
            BrokenFileCase{"BadNumber",
                           MessageFile("ODBC", 1,
                                       BEFORE + "    <Error Key=\"Wanted\" NativeErrorCode=\"12x\">x</Error>"),
                           "XML_Parse() failed while parsing error message file.",
                           "Exception occured at line 5 of file",
                           {"Before"}},
            BrokenFileCase{"MissingKey",
                           MessageFile("ODBC", 1, BEFORE + "    <Error NativeErrorCode=\"1\">x</Error>"),
                           "XML_Parse() failed while parsing error message file.",
                           "'Error' element with no 'Key' attribute found in file",
                           {"Before"}},
            BrokenFileCase{"MissingPackageId",
                           "<Messages><Package DefaultComponent=\"ODBC\">" + ErrorElement("Wanted", 1, "x") +
                               "</Package></Messages>",
                           "XML_Parse() failed while parsing error message file.",
                           "'Package' element with no 'ID' attribute found in file",
                           {}},
            BrokenFileCase{"NestedElement",
                           MessageFile("ODBC", 1,
                                       BEFORE + "    <Error Key=\"Wanted\" NativeErrorCode=\"1\">a<b/></Error>"),
                           "XML_Parse() failed while parsing error message file.",
                           "Unexpected nested element 'b' found under 'Error' element in file",
                           {"Before"}},
            BrokenFileCase{"OtherRoot", "<Other/>", "XML_Parse() failed while parsing error message file.",
                           "Unexpected end tag 'Other' occurred on line 1 of file", {}},
            BrokenFileCase{"NotWellFormed", "<Messages><Package DefaultComponent=\"ODBC\" ID=\"1\">" + BEFORE,
                           "XML_Parse() failed while parsing error message file.", "Parsing error occurred",
                           {"Before"}},
            BrokenFileCase{"Empty", "", "Error message file was empty.", "Error message file '", {}},
            BrokenFileCase{"NoPackage", "<Messages>\n</Messages>\n", "Error message file contained no package tag.",
                           nullptr, {}}),
        [](const ::testing::TestParamInfo<BrokenFileCase>& in_info) { return std::string(in_info.param.m_name); });

    /// A message file padded with blanks to exactly in_size bytes, its last message "Last".
    std::string FileOfSize(std::size_t in_size)
    {
        const std::string head = "<Messages><Package DefaultComponent=\"ODBC\" ID=\"1\">";
        const std::string tail = ErrorElement("Last", 8, "at the end") + "</Package></Messages>";
        // The blanks lie between elements, so they belong to no message, and "Last" ends up at the
        // very end. The head takes 50 bytes, so for 8192 the blanks and the tail fill the other
        // 8142. in_size must not be less than head and tail together, because the unsigned
        // subtraction would wrap to a huge count.
        return head + std::string(in_size - head.size() - tail.size(), ' ') + tail;
    }

    TEST_F(DSIXmlMessageReaderTest, FilesOfWholePiecesParse)
    {
        // The end of the file falls one byte before a piece boundary, on it, one byte after it,
        // and on the second boundary. When it falls on a boundary, the last piece is full and
        // gives no hint that the file is over.
        for (const std::size_t size : {std::size_t{8191}, std::size_t{8192}, std::size_t{8193}, std::size_t{16384}})
        {
            m_folder.Write("en-US/ODBCMessages.xml", FileOfSize(size));
            ASSERT_EQ(size, std::filesystem::file_size(FilePath()));
            // Each size gets its own cache and reader, because all sizes use the same path and
            // key, and an entry from the previous round would answer for the new file.
            DSIMessageCache cache;
            DSIXmlMessageReader reader(kelvo_wstring(u"ODBCMessages"), "en-US", true);
            // "Missing" comes first because an absent key drives the parse to the end of the file;
            // "Last" is then asked for after that end was reached.
            for (const char16_t* key : {u"Missing", u"Last"})
            {
                kelvo_wstring text;
                std::int32_t code = 0;
                EXPECT_NO_THROW(cache.GetErrorMessage(reader, m_folder.Folder(), "en-US", kelvo_wstring(key), 1,
                                                      kelvo_wstring(), text, code))
                    << size;
            }
            // Text() would use the fixture's own reader and cache, so the lambda builds the same
            // "result N" form for the local ones.
            EXPECT_EQ("result 1", [&] {
                kelvo_wstring text;
                std::int32_t code = 0;
                return "result " + std::to_string(cache.GetErrorMessage(reader, m_folder.Folder(), "en-US",
                                                                        kelvo_wstring(u"Nope"), 1, kelvo_wstring(),
                                                                        text, code));
            }()) << size;
            kelvo_wstring text;
            std::int32_t code = 0;
            EXPECT_TRUE(cache.TryGetMessage("en-US", kelvo_wstring(u"Last"), 1, text, code)) << size;
            EXPECT_EQ("[ODBC] (8) at the end", text.GetAsUTF8());
        }
    }

    TEST_F(DSIXmlMessageReaderTest, DocumentCutAtAPieceBoundaryIsAnUnexpectedEnd)
    {
        const std::string whole = FileOfSize(8192 + 100);
        // Drops the last 100 bytes and with them the closing tags, leaving exactly one full piece.
        // The loss shows only when no further data follows, which gives a different exception than
        // the NotWellFormed case, whose short file fails in XML_Parse().
        m_folder.Write("en-US/ODBCMessages.xml", whole.substr(0, 8192));
        std::string text;
        try
        {
            Lookup("Last", text);
            ADD_FAILURE() << "no failure";
        }
        catch (const std::runtime_error& exception)
        {
            EXPECT_STREQ("unexpected EOF while parsing error message file.", exception.what());
        }
    }

    TEST_F(DSIXmlMessageReaderTest, NoFileAndLocalesLeavingTheFolderOpenNothing)
    {
        EXPECT_EQ("result 2", Text("Key"));
        // With no candidate opened the path stays null.
        EXPECT_TRUE(m_reader->GetFilePath().IsNull());

        // Files exist where the locales would lead.
        m_folder.Write("ODBCMessages.xml", MessageFile("ODBC", 1, ErrorElement("Key", 1, "outside")));
        // For the locale ".." both candidates exist: "inner/../ODBCMessages.xml" leads to the file
        // above, and "ODBCMessages_" + ".." + ".xml" is this name. A result of not opened
        // therefore means the locale was refused, not that the file was absent.
        m_folder.Write("inner/ODBCMessages_...xml", MessageFile("ODBC", 1, ErrorElement("Key", 1, "outside")));
        for (const char* locale : {"..", ".", "", "../inner", "en-US/.."})
        {
            DSIXmlMessageReader reader(kelvo_wstring(u"ODBCMessages"), locale, true);
            kelvo_wstring found;
            std::int32_t code = 0;
            // The lookup starts in "inner/", so that a step up with ".." still ends inside the
            // temporary folder.
            EXPECT_EQ(DSIMessageCache::MESSAGE_FILE_NOT_OPENED,
                      m_cache.GetErrorMessage(reader, m_folder.Folder() + "inner/", locale, kelvo_wstring(u"Key"), 1,
                                              kelvo_wstring(), found, code))
                << locale;
        }
    }
}
