/*
 * Pins down which logged errors the logger passes on to its telemetry handler, and what it passes.
 * A recording handler stands in for the real one, and the tests count its entries after each call.
 * The logger remembers where a message text was first logged, so the order of the calls and the
 * class name given in each decide the counts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/TolvaCoreTestSupport.h"
#include "Core/TolvaLogger.h"
#include "Core/TolvaTelemetryHandler.h"
#include "Support/ErrorException.h"

namespace
{
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;

    /// Telemetry that keeps what it was given.
    class RecordingTelemetry : public Kelvo::Tolva::TolvaTelemetryHandler
    {
    public:
        // Does not call the base class, so an error handed over ends in the list and goes no
        // further.
        void AddDriverErrorInfo(const std::string& in_sqlState, const std::string& in_message) noexcept override
        {
            m_errors.emplace_back(in_sqlState, in_message);
        }

        std::vector<std::pair<std::string, std::string>> m_errors;
    };

    struct LoggerFixture : public ::testing::Test
    {
        // Members are built in order of declaration and destroyed in reverse, so the settings are
        // in place before the logger exists and until after it is gone.
        KelvoTest::ScopedDriverSettings m_settings;
        Kelvo::Tolva::TolvaLogger m_logger{kelvo_wstring(u"telemetry_test.log")};
        // The fixture keeps its own reference, so the recorder can still be read after the logger
        // has let go of it.
        std::shared_ptr<RecordingTelemetry> m_handler = std::make_shared<RecordingTelemetry>();
        RecordingTelemetry& m_telemetry = *m_handler;

        void SetUp() override
        {
            m_logger.SetTelemetryHandler(m_handler);
        }

        static ErrorException Error(const char16_t* in_key, const char* in_detail)
        {
            return ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(in_key),
                                  {Kelvo::Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_detail))});
        }
    };

    TEST_F(LoggerFixture, AnErrorLoggedAtThreeLevelsReachesTelemetryOnce)
    {
        const ErrorException error = Error(u"TolvaHiveError", "connection reset by server 10.0.0.7");
        m_logger.LogError("Kelvo::QuarventisODBC", "QOClient", "Execute", error);
        // Same text, other class: the text's origin is already QOClient, so this call and the next
        // forward nothing and the count stays at 1.
        m_logger.LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", error);
        m_logger.LogError("Kelvo::QuarventisODBC", "QOConnection", "Execute", error);
        ASSERT_EQ(1u, m_telemetry.m_errors.size());
        // The key, never the text: the server's words stay in the log.
        EXPECT_EQ("", m_telemetry.m_errors[0].first);
        EXPECT_EQ("TolvaHiveError", m_telemetry.m_errors[0].second);

        // Raised again at the first place: forwarded again.
        m_logger.LogError("Kelvo::QuarventisODBC", "QOClient", "Execute", error);
        EXPECT_EQ(2u, m_telemetry.m_errors.size());
    }

    TEST_F(LoggerFixture, ASixthDistinctMessageEmptiesTheOriginMap)
    {
        // All texts in this test share one key and differ only in the detail, so the entries are
        // told apart by text, not by key.
        const ErrorException first = Error(u"TolvaHiveError", "first");
        m_logger.LogError("Kelvo::QuarventisODBC", "QOClient", "Execute", first);
        m_logger.LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", first);
        ASSERT_EQ(1u, m_telemetry.m_errors.size());
        for (const char* detail : {"second", "third", "fourth", "fifth"})
        {
            m_logger.LogError("Kelvo::QuarventisODBC", "QOClient", "Execute", Error(u"TolvaHiveError", detail));
        }
        // "first" and the four others make five forwards; the repeat from QOStatement added none.
        ASSERT_EQ(5u, m_telemetry.m_errors.size());
        // Five texts held: the first is still recorded at its first place.
        m_logger.LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", first);
        EXPECT_EQ(5u, m_telemetry.m_errors.size());

        // The sixth text finds five held and clears them, but is itself forwarded, giving 6. The
        // origin of "first" is forgotten with the rest, so logging it from QOStatement now counts
        // as new and gives 7.
        m_logger.LogError("Kelvo::QuarventisODBC", "QOClient", "Execute", Error(u"TolvaHiveError", "sixth"));
        ASSERT_EQ(6u, m_telemetry.m_errors.size());
        // The map started over: the first text may now be forwarded from another place.
        m_logger.LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", first);
        EXPECT_EQ(7u, m_telemetry.m_errors.size());
    }

    TEST_F(LoggerFixture, ACustomStateTravelsWithTheKey)
    {
        // Built from an SQLState instead of a diagnostic code. The operation name and the server's
        // text are parameters, and neither may appear in what is recorded.
        const ErrorException error(Kelvo::Support::SQLState("42S02"), 100, kelvo_wstring(u"TolvaServerOperationError"),
                                   {Kelvo::Support::LocalizableString(kelvo_wstring(u"ExecuteStatement")),
                                    Kelvo::Support::LocalizableString(kelvo_wstring(u"Table secret_table not found"))});
        m_logger.LogError("Kelvo::QuarventisODBC", "QOClient", "Execute", error);
        ASSERT_EQ(1u, m_telemetry.m_errors.size());
        EXPECT_EQ("42S02", m_telemetry.m_errors[0].first);
        EXPECT_EQ("TolvaServerOperationError", m_telemetry.m_errors[0].second);
    }

    TEST_F(LoggerFixture, NothingIsForwardedWithoutAHandler)
    {
        // Only the logger's reference goes; the call below must return normally with nobody to
        // forward to.
        m_logger.SetTelemetryHandler(nullptr);
        m_logger.LogError("Kelvo::QuarventisODBC", "QOClient", "Execute", Error(u"TolvaHiveError", "x"));
        EXPECT_TRUE(m_telemetry.m_errors.empty());
    }
}
