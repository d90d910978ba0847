#pragma once
// The one server session of an ODBC connection: opened on first use with protocol-version
// negotiation, brought into the connection's state (server-side properties, catalog,
// database), reopened after an invalid handle or a reconnect, closed at the end.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class DSIMessageSource;
}

namespace Kelvo::Tolva
{
    class TolvaCurrentDatabaseManager;
    class TolvaHiveCxnPool;
    class TolvaSettings;
    class TolvaSSPropertyManager;
    class TolvaTCLIServiceIf;

    /// Two locks. The session lock serialises every round trip of the session (OpenSession,
    /// CloseSession, the property and USE statements), so no caller gets the handle of a
    /// session still being set up; it is taken before the pool's and the current-database
    /// manager's locks. The request lock guards only the open-session request and is never
    /// held across a call: the current-database manager changes the initial namespace under
    /// it while holding its own lock, and GetSession copies the request under it before
    /// sending, so neither waits for the other's round trip and no lock order is inverted.
    class TolvaSessionManager
    {
    public:
        /// The highest protocol version the driver asks for.
        static constexpr std::int32_t MAX_CLIENT_PROTOCOL =
            apache::hive::service::cli::thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V8;

        /// Everything is the connection's and outlives the manager; the list of property
        /// managers is copied. Builds the open-session request; sends nothing.
        TolvaSessionManager(
            Support::ILogger* in_logger,
            TolvaSettings& in_settings,
            TolvaHiveCxnPool& in_pool,
            TolvaCurrentDatabaseManager* in_currentDatabaseManager,
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            const std::vector<TolvaSSPropertyManager*>& in_executionListeners);

        /// Closes an open session on a connection borrowed from the pool.
        ~TolvaSessionManager();

        TolvaSessionManager(const TolvaSessionManager&) = delete;
        TolvaSessionManager& operator=(const TolvaSessionManager&) = delete;

        /// The open session's handle (a copy: another thread may replace the session the
        /// moment the lock is released), opening and initialising a session first when none
        /// is open or re-initialising it when asked to.
        apache::hive::service::cli::thrift::TSessionHandle GetSession(TolvaTCLIServiceIf* in_cxn);

        /// The connection's message source (null without one), for texts of the driver's own
        /// errors that travel as strings.
        DSI::DSIMessageSource* GetMessageSource() const
        {
            return m_messageSource.Get();
        }

        /// For a caller whose handle the server no longer knows: closes the session when its
        /// handle is still the one given, then returns (and stores into io_handle) the handle
        /// of the session open now, so that concurrent callers end on one new session.
        apache::hive::service::cli::thrift::TSessionHandle OpenNewSession(
            apache::hive::service::cli::thrift::TSessionHandle& io_handle,
            TolvaTCLIServiceIf* in_cxn);

        /// The next GetSession brings the open session into the connection's state again.
        void ReinitializeSession();

        /// Closes and forgets the open session.
        void CloseSession(TolvaTCLIServiceIf* in_cxn);

        /// The negotiated version: the open session's, else the version the request asks
        /// for (0 before the first session). Takes no lock.
        std::int32_t GetServerProtocolVersion() const;

        /// Where a session opened later starts. A catalog is kept only with multiple-catalog
        /// support, never the synthetic one unless valid on the server; an empty catalog is
        /// refused unless allowed ("TEEmptyStringAsCurrentCatalogError").
        void SetCatalogInInitialNamespace(const kelvo_string& in_catalog);
        void SetSchemaInInitialNamespace(const kelvo_string& in_schema);

        /// The request's initial catalog and schema (empty when not set).
        kelvo_string GetInitialCatalog() const;
        kelvo_string GetInitialSchema() const;

        /// True while a session is open.
        bool IsSessionOpen() const;

        /// The session lock (see the class comment).
        Support::CriticalSection& GetLock()
        {
            return m_sessionLock;
        }

    private:
        /// Fills the request's initial namespace from the settings.
        void InitializeInitialNamespace();

        /// Sends OpenSession with a copy of the request; on any failure no session stays
        /// open. Session lock held.
        void OpenSessionOnServer(TolvaTCLIServiceIf* in_cxn);

        /// The reply's multiple-catalog answer into the settings. Session lock held.
        void CheckMultipleCatalogsSupport();

        /// The switches that follow the negotiated version.
        void SetProtocolDependentSettings(std::int32_t in_version);

        /// Closes and forgets the open session; never throws. Session lock held.
        void CleanUp(TolvaTCLIServiceIf* in_cxn);

        /// The server-side properties, the catalog and the database. Session lock held.
        void InitializeHS2Session(TolvaTCLIServiceIf* in_cxn);
        void ApplyServerSidePropertiesWithQueries(TolvaTCLIServiceIf* in_cxn);
        void InitializeCatalog(TolvaTCLIServiceIf* in_cxn, bool in_isReinitializing);
        void InitializeDatabase(TolvaTCLIServiceIf* in_cxn, bool in_isReinitializing);

        /// The version the Hive version calls for, never above a version a server answered.
        std::int32_t GetHiveVersionPin() const;

        /// Keeps GetServerProtocolVersion current. Session lock held.
        void PublishProtocolVersion();

        Support::ILogger* m_logger;
        TolvaSettings& m_settings;
        TolvaHiveCxnPool& m_pool;

        /// Guarded by m_requestLock.
        apache::hive::service::cli::thrift::TOpenSessionReq m_request;
        mutable Support::CriticalSection m_requestLock;

        /// Guarded by m_sessionLock; null while no session is open.
        std::unique_ptr<apache::hive::service::cli::thrift::TOpenSessionResp> m_response;
        mutable Support::CriticalSection m_sessionLock;

        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        Support::SharedPtr<DSI::DSIMessageSource> m_messageSource;
        std::vector<TolvaSSPropertyManager*> m_executionListeners;

        /// The catalog the "quarventis.catalog" property names; empty with the flag clear
        /// when the property is not configured.
        kelvo_string m_sspCatalog;
        bool m_hasSspCatalog = false;

        /// Guarded by m_sessionLock.
        bool m_isProtocolVersionPinned = false;
        bool m_isServerInfoRetrieved = false;
        /// The highest version any server answered so far (-1: none yet).
        std::int32_t m_serverAnsweredVersion = -1;

        /// Set by ReinitializeSession from any thread, without the session lock: the
        /// connection's reset must not wait for another thread's round trip.
        std::atomic<bool> m_isReinitializeRequired{false};
        /// Whether m_response holds a session; written under the session lock.
        std::atomic<bool> m_hasSession{false};
        std::atomic<std::int32_t> m_protocolVersion{0};
    };
}
