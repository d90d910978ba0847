/*
 * Tests the metadata filters, which decide whether a row of a catalog result is kept. Each filter
 * owns a data holder: the caller writes one row's value into it, or marks it NULL, and then calls
 * Match, which is what the Passes helpers do. The tests cover how each kind reads its argument,
 * how it treats NULL and empty values, and how it is cloned, logged and turned into restrictions
 * by a DSIMetadataRestrictionGenerator. One filter is often used for several rows in turn, so that
 * state left over from an earlier row would show.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../ConnectionTestSupport.h"
#include "../MemoryDSILogger.h"
#include "DSI/Client/DSIDefaultMetadataFilterFactory.h"
#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/IDMetadataFilter.h"
#include "DSI/Client/IntegerSetMetadataFilter.h"
#include "DSI/Client/IsNullOrEmptyMetadataFilter.h"
#include "DSI/Client/OAMetadataFilter.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "DSI/Client/SmallIntMetadataFilter.h"
#include "DSI/Client/VLMetadataFilter.h"
#include "DSI/DSIException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/PlatformHooks.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::CaptureFailure;

namespace
{
    // Column tag for tests that need just one column; the filter hands it back from GetColumnTag.
    constexpr std::int32_t TAG = 2;

    // Keeps NULL and empty apart: a null pointer gives a default-constructed string, while u""
    // gives an empty one. The filters treat them differently: a null argument mostly means no
    // restriction, an empty one is a value to compare with.
    kelvo_wstring W(const char16_t* in_text)
    {
        return (nullptr == in_text) ? kelvo_wstring() : kelvo_wstring(in_text);
    }

    /// Fills a text filter's holder with the text in the holder's encoding, or makes it NULL
    /// keeping the bytes of the previous row (as a source does when it only sets the null
    /// flag).
    void Fill(DSIMetadataFilter& io_filter, const char16_t* in_text)
    {
        SqlData* const data = io_filter.GetData();
        if (nullptr == in_text)
        {
            // Returns without touching the length or the buffer, so a filter that looked at the
            // bytes before the null flag would match the previous row again.
            data->SetNull(true);
            return;
        }
        const std::vector<std::uint8_t> bytes = StringMetadataFilter::ConvertToEncoding(
            kelvo_wstring(in_text), data->GetMetadata()->GetEncoding(), PlatformHooks::GetWStringConverter());
        data->SetNull(false);
        // The length is in bytes: u"ORD" in UTF-16 is 6.
        data->SetLength(static_cast<std::uint32_t>(bytes.size()));
        // An empty vector may return a null data(), which must not be passed to memcpy even for
        // zero bytes.
        if (!bytes.empty())
        {
            std::memcpy(data->GetBuffer(), bytes.data(), bytes.size());
        }
    }

    bool Passes(DSIMetadataFilter& io_filter, const char16_t* in_text)
    {
        Fill(io_filter, in_text);
        return io_filter.Match();
    }

    // T has to be the C++ type of the holder's SQL type, std::int16_t for SQL_SMALLINT and
    // std::int32_t for SQL_INTEGER, because sizeof(T) raw bytes are copied. An empty optional
    // makes the holder NULL and leaves the old number in the buffer. No length is set, unlike in
    // Fill.
    template <typename T>
    bool PassesNumber(DSIMetadataFilter& io_filter, std::optional<T> in_value)
    {
        SqlData* const data = io_filter.GetData();
        data->SetNull(!in_value.has_value());
        if (in_value)
        {
            std::memcpy(data->GetBuffer(), &*in_value, sizeof(T));
        }
        return io_filter.Match();
    }

    class DSIMetadataFilterTest : public KelvoTest::ConnectionFixture
    {
    protected:
        DSIMetadataFilterTest()
        {
            // The wide database encoding that the start-up records from the driver.
            kelvo_wstring::SetDatabaseWCharEncoding(ENC_UTF16_LE);
            m_connection = MakeConnection();
        }

        // The fixture keeps ownership. Filters are locals of a test body, so they are gone before
        // the connection is destroyed.
        IConnection* Connection()
        {
            return m_connection.get();
        }

        std::unique_ptr<KelvoTest::TestConnection> m_connection;
    };

    TEST_F(DSIMetadataFilterTest, TextFiltersWorkOnWideData)
    {
        OAMetadataFilter filter(Connection(), W(u"ORDERS"), TAG, true);
        EXPECT_EQ(SQL_WVARCHAR, filter.GetData()->GetMetadata()->GetSqlType());
        // Two-byte code units: the filters compare and decode UTF-16 bytes.
        EXPECT_EQ(ENC_UTF16_LE, filter.GetData()->GetMetadata()->GetEncoding());
        EXPECT_EQ(TAG, filter.GetColumnTag());

        // The last constructor argument chooses the holder's type: true gives SQL_WVARCHAR, false
        // SQL_VARCHAR.
        OAMetadataFilter narrow(Connection(), W(u"ORDERS"), TAG, false);
        EXPECT_EQ(SQL_VARCHAR, narrow.GetData()->GetMetadata()->GetSqlType());
    }

    TEST_F(DSIMetadataFilterTest, OrdinaryArgumentComparesBytes)
    {
        OAMetadataFilter filter(Connection(), W(u"Orders"), TAG, true);
        const struct
        {
            const char16_t* m_row;
            bool m_passes;
        } rows[] = {
            {u"Orders", true},
            {u"orders", false},
            {u"Orders ", false},
            {u"Order", false},
            {u"", false},
            {u"Orders", true},
            // NULL right after a matching row: the holder still has its bytes.
            {nullptr, false},
        };
        // The rows go through one filter in this order. "Orders" comes again after four rows that
        // fail, to show that a failure does not stick, and is followed directly by the NULL row.
        for (const auto& row : rows)
        {
            EXPECT_EQ(row.m_passes, Passes(filter, row.m_row)) << (row.m_row ? W(row.m_row).GetAsUTF8() : "NULL");
        }

        // A null argument means no restriction, so even a NULL row passes. The empty argument
        // below is a real value and passes only empty rows.
        OAMetadataFilter any(Connection(), kelvo_wstring(), TAG, true);
        EXPECT_TRUE(Passes(any, u"x"));
        EXPECT_TRUE(Passes(any, nullptr));

        OAMetadataFilter empty(Connection(), W(u""), TAG, true);
        EXPECT_TRUE(Passes(empty, u""));
        EXPECT_FALSE(Passes(empty, u"x"));
    }

    TEST_F(DSIMetadataFilterTest, PatternValue)
    {
        // The escape literal is a single backslash. "%" may stand for nothing, so "ORD" itself
        // passes.
        PVMetadataFilter filter(Connection(), W(u"ORD%"), W(u"\\"), TAG, true);
        EXPECT_TRUE(Passes(filter, u"ORDERS"));
        EXPECT_TRUE(Passes(filter, u"ORD"));
        EXPECT_FALSE(Passes(filter, u"CUSTOMERS"));
        EXPECT_TRUE(Passes(filter, u"ORDERS"));
        EXPECT_FALSE(Passes(filter, nullptr));

        // The filter receives A\_B, where the escaped underscore is literal; unescaped it would
        // also let "AXB" through.
        PVMetadataFilter escaped(Connection(), W(u"A\\_B"), W(u"\\"), TAG, true);
        EXPECT_TRUE(Passes(escaped, u"A_B"));
        EXPECT_FALSE(Passes(escaped, u"AXB"));

        PVMetadataFilter any(Connection(), kelvo_wstring(), W(u"\\"), TAG, true);
        EXPECT_TRUE(Passes(any, u"anything"));
        EXPECT_TRUE(Passes(any, nullptr));
        // With no pattern there is nothing to search, so the filter reports no pattern characters
        // either.
        EXPECT_FALSE(any.ContainsPatternCharacters());

        // An escape followed by anything but itself, "%" or "_" makes no filter.
        EXPECT_TRUE(CaptureFailure([&] { PVMetadataFilter(Connection(), W(u"A\\B"), W(u"\\"), TAG, true); }).m_thrown);
    }

    TEST_F(DSIMetadataFilterTest, PatternCharacters)
    {
        const struct
        {
            const char16_t* m_pattern;
            const char16_t* m_escape;
            bool m_contains;
        } cases[] = {
            {u"ORDERS", u"\\", false},
            {u"ORD%", u"\\", true},
            {u"OR_ERS", u"\\", true},
            {u"A##B", u"#", true},
            {u"A##B", nullptr, false},
            {u"", u"\\", false},
        };
        // An escape sequence counts as a pattern character even without a wildcard: with "#" as
        // the escape, "A##B" stands for "A#B", so its text cannot be compared as it is. With no
        // escape the same argument is plain text and the answer is false.
        for (const auto& c : cases)
        {
            PVMetadataFilter filter(Connection(), W(c.m_pattern), W(c.m_escape), TAG, true);
            EXPECT_EQ(c.m_contains, filter.ContainsPatternCharacters()) << W(c.m_pattern).GetAsUTF8();
        }
    }

    TEST_F(DSIMetadataFilterTest, IdentifierNormalisation)
    {
        const struct
        {
            const char16_t* m_value;
            const char16_t* m_quote;
            const char16_t* m_expected;
        } cases[] = {
            {u"\"My Table\"x", u"\"", u"My Table"},
            {u"a\"My Table\"", u"\"", u"My Table"},
            {u"Orders ", u"\"", u"Orders"},
            {u"Orders \t", u"", u"Orders"},
            {u"  Orders", u"", u"  Orders"},
            {u"\"Orders", u"\"", u"\"Orders"},
            {u"`x y `", u"`", u"x y "},
            {u"\"My Table\"", nullptr, u"\"My Table\""},
            {nullptr, u"\"", nullptr},
        };
        for (const auto& c : cases)
        {
            // If the value holds a quoted part, only what lies between the quotes is kept, blanks
            // included: "`x y `" gives "x y ", and the "a" or "x" outside the quotes is dropped.
            // Otherwise trailing white space is removed and leading blanks stay. An unclosed quote
            // is ordinary text, and without a quote character no quotes are recognised.
            IDMetadataFilter filter(Connection(), W(c.m_value), W(c.m_quote), TAG, true);
            EXPECT_EQ(W(c.m_expected), filter.GetFilterValue()) << (c.m_value ? W(c.m_value).GetAsUTF8() : "NULL");
        }
    }

    TEST_F(DSIMetadataFilterTest, IdentifierMatchesIgnoringCase)
    {
        // The filter value becomes "My Table" before any row is seen.
        IDMetadataFilter filter(Connection(), W(u"\"My Table\"x"), W(u"\""), TAG, true);
        EXPECT_TRUE(Passes(filter, u"my table"));
        EXPECT_TRUE(Passes(filter, u"MY TABLE"));
        // Only the argument is trimmed, not the row, so a trailing blank in the row makes a
        // difference.
        EXPECT_FALSE(Passes(filter, u"my table "));
        EXPECT_TRUE(Passes(filter, u"My Table"));
        EXPECT_FALSE(Passes(filter, nullptr));

        IDMetadataFilter any(Connection(), kelvo_wstring(), W(u"\""), TAG, true);
        EXPECT_TRUE(Passes(any, nullptr));
    }

    TEST_F(DSIMetadataFilterTest, ValueListParsing)
    {
        // Stands for the matchNothing flag in the expected lists, so that one comparison covers
        // both outputs of ParseFilter.
        const std::vector<std::string> NOTHING = {"<match nothing>"};
        const struct
        {
            const char16_t* m_text;
            const char16_t* m_quote;
            std::vector<std::string> m_values;
        } cases[] = {
            {nullptr, u"\"", {}},
            {u"%", u"\"", {}},
            {u"", u"\"", NOTHING},
            {u"  \t ", u"\"", NOTHING},
            {u"'TABLE', 'VIEW',", u"\"", {"TABLE", "VIEW"}},
            {u"\"TABLE\" , 'VIEW'", u"\"", {"TABLE", "VIEW"}},
            {u"'VIEW'", u"", {"VIEW"}},
            {u"'VIEW'", nullptr, {"VIEW"}},
            {u"\"VIEW\"", u"", {"\"VIEW\""}},
            {u"O'Brien , X", u"\"", {"O'Brien", "X"}},
            {u"TABLE,,VIEW", u"\"", {"TABLE", "", "VIEW"}},
            {u"A\\,B,C", u"\"", {"A,B", "C"}},
            {u" SYSTEM TABLE ", u"\"", {"SYSTEM TABLE"}},
            {u"' padded '", u"\"", {"padded"}},
        };
        for (const auto& c : cases)
        {
            std::vector<kelvo_wstring> values;
            bool matchNothing = false;
            // NULL and "%" leave the list empty with the flag off, meaning no restriction; a blank
            // text also leaves it empty but sets the flag. Without the flag the two could not be
            // told apart. Values are split at commas and trimmed, even inside quotes. One trailing
            // comma is ignored, an empty value in the middle is kept, and "\," puts a comma into a
            // value, so "A\,B,C" gives "A,B" and "C".
            VLMetadataFilter::ParseFilter(W(c.m_text), W(c.m_quote), values, matchNothing);
            std::vector<std::string> got;
            if (matchNothing)
            {
                got.push_back("<match nothing>");
            }
            for (const kelvo_wstring& value : values)
            {
                got.push_back(value.GetAsUTF8());
            }
            EXPECT_EQ(c.m_values, got) << (c.m_text ? W(c.m_text).GetAsUTF8() : "NULL");
        }

        // A second trailing comma leaves no value after the last one.
        const KelvoTest::Failure failure = CaptureFailure([&] {
            std::vector<kelvo_wstring> values;
            bool matchNothing = false;
            VLMetadataFilter::ParseFilter(W(u"TABLE,,"), W(u"\""), values, matchNothing);
        });
        EXPECT_TRUE(failure.m_thrown);
        EXPECT_EQ("InvalidFilterVal", failure.m_keyOrText);
        EXPECT_EQ(DSI_ERROR, failure.m_component);
    }

    TEST_F(DSIMetadataFilterTest, ValueListMatching)
    {
        // Values are compared ignoring case, so "table" passes. A NULL row fails because there is
        // a list to be in.
        VLMetadataFilter filter(Connection(), W(u"'TABLE', 'VIEW',"), W(u"\""), 3, true);
        EXPECT_TRUE(Passes(filter, u"table"));
        EXPECT_TRUE(Passes(filter, u"VIEW"));
        EXPECT_FALSE(Passes(filter, u"SYSTEM TABLE"));
        EXPECT_TRUE(Passes(filter, u"TABLE"));
        EXPECT_FALSE(Passes(filter, nullptr));
        // The original argument comes back, quotes and trailing comma included, not the parsed
        // values.
        EXPECT_EQ("'TABLE', 'VIEW',", filter.GetFilterValue().GetAsUTF8());

        // The cast gives both elements the same type; the loop cannot deduce one from nullptr and
        // a string literal.
        for (const char16_t* all : {static_cast<const char16_t*>(nullptr), u"%"})
        {
            VLMetadataFilter filterAll(Connection(), W(all), W(u"\""), 3, true);
            EXPECT_TRUE(Passes(filterAll, u"anything"));
            EXPECT_TRUE(Passes(filterAll, nullptr));
        }
        for (const char16_t* none : {u"", u"   "})
        {
            VLMetadataFilter filterNone(Connection(), W(none), W(u"\""), 3, true);
            // A blank list is the opposite of a null one: no row passes.
            EXPECT_FALSE(Passes(filterNone, u"TABLE"));
            EXPECT_FALSE(Passes(filterNone, nullptr));
            // A clone keeps passing nothing.
            std::unique_ptr<DSIMetadataFilter> clone = filterNone.Clone();
            // The state has to survive the copy. A clone that knew only the empty value list would
            // look the same as one without restriction and pass both of these rows.
            EXPECT_FALSE(Passes(*clone, u"TABLE"));
            EXPECT_FALSE(Passes(*clone, u""));
        }
    }

    TEST_F(DSIMetadataFilterTest, NullOrEmpty)
    {
        // Takes no argument to compare with. A single blank is not empty, so it fails.
        IsNullOrEmptyMetadataFilter filter(Connection(), 1, true);
        EXPECT_TRUE(Passes(filter, nullptr));
        EXPECT_TRUE(Passes(filter, u""));
        EXPECT_FALSE(Passes(filter, u"dbo"));
        EXPECT_FALSE(Passes(filter, u" "));
    }

    TEST_F(DSIMetadataFilterTest, SmallIntScopeAndEquality)
    {
        // For the scope column the value is a minimum, not an exact match: with 1, the rows 1 and
        // 2 pass and 0 fails. A NULL scope passes as well.
        SmallIntMetadataFilter scope(Connection(), SmallIntMetadataFilter::SCOPE_COLUMN_TAG, 1);
        EXPECT_EQ(SQL_SMALLINT, scope.GetData()->GetMetadata()->GetSqlType());
        using Row = std::optional<std::int16_t>;
        EXPECT_TRUE(PassesNumber<std::int16_t>(scope, Row(1)));
        EXPECT_TRUE(PassesNumber<std::int16_t>(scope, Row(2)));
        EXPECT_TRUE(PassesNumber<std::int16_t>(scope, Row()));
        EXPECT_FALSE(PassesNumber<std::int16_t>(scope, Row(0)));

        // With this other tag the value must be equal, and NULL fails. 12 is tried again after 13
        // to show that the earlier result is not kept.
        SmallIntMetadataFilter equal(Connection(), 15, 12);
        EXPECT_TRUE(PassesNumber<std::int16_t>(equal, Row(12)));
        EXPECT_FALSE(PassesNumber<std::int16_t>(equal, Row(13)));
        EXPECT_TRUE(PassesNumber<std::int16_t>(equal, Row(12)));
        EXPECT_FALSE(PassesNumber<std::int16_t>(equal, Row()));
        EXPECT_EQ(12, equal.GetFilterValue());
    }

    TEST_F(DSIMetadataFilterTest, IntegerSet)
    {
        using Row = std::optional<std::int32_t>;
        // An empty set means no restriction, so NULL passes too. As soon as the set has a member,
        // as below, NULL fails.
        IntegerSetMetadataFilter empty(Connection(), 119, {});
        EXPECT_EQ(SQL_INTEGER, empty.GetData()->GetMetadata()->GetSqlType());
        EXPECT_TRUE(PassesNumber<std::int32_t>(empty, Row(7)));
        EXPECT_TRUE(PassesNumber<std::int32_t>(empty, Row()));
        EXPECT_EQ("", empty.GetFilterValue().GetAsUTF8());

        IntegerSetMetadataFilter set(Connection(), 119, {4, 12});
        EXPECT_TRUE(PassesNumber<std::int32_t>(set, Row(4)));
        EXPECT_TRUE(PassesNumber<std::int32_t>(set, Row(12)));
        EXPECT_FALSE(PassesNumber<std::int32_t>(set, Row(5)));
        EXPECT_FALSE(PassesNumber<std::int32_t>(set, Row()));
        EXPECT_EQ("4,12", set.GetFilterValue().GetAsUTF8());
    }

    TEST_F(DSIMetadataFilterTest, ClonesBehaveAlike)
    {
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        filters.push_back(std::make_unique<OAMetadataFilter>(Connection(), W(u"Orders"), 5, true));
        filters.push_back(std::make_unique<PVMetadataFilter>(Connection(), W(u"Ord%"), W(u"\\"), 6, true));
        filters.push_back(std::make_unique<IDMetadataFilter>(Connection(), W(u"\"orders\""), W(u"\""), 7, true));
        filters.push_back(std::make_unique<VLMetadataFilter>(Connection(), W(u"'Orders', x"), W(u"\""), 8, true));
        filters.push_back(std::make_unique<IsNullOrEmptyMetadataFilter>(Connection(), 9, true));
        // The clone is compared with its original and not with fixed answers, so one loop serves
        // all five kinds.
        for (const auto& filter : filters)
        {
            std::unique_ptr<DSIMetadataFilter> clone = filter->Clone();
            EXPECT_EQ(filter->GetColumnTag(), clone->GetColumnTag());
            // Each filter needs a holder of its own; with a shared one, filling a row for the
            // clone would overwrite the row of the original.
            EXPECT_NE(filter->GetData(), clone->GetData());
            EXPECT_EQ(SQL_WVARCHAR, clone->GetData()->GetMetadata()->GetSqlType());
            for (const char16_t* row : {u"Orders", u"orders", u"Other", u"", static_cast<const char16_t*>(nullptr)})
            {
                EXPECT_EQ(Passes(*filter, row), Passes(*clone, row)) << filter->GetColumnTag();
            }
        }
        // The identifier is copied as normalised, not normalised again.
        IDMetadataFilter quoted(Connection(), W(u"\"\"\"a\"\"\""), W(u"\""), 7, true);
        std::unique_ptr<DSIMetadataFilter> clone = quoted.Clone();
        EXPECT_EQ(quoted.GetFilterValue(), static_cast<IDMetadataFilter&>(*clone).GetFilterValue());
        // A narrow filter clones narrow.
        OAMetadataFilter narrow(Connection(), W(u"x"), 1, false);
        EXPECT_EQ(SQL_VARCHAR, narrow.Clone()->GetData()->GetMetadata()->GetSqlType());

        SmallIntMetadataFilter small(Connection(), 65, 1);
        auto smallClone = small.Clone();
        EXPECT_EQ(1, static_cast<SmallIntMetadataFilter&>(*smallClone).GetFilterValue());
        // Deliberately not in ascending order: the text "3,1" shows that the clone keeps the order
        // given.
        IntegerSetMetadataFilter set(Connection(), 119, {3, 1});
        auto setClone = set.Clone();
        EXPECT_EQ("3,1", static_cast<IntegerSetMetadataFilter&>(*setClone).GetFilterValue().GetAsUTF8());
    }

    TEST_F(DSIMetadataFilterTest, BaseCloneIsRefused)
    {
        // A filter that leaves Clone alone, so that the call reaches the base class, which throws
        // instead of making a copy without the derived part.
        class Bare : public DSIMetadataFilter
        {
        public:
            Bare() : DSIMetadataFilter(0)
            {
            }
            bool Match() override
            {
                return true;
            }
            SqlData* GetData() override
            {
                return nullptr;
            }
            void LogFilter(ILogger*) override
            {
            }
            void Accept(DSIMetadataRestrictionGenerator*) override
            {
            }
        };
        Bare bare;
        try
        {
            bare.Clone();
            // FAIL records the failure and returns from the test, so it does not end up in the
            // handler below.
            FAIL() << "no exception";
        }
        catch (const InvalidOperationException& e)
        {
            // ASSERT, because the next line indexes into the parameters.
            ASSERT_EQ(3u, e.GetMessageParameters().size());
            EXPECT_EQ("DSIMetadataFilter::Clone", e.GetMessageParameters()[0].GetAsUTF8());
        }
    }

    TEST_F(DSIMetadataFilterTest, LogLines)
    {
        // Must stay in the same order as the expected table, since the two are compared by index.
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        filters.push_back(std::make_unique<OAMetadataFilter>(Connection(), W(u"Orders"), 1, true));
        filters.push_back(std::make_unique<PVMetadataFilter>(Connection(), kelvo_wstring(), W(u"\\"), 1, true));
        filters.push_back(std::make_unique<IDMetadataFilter>(Connection(), W(u"Ordrés"), W(u"\""), 1, true));
        filters.push_back(std::make_unique<VLMetadataFilter>(Connection(), W(u"'A', B"), W(u"\""), 1, true));
        filters.push_back(std::make_unique<SmallIntMetadataFilter>(Connection(), 65, -2));
        filters.push_back(std::make_unique<IntegerSetMetadataFilter>(Connection(), 119, std::vector<std::int32_t>{4, 12}));
        filters.push_back(std::make_unique<IsNullOrEmptyMetadataFilter>(Connection(), 1, true));
        const struct
        {
            // The class name is the text the filter writes, which need not be its type name:
            // IntegerSetMetadataFilter logs as IntegerListMetadataFilter. The value list logs its
            // parsed values joined with ", ", unlike GetFilterValue, which returns the argument as
            // given.
            const char* m_className;
            const char* m_message;
        } expected[] = {
            {"OAMetadataFilter", "Filter string (in UTF-8) is Orders"},
            {"PVMetadataFilter", "Filter string (in UTF-8) is <NULL>"},
            {"IDMetadataFilter", "Filter string (in UTF-8) is Ordr\xC3\xA9s"},
            {"VLMetadataFilter", "Filter strings are (in UTF-8): A, B"},
            {"SmallIntMetadataFilter", "Filter value is -2"},
            {"IntegerListMetadataFilter", "Filter value is 4,12"},
            {"IsNullOrEmptyMetadataFilter", "+++++ enter +++++"},
        };
        KelvoTest::MemoryDSILogger logger(LOG_TRACE, "");
        for (const auto& filter : filters)
        {
            filter->LogFilter(&logger);
        }
        const auto lines = logger.Lines();
        // Each filter writes exactly one line. A difference in count has to stop the test here, or
        // expected[i] could be read past its end.
        ASSERT_EQ(std::size(expected), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(LOG_TRACE, lines[i].m_level);
            EXPECT_EQ("Kelvo::DSI", lines[i].m_namespace);
            EXPECT_EQ("LogFilter", lines[i].m_functionName);
            EXPECT_EQ(expected[i].m_className, lines[i].m_className);
            EXPECT_EQ(expected[i].m_message, lines[i].m_message);
        }

        // At LOG_DEBUG the trace lines are dropped, so the count stays 0. A null logger is an
        // error and is not taken to mean that logging is off.
        KelvoTest::MemoryDSILogger quiet(LOG_DEBUG, "");
        for (const auto& filter : filters)
        {
            filter->LogFilter(&quiet);
            EXPECT_THROW(filter->LogFilter(nullptr), std::runtime_error);
        }
        EXPECT_EQ(0u, quiet.Count());
    }

    TEST_F(DSIMetadataFilterTest, RestrictionValues)
    {
        // The flag changes which filters yield a restriction, so the same nine filters are run
        // with both values.
        for (bool driverSide : {false, true})
        {
            std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
            filters.push_back(std::make_unique<OAMetadataFilter>(Connection(), W(u"cat"), 0, true));
            filters.push_back(std::make_unique<PVMetadataFilter>(Connection(), W(u"sch%"), W(u"\\"), 1, true));
            filters.push_back(std::make_unique<PVMetadataFilter>(Connection(), W(u"ORDERS"), W(u"\\"), 2, true));
            filters.push_back(std::make_unique<VLMetadataFilter>(Connection(), W(u"'TABLE'"), W(u"\""), 3, true));
            filters.push_back(std::make_unique<IDMetadataFilter>(Connection(), W(u"col  "), W(u"\""), 10, true));
            filters.push_back(std::make_unique<SmallIntMetadataFilter>(Connection(), 65, 2));
            filters.push_back(std::make_unique<IntegerSetMetadataFilter>(Connection(), 119, std::vector<std::int32_t>{1, 2}));
            filters.push_back(std::make_unique<IsNullOrEmptyMetadataFilter>(Connection(), 113, true));
            filters.push_back(std::make_unique<OAMetadataFilter>(Connection(), kelvo_wstring(), 114, true));

            DSIMetadataRestrictions restrictions;
            DSIMetadataRestrictionGenerator generator(&restrictions, driverSide);
            for (const auto& filter : filters)
            {
                // Accept passes the filter on to the generator, which records at most one entry
                // here, keyed by the column tag.
                filter->Accept(&generator);
                EXPECT_THROW(filter->Accept(nullptr), std::runtime_error);
            }

            // These entries are made in both modes. "ORDERS" has no pattern characters and counts
            // as an exact value, and the identifier appears trimmed, as "col". The null-or-empty
            // filter gives a null string, while the filter for tag 114, whose argument is null,
            // adds no entry at all.
            DSIMetadataRestrictions expected{
                {0, W(u"cat")},
                {2, W(u"ORDERS")},
                {10, W(u"col")},
                {65, W(u"2")},
                {119, W(u"1,2")},
                {113, kelvo_wstring()},
            };
            // Patterns and value lists are reported only when the flag is false, and then as the
            // original text: "sch%" with its wildcard, 'TABLE' with its quotes.
            if (!driverSide)
            {
                expected[1] = W(u"sch%");
                expected[3] = W(u"'TABLE'");
            }
            EXPECT_EQ(expected, restrictions) << driverSide;
        }

        DSIMetadataRestrictions restrictions;
        DSIMetadataRestrictionGenerator generator(&restrictions, false);
        // The cast gives the null pointer a filter type to call Visit with; the generator checks
        // it and raises an error of its own.
        const KelvoTest::Failure failure =
            CaptureFailure([&] { generator.Visit(static_cast<OAMetadataFilter*>(nullptr)); });
        EXPECT_EQ("InvalidFilterInMetadataRestrictionGenerator", failure.m_keyOrText);
    }

    TEST_F(DSIMetadataFilterTest, DefaultFactoryMakesEachKindForItsConnection)
    {
        // The factory keeps the connection and uses it for the filters it makes; only
        // CreateIsNullOrEmptyFilter below is handed one explicitly. The text filters all take both
        // escape and quote, whether or not the kind has a use for them.
        DSIDefaultMetadataFilterFactory factory(Connection());
        const kelvo_wstring escape(u"\\");
        const kelvo_wstring quote(u"\"");
        auto oa = factory.CreateOAFilter(W(u"a"), escape, quote, 0, 11, true);
        auto pv = factory.CreatePVFilter(W(u"a%"), escape, quote, 0, 12, true);
        auto id = factory.CreateIDFilter(W(u"\"a\""), escape, quote, 0, 13, true);
        auto vl = factory.CreateVLFilter(W(u"a,b"), escape, quote, 0, 14, false);
        auto small = factory.CreateSmallIntFilter(0, 15, 3);
        auto set = factory.CreateIntegerSetFilter(0, 16, {1});
        auto empty = factory.CreateIsNullOrEmptyFilter(Connection(), 0, 17, true);

        EXPECT_NE(nullptr, dynamic_cast<OAMetadataFilter*>(oa.get()));
        EXPECT_NE(nullptr, dynamic_cast<PVMetadataFilter*>(pv.get()));
        // ASSERT here and for the value list, because the filter is used right after the check,
        // and a null pointer would end the whole test program.
        ASSERT_NE(nullptr, dynamic_cast<IDMetadataFilter*>(id.get()));
        EXPECT_EQ("a", static_cast<IDMetadataFilter&>(*id).GetFilterValue().GetAsUTF8());
        ASSERT_NE(nullptr, dynamic_cast<VLMetadataFilter*>(vl.get()));
        EXPECT_EQ(SQL_VARCHAR, vl->GetData()->GetMetadata()->GetSqlType());
        EXPECT_NE(nullptr, dynamic_cast<SmallIntMetadataFilter*>(small.get()));
        EXPECT_NE(nullptr, dynamic_cast<IntegerSetMetadataFilter*>(set.get()));
        EXPECT_NE(nullptr, dynamic_cast<IsNullOrEmptyMetadataFilter*>(empty.get()));
        // The tags were given out as 11 to 17 in creation order, so a filter that received the
        // wrong argument as its tag breaks the sequence.
        std::int32_t tag = 11;
        for (auto* filter : {oa.get(), pv.get(), id.get(), vl.get(), small.get(), set.get(), empty.get()})
        {
            EXPECT_EQ(tag++, filter->GetColumnTag());
        }

        // A missing connection is refused on construction, by the factory as well as by a filter,
        // and not first when a row is matched.
        EXPECT_THROW(DSIDefaultMetadataFilterFactory(nullptr), std::runtime_error);
        EXPECT_THROW(OAMetadataFilter(nullptr, W(u"a"), 1, true), std::runtime_error);
    }
}
