/*
 * Checks PSParseTreeBuilder in three ways: by calling its node-building methods directly, by
 * running Build on statements it must refuse, and by feeding the error marker on its own. A test
 * gets a builder on the fixture's connection, and whatever is thrown comes back as a Failure whose
 * key, state and parameters are compared. Builders made by MakeBuilder share one limit checker,
 * while numbering, node count and error data belong to the single builder. Node pointers are raw
 * and are used only while the builder that made them is alive.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    class BuilderTest : public KelvoTest::ParserFixture
    {
    protected:
        std::unique_ptr<PSParseTreeBuilder> MakeBuilder(const std::string& in_text)
        {
            return std::make_unique<PSParseTreeBuilder>(m_connection.get(), m_checker, kelvo_wstring::CreateFromUTF8(in_text));
        }

        /// What Build of the text throws.
        Failure BuildFailure(const std::string& in_text)
        {
            // The builder is made outside the capture, so an exception from its constructor, such
            // as the length check, fails the test and is not returned as a result of Build.
            const std::unique_ptr<PSParseTreeBuilder> builder = MakeBuilder(in_text);
            return CaptureFailure([&] { builder->Build(); });
        }

        // Initialised after the base fixture, whose m_connection it reads. A test that changes a
        // connection limit makes its own checker afterwards, since this one already exists when
        // the test body starts.
        PSLimitChecker m_checker{m_connection.get(), true, false};
    };

    // The cast is unchecked, so the node must really be a PSParameterParseNode.
    std::uint16_t IndexOf(const PSParseNode* in_node)
    {
        return static_cast<const PSParameterParseNode*>(in_node)->GetParameterIndex();
    }

    TEST_F(BuilderTest, ParameterMarkersAreNumberedPerBuilder)
    {
        const auto builder = MakeBuilder("");
        EXPECT_EQ(1, IndexOf(builder->BuildParameterNode()));
        // An omitted argument takes the fixed number 0xFFFF and uses up none of the running ones:
        // the markers around it are 1 and 2.
        const PSParseNode* omitted = builder->BuildDefaultParameterNode();
        EXPECT_EQ(0xFFFF, IndexOf(omitted));
        EXPECT_TRUE(static_cast<const PSParameterParseNode*>(omitted)->IsDefaultParameter());
        EXPECT_EQ(2, IndexOf(builder->BuildParameterNode()));
        EXPECT_EQ(3, IndexOf(builder->BuildParameterNode()));
        EXPECT_FALSE(static_cast<const PSParameterParseNode*>(builder->BuildParameterNode())->IsDefaultParameter());
        // Four numbered markers and one default make five. The IsDefaultParameter check just above
        // built the fourth marker itself.
        EXPECT_EQ(5U, builder->GetNodeCount());

        // A second builder starts again at 1. The temporary builder lives to the end of this
        // statement, so the node can still be read inside it.
        EXPECT_EQ(1, IndexOf(MakeBuilder("")->BuildParameterNode()));
    }

    // Number 0xFFFF means a default parameter, so a real marker must never get it, or the two
    // could not be told apart by index. The highest usable number is therefore 65534.
    TEST_F(BuilderTest, TheMarkerThatWouldTakeTheDefaultNumberIsRefused)
    {
        const auto builder = MakeBuilder("");
        for (int i = 1; i < 0xFFFF; ++i)
        {
            // ASSERT stops at the first wrong number; EXPECT would go on to report tens of
            // thousands of them.
            ASSERT_EQ(i, IndexOf(builder->BuildParameterNode()));
        }
        // All numbers from 1 to 65534 are taken here, so this call would be the one to reach
        // 65535.
        const Failure failure = CaptureFailure([&] { builder->BuildParameterNode(); });
        EXPECT_EQ("TooManyParameterMarkers", failure.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state);
        EXPECT_EQ(std::vector<std::string>{"65534"}, failure.m_parameters);
        // The count is still 65534, which shows that the refused call added no node.
        EXPECT_EQ(0xFFFEU, builder->GetNodeCount());
    }

    struct IntervalTypeCase
    {
        const char* m_leading;    ///< null: no precision written
        const char* m_fractional; ///< null: no precision written
        const char* m_error;      ///< null: accepted
        // The two expected values are read only when m_error is null; refused rows fill them with
        // 0.
        std::uint32_t m_expectedLeading;
        std::uint32_t m_expectedFractional;
    };

    // The rows pin the limits: leading precision 9 passes while 0 and 10 fail, and fractional 0
    // passes while 10 fails. Precisions not written become 9 and 9. The value 99999999999 does not
    // fit 32 bits and must give the same range error, not wrap round to some accepted number.
    TEST_F(BuilderTest, IntervalTypePrecisions)
    {
        const IntervalTypeCase cases[] = {
            {nullptr, nullptr, nullptr, 9, 9},
            {"2", "6", nullptr, 2, 6},
            {"9", "0", nullptr, 9, 0},
            {"0", nullptr, "LeadingPrecisionRangeError", 0, 0},
            {"10", nullptr, "LeadingPrecisionRangeError", 0, 0},
            {"99999999999", nullptr, "LeadingPrecisionRangeError", 0, 0},
            {nullptr, "10", "FractionalPrecisionRangeError", 0, 0},
        };
        for (const IntervalTypeCase& row : cases)
        {
            const auto builder = MakeBuilder("");
            // A null node, not a null pointer, stands here for a precision that was not written.
            PSParseNode* leading = row.m_leading ? builder->BuildLiteralNode(row.m_leading, PS_LITERAL_USINT) : builder->BuildNullNode();
            PSParseNode* fractional =
                row.m_fractional ? builder->BuildLiteralNode(row.m_fractional, PS_LITERAL_USINT) : builder->BuildNullNode();
            if (nullptr != row.m_error)
            {
                const Failure failure =
                    CaptureFailure([&] { builder->BuildIntervalDataTypeNode(PS_INTERVAL_DAY_TO_SECOND, leading, fractional); });
                EXPECT_EQ(row.m_error, failure.m_keyOrText);
                EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
                continue;
            }
            PSParseNode* dataType = builder->BuildIntervalDataTypeNode(PS_INTERVAL_DAY_TO_SECOND, leading, fractional);
            ASSERT_NE(nullptr, dataType);
            EXPECT_EQ(PS_NT_DATA_TYPE, dataType->GetNonTerminalType());
            // The interval node is not returned itself: it is the only child of a PS_NT_DATA_TYPE
            // node, so the cast below needs this count to hold first.
            ASSERT_EQ(1U, dataType->GetChildCount());
            const auto* interval = static_cast<const PSIntervalDataTypeParseNode*>(dataType->GetChild(0));
            EXPECT_EQ(row.m_expectedLeading, interval->GetLeadingPrecision());
            EXPECT_EQ(row.m_expectedFractional, interval->GetFractionalPrecision());
        }
    }

    TEST_F(BuilderTest, IntervalLiteralValueAndPrecisions)
    {
        const auto builder = MakeBuilder("");
        PSParseNode* minus = builder->BuildLiteralNode("-", PS_LITERAL_USINT);
        // The quotes and the blanks just inside them are dropped and the sign is put in front, so
        // ' 1 02:03:04.5 ' with a minus reads -1 02:03:04.5.
        PSParseNode* text = builder->BuildLiteralNode("' 1 02:03:04.5 '", PS_LITERAL_CHARSTR);
        const auto* daySecond = static_cast<const PSIntervalLiteralParseNode*>(
            builder->BuildIntervalLiteralNode(PS_LITERAL_INTERVAL_DAY_TO_SECOND, minus, text, nullptr, nullptr));
        EXPECT_EQ(kelvo_wstring(u"-1 02:03:04.5"), daySecond->ToString());
        // A literal without precisions gets 2 and 6, unlike an interval data type, which gets 9
        // and 9.
        EXPECT_EQ(2, daySecond->GetLeadingPrecision());
        EXPECT_EQ(6, daySecond->GetFractionalPrecision());

        PSParseNode* year = builder->BuildLiteralNode("'5'", PS_LITERAL_CHARSTR);
        const auto* years = static_cast<const PSIntervalLiteralParseNode*>(builder->BuildIntervalLiteralNode(
            PS_LITERAL_INTERVAL_YEAR, builder->BuildNullNode(), year, builder->BuildLiteralNode("4", PS_LITERAL_USINT), nullptr));
        EXPECT_EQ(kelvo_wstring(u"5"), years->ToString());
        EXPECT_EQ(4, years->GetLeadingPrecision());
        // A YEAR interval has no seconds, so its fractional precision is 0, not the 6 seen above.
        EXPECT_EQ(0, years->GetFractionalPrecision());

        EXPECT_EQ("FractionalPrecisionRangeError",
                  CaptureFailure([&] {
                      builder->BuildIntervalLiteralNode(
                          PS_LITERAL_INTERVAL_SECOND, nullptr, year, nullptr, builder->BuildLiteralNode("10", PS_LITERAL_USINT));
                  }).m_keyOrText);
    }

    TEST_F(BuilderTest, DataTypeArgumentsOfAnInterval)
    {
        const auto builder = MakeBuilder("");
        PSParseNode* target = builder->BuildNonTerminalNode(PS_NT_FUNC);
        PSParseNode* dataType = builder->BuildIntervalDataTypeNode(
            PS_INTERVAL_HOUR_TO_SECOND, builder->BuildLiteralNode("3", PS_LITERAL_USINT), nullptr);
        // One interval type becomes three arguments: the type name as a keyword without
        // precisions, then the leading and the fractional precision. The fractional one was passed
        // as null, so its default of 9 is written out.
        builder->AppendDataTypeArguments(target, dataType);
        ASSERT_EQ(3U, target->GetChildCount());
        EXPECT_EQ(kelvo_wstring(u"INTERVAL HOUR TO SECOND"), target->GetChild(0)->ToString());
        EXPECT_EQ(PS_LITERAL_KEYWORD, target->GetChild(0)->GetLiteralType());
        EXPECT_EQ(kelvo_wstring(u"3"), target->GetChild(1)->ToString());
        EXPECT_EQ(kelvo_wstring(u"9"), target->GetChild(2)->ToString());
    }

    TEST_F(BuilderTest, SyntaxErrorsMarkTheStatementAfterTheOffendingToken)
    {
        // The marker goes right after the token the grammar cannot take; positions count
        // UTF-8 bytes, so a multi-byte name before it moves the marker by its bytes.
        const struct
        {
            // The literals holding \xC3\xB1 are split before "ame" because a hex escape takes
            // every hex digit that follows, and a is one.
            const char* m_text;
            const char* m_marked;
        } cases[] = {
            {"SELECT FROM t", "SELECT FROM<<< ??? >>> t"},
            {"/* c */ SELECT FROM t", "/* c */ SELECT FROM<<< ??? >>> t"},
            {"\xC3\xB1" "ame x", "\xC3\xB1" "ame<<< ??? >>> x"},
            {"SELECT \xC3\xB1" "ame, FROM t", "SELECT \xC3\xB1" "ame, FROM<<< ??? >>> t"},
            {"DELETE t WHERE id = 5", "DELETE t<<< ??? >>> WHERE id = 5"},
            {"", "<<< ??? >>>"},
        };
        // In the first row FROM stands where a select list is needed, so the marker follows FROM.
        // In the DELETE row t comes where FROM is expected, so it follows t. An empty statement
        // gives the marker alone.
        for (const auto& row : cases)
        {
            const Failure failure = BuildFailure(row.m_text);
            EXPECT_EQ("ParsingFailure", failure.m_keyOrText) << row.m_text;
            EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state);
            ASSERT_EQ(2U, failure.m_parameters.size());
            EXPECT_EQ("syntax error", failure.m_parameters[0]);
            EXPECT_EQ(row.m_marked, failure.m_parameters[1]);
        }
    }

    // Positions are bytes counted from 1, and the marker goes before the byte named: 3 in abc
    // leaves ab in front. Zero and negative positions go to the start, those past the end to the
    // end. Position 3 in the two-byte row falls inside the character, so the marker moves back to
    // its first byte and only x stays in front.
    TEST_F(BuilderTest, MarkerIsClampedToTheTextAndToACharacterStart)
    {
        const struct
        {
            std::string m_text;
            std::int32_t m_position;
            std::string m_marked;
        } cases[] = {
            {"abc", 0, "<<< ??? >>>abc"},
            {"abc", 3, "ab<<< ??? >>>c"},
            {"abc", 4, "abc<<< ??? >>>"},
            {"abc", 1000, "abc<<< ??? >>>"},
            {"abc", -5, "<<< ??? >>>abc"},
            {"x\xC3\xA9y", 3, "x<<< ??? >>>\xC3\xA9y"},
            {"x\xF0\x9F\x98\x80y", 4, "x<<< ??? >>>\xF0\x9F\x98\x80y"},
        };
        for (const auto& row : cases)
        {
            EXPECT_EQ(row.m_marked, PSAbstractParseTreeBuilder::MarkErrorPosition(row.m_text, row.m_position).GetAsUTF8())
                << row.m_text << " at " << row.m_position;
        }
    }

    TEST_F(BuilderTest, MarkerEchoesAThousandCharactersEachSide)
    {
        const std::string before(1500, 'b');
        std::string after;
        for (int i = 0; i < 1500; ++i)
        {
            after += "\xC3\xA9";
        }
        // Position 1501 is the first byte after the 1500 letters b, so the marker falls exactly
        // between the two halves.
        const std::string marked =
            PSAbstractParseTreeBuilder::MarkErrorPosition(before + after, static_cast<std::int32_t>(before.size() + 1)).GetAsUTF8();
        std::string expectedAfter;
        for (int i = 0; i < 1000; ++i)
        {
            expectedAfter += "\xC3\xA9";
        }
        // The limit counts characters, not bytes: the 1000 kept after the marker take 2000 bytes.
        // Dots show each side that was cut.
        EXPECT_EQ("..." + std::string(1000, 'b') + "<<< ??? >>>" + expectedAfter + "...", marked);
    }

    TEST_F(BuilderTest, NulCharacterIsRefusedBeforeScanning)
    {
        // The length 12 is given explicitly because a length found by looking for the terminator
        // would end at the NUL. Making the builder succeeds; it is Build that refuses.
        const auto builder = std::make_unique<PSParseTreeBuilder>(
            m_connection.get(), m_checker, kelvo_wstring(std::u16string(u"SELECT 'a\0b'", 12)));
        const Failure failure = CaptureFailure([&] { builder->Build(); });
        EXPECT_EQ("ParsingFailure", failure.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state);
        ASSERT_EQ(2U, failure.m_parameters.size());
        // The echo shows the NUL as U+FFFD, so it cannot cut the message short.
        EXPECT_EQ("SELECT 'a<<< ??? >>>\xEF\xBF\xBD" "b'", failure.m_parameters[1]);
    }

    TEST_F(BuilderTest, ANulAnywhereIsRefusedAtItsPlaceOnBothRoads)
    {
        // Wherever the NUL is (where the common SELECT road would cut a token, leave one to the
        // rules, or end), the statement is refused for it, marked where it is.
        struct Row
        {
            // Each text is built with its full length, NUL included: "SELECT " and the NUL make 8.
            std::u16string m_text;
            const char* m_marked;
        };
        const Row rows[] = {
            {std::u16string(u"SELECT \0", 8), "SELECT <<< ??? >>>\xEF\xBF\xBD"},
            {std::u16string(u"SELECT 1\0", 9), "SELECT 1<<< ??? >>>\xEF\xBF\xBD"},
            {std::u16string(u"SELECT a\0, b FROM t", 19), "SELECT a<<< ??? >>>\xEF\xBF\xBD, b FROM t"},
            {std::u16string(u"SELECT a, b FROM t WHERE a = 'x' AND b = '\0'", 44), "SELECT a, b FROM t WHERE a = 'x' AND b = '<<< ??? >>>\xEF\xBF\xBD'"},
            {std::u16string(u"SELECT a /* \0 */ FROM t", 23), "SELECT a /* <<< ??? >>>\xEF\xBF\xBD */ FROM t"},
            {std::u16string(u"UPDATE t SET a = \0", 18), "UPDATE t SET a = <<< ??? >>>\xEF\xBF\xBD"},
        };
        for (const Row& row : rows)
        {
            // Both settings must give the same key and the same marked text, so that the choice of
            // road never shows in the error.
            for (const bool commonRoad : {true, false})
            {
                const auto builder = std::make_unique<PSParseTreeBuilder>(m_connection.get(), m_checker, kelvo_wstring(row.m_text));
                // The setting has to be made before Build, and each pass uses a new builder so
                // that nothing carries over from the other road.
                builder->SetCommonSelectRoad(commonRoad);
                const Failure failure = CaptureFailure([&] { builder->Build(); });
                EXPECT_EQ("ParsingFailure", failure.m_keyOrText) << row.m_marked;
                ASSERT_EQ(2U, failure.m_parameters.size()) << row.m_marked;
                EXPECT_EQ(row.m_marked, failure.m_parameters[1]) << commonRoad;
                // Holds even when the road was allowed: a refused statement does not count as
                // having taken it.
                EXPECT_FALSE(builder->TookCommonSelectRoad()) << row.m_marked;
            }
        }
    }

    TEST_F(BuilderTest, StatementLengthIsCheckedBeforeScanning)
    {
        SetUInt32Property(Kelvo::DSI::DSI_CONN_MAX_STATEMENT_LEN, 5);
        PSLimitChecker checker(m_connection.get(), true, false);
        // Five characters but six UTF-8 bytes, and accepted under a limit of 5, so the limit is
        // not counted in bytes. The constructor does the checking; Build is not called.
        EXPECT_NO_THROW(PSParseTreeBuilder(m_connection.get(), checker, kelvo_wstring(u"\u00e9bcde")));
        const Failure failure = CaptureFailure([&] { PSParseTreeBuilder(m_connection.get(), checker, kelvo_wstring(u"abcdef")); });
        EXPECT_EQ("MaxStatementLenExceeded", failure.m_keyOrText);
        // The parameter reports the limit, not the length of the statement.
        EXPECT_EQ(std::vector<std::string>{"5"}, failure.m_parameters);
    }

    TEST_F(BuilderTest, ErrorMessagesFallBackToTheKey)
    {
        const auto builder = MakeBuilder("abc");
        // No message exists for this key, so the key itself becomes the message and the error is
        // still recorded with its position.
        builder->SetError(kelvo_wstring(u"NoSuchMessageKey"), 2);
        EXPECT_TRUE(builder->GetErrorData().m_hasError);
        EXPECT_EQ(kelvo_wstring(u"NoSuchMessageKey"), builder->GetErrorData().m_message);
        EXPECT_EQ(2, builder->GetErrorData().m_errorPosition);

        // The grammar's report never stops the process, whatever it is given.
        pserror(nullptr, builder.get(), nullptr);
        // With both other arguments null, the report replaces the earlier error by a default text
        // at position 0.
        EXPECT_EQ(kelvo_wstring(u"syntax error"), builder->GetErrorData().m_message);
        EXPECT_EQ(0, builder->GetErrorData().m_errorPosition);
        // There is no builder to record into; the test passes if the call simply returns.
        pserror(nullptr, nullptr, "SyntaxError");
    }

    TEST_F(BuilderTest, FailedParsesLeaveNoScannerAllocationBehind)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const auto builder = MakeBuilder("SELECT x FROM t WHERE a = SQL_TSI_NONE");
            ASSERT_TRUE(CaptureFailure([&] { builder->Build(); }).m_thrown);
            // The baseline is taken after the first failure, so what the scanner keeps for reuse
            // is not counted as a leak. A second failure on the same builder must then add
            // nothing.
            const std::size_t afterFailure = builder->GetLexer().GetAllocator().GetAllocationCount();
            ASSERT_TRUE(CaptureFailure([&] { builder->Build(); }).m_thrown);
            ASSERT_EQ(afterFailure, builder->GetLexer().GetAllocator().GetAllocationCount());
        }
    }
}

namespace
{
    using BuilderNestingTest = BuilderTest;

    // The alias runs the same fixture under a second suite name.
    TEST_F(BuilderNestingTest, InnerStatementNodesBelongToTheOuterBuilder)
    {
        const auto outer = MakeBuilder("");
        PSLimitChecker innerChecker(m_checker);
        // The inner builder refers to the outer one, so outer is declared first and destroyed
        // last.
        PSNestedParseTreeBuilder inner(*outer, m_connection.get(), innerChecker, kelvo_wstring(u""));
        EXPECT_TRUE(inner.IsNested());
        PSParseNode* made = inner.BuildNullNode();
        EXPECT_EQ(1U, outer->GetNodeCount());
        // What Release returns lives only to the end of this statement, so made is not used after
        // it.
        EXPECT_EQ(made, inner.Release(made).get());

        PSParseNode* list = inner.BuildNonTerminalNode(PS_NT_COLUMN_NAME_LIST);
        PSParseNode* statement = inner.BuildLiteralNode("'DELETE FROM t'", PS_LITERAL_CHARSTR);
        const KelvoTest::Failure failure = CaptureFailure([&] { inner.BuildReturnEscapeNode(list, statement); });
        EXPECT_EQ("ParsingFailure", failure.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
        // Unlike a syntax error, this refusal has the general state and carries neither a reason
        // nor a marked statement.
        EXPECT_TRUE(failure.m_parameters.empty());
    }
}
