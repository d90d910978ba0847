// The SQL engine's own limits end preparation with the engine's reason: a statement with too
// many markers, too long a name or too deep a tree is not sent to the server as written
// (where it would fail with whatever the server says, or run where the engine could not).
// A statement the engine cannot read still goes to the server as written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "SmallStack.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "Support/PoisonedBytes.h"


namespace
{
    using KelvoTest::DataEngineFixture;

    std::string Repeated(const std::string& in_first, const std::string& in_next, std::size_t in_count)
    {
        std::string text = in_first;
        for (std::size_t i = 1; i < in_count; ++i)
        {
            text += in_next;
        }
        return text;
    }

    /// A connection that translates, to a server with the table t (id INT).
    class LimitsFixture : public DataEngineFixture
    {
    public:
        LimitsFixture() : DataEngineFixture(Keys{{"UseNativeQuery", "0"}}, KelvoTest::EngineCatalogServerOptions())
        {
            m_server.SetCatalog(KelvoTest::EngineTableCatalog());
        }

        /// The message key of the refusal of preparing the text; empty when the engine
        /// translated it, "as written" when it went to the server as written.
        std::string Refusal(const std::string& in_text)
        {
            try
            {
                std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                    Engine()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(in_text), true);
                auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
                return ((nullptr != sent) && (sent->GetStatementString() == in_text)) ? "as written" : std::string();
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            }
        }
    };

    /// A statement of a shape for a count of its elements (levels, links, clauses).
    using Shape = std::function<std::string(std::size_t)>;

    /// The largest count whose statement the engine prepares whole on an application thread
    /// of 256 KiB, found by halving between 1 and in_ceiling. Every statement tried there is
    /// prepared whole or refused with the nesting error, never anything else; in_ceiling must
    /// be refused unless in_ceilingMayPass.
    std::size_t LongestPreparedOnA256KiBThread(LimitsFixture& io_fixture, const Shape& in_shape, std::size_t in_ceiling,
                                               bool in_ceilingMayPass = false)
    {
        std::size_t accepted = 1;
        std::size_t refused = in_ceiling;
        KelvoTest::RunOnStack(256 * 1024, [&] {
            ASSERT_EQ("", io_fixture.Refusal(in_shape(accepted)));
            const std::string atCeiling = io_fixture.Refusal(in_shape(refused));
            if (in_ceilingMayPass && atCeiling.empty())
            {
                accepted = refused;
                return;
            }
            ASSERT_EQ("ParsingFailure", atCeiling);
            while (accepted + 1 < refused)
            {
                const std::size_t middle = (accepted + refused) / 2;
                const std::string refusal = io_fixture.Refusal(in_shape(middle));
                ASSERT_TRUE(refusal.empty() || ("ParsingFailure" == refusal)) << middle << ": " << refusal;
                (refusal.empty() ? accepted : refused) = middle;
            }
        });
        return accepted;
    }

    /// in_first, then in_next in_count - 1 times, with the element's number where it has "#".
    std::string Numbered(const std::string& in_first, const std::string& in_next, std::size_t in_count)
    {
        std::string text = in_first;
        for (std::size_t i = 1; i < in_count; ++i)
        {
            std::string next = in_next;
            for (std::size_t at = next.find('#'); std::string::npos != at; at = next.find('#'))
            {
                next.replace(at, 1, std::to_string(i));
            }
            text += next;
        }
        return text;
    }

    /// Nested around in_inner: in_before, the statement one level less deep, in_after.
    std::string Nested(const std::string& in_inner, const std::string& in_before, const std::string& in_after, std::size_t in_levels)
    {
        std::string text = in_inner;
        for (std::size_t level = 0; level < in_levels; ++level)
        {
            text = in_before + text + in_after;
        }
        return text;
    }

    /// A shape of statement and the count the engine must take of it on a thread of 256 KiB.
    struct ShapeCase
    {
        const char* m_label;
        Shape m_text;
        std::size_t m_floor;
    };

    /// For each shape, the longest statement taken below in_ceiling is prepared whole and is
    /// at least the shape's floor.
    void ExpectPreparedUpToTheFloors(LimitsFixture& io_fixture, const std::vector<ShapeCase>& in_cases, std::size_t in_ceiling)
    {
        for (const ShapeCase& c : in_cases)
        {
            SCOPED_TRACE(c.m_label);
            EXPECT_LE(c.m_floor, LongestPreparedOnA256KiBThread(io_fixture, c.m_text, in_ceiling));
        }
    }

    TEST(TolvaEngineLimitsTest, TheDeepestAcceptedNestingRunsOnA256KiBThread)
    {
        // Statements the later stages walk recursively, one level per query or per nested
        // value: on an application thread of 256 KiB the deepest the parser accepts is
        // prepared whole (parsed, built and written as server text), and one level more is
        // refused with the nesting error, in the normal build and under AddressSanitizer
        // (which accepts fewer levels, its frames being larger).
        // The floors are enough for what applications write. A query level takes about four
        // times the stack under AddressSanitizer, whose bound charges what it measured
        // there: 256 KiB hold fewer nested queries in that build.
        const std::size_t queryFloor = Kelvo::Support::Testing::UnderAddressSanitizer() ? 24 : 30;
        const std::vector<ShapeCase> shapes = {
            {"nested IN (SELECT ...)", [](std::size_t in_levels) {
                 return Nested("SELECT id FROM t", "SELECT id FROM t WHERE id IN (", ")", in_levels);
             }, queryFloor},
            {"nested derived tables", [](std::size_t in_levels) {
                 return "SELECT id FROM " + Nested("t", "(SELECT id FROM ", " d)", in_levels) + " d";
             }, queryFloor},
            {"nested function calls", [](std::size_t in_levels) {
                 return "SELECT " + Nested("id", "abs(", ")", in_levels) + " FROM t";
             }, 30},
            {"CASE in the ELSE of a CASE", [](std::size_t in_levels) {
                 return "SELECT " + Nested("id", "CASE WHEN id = 1 THEN 2 ELSE ", " END", in_levels) + " FROM t";
             }, 30},
        };
        LimitsFixture fixture;
        // 400 levels are beyond the engine's own depth limit on any thread.
        ExpectPreparedUpToTheFloors(fixture, shapes, 400);
    }

    TEST(TolvaEngineLimitsTest, LongChainsArePreparedOrRefusedOnA256KiBThread)
    {
        // Chains of joins, set operations, conditions and operators are walked in loops, as
        // long as the parser takes them: on an application thread of 256 KiB the longest
        // chain the engine accepts is prepared whole, a longer one is refused with the
        // nesting error, and the longest accepted is no short chain.
        const std::vector<ShapeCase> chains = {
            {"joins", [](std::size_t in_count) {
                 return Numbered("SELECT t0.id FROM t t0", " JOIN t t# ON t0.id = t#.id", in_count + 1);
             }, 900},
            {"cross joins", [](std::size_t in_count) { return Numbered("SELECT t0.id FROM t t0", " CROSS JOIN t t#", in_count + 1); }, 900},
            {"UNION ALL", [](std::size_t in_count) { return Repeated("SELECT id FROM t", " UNION ALL SELECT id FROM t", in_count); }, 400},
            {"UNION", [](std::size_t in_count) { return Repeated("SELECT id FROM t", " UNION SELECT id FROM t", in_count); }, 400},
            {"AND", [](std::size_t in_count) { return "SELECT id FROM t WHERE " + Numbered("id = 0", " AND id = #", in_count); }, 900},
            {"OR", [](std::size_t in_count) { return "SELECT id FROM t WHERE " + Numbered("id = 0", " OR id = #", in_count); }, 900},
            {"a + b + ...", [](std::size_t in_count) { return "SELECT " + Repeated("id", " + id", in_count) + " FROM t"; }, 300},
            {"a || b || ...", [](std::size_t in_count) { return "SELECT " + Repeated("'a'", " || 'a'", in_count) + " FROM t"; }, 300},
            {"a - (a - (...))", [](std::size_t in_count) {
                 return "SELECT " + Nested("id", "id - (", ")", in_count) + " FROM t";
             }, 300},
        };
        LimitsFixture fixture;
        // 2,000 links are beyond the engine's own depth limit on any thread.
        ExpectPreparedUpToTheFloors(fixture, chains, 2000);
        // Each right join's left operand holds a restricted join, which keeps a derived
        // table: derived tables nested one per two joins, written in the same loop. (Each
        // level lists the columns used above it: a long chain costs more than its length.)
        KelvoTest::RunOnStack(256 * 1024, [&] {
            EXPECT_EQ("", fixture.Refusal(Numbered("SELECT t0.id FROM t t0", " JOIN t a# ON t0.id < a#.id RIGHT JOIN t t# ON a#.id = t#.id", 150)));
        });
        // A CASE of many WHENs is a list: none too long.
        const std::size_t whens = LongestPreparedOnA256KiBThread(fixture, [](std::size_t in_count) {
            return "SELECT CASE " + Numbered("WHEN id = 0 THEN 0", " WHEN id = # THEN #", in_count) + " END FROM t";
        }, 4000, true);
        EXPECT_EQ(4000u, whens);
    }

    /// A translating connection whose server answers every query with the row (3, 'x') (the
    /// engine's tree names the one column id): the statements prepared on it, each with an
    /// engine that lives on with the fixture.
    class SmallThreadFixture : public LimitsFixture
    {
    public:
        SmallThreadFixture()
        {
            m_server.AddScenario(KelvoTest::EngineRows("\\s*select[\\s\\S]*", {{"3", "x"}}));
        }

        /// The executor of the text translated, null when the engine refused it with the
        /// nesting error or sent it as written (any other refusal fails the test).
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> PrepareOrRefuse(const std::string& in_text)
        {
            m_engines.push_back(Engine());
            try
            {
                std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                    m_engines.back()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(in_text), true);
                auto* const translated = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
                EXPECT_NE(nullptr, translated);
                if ((nullptr == translated) || (translated->GetStatementString() == in_text))
                {
                    // Past the parser's own stack the text goes to the server as written:
                    // no tree of the engine's is walked for it.
                    m_lastRefusal = "sent as written";
                    return nullptr;
                }
                executor.release();
                return std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor>(translated);
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("ParsingFailure", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                m_lastRefusal = e.GetLocalizableDiagnostic().GetParameters().empty()
                                    ? std::string()
                                    : e.GetLocalizableDiagnostic().GetParameters()[0].ToString().GetAsUTF8();
                return nullptr;
            }
        }

        /// The largest count of the shape that prepares on a thread of 8 MiB, below
        /// in_ceiling (refused on any thread).
        std::size_t DeepestOnALargeThread(const Shape& in_shape, std::size_t in_ceiling)
        {
            std::size_t accepted = 1;
            std::size_t refused = in_ceiling;
            KelvoTest::RunOnStack(8 * 1024 * 1024, [&] {
                ASSERT_NE(nullptr, PrepareOrRefuse(in_shape(accepted)));
                ASSERT_EQ(nullptr, PrepareOrRefuse(in_shape(refused)));
                while (accepted + 1 < refused)
                {
                    const std::size_t middle = (accepted + refused) / 2;
                    (PrepareOrRefuse(in_shape(middle)) ? accepted : refused) = middle;
                }
            });
            m_engines.clear();
            return accepted;
        }

        /// Executes the statement twice with its one marker 3 (the text written again each
        /// time, the value in it), reads the first execution's rows, and frees the statement.
        std::vector<std::vector<std::string>> ExecuteTwiceAndFree(std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> io_executor)
        {
            std::vector<std::vector<std::string>> rows;
            for (int run = 0; run < 2; ++run)
            {
                KelvoTest::EngineParameterSets sets({3});
                KelvoTest::EngineStatusSet statuses(1);
                io_executor->Execute(nullptr, &sets, nullptr, &statuses);
                if (0 == run)
                {
                    rows = KelvoTest::EngineReadRows(*io_executor->GetResults()->GetCurrentResult());
                }
            }
            io_executor.reset();
            return rows;
        }

        std::vector<std::unique_ptr<Kelvo::Tolva::TolvaDataEngine>> m_engines;
        /// What the last refusal said.
        std::string m_lastRefusal;
    };

    /// The shapes the later stages walk once per level, nested or chained, each with one
    /// marker.
    std::vector<std::pair<const char*, Shape>> MarkedShapes()
    {
        return {
            {"nested IN (SELECT ... WHERE id = ?)", [](std::size_t in_levels) {
                 return Nested("SELECT id FROM t WHERE id = ?", "SELECT id FROM t WHERE id IN (", ")", in_levels);
             }},
            {"nested derived tables", [](std::size_t in_levels) {
                 return "SELECT id FROM " + Nested("t", "(SELECT id FROM ", " d)", in_levels) + " d WHERE id = ?";
             }},
            {"nested ABS(", [](std::size_t in_levels) {
                 return "SELECT " + Nested("id", "ABS(", ")", in_levels) + " FROM t WHERE id = ?";
             }},
            {"CASE in the ELSE of a CASE", [](std::size_t in_levels) {
                 return "SELECT " + Nested("id", "CASE WHEN id = 1 THEN 2 ELSE ", " END", in_levels) + " FROM t WHERE id = ?";
             }},
            {"UNION arms", [](std::size_t in_count) {
                 return Repeated("SELECT id FROM t", " UNION SELECT id FROM t", in_count) + " UNION SELECT id FROM t WHERE id = ?";
             }},
            {"parenthesised UNION arms", [](std::size_t in_count) {
                 return Repeated("(SELECT id FROM t)", " UNION (SELECT id FROM t)", in_count) + " UNION (SELECT id FROM t WHERE id = ?)";
             }},
            {"joins", [](std::size_t in_count) {
                 return Numbered("SELECT t0.id FROM t t0", " JOIN t t# ON t0.id = t#.id", in_count + 1) + " WHERE t0.id = ?";
             }},
        };
    }

    TEST(TolvaEngineLimitsTest, TheDeepestStatementPreparedOnALargeThreadRunsAndIsFreedOnSmallThreads)
    {
        // A statement with parameters is written again at each execution, on the thread that
        // executes, which may have far less stack than the one that prepared: the deepest
        // statement of each shape taken on a thread of 8 MiB (one level more is refused there
        // with the nesting error) is executed twice, read and freed on threads of 128 KiB and
        // 256 KiB.
        SmallThreadFixture fixture;
        for (const auto& [label, shape] : MarkedShapes())
        {
            SCOPED_TRACE(label);
            const std::size_t deepest = fixture.DeepestOnALargeThread(shape, 2000);
            SCOPED_TRACE(deepest);
            // One level more is refused at prepare with the engine's nesting error, or (past
            // the parser's own stack) goes to the server as written, never walked.
            KelvoTest::RunOnStack(8 * 1024 * 1024, [&] { EXPECT_EQ(nullptr, fixture.PrepareOrRefuse(shape(deepest + 1))); });
            std::printf("%-40s deepest %zu, then: %s\n", label, deepest, fixture.m_lastRefusal.c_str());
            EXPECT_TRUE((std::string::npos != fixture.m_lastRefusal.find("nests deeper")) || ("sent as written" == fixture.m_lastRefusal))
                << fixture.m_lastRefusal;
            fixture.m_engines.clear();
            for (const std::size_t stack : {std::size_t{128 * 1024}, std::size_t{256 * 1024}})
            {
                SCOPED_TRACE(stack);
                std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor;
                KelvoTest::RunOnStack(8 * 1024 * 1024, [&] { executor = fixture.PrepareOrRefuse(shape(deepest)); });
                ASSERT_NE(nullptr, executor);
                const std::string prepared = executor->GetStatementString();
                const std::size_t before = fixture.Statements().size();
                std::vector<std::vector<std::string>> rows;
                KelvoTest::RunOnStack(stack, [&] { rows = fixture.ExecuteTwiceAndFree(std::move(executor)); });
                EXPECT_EQ((std::vector<std::vector<std::string>>{{"3"}}), rows);
                // Both executions sent the text with the value written in, and nothing else.
                const std::vector<std::string> sent = fixture.Statements();
                ASSERT_EQ(before + 2, sent.size());
                for (std::size_t i = before; i < sent.size(); ++i)
                {
                    EXPECT_EQ(prepared.size(), sent[i].size());
                    EXPECT_EQ(std::string::npos, sent[i].find('?'));
                }
            }
            fixture.m_engines.clear();
        }
    }

    TEST(TolvaEngineLimitsTest, TheStackChargedForALevelCoversWhatTheLevelTakes)
    {
        // What the parse charges a statement (the room its later calls are given) grows by at
        // least what a level more takes of the stack on the whole road: prepare, two
        // executions that write the text again, the read and the release, measured on a
        // thread large enough to run them all itself. Each shape at two depths, the
        // difference leaving out what does not grow with the depth. In every build: the
        // sanitizer's frames are larger.
        SmallThreadFixture fixture;
        for (const auto& [label, shape] : MarkedShapes())
        {
            SCOPED_TRACE(label);
            const bool isChain = (nullptr != std::strstr(label, "UNION")) || (nullptr != std::strstr(label, "join"));
            const std::size_t counts[2] = {isChain ? std::size_t{200} : std::size_t{40}, isChain ? std::size_t{400} : std::size_t{80}};
            std::size_t used[2] = {0, 0};
            std::size_t charged[2] = {0, 0};
            for (int i = 0; i < 2; ++i)
            {
                KelvoTest::RunOnStack(8 * 1024 * 1024, [&] {
                    used[i] = KelvoTest::StackDepthOf([&] {
                        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.PrepareOrRefuse(shape(counts[i]));
                        ASSERT_NE(nullptr, executor);
                        charged[i] = executor->WalkStackBytes();
                        fixture.ExecuteTwiceAndFree(std::move(executor));
                    });
                });
                fixture.m_engines.clear();
            }
            ASSERT_NE(0u, used[0]);
            const double levels = static_cast<double>(counts[1] - counts[0]);
            const double usedPerLevel = (static_cast<double>(used[1]) - static_cast<double>(used[0])) / levels;
            const double chargedPerLevel = (static_cast<double>(charged[1]) - static_cast<double>(charged[0])) / levels;
            std::printf("%-40s used %8.1f charged %8.1f bytes per level (used %zu / %zu, charged %zu / %zu)\n", label,
                        usedPerLevel, chargedPerLevel, used[0], used[1], charged[0], charged[1]);
            EXPECT_GE(chargedPerLevel, usedPerLevel);
            // What does not grow with the depth fits the room kept beside the charge.
            EXPECT_GE(charged[0] + Kelvo::Support::STACK_ROOM_RESERVE_BYTES, used[0]);
        }
    }

    TEST(TolvaEngineLimitsTest, LimitRefusalsReachTheApplication)
    {
        LimitsFixture fixture;

        const struct
        {
            const char* m_label;
            std::string m_text;
            const char* m_key;
        } cases[] = {
            {"65,535 markers", "SELECT id FROM t WHERE id IN (" + Repeated("?", ", ?", 65535) + ")", "TooManyParameterMarkers"},
            {"a 129-character name", "SELECT id AS " + std::string(129, 'n') + " FROM t", "MaxIdentifierLenExceeded"},
            {"an OR chain deeper than the tree limit", "SELECT id FROM t WHERE " + Repeated("id = 1", " OR id = 1", 3000), "ParsingFailure"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            try
            {
                fixture.Engine()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_text), true);
                ADD_FAILURE() << "prepared";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ(c.m_key, e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, e.GetDiagState());
            }
        }
        // A text the engine cannot read still goes as written.
        EXPECT_NO_THROW(fixture.Engine()->Prepare(Kelvo::Support::kelvo_wstring(u"SELECT id FROM t LATERAL VIEW explode(a) x AS y"), true));
    }
}
