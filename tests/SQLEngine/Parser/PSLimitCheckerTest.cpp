/*
 * Checks that PSLimitChecker refuses what a connection's properties do not permit: lengths,
 * counts, reserved words and RETURN escapes. The tests set properties on a fixture connection,
 * build a checker or run PSParser::Parse, and let CaptureFailure turn a thrown error into a value
 * with its key, state and parameters. Most of the expectations sit in tables whose rows pair a
 * property value with a call and the error it must give. Properties have to be set before the
 * checker or parse that is meant to see them. The parser tests also follow a limit as it changes
 * over time, between two connections and during a thread's teardown.
 */
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::DSI;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    using LimitCheckerTest = KelvoTest::ParserFixture;

    // Repeats a whole string, which the count-and-char constructor of std::string cannot do for a
    // character of several bytes. A count of zero or less gives an empty string.
    std::string Repeat(const std::string& in_unit, int in_count)
    {
        std::string text;
        for (int i = 0; i < in_count; ++i)
        {
            text += in_unit;
        }
        return text;
    }

    /// One check against one limit: the property, its value, whether limits are disabled,
    /// the check, and the error key (empty: the check passes).
    struct LimitCase
    {
        const char* m_name;
        std::int32_t m_property;
        // Wide enough for the 32-bit properties. For the others it is narrowed to 16 bits before
        // being set, so a row for one of those must stay at or below 65535.
        std::uint32_t m_limit;
        bool m_limitsDisabled;
        std::function<void(PSLimitChecker&)> m_check;
        // Doubles as the switch between the two outcomes: when it is empty, m_parameters is not
        // looked at.
        std::string m_error;
        // Compared in order and as a whole, so a row lists the offending text first and the limit
        // after it, or the limit alone for counts and statement length.
        std::vector<std::string> m_parameters;
    };

    // Each row sets its property, builds a new checker and makes its calls, so no counter carries
    // over from one row to the next. Rows come in pairs around a boundary where it matters: a
    // value equal to the limit passes and one more is refused.
    TEST_F(LimitCheckerTest, LimitsAsATable)
    {
        // The byte count lies just above the limit of 128 used below while the character count is
        // far under it, so a check that measured bytes would refuse this name.
        const std::string cjk43 = Repeat("\xE4\xB8\xAD", 43);   // 129 bytes, 43 characters
        // 129 characters, one more than the limit of 128, and the text expected back unshortened
        // as the first error parameter.
        const std::string cjk129 = Repeat("\xE4\xB8\xAD", 129);
        const std::string ascii200(200, 'a');
        // The lambdas hold the strings above by reference, so those must be declared first and
        // outlive the table. The literal rows count the text as written: 'abcdefghij' is 10
        // letters plus 2 quotes, 12 in all, refused at 11 and accepted at 12; 'a''b' is 6
        // characters, refused at 5. The GROUP BY row counts to 70000, beyond what 16 bits can
        // hold, to show that a limit of zero stays off however high the count goes.
        const LimitCase cases[] = {
            {"IdentifierCountsCharacters", DSI_CONN_MAX_IDENTIFIER_LEN, 128, false,
             [&](PSLimitChecker& c) { c.CheckIdentifierLength(cjk43.c_str()); }, "", {}},
            {"IdentifierTooLong", DSI_CONN_MAX_IDENTIFIER_LEN, 128, false,
             [&](PSLimitChecker& c) { c.CheckIdentifierLength(cjk129.c_str()); }, "MaxIdentifierLenExceeded", {cjk129, "128"}},
            {"IdentifierCheckedWithLimitsDisabled", DSI_CONN_MAX_IDENTIFIER_LEN, 128, true,
             [&](PSLimitChecker& c) { c.CheckIdentifierLength(ascii200.c_str()); }, "MaxIdentifierLenExceeded", {ascii200, "128"}},
            {"IdentifierLimitZeroIsOff", DSI_CONN_MAX_IDENTIFIER_LEN, 0, false,
             [&](PSLimitChecker& c) { c.CheckIdentifierLength(cjk129.c_str()); }, "", {}},
            {"SelectColumnsUncheckedWithLimitsDisabled", DSI_CONN_MAX_COLUMNS_IN_SELECT, 2, true,
             [](PSLimitChecker& c) { for (int i = 0; i < 300; ++i) c.CountSelectColumn(); }, "", {}},
            {"ThirdSelectColumn", DSI_CONN_MAX_COLUMNS_IN_SELECT, 2, false,
             [](PSLimitChecker& c) { for (int i = 0; i < 3; ++i) c.CountSelectColumn(); }, "MaxColumnsInSelectExceeded", {"2"}},
            {"CountersReset", DSI_CONN_MAX_COLUMNS_IN_ORDER_BY, 2, false,
             [](PSLimitChecker& c) { c.CountOrderByColumn(); c.CountOrderByColumn(); c.ResetCounters(); c.CountOrderByColumn(); }, "", {}},
            {"ThirdTable", DSI_CONN_MAX_TABLES_IN_SELECT, 2, false,
             [](PSLimitChecker& c) { for (int i = 0; i < 3; ++i) c.CountTableInSelect(); }, "MaxTablesInSelectExceeded", {"2"}},
            {"GroupByZeroIsOff", DSI_CONN_MAX_COLUMNS_IN_GROUP_BY, 0, false,
             [](PSLimitChecker& c) { for (int i = 0; i < 70000; ++i) c.CountGroupByColumn(); }, "", {}},
            {"LiteralCountsItsQuotes", DSI_CONN_MAX_CHAR_LITERAL_LEN, 11, false,
             [](PSLimitChecker& c) { c.CheckCharLiteralLength("'abcdefghij'"); }, "MaxCharLiteralLenExceeded", {"'abcdefghij'", "11"}},
            {"LiteralAtItsLimit", DSI_CONN_MAX_CHAR_LITERAL_LEN, 12, false,
             [](PSLimitChecker& c) { c.CheckCharLiteralLength("'abcdefghij'"); }, "", {}},
            {"DoubledQuoteCountsTwice", DSI_CONN_MAX_CHAR_LITERAL_LEN, 5, false,
             [](PSLimitChecker& c) { c.CheckCharLiteralLength("'a''b'"); }, "MaxCharLiteralLenExceeded", {"'a''b'", "5"}},
            {"StatementAtItsLimit", DSI_CONN_MAX_STATEMENT_LEN, 10, false,
             [](PSLimitChecker& c) { c.CheckStatementLength(10); }, "", {}},
            {"StatementTooLong", DSI_CONN_MAX_STATEMENT_LEN, 10, false,
             [](PSLimitChecker& c) { c.CheckStatementLength(11); }, "MaxStatementLenExceeded", {"10"}},
            {"TableName", DSI_CONN_MAX_TABLE_NAME_LEN, 3, false,
             [](PSLimitChecker& c) { c.CheckTableNameLength(kelvo_wstring(u"abcd")); }, "MaxTableNameLenExceeded", {"abcd", "3"}},
            {"TableNameDisabled", DSI_CONN_MAX_TABLE_NAME_LEN, 3, true,
             [](PSLimitChecker& c) { c.CheckTableNameLength(kelvo_wstring(u"abcd")); }, "", {}},
            {"ColumnName", DSI_CONN_MAX_COLUMN_NAME_LEN, 3, false,
             [](PSLimitChecker& c) { c.CheckColumnNameLength(kelvo_wstring(u"\u4e2d\u4e2d\u4e2d")); }, "", {}},
            {"SchemaName", DSI_CONN_MAX_SCHEMA_NAME_LEN, 1, false,
             [](PSLimitChecker& c) { c.CheckSchemaNameLength(kelvo_wstring(u"ab")); }, "MaxSchemaNameLenExceeded", {"ab", "1"}},
            {"CatalogName", DSI_CONN_MAX_CATALOG_NAME_LEN, 1, false,
             [](PSLimitChecker& c) { c.CheckCatalogNameLength(kelvo_wstring(u"ab")); }, "MaxCatalogNameLenExceeded", {"ab", "1"}},
            {"ProcedureName", DSI_CONN_MAX_PROCEDURE_NAME_LEN, 1, false,
             [](PSLimitChecker& c) { c.CheckProcedureNameLength(kelvo_wstring(u"ab")); }, "MaxProcedureNameLenExceeded", {"ab", "1"}},
        };
        for (const LimitCase& row : cases)
        {
            // These two properties are set as 32-bit values and the rest of the table as 16-bit
            // ones. A new row for another 32-bit property has to be added to this condition, or
            // its limit would be cut to 16 bits and set with the wrong type.
            const bool isUInt32 = (DSI_CONN_MAX_CHAR_LITERAL_LEN == row.m_property) || (DSI_CONN_MAX_STATEMENT_LEN == row.m_property);
            if (isUInt32)
            {
                SetUInt32Property(row.m_property, row.m_limit);
            }
            else
            {
                SetUInt16Property(row.m_property, static_cast<std::uint16_t>(row.m_limit));
            }
            // Built after the property is set, so that the checker meets this row's limit and
            // starts counting from zero.
            PSLimitChecker checker(m_connection.get(), true, row.m_limitsDisabled);
            const Failure failure = CaptureFailure([&] { row.m_check(checker); });
            if (row.m_error.empty())
            {
                EXPECT_FALSE(failure.m_thrown) << row.m_name << ": " << failure.m_keyOrText;
            }
            else
            {
                EXPECT_EQ(row.m_error, failure.m_keyOrText) << row.m_name;
                // Exceeded limits share one diagnostic state, unlike the refused RETURN escapes
                // further down, which report an optional feature that is not implemented.
                EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state) << row.m_name;
                EXPECT_EQ(row.m_parameters, failure.m_parameters) << row.m_name;
            }
            // Back to no limit for the next row.
            if (isUInt32)
            {
                SetUInt32Property(row.m_property, 0);
            }
            else
            {
                SetUInt16Property(row.m_property, 0);
            }
        }
    }

    // Pins down how the keyword property is split and compared. Commas separate words, a backslash
    // before a comma keeps it in the word, blanks are not trimmed, and case is ignored for ASCII
    // letters alone.
    TEST_F(LimitCheckerTest, KeywordListAsATable)
    {
        const struct
        {
            // The doubled backslash is C++ spelling for a single one: the property text is a\,b,c
            // and names two words, "a,b" and "c".
            const char16_t* m_list;
            const char16_t* m_word;
            bool m_refused;
        } cases[] = {
            {u"select, from", u"Select", true},
            {u"select, from", u"from", false},   // the blank stays part of the keyword
            {u"select, from", u" FROM", true},
            {u"a\\,b,c", u"A,B", true},          // an escaped comma is part of the word
            {u"a\\,b,c", u"a", false},
            {u"a\\,b,c", u"C", true},
            {u"limit,,", u"", false},            // empty entries name no word
            {u"\u00e9t\u00e9", u"\u00c9T\u00c9", false}, // only ASCII letters change case
            {u"\u00e9t\u00e9", u"\u00e9T\u00e9", true},
        };
        for (const auto& row : cases)
        {
            SetWStringProperty(DSI_CONN_KEYWORDS, row.m_list);
            PSLimitChecker checker(m_connection.get(), true, false);
            const Failure failure = CaptureFailure([&] { checker.CheckKeywordViolation(kelvo_wstring(row.m_word)); });
            EXPECT_EQ(row.m_refused, failure.m_thrown) << kelvo_wstring(row.m_list).GetAsUTF8() << " / " << kelvo_wstring(row.m_word).GetAsUTF8();
            if (row.m_refused)
            {
                EXPECT_EQ("ReservedKeywordUsed", failure.m_keyOrText);
                // The parameter is the word as the caller wrote it, not the keyword from the list:
                // "Select" is reported as "Select" although the list says "select".
                EXPECT_EQ(std::vector<std::string>{kelvo_wstring(row.m_word).GetAsUTF8()}, failure.m_parameters);
            }

            // With limits disabled no word is refused, and a copy keeps the settings.
            PSLimitChecker relaxed(m_connection.get(), true, true);
            EXPECT_FALSE(CaptureFailure([&] { relaxed.CheckKeywordViolation(kelvo_wstring(row.m_word)); }).m_thrown);
            PSLimitChecker copy(checker);
            EXPECT_EQ(row.m_refused, CaptureFailure([&] { copy.CheckKeywordViolation(kelvo_wstring(row.m_word)); }).m_thrown);
        }
    }

    TEST_F(LimitCheckerTest, LexedNamesMeetTheKeywordListAsTheirStringsDo)
    {
        // A lexed name is checked on its bytes: words of one first letter and of lengths on
        // both sides of the longest name upper-cased in place, and names that share a first
        // letter or a length with a word without being one.
        const std::string longWord(64, 'L');
        const std::string longerWord(100, 'L');
        // Gives the words select, sel, "s,t", an accented word in UTF-8, and the two long ones. A
        // hex escape swallows each hex digit that follows it; here the letter t ends it, but a
        // letter from a to f in that place would become part of the escape.
        const std::string list = "select,sel,s\\,t,\xc3\xa9t\xc3\xa9," + longWord + "," + longerWord;
        SetWStringProperty(DSI_CONN_KEYWORDS, kelvo_wstring::CreateFromUTF8(list).GetAsPlatformWString().c_str());
        PSLimitChecker checker(m_connection.get(), true, false);
        // The near misses each catch one shortcut: "se" is only a prefix, "selects" runs past a
        // word, "t" would match if the list were split at the escaped comma, and 63, 65 and 99
        // letters sit right beside the real lengths 64 and 100.
        const std::vector<std::pair<std::string, bool>> cases = {
            {"select", true}, {"SeL", true}, {"s,t", true}, {"se", false}, {"selects", false}, {"t", false},
            {"\xc3\xa9t\xc3\xa9", true}, {"\xc3\x89T\xc3\x89", false}, {"", false},
            {std::string(64, 'l'), true}, {std::string(63, 'L'), false}, {std::string(65, 'L'), false},
            {std::string(100, 'l'), true}, {std::string(99, 'L'), false}, {"Lx", false},
        };
        for (const auto& [name, refused] : cases)
        {
            SCOPED_TRACE(name);
            // Takes the overload for lexed names, given a view of the bytes in name; the call
            // below sends the same text through the string overload.
            const Failure lexed = CaptureFailure([&] { checker.CheckKeywordViolation(PSNameText(std::string_view(name))); });
            const kelvo_wstring asString = kelvo_wstring::CreateFromUTF8(name);
            const Failure fromString = CaptureFailure([&] { checker.CheckKeywordViolation(asString); });
            EXPECT_EQ(refused, lexed.m_thrown);
            // Comparing the two routes with each other, parameters included, also catches a
            // difference in how they report the name, which the expected flag alone would not
            // show.
            EXPECT_EQ(fromString.m_thrown, lexed.m_thrown);
            EXPECT_EQ(fromString.m_parameters, lexed.m_parameters);
        }
    }

    // A copy takes over the settings but not the counts. With a limit of 1 and one column already
    // counted, the copy can accept a column only if its own count began at zero.
    TEST_F(LimitCheckerTest, CopyStartsWithFreshCounters)
    {
        SetUInt16Property(DSI_CONN_MAX_COLUMNS_IN_SELECT, 1);
        PSLimitChecker checker(m_connection.get(), false, false);
        checker.CountSelectColumn();
        PSLimitChecker copy(checker);
        EXPECT_NO_THROW(copy.CountSelectColumn());
        EXPECT_FALSE(copy.AreEscapesAllowed());
        // The original still remembers its first column, so its second one goes over the limit:
        // neither the copying nor the copy's counting reset it.
        EXPECT_EQ("MaxColumnsInSelectExceeded", CaptureFailure([&] { checker.CountSelectColumn(); }).m_keyOrText);
    }

    TEST_F(LimitCheckerTest, EachParseSeesTheLimitsAsTheConnectionHasThemNow)
    {
        // The limits are read once and kept while the connection's properties stay: every
        // change must reach the next parse, on this connection and on no other.
        const auto refusal = [](KelvoTest::TestConnection& in_connection, int in_columns) {
            // The text already holds one column, which is why the loop starts at 1: in_columns of
            // 3 gives "SELECT 1, 1, 1". The result is the error key, empty when the parse goes
            // through.
            std::string text = "SELECT 1";
            for (int c = 1; c < in_columns; ++c)
            {
                text += ", 1";
            }
            return CaptureFailure([&] { PSParser::Parse(&in_connection, kelvo_wstring::CreateFromUTF8(text), false); }).m_keyOrText;
        };
        const std::string refused = "MaxColumnsInSelectExceeded";
        // A second connection with its own limit of 2, while the fixture's connection has none
        // yet. Parsing the same three columns on both in turn shows whether limits kept for one
        // are wrongly used for the other.
        std::unique_ptr<KelvoTest::TestConnection> other = MakeConnection();
        other->SetProperty(DSI_CONN_MAX_COLUMNS_IN_SELECT, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(2));
        EXPECT_EQ("", refusal(*m_connection, 3));
        EXPECT_EQ(refused, refusal(*other, 3));
        // Tightens the first connection from no limit to 3. Three columns pass and four fail at
        // once, and the other connection still refuses three because its limit is still 2.
        SetUInt16Property(DSI_CONN_MAX_COLUMNS_IN_SELECT, 3);
        EXPECT_EQ("", refusal(*m_connection, 3));
        EXPECT_EQ(refused, refusal(*m_connection, 4));
        EXPECT_EQ(refused, refusal(*other, 3));
        // Now the opposite direction: one limit is removed and the other raised from 2 to 5, so
        // limits kept from the earlier parses would refuse statements that must pass.
        SetUInt16Property(DSI_CONN_MAX_COLUMNS_IN_SELECT, 0);
        other->SetProperty(DSI_CONN_MAX_COLUMNS_IN_SELECT, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(5));
        EXPECT_EQ("", refusal(*m_connection, 40));
        EXPECT_EQ("", refusal(*other, 5));
        EXPECT_EQ(refused, refusal(*other, 6));
        // A property that is no limit changes the count as well; the limits read again stay.
        SetWStringProperty(DSI_CONN_KEYWORDS, u"FOO");
        EXPECT_EQ("ReservedKeywordUsed", CaptureFailure([&] {
                      PSParser::Parse(m_connection.get(), kelvo_wstring(u"SELECT foo FROM t"), false);
                  }).m_keyOrText);
        EXPECT_EQ("", refusal(*m_connection, 40));
        // A connection made where a freed one was starts from its own properties.
        other.reset();
        other = MakeConnection();
        // The freed connection had a limit of 5, so 40 columns pass only if nothing of it is
        // remembered.
        EXPECT_EQ("", refusal(*other, 40));
    }

    /// Runs its call when the thread's storage is torn down.
    struct AtThreadExit
    {
        std::function<void()> m_call;

        ~AtThreadExit()
        {
            // An empty std::function throws when called, and an exception leaving a destructor
            // ends the program. For the same reason m_call must not let one out; the call set
            // below catches parse errors through CaptureFailure.
            if (m_call)
            {
                m_call();
            }
        }
    };

    TEST_F(LimitCheckerTest, AParseFromTheThreadsExitReadsTheLimitsAfterWhatTheThreadKeptIsGone)
    {
        // Made before the thread's first parse, the object is torn down after what that parse
        // kept for the next ones: a parse from its teardown must read the limits as they stand
        // then and use nothing the thread kept (a sanitizer build shows a use of freed memory).
        const std::string refused = "MaxColumnsInSelectExceeded";
        SetUInt16Property(DSI_CONN_MAX_COLUMNS_IN_SELECT, 2);
        std::vector<std::string> seen;
        // Adds two entries to seen, one for two columns and one for three. Under a limit of 2 they
        // are an empty key and the refusal; under 3 both are empty.
        const std::function<void()> parseBoth = [&] {
            for (const char* text : {"SELECT 1, 1", "SELECT 1, 1, 1"})
            {
                seen.push_back(CaptureFailure([&] {
                                   PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(text), false);
                               }).m_keyOrText);
            }
        };
        std::thread([&] {
            // Must come before the first parse on this thread. Thread-local objects are destroyed
            // in reverse order of construction, so being first in makes this one last out, after
            // whatever the parser keeps per thread.
            thread_local AtThreadExit t_atExit;
            t_atExit.m_call = [&] {
                parseBoth();
                // Changes the limit in the middle of the teardown, so the next two parses show
                // that the value is read afresh even there.
                SetUInt16Property(DSI_CONN_MAX_COLUMNS_IN_SELECT, 3);
                parseBoth();
            };
            // The ordinary parses of the running thread, which give the parser the chance to store
            // its per-thread state. Without them the teardown would have nothing stale to run
            // into.
            parseBoth();
        }).join();
        // Two entries per round, in order: the running thread with limit 2, the teardown with
        // limit 2, the teardown with limit 3. The join above waits for the thread's destructors as
        // well, so seen is complete here and needs no lock.
        const std::vector<std::string> expected = {"", refused, "", refused, "", ""};
        EXPECT_EQ(expected, seen);
    }

    /// RETURN escape trees as the grammar builds them.
    class ReturnEscapeTree
    {
    public:
        // The tree owns the node and hands out a plain pointer that is valid as long as the tree
        // lives. Growth of the vector moves the owning pointers, not the nodes, so earlier results
        // stay usable.
        PSParseNode* Make(std::int32_t in_kind)
        {
            m_nodes.push_back(std::make_unique<PSNonTerminalParseNode>(in_kind));
            return m_nodes.back().get();
        }

        PSParseNode* Flag(std::int32_t in_kind, std::int32_t in_flag)
        {
            m_nodes.push_back(std::make_unique<PSFlagParseNode>(in_kind, in_flag));
            return m_nodes.back().get();
        }

        // The order of children matters: the column list comes first, left empty here, and the
        // statement second.
        PSParseNode* Escape(PSParseNode* in_statement)
        {
            PSParseNode* escape = Make(PS_NT_RETURN_ESCAPE);
            escape->AddChild(Make(PS_NT_COLUMN_NAME_LIST));
            escape->AddChild(in_statement);
            return escape;
        }

        /// INSERT INTO t (...) <source>.
        PSParseNode* Insert(PSParseNode* in_source)
        {
            // Two levels: the statement holds the table name and then an insert list, and that
            // list holds an empty column list and then the source. The source's kind is what tells
            // the insert cases apart.
            PSParseNode* insert = Make(PS_NT_INSERT_STATEMENT);
            insert->AddChild(Make(PS_NT_TABLE_NAME));
            PSParseNode* list = Make(PS_NT_INSERT_LIST);
            list->AddChild(Make(PS_NT_COLUMN_NAME_LIST));
            list->AddChild(in_source);
            insert->AddChild(list);
            return insert;
        }

        // The rows are empty value lists, since the cases using them differ in the number of rows
        // and not in their contents.
        PSParseNode* Values(int in_rows)
        {
            PSParseNode* values = Make(PS_NT_TABLE_VALUE_LIST);
            for (int i = 0; i < in_rows; ++i)
            {
                values->AddChild(Make(PS_NT_VALUE_LIST));
            }
            return values;
        }

        /// INSERT INTO t DEFAULT VALUES: a flag where the insert list stands.
        PSParseNode* InsertDefaultValues()
        {
            PSParseNode* insert = Make(PS_NT_INSERT_STATEMENT);
            insert->AddChild(Make(PS_NT_TABLE_NAME));
            // Takes the place of the whole insert list as second child. The DefaultSource case
            // differs: there the same flag sits one level deeper, as the source inside a real
            // insert list.
            insert->AddChild(Flag(PS_NT_INSERT_LIST, PS_FLAG_DEFAULT));
            return insert;
        }

    private:
        std::vector<std::unique_ptr<PSParseNode>> m_nodes;
    };

    TEST_F(LimitCheckerTest, ReturnEscapeSupportAsATable)
    {
        // Declared before the table because it owns the nodes the rows point to.
        ReturnEscapeTree tree;
        const struct
        {
            const char* m_name;
            PSParseNode* m_escape;
            // Bits of the connection property, as the rows show them: 0x100 for delete, 0x40 for
            // update, 0x1 for a one-row insert, 0x1 and 0x4 together for several rows, 0x10 for
            // insert from a select. Refusal rows set other bits while leaving out a needed one,
            // such as 0xFF for delete. A statement of another kind fails even with 0xFFFF.
            std::uint32_t m_supported;
            const char* m_error; ///< null: supported
        } cases[] = {
            {"DeleteSupported", tree.Escape(tree.Make(PS_NT_DELETE_STATEMENT_SEARCHED)), 0x100, nullptr},
            {"DeleteRefused", tree.Escape(tree.Make(PS_NT_DELETE_STATEMENT_SEARCHED)), 0xFF, "RECDeleteNotSupported"},
            {"UpdateSupported", tree.Escape(tree.Make(PS_NT_UPDATE_STATEMENT_SEARCHED)), 0x40, nullptr},
            {"UpdateRefused", tree.Escape(tree.Make(PS_NT_UPDATE_STATEMENT_SEARCHED)), 0x100, "RECUpdateNotSupported"},
            {"OneRow", tree.Escape(tree.Insert(tree.Values(1))), 0x1, nullptr},
            {"OneRowRefused", tree.Escape(tree.Insert(tree.Values(1))), 0x4, "RECSingleValueInsertNotSupported"},
            {"TwoRowsNeedBothBits", tree.Escape(tree.Insert(tree.Values(2))), 0x1, "RECMultipleValueInsertNotSupported"},
            {"TwoRows", tree.Escape(tree.Insert(tree.Values(2))), 0x5, nullptr},
            {"DefaultValues", tree.Escape(tree.InsertDefaultValues()), 0x1, nullptr},
            {"DefaultValuesRefused", tree.Escape(tree.InsertDefaultValues()), 0x4, "RECSingleValueInsertNotSupported"},
            {"DefaultSource", tree.Escape(tree.Insert(tree.Flag(PS_NT_INSERT_LIST, PS_FLAG_DEFAULT))), 0x0,
             "RECSingleValueInsertNotSupported"},
            {"InsertSelect", tree.Escape(tree.Insert(tree.Make(PS_NT_SELECT_STATEMENT))), 0x10, nullptr},
            {"InsertSelectRefused", tree.Escape(tree.Insert(tree.Make(PS_NT_SELECT_STATEMENT))), 0x5, "RECInsertSelectNotSupported"},
            {"NotDml", tree.Escape(tree.Make(PS_NT_SELECT_STATEMENT)), 0xFFFF, "InvalidParseTree"},
        };
        for (const auto& row : cases)
        {
            SetUInt32Property(DSI_CONN_RETURN_ESCAPE_CLAUSE, row.m_supported);
            for (const bool limitsDisabled : {false, true})
            {
                // The support bits apply whether limits are disabled or not.
                PSLimitChecker checker(m_connection.get(), true, limitsDisabled);
                const Failure failure = CaptureFailure([&] { checker.CheckReturnEscape(*row.m_escape); });
                if (nullptr == row.m_error)
                {
                    EXPECT_FALSE(failure.m_thrown) << row.m_name << ": " << failure.m_keyOrText;
                    continue;
                }
                EXPECT_EQ(row.m_error, failure.m_keyOrText) << row.m_name;
                // Wrapping one side in std::string makes this compare characters; two plain char
                // pointers would be compared by address. A malformed tree is a different sort of
                // error from an unsupported feature, so the state and the empty parameter list are
                // not asserted for it.
                if (std::string("InvalidParseTree") != row.m_error)
                {
                    EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, failure.m_state) << row.m_name;
                    EXPECT_TRUE(failure.m_parameters.empty()) << row.m_name;
                }
            }
        }
    }
}
