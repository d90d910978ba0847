/*
 * Lends backend connections to callers and takes them back: a handle holds one connection, and its
 * destructor returns it to the idle list or has it closed. Every published connection stands in an
 * "all" set, which owns it, while the idle lists name those not lent out. A request takes an idle
 * connection first and opens a new one through the lazily made factory otherwise. The sets, the
 * idle lists and the session-opening connection are guarded by m_lock, which is not held while a
 * connection opens. A separate opening lock orders the openings among themselves.
 */
#include "HiveClient/TolvaHiveCxnPool.h"

#include <algorithm>

#include <thrift/transport/TSocket.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaCancelCourier.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaTCLIServiceTestClient.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaThriftHiveThreadSafeClient.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* CXN_POOL_LOG_NAMESPACE = "Kelvo::Tolva";
        // The log lines carry this name, not TolvaHiveCxnPool, so a search of the log has to use
        // it.
        constexpr const char* CXN_POOL_LOG_CLASS = "QOHiveCxnPool";
    }

    // Has no broken case: a broken connection must go through Discard or Reconnect, which null
    // m_cxn first. Otherwise it would return to the idle list here and be lent again.
    TolvaBackendCxn::~TolvaBackendCxn()
    {
        if (nullptr != m_cxn)
        {
            m_pool.ReleaseBackendCxn(m_cxn);
        }
    }

    TolvaHS1BackendCxn::~TolvaHS1BackendCxn()
    {
        if (nullptr == m_cxn)
        {
            return;
        }
        // A connection marked broken must not become idle, because GetHS1Cxn would hand it to the
        // next caller without testing it.
        if (m_isBroken)
        {
            m_pool.DiscardHS1BackendCxn(m_cxn);
        }
        else
        {
            m_pool.ReleaseHS1BackendCxn(m_cxn);
        }
    }

    // The courier is made at once and works on this pool; the factory waits for the first opening,
    // in GetCxnFactory.
    TolvaHiveCxnPool::TolvaHiveCxnPool(TolvaSettings& in_settings,
                                       Support::ILogger* in_logger,
                                       TolvaCurrentDatabaseManager* in_currentDatabaseManager)
        : m_settings(in_settings),
          m_logger(in_logger),
          m_currentDatabaseManager(in_currentDatabaseManager),
          m_courier(std::make_unique<TolvaCancelCourier>(*this, in_settings, in_logger))
    {
    }

    void TolvaHiveCxnPool::CancelLater(const apache::hive::service::cli::thrift::TOperationHandle& in_handle)
    {
        m_courier->Send(in_handle);
    }

    // Deletes through the "all" sets, so connections still lent out go too. Every handle must
    // therefore be gone before the pool: its destructor would call into a destroyed pool with a
    // deleted connection.
    TolvaHiveCxnPool::~TolvaHiveCxnPool()
    {
        // Its request under way holds a connection of this pool.
        m_courier->Stop();
        for (TolvaTCLIServiceIf* cxn : m_allHS2Cxns)
        {
            delete cxn;
        }
        for (TolvaThriftHiveThreadSafeClient* cxn : m_allHS1Cxns)
        {
            delete cxn;
        }
    }

    // Lends the connection returned last, or opens one when none is idle. in_sender matters only
    // for an opening, since an idle connection already had its session set up.
    std::unique_ptr<TolvaHS1BackendCxn> TolvaHiveCxnPool::GetHS1Cxn(const HS1SetUpSender& in_sender)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        {
            // The lock ends with this block, so the opening further down does not keep other
            // callers from the pool.
            Support::CriticalSectionLock lock(m_lock);
            if (!m_idleHS1Cxns.empty())
            {
                KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Get HS1 connection from pool.");
                TolvaThriftHiveThreadSafeClient* const cxn = m_idleHS1Cxns.back();
                m_idleHS1Cxns.pop_back();
                return std::make_unique<TolvaHS1BackendCxn>(m_settings.m_host, *this, cxn, m_settings.m_port);
            }
        }
        KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Create HS1 connection.");
        return CreateHS1Cxn(in_sender);
    }

    std::unique_ptr<TolvaHS1BackendCxn> TolvaHiveCxnPool::CreateHS1Cxn(const HS1SetUpSender& in_sender)
    {
        TolvaHiveCxnFactory& factory = GetCxnFactory();
        std::unique_ptr<TolvaThriftHiveThreadSafeClient> cxn;
        {
            // The opening reads host and port from the settings, which an opening with discovery
            // may be writing; the guard keeps the two apart.
            const OpeningGuard opening(*this);
            cxn = factory.CreateHS1Cxn(in_sender);
        }
        Support::CriticalSectionLock lock(m_lock);
        // The set takes the connection before the pointer lets go of it, so a failing insert still
        // frees it.
        m_allHS1Cxns.insert(cxn.get());
        m_isServerLost = false;
        return std::make_unique<TolvaHS1BackendCxn>(m_settings.m_host, *this, cxn.release(), m_settings.m_port);
    }

    void TolvaHiveCxnPool::ReleaseHS1BackendCxn(TolvaThriftHiveThreadSafeClient* in_cxn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        if (nullptr == in_cxn)
        {
            return;
        }
        Support::CriticalSectionLock lock(m_lock);
        // The limit counts idle connections only, not lent ones. With a limit of 2 and two already
        // idle, a third one returned is closed; with a limit of 0 each one is closed on return.
        if (m_idleHS1Cxns.size() < m_settings.m_maxNumIdleCxns)
        {
            KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Add HS1 connection back to pool.");
            m_idleHS1Cxns.push_back(in_cxn);
            return;
        }
        KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Close HS1 connection.");
        m_allHS1Cxns.erase(in_cxn);
        delete in_cxn;
    }

    void TolvaHiveCxnPool::DiscardHS1BackendCxn(TolvaThriftHiveThreadSafeClient* in_cxn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        if (nullptr == in_cxn)
        {
            return;
        }
        Support::CriticalSectionLock lock(m_lock);
        KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Close broken HS1 connection.");
        m_allHS1Cxns.erase(in_cxn);
        delete in_cxn;
    }

    // Consumes the broken handle and closes its connection before opening another, so after an
    // exception the caller holds neither. A null or already emptied handle just leads to a new
    // connection.
    std::unique_ptr<TolvaHS1BackendCxn> TolvaHiveCxnPool::ReconnectHS1Cxn(std::unique_ptr<TolvaHS1BackendCxn> in_broken,
                                                                          const HS1SetUpSender& in_sender)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        if (in_broken && (nullptr != in_broken->m_cxn))
        {
            Support::CriticalSectionLock lock(m_lock);
            TolvaThriftHiveThreadSafeClient* const broken = in_broken->m_cxn;
            // Emptied so that the handle's destructor, which runs later, does not give the deleted
            // connection back.
            in_broken->m_cxn = nullptr;
            m_allHS1Cxns.erase(broken);
            delete broken;
        }
        try
        {
            return CreateHS1Cxn(in_sender);
        }
        catch (...)
        {
            // The connection broke and no new one could be made: it is lost until one is.
            // An opening the call gave up (its cancel, its time-out) says nothing of that.
            if (!TolvaOpenBoundScope::IsCurrentGivenUp())
            {
                m_isServerLost = true;
            }
            throw;
        }
    }

    // Only wraps the connection, with the host and port the settings hold at this moment. The
    // caller has already published it in m_allHS2Cxns.
    std::unique_ptr<TolvaBackendCxn> TolvaHiveCxnPool::MakeHandle(TolvaTCLIServiceIf* in_cxn)
    {
        return std::make_unique<TolvaBackendCxn>(m_settings.m_host, *this, in_cxn, m_settings.m_port);
    }

    std::unique_ptr<TolvaBackendCxn> TolvaHiveCxnPool::GetHS2Cxn()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        if (std::unique_ptr<TolvaBackendCxn> idle = GetIdleHS2Cxn())
        {
            KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Get HS2 connection from pool.");
            return idle;
        }
        KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Create HS2 connection.");
        // No forced discovery and no explicit Connect: over HTTP, an unreachable server may
        // therefore show only at the first call.
        return CreateHS2Cxn(false, false);
    }

    // Never opens a connection: null means that none is idle. The connection leaves the idle list
    // but stays in m_allHS2Cxns, so time-out updates still reach it while it is lent.
    std::unique_ptr<TolvaBackendCxn> TolvaHiveCxnPool::GetIdleHS2Cxn()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        Support::CriticalSectionLock lock(m_lock);
        if (m_idleHS2Cxns.empty())
        {
            return nullptr;
        }
        TolvaTCLIServiceIf* const cxn = m_idleHS2Cxns.back();
        m_idleHS2Cxns.pop_back();
        return MakeHandle(cxn);
    }

    // With a discovery mode set, an opening may write the discovered host and port into the
    // settings, so it runs alone. With mode 0 openings only read them and may run side by side
    // under the shared lock.
    TolvaHiveCxnPool::OpeningGuard::OpeningGuard(TolvaHiveCxnPool& io_pool) :
        m_lock(io_pool.m_openingLock), m_isExclusive(0 != io_pool.m_settings.m_serviceDiscoveryMode)
    {
        if (m_isExclusive)
        {
            m_lock.lock();
        }
        else
        {
            m_lock.lock_shared();
        }
    }

    TolvaHiveCxnPool::OpeningGuard::~OpeningGuard()
    {
        // Goes by the mode noted at construction, not by the settings, so the unlock matches the
        // lock even if the discovery mode has changed since.
        if (m_isExclusive)
        {
            m_lock.unlock();
        }
        else
        {
            m_lock.unlock_shared();
        }
    }

    std::unique_ptr<TolvaBackendCxn> TolvaHiveCxnPool::CreateHS2Cxn(bool in_forceServiceDiscovery, bool in_isConnected)
    {
        // Opened without the pool lock (it may wait for the server as long as the caller's
        // bounds let it), so that no other statement of the connection waits for it: the
        // new connection is the opener's alone until it is published in the set. The
        // connection stays owned by its pointer until the set holds it, so a failing opening
        // or insert cannot leak it.
        TolvaHiveCxnFactory& factory = GetCxnFactory();
        std::unique_ptr<TolvaTCLIServiceIf> cxn;
        std::uint64_t updatesBefore = 0;
        {
            Support::CriticalSectionLock lock(m_lock);
            // Until it is in the set, the new connection is out of reach of
            // UpdateHS2BackendCxnsSocketTimeout. The count noted here tells afterwards whether an
            // update was missed.
            updatesBefore = m_socketTimeoutUpdates;
        }
        {
            const OpeningGuard opening(*this);
            cxn = factory.CreateHS2Cxn(in_forceServiceDiscovery);
            if (m_settings.m_testClientSettings.m_isErrorEmulationEnabled)
            {
                // Fetched while cxn still points to the inner connection, which the next line
                // moves into the test client.
                apache::thrift::transport::TSocket** const socketRef = cxn->GetTSocketPtrRef();
                cxn = std::make_unique<TolvaTCLIServiceTestClient>(std::move(cxn), m_logger, m_settings, socketRef);
            }
            if (in_isConnected)
            {
                // Lost until a new connection reaches the server, on every transport (an
                // HTTP connection would reach it only with its first call).
                cxn->Connect();
            }
        }
        Support::CriticalSectionLock lock(m_lock);
        apache::thrift::transport::TSocket* const socket = *cxn->GetTSocketPtrRef();
        // For example, a count of 3 before the opening and 4 now means one update passed this
        // connection by. Check and insert share one lock, so a later update finds the connection
        // in the set.
        if ((updatesBefore != m_socketTimeoutUpdates) && (nullptr != socket))
        {
            // The time-out changed while the connection opened: the one in force now.
            socket->setRecvTimeout(m_updatedSocketTimeoutMs);
            socket->setSendTimeout(m_updatedSocketTimeoutMs);
        }
        m_allHS2Cxns.insert(cxn.get());
        m_isServerLost = false;
        return MakeHandle(cxn.release());
    }

    void TolvaHiveCxnPool::ReleaseBackendCxn(TolvaTCLIServiceIf* in_cxn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        if (nullptr == in_cxn)
        {
            return;
        }
        Support::CriticalSectionLock lock(m_lock);
        // The session-opening connection is kept even beyond the limit: with a limit of 2 and two
        // idle it becomes the third. Closing it here would leave m_sessionOpeningCxn pointing to a
        // deleted object.
        if ((m_idleHS2Cxns.size() < m_settings.m_maxNumIdleCxns) || (in_cxn == m_sessionOpeningCxn))
        {
            KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Add HS2 connection back to pool.");
            m_idleHS2Cxns.push_back(in_cxn);
            return;
        }
        KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Close HS2 connection.");
        m_allHS2Cxns.erase(in_cxn);
        delete in_cxn;
    }

    // Consumes the broken handle, as ReconnectHS1Cxn does, but also connects explicitly, so a
    // returned connection has reached the server on HTTP as well. On failure the broken connection
    // is gone all the same.
    std::unique_ptr<TolvaBackendCxn> TolvaHiveCxnPool::Reconnect(std::unique_ptr<TolvaBackendCxn> in_broken,
                                                                 bool in_forceServiceDiscovery)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        {
            Support::CriticalSectionLock lock(m_lock);
            DeleteLentHS2Cxn(in_broken.get());
        }
        try
        {
            // A connection that did not reach the server is never published.
            return CreateHS2Cxn(in_forceServiceDiscovery, true);
        }
        catch (...)
        {
            // The connection broke and no new one could be made: it is lost until one is.
            // An opening the call gave up (its cancel, its time-out) says nothing of that.
            if (!TolvaOpenBoundScope::IsCurrentGivenUp())
            {
                // Stays set until CreateHS1Cxn or CreateHS2Cxn next publishes a connection. After
                // an opening that was given up, the flag keeps its former value.
                m_isServerLost = true;
            }
            throw;
        }
    }

    void TolvaHiveCxnPool::Discard(std::unique_ptr<TolvaBackendCxn> in_broken)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        Support::CriticalSectionLock lock(m_lock);
        KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Close broken HS2 connection.");
        DeleteLentHS2Cxn(in_broken.get());
    }

    // Called with m_lock held. Does nothing for a null or emptied handle. Nulling m_cxn keeps the
    // handle's destructor from returning a deleted connection to the idle list.
    void TolvaHiveCxnPool::DeleteLentHS2Cxn(TolvaBackendCxn* io_broken)
    {
        if ((nullptr == io_broken) || (nullptr == io_broken->m_cxn))
        {
            return;
        }
        TolvaTCLIServiceIf* const broken = io_broken->m_cxn;
        io_broken->m_cxn = nullptr;
        m_allHS2Cxns.erase(broken);
        // The deleted connection must not stay known as the session's, or GetSessionOpeningCxn
        // would return a dangling pointer.
        if (broken == m_sessionOpeningCxn)
        {
            m_sessionOpeningCxn = nullptr;
        }
        delete broken;
    }

    // Exempts the connection from the idle limit in ReleaseBackendCxn. Ownership does not change:
    // the connection still belongs to m_allHS2Cxns.
    void TolvaHiveCxnPool::SetSessionOpeningCxn(TolvaTCLIServiceIf* in_cxn)
    {
        Support::CriticalSectionLock lock(m_lock);
        m_sessionOpeningCxn = in_cxn;
    }

    // The lock covers only the reading of the pointer. The connection lives on until Discard,
    // Reconnect or CloseIdleConnections deletes it, so the result must not be kept across those
    // calls.
    TolvaTCLIServiceIf* TolvaHiveCxnPool::GetSessionOpeningCxn()
    {
        Support::CriticalSectionLock lock(m_lock);
        return m_sessionOpeningCxn;
    }

    // Closes nothing: the connection merely falls under the idle limit again the next time it is
    // returned.
    void TolvaHiveCxnPool::ClearCurrentSessionCxn()
    {
        Support::CriticalSectionLock lock(m_lock);
        m_sessionOpeningCxn = nullptr;
    }

    // Lent connections are left alone; when their handles go, they come back under the usual idle
    // limit.
    void TolvaHiveCxnPool::CloseIdleConnections()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        Support::CriticalSectionLock lock(m_lock);
        for (TolvaThriftHiveThreadSafeClient* cxn : m_idleHS1Cxns)
        {
            m_allHS1Cxns.erase(cxn);
            delete cxn;
        }
        m_idleHS1Cxns.clear();
        for (TolvaTCLIServiceIf* cxn : m_idleHS2Cxns)
        {
            if (cxn == m_sessionOpeningCxn)
            {
                m_sessionOpeningCxn = nullptr;
            }
            m_allHS2Cxns.erase(cxn);
            delete cxn;
        }
        m_idleHS2Cxns.clear();
    }

    // Closes the session over an idle connection, if there is one, and then all idle connections.
    // None is opened for the purpose, so without an idle one in_closeSession is not called.
    void TolvaHiveCxnPool::ResetBackendConnections(const SessionCloser& in_closeSession)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        // Its destructor runs on every way out, the early return and an exception from
        // in_closeSession included. It is declared before the handle and so destroyed after it; in
        // the other order the handle's connection would come back to the pool after the clean-up
        // and stay open.
        struct CloseIdleAtExit
        {
            TolvaHiveCxnPool& m_pool;
            ~CloseIdleAtExit()
            {
                m_pool.CloseIdleConnections();
            }
        } closeIdle{*this};
        if ((2 != m_settings.m_serverType) || !in_closeSession)
        {
            return;
        }
        // The handle gives the connection back before the idle ones go.
        std::unique_ptr<TolvaBackendCxn> idle = GetIdleHS2Cxn();
        if (idle && (nullptr != idle->GetCxn()))
        {
            in_closeSession(*idle->GetCxn());
        }
    }

    // Walks all published connections, lent ones included, so the new value also reaches those in
    // use. A setting of 30 becomes 30000 ms; 0 or less becomes 0, no time-out.
    void TolvaHiveCxnPool::UpdateHS2BackendCxnsSocketTimeout()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS);
        Support::CriticalSectionLock lock(m_lock);
        const int timeout = SocketTimeoutMilliseconds(m_settings.m_socketTimeout);
        // Count and value change under the same lock, so a connection being opened meanwhile sees
        // both when CreateHS2Cxn publishes it.
        ++m_socketTimeoutUpdates;
        m_updatedSocketTimeoutMs = timeout;
        for (TolvaTCLIServiceIf* cxn : m_allHS2Cxns)
        {
            apache::thrift::transport::TSocket* const socket = *cxn->GetTSocketPtrRef();
            if (nullptr != socket)
            {
                socket->setRecvTimeout(timeout);
                socket->setSendTimeout(timeout);
            }
        }
    }

    // Made once and not replaced, so the reference stays valid after the lock is released, for as
    // long as the pool lives.
    TolvaHiveCxnFactory& TolvaHiveCxnPool::GetCxnFactory()
    {
        Support::CriticalSectionLock lock(m_lock);
        if (!m_factory)
        {
            KELVO_LOG_DEBUG(m_logger, CXN_POOL_LOG_NAMESPACE, CXN_POOL_LOG_CLASS, "Create backend connection factory.");
            m_factory = std::make_unique<TolvaHiveCxnFactory>(m_settings, m_logger, m_currentDatabaseManager);
        }
        return *m_factory;
    }
}
