/*
 * Tests provider ids, registrations, event writing and the sessions that bring events to a file. A
 * typical session test takes a provider id with a number of its own, holds a Registration for the
 * scope, opens an EventTraceSession on a file in a temporary folder, calls WriteEvent and reads
 * the lines back. The session is declared after the folder and the registration, so it ends before
 * them. Refused calls are recognised by their errno values, whereas a session that cannot open its
 * file throws.
 */
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/EventTrace/EventTrace.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceSession.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceTestSupport.h"
#include "Support/SupportTestHelpers.h"

using namespace Kelvo::Support;
using KelvoTest::MakeProviderGuid;
using KelvoTest::ReadLines;
using KelvoTest::SplitFields;
using KelvoTest::TempFolder;

namespace
{
    /// A registration of the test's provider, ended with the test.
    class Registration
    {
    public:
        explicit Registration(const EventProviderGuid& in_provider)
        {
            // EXPECT is used because the ASSERT macros return from the function, which a
            // constructor does not allow.
            EXPECT_EQ(0u, EventTrace::RegisterProvider(in_provider, m_handle));
            EXPECT_NE(0u, m_handle);
        }

        ~Registration()
        {
            // The handle must still be registered here, as unregistering an unknown one gives
            // EINVAL and fails the test.
            EXPECT_EQ(0u, EventTrace::UnregisterProvider(m_handle));
        }

        EventRegistrationHandle Handle() const
        {
            return m_handle;
        }

    private:
        EventRegistrationHandle m_handle = 0;
    };

    // Keyword 0, the default, passes any session mask, so only tests about keywords need to give
    // one.
    EventDescriptor Descriptor(std::uint16_t in_id, std::uint8_t in_level, std::uint64_t in_keyword = 0)
    {
        EventDescriptor descriptor;
        descriptor.m_id = in_id;
        descriptor.m_level = in_level;
        descriptor.m_keyword = in_keyword;
        return descriptor;
    }

    // The item points into in_text, so the string must outlive the WriteEvent call. The size is in
    // bytes: "payload" has 7 units, which gives (7 + 1) * 2 = 16.
    EventDataItem Utf16Item(const std::u16string& in_text)
    {
        // With the terminating NUL unit, as wide-string writers pass it.
        return EventDataItem{in_text.c_str(), static_cast<std::uint32_t>((in_text.size() + 1) * 2), EVENT_DATA_UTF16_TEXT};
    }

    TEST(EventProviderGuidTest, TextRoundTripAndMalformedTexts)
    {
        // The number becomes the third group; the last eight bytes run from 0x10 to 0x17 and are
        // split as 1011-121314151617.
        const EventProviderGuid guid = MakeProviderGuid(0x1067);
        EXPECT_EQ("{6B29FC40-CA47-1067-1011-121314151617}", guid.ToString());
        EventProviderGuid parsed;
        // Parse takes lower-case digits and a text without braces, while ToString writes upper
        // case with braces.
        ASSERT_TRUE(EventProviderGuid::Parse("6b29fc40-ca47-1067-1011-121314151617", parsed));
        EXPECT_EQ(guid, parsed);
        ASSERT_TRUE(EventProviderGuid::Parse(guid.ToString(), parsed));
        EXPECT_EQ(guid, parsed);
        // The last two texts have a dash missing or moved but are still 36 characters long, so a
        // check of the length alone would accept them. The others include an opening brace without
        // its closing one and a final digit that is not hexadecimal.
        for (const char* bad : {"", "{6B29FC40-CA47-1067-1011-121314151617", "6B29FC40-CA47-1067-1011-12131415161G",
                                "6B29FC40CA47-1067-1011-1213141516170", "6B29FC40-CA47-1067-10111-21314151617"})
        {
            EXPECT_FALSE(EventProviderGuid::Parse(bad, parsed)) << bad;
        }
        EXPECT_TRUE(EventProviderGuid().IsNull());
        EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", EventProviderGuid().ToString());
    }

    TEST(EventTraceTest, EveryRegistrationIsCountedUntilItEnds)
    {
        const EventProviderGuid provider = MakeProviderGuid(1);
        // The count is kept per provider, so a registration of number 1 left behind elsewhere in
        // the process would break this start value.
        EXPECT_EQ(0u, EventTrace::GetRegistrationCount(provider));
        {
            Registration first(provider);
            Registration second(provider);
            // Registering the same provider twice yields two handles, and each must be ended on
            // its own.
            EXPECT_NE(first.Handle(), second.Handle());
            EXPECT_EQ(2u, EventTrace::GetRegistrationCount(provider));
        }
        EXPECT_EQ(0u, EventTrace::GetRegistrationCount(provider));
    }

    TEST(EventTraceTest, RefusesTheNullProviderAndUnknownHandles)
    {
        // The handle starts at a value other than 0 so that the check below proves that a refused
        // registration clears it.
        EventRegistrationHandle handle = 12345;
        EXPECT_EQ(static_cast<std::uint32_t>(EINVAL), EventTrace::RegisterProvider(EventProviderGuid(), handle));
        EXPECT_EQ(0u, handle);
        EXPECT_EQ(static_cast<std::uint32_t>(EINVAL), EventTrace::UnregisterProvider(987654321));
        EXPECT_FALSE(EventTrace::IsProviderEnabled(0, 1, 0));
        const EventDescriptor descriptor = Descriptor(1, 2);
        // Writing through an unknown handle gives EBADF, unlike unregistering one, which gives
        // EINVAL.
        EXPECT_EQ(static_cast<std::uint32_t>(EBADF), EventTrace::WriteEvent(0, descriptor, nullptr, 0));
    }

    TEST(EventTraceTest, WithoutSessionEventsAreDiscarded)
    {
        Registration registration(MakeProviderGuid(2));
        EXPECT_FALSE(EventTrace::IsProviderEnabled(registration.Handle(), 1, 0));
        const EventDescriptor descriptor = Descriptor(1, 1);
        const std::u16string text = u"nobody listens";
        const EventDataItem item = Utf16Item(text);
        // An event that nobody takes still counts as success, so the writer cannot tell from the
        // result that it was dropped.
        EXPECT_EQ(0u, EventTrace::WriteEvent(registration.Handle(), descriptor, &item, 1));
    }

    // A session's level and mask, an event's level and keyword, and whether the one takes the
    // other. The level passes if either level is 0 or the event's is not above the session's. The
    // keyword passes if it is 0 or shares at least one bit with the mask.
    struct SelectionCase
    {
        std::uint8_t m_sessionLevel;
        std::uint64_t m_sessionMask;
        std::uint8_t m_eventLevel;
        std::uint64_t m_eventKeyword;
        bool m_selected;
    };

    // Holds no state; it only gives TEST_P its parameter type.
    class EventTraceSelectionTest : public testing::TestWithParam<SelectionCase>
    {
    };

    // Whether a session takes an event follows its level and keyword mask, both for the
    // enabled test and for what reaches the file.
    TEST_P(EventTraceSelectionTest, SessionTakesEventsOfItsLevelAndKeywords)
    {
        const SelectionCase& selection = GetParam();
        TempFolder folder;
        const std::string path = folder / "events.log";
        const EventProviderGuid provider = MakeProviderGuid(3);
        Registration registration(provider);
        EventTraceSession session(provider, selection.m_sessionLevel, selection.m_sessionMask, path);

        EXPECT_EQ(selection.m_selected,
                  EventTrace::IsProviderEnabled(registration.Handle(), selection.m_eventLevel, selection.m_eventKeyword));
        const EventDescriptor descriptor = Descriptor(7, selection.m_eventLevel, selection.m_eventKeyword);
        const std::u16string text = u"payload";
        const EventDataItem item = Utf16Item(text);
        // A filtered event also returns 0, so only the number of lines shows whether it was taken.
        EXPECT_EQ(0u, EventTrace::WriteEvent(registration.Handle(), descriptor, &item, 1));
        // The session is still open here, so a record must have reached the file by the time
        // WriteEvent returns.
        EXPECT_EQ(selection.m_selected ? 1u : 0u, ReadLines(path).size());
    }

    // For the masks, 0x2 & 0x3 leaves 0x2 and the event is taken, although the mask lacks its
    // other bit; 0x2 & 0x4 leaves 0 and it is not. For the levels, a session of level 3 takes 3
    // and 2 but not 4.
    INSTANTIATE_TEST_SUITE_P(
        Cases,
        EventTraceSelectionTest,
        testing::Values(
            SelectionCase{3, 0, 3, 0, true},
            SelectionCase{3, 0, 2, 0, true},
            SelectionCase{3, 0, 4, 0, false},
            SelectionCase{3, 0, 0, 0, true},       // level 0 is always written
            SelectionCase{0, 0, 5, 0, true},       // a session of level 0 takes every level
            SelectionCase{5, 0x2, 4, 0x3, true},
            SelectionCase{5, 0x2, 4, 0x4, false},
            SelectionCase{5, 0x2, 4, 0, true}));   // an event without keyword passes any mask

    TEST(EventTraceTest, RecordIsOneLineWithItsFieldsAndEscapedText)
    {
        TempFolder folder;
        const std::string path = folder / "events.log";
        const EventProviderGuid provider = MakeProviderGuid(4);
        Registration registration(provider);
        EventTraceSession session(provider, 5, 0, path);

        // Only the top bit of the keyword is set, which checks that all 64 bits are printed. The
        // session's mask of 0 lets it through.
        const EventDescriptor descriptor = Descriptor(3, 3, 0x8000000000000000ull);
        // \xD800 is a surrogate without its partner and comes out as U+FFFD. The "!" after it
        // shows that the text behind the bad unit is kept.
        const std::u16string text = u"a\tb\nc\\d \u00E9 \U0001F600 \xD800!";
        const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
        // The narrow text has 7 characters, so its size of 8 takes in the terminating NUL. Neither
        // text's NUL appears in the record, while the zero byte of the binary item is kept as
        // "00".
        const EventDataItem items[] = {
            Utf16Item(text),
            EventDataItem{bytes, sizeof(bytes), EVENT_DATA_BINARY},
            EventDataItem{"narrow\r", 8, EVENT_DATA_UTF8_TEXT},
        };
        ASSERT_EQ(0u, EventTrace::WriteEvent(registration.Handle(), descriptor, items, 3));

        const std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(1u, lines.size());
        const std::vector<std::string> fields = SplitFields(lines[0]);
        // Seven leading fields and three items make 10; a tab left unescaped in the text would add
        // an eleventh.
        ASSERT_EQ(10u, fields.size()) << lines[0];
        // This field changes from run to run, so only its length and its last character are
        // checked.
        EXPECT_EQ(24u, fields[0].size()) << fields[0];
        EXPECT_EQ('Z', fields[0].back());
        EXPECT_EQ(provider.ToString(), fields[1]);
        EXPECT_EQ("id=3", fields[2]);
        EXPECT_EQ("level=3", fields[3]);
        EXPECT_EQ("keyword=0x8000000000000000", fields[4]);
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(0u, fields[5].rfind("pid=", 0));
        EXPECT_EQ(0u, fields[6].rfind("tid=", 0));
        // As every log sink writes a message: a backslash is doubled only before what would
        // read as an escape.
        EXPECT_EQ("a\\tb\\nc\\d \xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD!", fields[7]);
        EXPECT_EQ("00AB7F", fields[8]);
        EXPECT_EQ("narrow\\r", fields[9]);
    }

    TEST(EventTraceTest, RefusesMalformedItems)
    {
        TempFolder folder;
        const EventProviderGuid provider = MakeProviderGuid(5);
        Registration registration(provider);
        EventTraceSession session(provider, 0, 0, folder / "events.log");
        const EventDescriptor descriptor = Descriptor(1, 1);
        // Three bytes are one and a half UTF-16 units.
        const EventDataItem oddUtf16{u"ab", 3, EVENT_DATA_UTF16_TEXT};
        const EventDataItem nullData{nullptr, 4, EVENT_DATA_BINARY};
        EXPECT_EQ(static_cast<std::uint32_t>(EINVAL), EventTrace::WriteEvent(registration.Handle(), descriptor, &oddUtf16, 1));
        EXPECT_EQ(static_cast<std::uint32_t>(EINVAL), EventTrace::WriteEvent(registration.Handle(), descriptor, &nullData, 1));
        // A refused item must not leave a partial record behind.
        EXPECT_TRUE(ReadLines(folder / "events.log").empty());
    }

    TEST(EventTraceTest, SessionFileIsTheUsersAloneAndKeepsEarlierRecords)
    {
        TempFolder folder;
        const std::string path = folder / "events.log";
        // The file exists beforehand with a wider mode, so both the appending and the narrowing to
        // 0600 can be seen.
        KelvoTest::WriteFile(path, "earlier\n");
        ::chmod(path.c_str(), 0644);
        const EventProviderGuid provider = MakeProviderGuid(6);
        Registration registration(provider);
        {
            EventTraceSession session(provider, 0, 0, path);
            const EventDescriptor descriptor = Descriptor(1, 4);
            // An event without items still makes a line, the second one counted below.
            ASSERT_EQ(0u, EventTrace::WriteEvent(registration.Handle(), descriptor, nullptr, 0));
        }
        struct stat info{};
        ASSERT_EQ(0, ::stat(path.c_str(), &info));
        // The mask removes the file type from st_mode and keeps the permission and special bits.
        EXPECT_EQ(0600u, info.st_mode & 07777);
        const std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ("earlier", lines[0]);
        // Once the session has stopped, nothing listens any more.
        EXPECT_FALSE(EventTrace::IsProviderEnabled(registration.Handle(), 1, 0));
    }

    TEST(EventTraceTest, SessionFileThatCannotBeOpenedThrows)
    {
        TempFolder folder;
        try
        {
            // The folder "missing" does not exist. FAIL is reached only if the constructor
            // returns.
            EventTraceSession session(MakeProviderGuid(7), 0, 0, folder / "missing/events.log");
            FAIL() << "no exception";
        }
        catch (const ErrorException& in_exception)
        {
            // The key ties the exception to the file; the type alone would also match other
            // errors.
            EXPECT_EQ(kelvo_wstring(u"GetFileErr"), in_exception.GetLocalizableDiagnostic().GetMessageKey());
        }
    }

    TEST(EventTraceTest, SessionsNamedInTheEnvironmentStartWithTheFirstRegistration)
    {
        TempFolder folder;
        const std::string path = folder / "environment.log";
        const EventProviderGuid provider = MakeProviderGuid(8);
        // A fresh process is needed because the variable has to be set before the first
        // registration, and other tests may already have registered providers in this one.
        TestHelpers::RunInFreshProcess(
            [&]() -> std::string
            {
                // Entries are separated by semicolons and read provider:level:path. The malformed
                // first entry must not keep the second from starting.
                const std::string sessions = "malformed;" + provider.ToString() + ":2:" + path;
                ::setenv("KELVO_EVENT_TRACE_SESSIONS", sessions.c_str(), 1);
                EventRegistrationHandle handle = 0;
                if (0 != EventTrace::RegisterProvider(provider, handle))
                {
                    return "registration failed";
                }
                // At session level 2 the event of level 2 is taken and the one of level 4 dropped,
                // which leaves one record.
                const EventDescriptor error = Descriptor(1, 2);
                const EventDescriptor info = Descriptor(0, 4);
                EventTrace::WriteEvent(handle, error, nullptr, 0);
                EventTrace::WriteEvent(handle, info, nullptr, 0);
                const std::size_t count = ReadLines(path).size();
                return (1 == count) ? std::string() : "records: " + std::to_string(count);
            });
    }
}
