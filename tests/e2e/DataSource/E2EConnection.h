#pragma once

#include <memory>

#include "DSI/DSIConnection.h"
#include "E2EScript.h"

namespace KelvoE2E
{
    /// The test data source's connection: asks for the script's keys, checks its password,
    /// reports its transaction capability and follows its transaction script. It connects to
    /// nothing; its statements run the script's statement texts.
    class E2EConnection : public Kelvo::DSI::DSIConnection
    {
    public:
        explicit E2EConnection(Kelvo::DSI::IEnvironment* in_environment);

        using DSIConnection::Connect;
        using DSIConnection::UpdateConnectionSettings;

        void UpdateConnectionSettings(
            const Kelvo::DSI::DSIConnSettingRequestMap& in_settings,
            Kelvo::DSI::DSIConnSettingResponseMap& out_response) override;

        void Connect(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings) override;
        void Disconnect() override;
        void DoReset() override;

        std::unique_ptr<Kelvo::DSI::IStatement> CreateStatement() override;

        void BeginTransaction() override;
        void Commit() override;
        void Rollback() override;

        /// The script of the last connect (or settings update).
        const E2EScript& Script() const
        {
            return m_script;
        }

        /// Whether the script ignores transactions.
        bool IsIgnoringTransactions() const;

        /// UID, PWD and the script's secret key.
        bool IsSensitiveAttribute(const Kelvo::Support::kelvo_wstring& in_key) override;
        bool IsSensitiveSetting(const Kelvo::Support::kelvo_wstring& in_key) override;

    private:
        /// A transaction step: nothing when transactions are ignored, the base's refusal
        /// without transaction support, the scripted commit failure, else a journal line.
        void EndOrBegin(const char* in_what, bool in_isCommit);

        /// The user name of the journal lines.
        std::string UserName() const;

        E2EScript m_script;
        bool m_connected = false;
    };
}
