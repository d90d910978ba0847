// The SQL engine's own limits end preparation with the engine's reason: a statement with too
// many markers, too long a name or too deep a tree is not sent to the server as written
// (where it would fail with whatever the server says, or run where the engine could not).
// A statement the engine cannot read still goes to the server as written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "SmallStack.h"


// Present only when the program runs with AddressSanitizer (the tests themselves are built
// without its instrumentation, so no macro says so).
extern "C" void __asan_init() __attribute__((weak));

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

    TEST(TolvaEngineLimitsTest, TheDeepestAcceptedNestingRunsOnA256KiBThread)
    {
        if (nullptr != &__asan_init)
        {
            // The sanitizer's redzones grow every frame several times over: a 400-join chain,
            // which the dialect writes one recursion per join, outgrows 256 KiB (and 1 MiB)
            // there, and the nesting bound accepts fewer levels. The normal build holds the
            // engine to this size.
            GTEST_SKIP() << "frames under AddressSanitizer outgrow the application stack this test holds the engine to";
        }
        // Statements the later stages walk recursively, one level per query: on an
        // application thread of 256 KiB the deepest the parser accepts is prepared whole
        // (parsed, built and written as server text), and one level more is refused.
        const auto nestedIn = [](std::size_t in_levels) {
            std::string text = "SELECT id FROM t";
            for (std::size_t level = 0; level < in_levels; ++level)
            {
                text = "SELECT id FROM t WHERE id IN (" + text + ")";
            }
            return text;
        };
        const auto derived = [](std::size_t in_levels) {
            std::string text = "t";
            for (std::size_t level = 0; level < in_levels; ++level)
            {
                text = "(SELECT id FROM " + text + " d" + std::to_string(level) + ")";
            }
            return "SELECT id FROM " + text + " d";
        };
        const auto joins = [](std::size_t in_levels) {
            std::string text = "SELECT t0.id FROM t t0";
            for (std::size_t level = 1; level <= in_levels; ++level)
            {
                text += " JOIN t t" + std::to_string(level) + " ON t" + std::to_string(level - 1) + ".id = t" + std::to_string(level) + ".id";
            }
            return text;
        };
        const struct
        {
            const char* m_label;
            std::function<std::string(std::size_t)> m_text;
        } shapes[] = {{"nested IN (SELECT ...)", nestedIn}, {"nested derived tables", derived}};
        LimitsFixture fixture;
        for (const auto& shape : shapes)
        {
            SCOPED_TRACE(shape.m_label);
            std::size_t accepted = 1;
            // Beyond the engine's own depth limit on any thread.
            std::size_t refused = 400;
            KelvoTest::RunOnStack(256 * 1024, [&] {
                ASSERT_EQ("", fixture.Refusal(shape.m_text(accepted)));
                ASSERT_EQ("ParsingFailure", fixture.Refusal(shape.m_text(refused)));
                while (accepted + 1 < refused)
                {
                    const std::size_t middle = (accepted + refused) / 2;
                    const std::string refusal = fixture.Refusal(shape.m_text(middle));
                    ASSERT_TRUE(refusal.empty() || ("ParsingFailure" == refusal)) << refusal;
                    (refusal.empty() ? accepted : refused) = middle;
                }
            });
            // Enough for what applications write, and the levels right at the bound were
            // prepared whole above.
            EXPECT_LE(30u, accepted);
        }
        // Joins and set operations are walked in loops: a long chain is no nesting and stays
        // accepted there.
        std::string unions = "SELECT id FROM t";
        for (int select = 1; select < 400; ++select)
        {
            unions += " UNION ALL SELECT id FROM t";
        }
        KelvoTest::RunOnStack(256 * 1024, [&] {
            EXPECT_EQ("", fixture.Refusal(joins(400)));
            EXPECT_EQ("", fixture.Refusal(unions));
        });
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
