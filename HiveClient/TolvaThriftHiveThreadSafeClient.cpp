/*
 * Each override here wraps the same-named call of the generated Thrift client in a lambda and
 * hands it to Locked, which takes m_lock, brackets the call with profile lines and lets exceptions
 * through. Four of them first write their arguments at debug level, before the lock is taken.
 * RunWithRecvTimeout holds the same lock around a whole group of such calls, so the lock must be
 * re-entrant. GetSocketDescriptor stays outside the lock.
 */
#include "HiveClient/TolvaThriftHiveThreadSafeClient.h"

#include <string>

#include <thrift/transport/TSocket.h>

#include "HiveClient/TolvaLoggedStatement.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace hive = Apache::Hadoop::Hive;

    namespace
    {
        constexpr const char* HS1_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* HS1_CLIENT_LOG_CLASS = "QOThriftHiveThreadSafeClient";
        constexpr const char* HS1_CLIENT_ENTER = "+++++ profile enter +++++";
        constexpr const char* HS1_CLIENT_LEAVE = "+++++ profile leave +++++";

        // Used in the member initialiser, so that the pointer is checked before the constructor's
        // body first logs through m_logger.
        Support::ILogger* HS1ClientLogger(Support::ILogger* in_logger)
        {
            KELVO_ASSERT(nullptr != in_logger);
            return in_logger;
        }

        /// The entrance line of the constructor or destructor, under the name the log has
        /// always used for them.
        void HS1ClientLifeLine(Support::ILogger* in_logger, const char* in_function)
        {
            // The level is tested first, so a log that drops entrance lines costs one check.
            // __LINE__ is taken in this helper, so constructor and destructor report the same line
            // and differ only by in_function.
            if (Support::Impl::ShouldLogOrTr4ce(in_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_FUNCTION_ENTRANCE)))
            {
                Support::Impl::LogAndOrTr4ce(in_logger, Support::LOG_KIND_FUNCTION_ENTRANCE, true, __FILE__,
                                             HS1_CLIENT_LOG_NAMESPACE, HS1_CLIENT_LOG_CLASS, in_function, __LINE__,
                                             "unused");
            }
        }
    }

    TolvaThriftHiveThreadSafeClient::TolvaThriftHiveThreadSafeClient(
        std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
        Support::ILogger* in_logger) :
        hive::ThriftHiveClient(std::move(in_protocol)),
        m_logger(HS1ClientLogger(in_logger))
    {
        HS1ClientLifeLine(m_logger, "QOThriftHiveThreadSafeClient");
    }

    // Runs before the generated client's own destructor. The borrowed logger must still be alive
    // here, because the line is written through it.
    TolvaThriftHiveThreadSafeClient::~TolvaThriftHiveThreadSafeClient()
    {
        HS1ClientLifeLine(m_logger, "~QOThriftHiveThreadSafeClient");
    }

    // Takes no lock: a thread waiting on the server inside a call holds m_lock, and a caller that
    // wants to end that call would otherwise wait behind it.
    int TolvaThriftHiveThreadSafeClient::GetSocketDescriptor() const
    {
        return (nullptr == m_socket) ? -1 : static_cast<int>(m_socket->getSocketFD());
    }

    void TolvaThriftHiveThreadSafeClient::RunWithRecvTimeout(int in_milliseconds,
                                                             int in_usualMilliseconds,
                                                             const std::function<void()>& in_call)
    {
        // in_call uses the locked methods of this client, which take m_lock again on the same
        // thread.
        Support::CriticalSectionLock lock(m_lock);
        // Without a socket there is no time-out to change, so the calls run with no added bound
        // but still under the lock.
        if (nullptr == m_socket)
        {
            in_call();
            return;
        }
        // For example, 5000 with a usual value of 0 limits each read inside in_call to five
        // seconds, and later reads wait without limit again.
        m_socket->setRecvTimeout(in_milliseconds);
        try
        {
            in_call();
        }
        catch (...)
        {
            // The usual value must come back on the failure path too, or later calls on this
            // connection would keep the temporary bound.
            m_socket->setRecvTimeout(in_usualMilliseconds);
            throw;
        }
        m_socket->setRecvTimeout(in_usualMilliseconds);
    }

    void TolvaThriftHiveThreadSafeClient::LogProfile(const char* in_name, const char* in_text)
    {
        if (Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_TRACE)))
        {
            // The text travels as an argument of "%s", so a percent sign in it is not read as a
            // format.
            Support::Impl::LogAndOrTr4ce(m_logger, Support::LOG_KIND_TRACE, true, __FILE__, HS1_CLIENT_LOG_NAMESPACE,
                                         HS1_CLIENT_LOG_CLASS, in_name, __LINE__, "%s", in_text);
        }
    }

    bool TolvaThriftHiveThreadSafeClient::IsDebugOn() const
    {
        return Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_DEBUG));
    }

    // in_call has to name the base class in its call: an unqualified name would dispatch to the
    // override again and recurse without end.
    template <typename TCall>
    void TolvaThriftHiveThreadSafeClient::Locked(const char* in_name, TCall&& in_call)
    {
        // Lock first, enter line second: the time between the two profile lines then leaves out
        // the wait for other threads.
        Support::CriticalSectionLock lock(m_lock);
        LogProfile(in_name, HS1_CLIENT_ENTER);
        try
        {
            in_call();
        }
        catch (...)
        {
            LogProfile(in_name, HS1_CLIENT_LEAVE);
            throw;
        }
        LogProfile(in_name, HS1_CLIENT_LEAVE);
    }

    void TolvaThriftHiveThreadSafeClient::execute(const std::string& in_query)
    {
        // Asked before the loggable copy is built, so that a long query costs no extra work when
        // debug is off.
        if (IsDebugOn())
        {
            // The value of "set key=value" may be a secret.
            const std::string logged = TolvaLoggedStatement(in_query);
            Support::Impl::LogAndOrTr4ce(m_logger, Support::LOG_KIND_DEBUG, true, __FILE__, HS1_CLIENT_LOG_NAMESPACE,
                                         HS1_CLIENT_LOG_CLASS, "execute", __LINE__, "\n    query = %s", logged.c_str());
        }
        // The server gets the statement as it was passed in; the prepared copy is for the log
        // alone.
        Locked("execute", [&] { hive::ThriftHiveClient::execute(in_query); });
    }

    void TolvaThriftHiveThreadSafeClient::fetchOne(std::string& out_row)
    {
        Locked("fetchOne", [&] { hive::ThriftHiveClient::fetchOne(out_row); });
    }

    void TolvaThriftHiveThreadSafeClient::fetchN(std::vector<std::string>& out_rows, const std::int32_t in_numRows)
    {
        if (IsDebugOn())
        {
            const std::string rows = std::to_string(in_numRows);
            Support::Impl::LogAndOrTr4ce(m_logger, Support::LOG_KIND_DEBUG, true, __FILE__, HS1_CLIENT_LOG_NAMESPACE,
                                         HS1_CLIENT_LOG_CLASS, "fetchN", __LINE__, "\n    numRows = %s", rows.c_str());
        }
        Locked("fetchN", [&] { hive::ThriftHiveClient::fetchN(out_rows, in_numRows); });
    }

    void TolvaThriftHiveThreadSafeClient::fetchAll(std::vector<std::string>& out_rows)
    {
        Locked("fetchAll", [&] { hive::ThriftHiveClient::fetchAll(out_rows); });
    }

    void TolvaThriftHiveThreadSafeClient::getSchema(hive::Schema& out_schema)
    {
        Locked("getSchema", [&] { hive::ThriftHiveClient::getSchema(out_schema); });
    }

    void TolvaThriftHiveThreadSafeClient::clean()
    {
        Locked("clean", [&] { hive::ThriftHiveClient::clean(); });
    }

    void TolvaThriftHiveThreadSafeClient::get_all_databases(std::vector<std::string>& out_databases)
    {
        // Qualified by the metastore base. The lock is the one the query calls use, since both
        // kinds of call share one connection.
        Locked("get_all_databases", [&] { hive::ThriftHiveMetastoreClient::get_all_databases(out_databases); });
    }

    void TolvaThriftHiveThreadSafeClient::get_all_tables(std::vector<std::string>& out_tables, const std::string& in_dbName)
    {
        // Written before Locked takes the lock, so lines of other threads may stand between this
        // one and the call's enter line.
        if (IsDebugOn())
        {
            Support::Impl::LogAndOrTr4ce(m_logger, Support::LOG_KIND_DEBUG, true, __FILE__, HS1_CLIENT_LOG_NAMESPACE,
                                         HS1_CLIENT_LOG_CLASS, "get_all_tables", __LINE__, "\n    db_name = %s",
                                         in_dbName.c_str());
        }
        Locked("get_all_tables", [&] { hive::ThriftHiveMetastoreClient::get_all_tables(out_tables, in_dbName); });
    }

    void TolvaThriftHiveThreadSafeClient::get_schema(std::vector<hive::FieldSchema>& out_columns,
                                                     const std::string& in_dbName,
                                                     const std::string& in_tableName)
    {
        if (IsDebugOn())
        {
            Support::Impl::LogAndOrTr4ce(m_logger, Support::LOG_KIND_DEBUG, true, __FILE__, HS1_CLIENT_LOG_NAMESPACE,
                                         HS1_CLIENT_LOG_CLASS, "get_schema", __LINE__,
                                         "\n    db_name = %s\n    table_name = %s", in_dbName.c_str(),
                                         in_tableName.c_str());
        }
        Locked("get_schema",
               [&] { hive::ThriftHiveMetastoreClient::get_schema(out_columns, in_dbName, in_tableName); });
    }
}
