// How statement texts reach the log: SET values masked, and texts with parameter values
// written into them logged as their stand-in with markers.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "HiveClient/TolvaLoggedStatement.h"

namespace
{
    using Kelvo::Tolva::TolvaLoggedStatement;
    using Kelvo::Tolva::TolvaLoggedStatementStandIn;

    TEST(TolvaLoggedStatementTest, SetValuesAreMaskedAndOtherTextsKept)
    {
        // Everything after the equals sign is replaced, including the space before y, while the
        // text up to it keeps its case and whitespace. "settle" only starts with the same letters,
        // and a bare "set" has no value to mask.
        const std::pair<std::string, std::string> cases[] = {
            {"set spark.key=secret", "set spark.key=*****"},
            {"  SET\tx = y", "  SET\tx =*****"},
            {"settle = 1", "settle = 1"},
            {"SELECT 1", "SELECT 1"},
            {"set", "set"},
        };
        for (const auto& [text, logged] : cases)
        {
            EXPECT_EQ(logged, TolvaLoggedStatement(text)) << text;
        }
    }

    TEST(TolvaLoggedStatementTest, ATextWithValuesIsLoggedAsItsStandInOnlyInItsScopeAndThread)
    {
        const std::string withValue = "SELECT a FROM t WHERE a = 'secret'";
        const std::string marked = "SELECT a FROM t WHERE a = ?";
        const std::string other = "SELECT 2";
        {
            const TolvaLoggedStatementStandIn standIn(withValue, marked);
            EXPECT_EQ(marked, TolvaLoggedStatement(withValue));
            EXPECT_EQ(other, TolvaLoggedStatement(other));
            {
                // The inner scope covers its own text; the outer one still holds.
                const std::string setWithValue = "SET k=v";
                const std::string setMarked = "SET k=?";
                const TolvaLoggedStatementStandIn inner(setWithValue, setMarked);
                EXPECT_EQ("SET k=*****", TolvaLoggedStatement(setWithValue));
                EXPECT_EQ(marked, TolvaLoggedStatement(withValue));
            }
            std::string onOtherThread;
            std::thread([&] { onOtherThread = TolvaLoggedStatement(withValue); }).join();
            EXPECT_EQ(withValue, onOtherThread);
        }
        EXPECT_EQ(withValue, TolvaLoggedStatement(withValue));
    }
}
