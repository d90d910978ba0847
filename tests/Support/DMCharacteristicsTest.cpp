/*
 * Checks the driver manager description and the singleton that holds it. The fixture installs a
 * reader function that returns a text chosen by the test and counts its calls, which shows when an
 * object was really built. A capturing logger registered as global sink collects the warnings
 * about refused override values.
 */
#include "Support/DMCharacteristics.h"
#include "Support/DMCharacteristicsSingleton.h"

#include "Support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvo::Support;

namespace
{
    std::string s_overrideDM;
    int s_reads = 0;

    // Counts before it throws, so a failed creation is included in s_reads.
    Kelvo::kelvo_string ReadTestOverrideDM()
    {
        ++s_reads;
        if (s_overrideDM == "<throw>")
        {
            throw std::runtime_error("setting store unavailable");
        }
        return s_overrideDM;
    }

    // Captures what goes to the global logger while a test runs.
    class DMCharacteristicsTest : public testing::Test
    {
    protected:
        // The override text and the counter are file-wide, so they are reset before each test.
        void SetUp() override
        {
            ILogger::RegisterGlobalLoggerSink(&m_logger);
            DMCharacteristics::SetOverrideDMReader(&ReadTestOverrideDM);
            s_overrideDM.clear();
            s_reads = 0;
        }

        // The sink must be unregistered here, since m_logger is destroyed with the fixture after
        // this returns.
        void TearDown() override
        {
            DMCharacteristicsSingleton::Reset();
            DMCharacteristics::SetOverrideDMReader(nullptr);
            ILogger::UnregisterGlobalLoggerSink(&m_logger);
        }

        KelvoTest::CapturingLogger m_logger{LOG_WARNING};
    };
}

TEST_F(DMCharacteristicsTest, DescribesUnixODBC)
{
    const DMCharacteristics characteristics;
    EXPECT_EQ("unixODBC", characteristics.m_name);
    EXPECT_EQ("Unknown", characteristics.m_version);
    EXPECT_EQ(1, s_reads);
    EXPECT_TRUE(m_logger.GetLines().empty());
}

// Case is ignored but blanks are not trimmed, so "UNIXODBC" passes and " unixODBC" draws a
// warning. The name stays unixODBC in each row.
TEST_F(DMCharacteristicsTest, OverrideDMCanOnlyConfirmTheName)
{
    struct Row
    {
        const char* value;
        bool warned;
    };
    for (const Row& row : {Row{"", false}, Row{"unixodbc", false}, Row{"UNIXODBC", false}, Row{"Windows", true},
                           Row{"iODBC", true}, Row{" unixODBC", true}})
    {
        // Removes the previous row's warning, so that expected describes this row alone.
        m_logger.Clear();
        s_overrideDM = row.value;
        const DMCharacteristics characteristics;
        EXPECT_EQ("unixODBC", characteristics.m_name) << row.value;
        const std::vector<std::string> expected =
            row.warned ? std::vector<std::string>{"Ignoring invalid value for OverrideDM: '" + s_overrideDM + "'"}
                       : std::vector<std::string>{};
        EXPECT_EQ(expected, m_logger.Messages(LOG_WARNING)) << row.value;
    }
    // The last row warns, so its line is still stored after the loop.
    const std::vector<KelvoTest::CapturingLogger::Line> lines = m_logger.GetLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("DMCharacteristics", lines.back().m_className);
    EXPECT_EQ("DMCharacteristics", lines.back().m_functionName);
}

TEST_F(DMCharacteristicsTest, SingletonIsCreatedOnceUntilReset)
{
    DMCharacteristics* first = DMCharacteristicsSingleton::GetInstance();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, DMCharacteristicsSingleton::GetInstance());
    EXPECT_EQ(1, s_reads);

    DMCharacteristicsSingleton::Reset();
    DMCharacteristicsSingleton::Reset(); // nothing to delete: no effect
    DMCharacteristics* second = DMCharacteristicsSingleton::GetInstance();
    ASSERT_NE(nullptr, second);
    // The counter proves the second creation. Comparing addresses would not, because the allocator
    // may reuse the freed one.
    EXPECT_EQ(2, s_reads);
    EXPECT_EQ("unixODBC", second->m_name);
}

TEST_F(DMCharacteristicsTest, FailedCreationCanBeRetried)
{
    s_overrideDM = "<throw>";
    EXPECT_THROW(DMCharacteristicsSingleton::GetInstance(), std::runtime_error);
    s_overrideDM = "unixODBC";
    EXPECT_NE(nullptr, DMCharacteristicsSingleton::GetInstance());
    // One read for the attempt that threw and one for the retry.
    EXPECT_EQ(2, s_reads);
}
