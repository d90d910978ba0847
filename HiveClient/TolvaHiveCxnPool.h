#pragma once
// The backend connections of one ODBC connection. Statements borrow a wire connection through a
// handle and give it back when the handle dies, so a connection whose statements come and go
// keeps only a few sockets open. The pool also remembers the connection the session was opened
// on, so that the session is closed on that same connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "HiveClient/TolvaHiveCxnFactory.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace apache::hive::service::cli::thrift
{
    class TOperationHandle;
}

namespace Kelvo::Tolva
{
    class TolvaCancelCourier;
    class TolvaCurrentDatabaseManager;
    class TolvaHiveCxnFactory;
    class TolvaHiveCxnPool;
    class TolvaSettings;
    class TolvaTCLIServiceIf;
    class TolvaThriftHiveThreadSafeClient;

    /// One lent connection. It owns the loan, not the connection: its destruction gives the
    /// connection back to the pool. Must die before the pool.
    class TolvaBackendCxn
    {
    public:
        TolvaBackendCxn(std::string in_host, TolvaHiveCxnPool& in_pool, TolvaTCLIServiceIf* in_cxn, std::uint16_t in_port)
            : m_host(std::move(in_host)), m_pool(in_pool), m_cxn(in_cxn), m_port(in_port)
        {
        }

        ~TolvaBackendCxn();

        TolvaBackendCxn(const TolvaBackendCxn&) = delete;
        TolvaBackendCxn& operator=(const TolvaBackendCxn&) = delete;

        /// The connection lent; null once a reconnect took it out.
        TolvaTCLIServiceIf* GetCxn() const
        {
            return m_cxn;
        }

        const std::string& GetHost() const
        {
            return m_host;
        }

        std::uint16_t GetPort() const
        {
            return m_port;
        }

        /// The pool that lent it: where a holder that found it broken discards it.
        TolvaHiveCxnPool& GetPool() const
        {
            return m_pool;
        }

    private:
        friend class TolvaHiveCxnPool;

        std::string m_host;
        TolvaHiveCxnPool& m_pool;
        TolvaTCLIServiceIf* m_cxn;
        std::uint16_t m_port;
    };

    /// One lent first-generation connection; gives it back when it dies, unless the holder
    /// found it broken (Discard), in which case the pool deletes it.
    class TolvaHS1BackendCxn
    {
    public:
        TolvaHS1BackendCxn(std::string in_host, TolvaHiveCxnPool& in_pool, TolvaThriftHiveThreadSafeClient* in_cxn,
                           std::uint16_t in_port)
            : m_host(std::move(in_host)), m_pool(in_pool), m_cxn(in_cxn), m_port(in_port)
        {
        }

        ~TolvaHS1BackendCxn();

        TolvaHS1BackendCxn(const TolvaHS1BackendCxn&) = delete;
        TolvaHS1BackendCxn& operator=(const TolvaHS1BackendCxn&) = delete;

        /// The client lent; null once a reconnect took it out.
        TolvaThriftHiveThreadSafeClient* GetCxn() const
        {
            return m_cxn;
        }

        /// Marks the connection broken (a transport or protocol error, or a reply read only
        /// in part): it is deleted instead of going back to the idle list.
        void MarkBroken()
        {
            m_isBroken = true;
        }

        bool IsBroken() const
        {
            return m_isBroken;
        }

        const std::string& GetHost() const
        {
            return m_host;
        }

        std::uint16_t GetPort() const
        {
            return m_port;
        }

    private:
        friend class TolvaHiveCxnPool;

        std::string m_host;
        TolvaHiveCxnPool& m_pool;
        TolvaThriftHiveThreadSafeClient* m_cxn;
        std::uint16_t m_port;
        bool m_isBroken = false;
    };

    /// Lends second-generation backend connections last in, first out. The pool lock guards
    /// its lists, never an opening: a connection is opened by its caller alone (the pool's
    /// opening lock, shared, or held alone while service discovery may write the server
    /// into the settings) and published in the lists once open, so that lending, giving back
    /// and dropping connections never wait for a server. While holding the pool lock the
    /// pool takes no other lock.
    class TolvaHiveCxnPool
    {
    public:
        /// The settings, logger (may be null) and current-database manager are the
        /// connection's and outlive the pool.
        TolvaHiveCxnPool(TolvaSettings& in_settings,
                         Support::ILogger* in_logger,
                         TolvaCurrentDatabaseManager* in_currentDatabaseManager);

        /// Ends the cancel requests under way first, then deletes every connection it made,
        /// idle or lent.
        ~TolvaHiveCxnPool();

        TolvaHiveCxnPool(const TolvaHiveCxnPool&) = delete;
        TolvaHiveCxnPool& operator=(const TolvaHiveCxnPool&) = delete;

        /// The most recently released idle connection, else a new one (no forced discovery).
        std::unique_ptr<TolvaBackendCxn> GetHS2Cxn();

        /// The most recently released idle first-generation connection, else a new one whose
        /// set-up requests go through in_sender when given.
        std::unique_ptr<TolvaHS1BackendCxn> GetHS1Cxn(const HS1SetUpSender& in_sender = HS1SetUpSender());

        /// Takes a first-generation connection back, as ReleaseBackendCxn does (no
        /// session-opening exception). Null is ignored.
        void ReleaseHS1BackendCxn(TolvaThriftHiveThreadSafeClient* in_cxn);

        /// Deletes a first-generation connection that must not be lent again. Null is ignored.
        void DiscardHS1BackendCxn(TolvaThriftHiveThreadSafeClient* in_cxn);

        /// Deletes the broken connection of the handle and lends a new one; a failure marks the
        /// server lost, as Reconnect does.
        std::unique_ptr<TolvaHS1BackendCxn> ReconnectHS1Cxn(std::unique_ptr<TolvaHS1BackendCxn> in_broken,
                                                            const HS1SetUpSender& in_sender = HS1SetUpSender());

        /// An idle connection, or null; never creates one.
        std::unique_ptr<TolvaBackendCxn> GetIdleHS2Cxn();

        /// Takes a connection back: kept idle while fewer than MaxNumIdleCxns are (the
        /// session-opening connection always), else deleted. Null is ignored.
        void ReleaseBackendCxn(TolvaTCLIServiceIf* in_cxn);

        /// Deletes the broken connection of the handle (forgetting it as session-opening
        /// connection) and lends a new one, rediscovering the server if asked. A failure to
        /// make the new one marks the server lost (see IsServerLost).
        std::unique_ptr<TolvaBackendCxn> Reconnect(std::unique_ptr<TolvaBackendCxn> in_broken,
                                                   bool in_forceServiceDiscovery);

        /// Deletes the broken connection of the handle (forgetting it as session-opening
        /// connection) without lending another: the holder borrows one when it next needs it.
        void Discard(std::unique_ptr<TolvaBackendCxn> in_broken);

        void SetSessionOpeningCxn(TolvaTCLIServiceIf* in_cxn);
        TolvaTCLIServiceIf* GetSessionOpeningCxn();
        void ClearCurrentSessionCxn();

        /// True from a failed reconnect (of either generation) until a connection is made
        /// again: the connection to the server is known to be lost. Read from any thread.
        bool IsServerLost() const
        {
            return m_isServerLost.load();
        }

        /// Deletes every idle connection; lent ones are untouched.
        void CloseIdleConnections();

        /// Closes the session on a connection, for ResetBackendConnections.
        using SessionCloser = std::function<void(TolvaTCLIServiceIf&)>;

        /// Drops the pooled connections so that the next operations open new ones. For a
        /// second-generation server the session is first closed on an idle connection, if
        /// there is one (never a new one); then every idle connection is deleted, also when
        /// the close failed (its error then continues). Lent connections are not affected.
        void ResetBackendConnections(const SessionCloser& in_closeSession);

        /// Applies the settings' socket time-out to every connection that has a socket, idle
        /// or lent (HTTP connections build theirs later and take it then), and to those that
        /// are opening now, once they are open.
        void UpdateHS2BackendCxnsSocketTimeout();

        /// The factory, made on first use.
        TolvaHiveCxnFactory& GetCxnFactory();

        /// Asks the server to cancel the operation on a connection of the pool, from a thread
        /// of the pool's own, and returns at once: a statement that gave up on a server that
        /// does not answer is not held by its cancel (bounded by CancelTimeout), and the
        /// server still gets it once it answers again. Dropped at the pool's end.
        void CancelLater(const apache::hive::service::cli::thrift::TOperationHandle& in_handle);

    private:
        /// Without the lock: opens a connection (reaching the server when asked) and publishes
        /// it.
        std::unique_ptr<TolvaBackendCxn> CreateHS2Cxn(bool in_forceServiceDiscovery, bool in_isConnected);

        /// Without the lock: opens a connection (its set-up requests sent) and publishes it.
        std::unique_ptr<TolvaHS1BackendCxn> CreateHS1Cxn(const HS1SetUpSender& in_sender);

        /// Held while a connection opens: shared between openings, alone for an opening that
        /// may discover the server (it writes the host and port into the settings).
        class OpeningGuard
        {
        public:
            explicit OpeningGuard(TolvaHiveCxnPool& io_pool);
            ~OpeningGuard();

            OpeningGuard(const OpeningGuard&) = delete;
            OpeningGuard& operator=(const OpeningGuard&) = delete;

        private:
            std::shared_mutex& m_lock;
            const bool m_isExclusive;
        };

        /// With the lock held: deletes the connection of the handle, if it still has one.
        void DeleteLentHS2Cxn(TolvaBackendCxn* io_broken);

        /// With the lock held: a handle on the connection.
        std::unique_ptr<TolvaBackendCxn> MakeHandle(TolvaTCLIServiceIf* in_cxn);

        TolvaSettings& m_settings;
        Support::ILogger* m_logger;
        std::unique_ptr<TolvaHiveCxnFactory> m_factory;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        std::vector<TolvaTCLIServiceIf*> m_idleHS2Cxns;
        std::set<TolvaTCLIServiceIf*> m_allHS2Cxns;
        std::vector<TolvaThriftHiveThreadSafeClient*> m_idleHS1Cxns;
        std::set<TolvaThriftHiveThreadSafeClient*> m_allHS1Cxns;
        Support::CriticalSection m_lock;
        std::shared_mutex m_openingLock;
        TolvaTCLIServiceIf* m_sessionOpeningCxn = nullptr;
        /// Under the lock: how many times UpdateHS2BackendCxnsSocketTimeout ran, and the time-out
        /// (milliseconds) it applied last. A connection that opened meanwhile (with the
        /// time-out its opening read) takes that one when it joins the pool.
        std::uint64_t m_socketTimeoutUpdates = 0;
        int m_updatedSocketTimeoutMs = 0;
        std::atomic<bool> m_isServerLost{false};
        /// Last: stopped first, while the connections it borrows still stand.
        std::unique_ptr<TolvaCancelCourier> m_courier;
    };
}
