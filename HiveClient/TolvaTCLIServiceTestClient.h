#pragma once
// The decorator that emulates server faults and checks request expectations for tests: it
// rewrites statements, injects transport failures at chosen points, fails chosen fetches and
// overwrites response statuses with an emulated SQLSTATE. It changes results (a DELETE can be
// sent as "SELECT 1"), so every connection that carries it warns in the log.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "HiveClient/TolvaTCLIServiceIf.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;

    class TolvaTCLIServiceTestClient : public TolvaTCLIServiceIf
    {
    public:
        /// Operations whose fetches are counted process-wide at most; the oldest registered
        /// one is forgotten first.
        static constexpr std::size_t MAX_COUNTED_OPERATIONS = 4096;

        /// Owns the wrapped client and shares its socket slot; the settings (with their
        /// test-settings lock) and the logger (may be null) are the connection's.
        TolvaTCLIServiceTestClient(std::unique_ptr<TolvaTCLIServiceIf> in_client,
                                   Support::ILogger* in_logger,
                                   TolvaSettings& in_settings,
                                   apache::thrift::transport::TSocket** in_socketRef);

        ~TolvaTCLIServiceTestClient() override;

        TolvaTCLIServiceTestClient(const TolvaTCLIServiceTestClient&) = delete;
        TolvaTCLIServiceTestClient& operator=(const TolvaTCLIServiceTestClient&) = delete;

#define KELVO_TOLVA_TEST_CLIENT_RPC(in_name) \
        void in_name(apache::hive::service::cli::thrift::T##in_name##Resp& out_response, \
                     const apache::hive::service::cli::thrift::T##in_name##Req& in_request) override;
        KELVO_TOLVA_TEST_CLIENT_RPC(OpenSession)
        KELVO_TOLVA_FORWARDED_RPCS(KELVO_TOLVA_TEST_CLIENT_RPC)
#undef KELVO_TOLVA_TEST_CLIENT_RPC

        ThriftExtension::TEHTTPSettings* GetHttpSettings() override
        {
            return m_client->GetHttpSettings();
        }

        void Interrupt() override
        {
            m_client->Interrupt();
        }

        void ResetInterrupt() override
        {
            m_client->ResetInterrupt();
        }

        void Connect() override
        {
            m_client->Connect();
        }

        void SetWaitLimit(std::optional<std::uint64_t> in_leftMs) override
        {
            m_client->SetWaitLimit(in_leftMs);
        }

        /// The fetches counted so far for the operation GUID (bytes); -1 when not registered.
        static std::int64_t GetOperationFetchCount(const std::string& in_guid);

    private:
        /// Overwrites the named status of the response when the setting names this call.
        void EmulateSqlState(const char* in_rpc, apache::hive::service::cli::thrift::TStatus& io_status);
        void EmulateOperationState(apache::hive::service::cli::thrift::TGetOperationStatusResp& io_status);
        /// Raises the fetch failure of the type.
        [[noreturn]] static void RaiseFetchFailure(std::int32_t in_type);
        /// Under the test-settings lock: when the switch is on, turns it and the blocking
        /// first INSERT off and answers true.
        bool TakeInsertSwitch(bool& io_switch);
        bool SettingOn(const bool& in_switch) const;

        std::unique_ptr<TolvaTCLIServiceIf> m_client;
        Support::ILogger* m_logger;
        TolvaSettings& m_settings;
        std::mutex m_operationsLock;
        std::set<std::string> m_operationsToFailAtGetOperationStatus;
    };
}
