#pragma once
// The client every first-generation backend connection carries: the generated query-service
// client with one lock around each of the nine calls the driver makes, so that a call's
// request and reply never interleave with another thread's on the same connection, and a
// trace line when each such call starts and ends. Every other operation of the interface
// passes to the generated client unlocked; the driver makes none of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generated/ThriftHive.h"
#include "HiveClient/ITolvaHS1Executor.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ILogger;
}
namespace apache::thrift::transport
{
    class TSocket;
}

namespace Kelvo::Tolva
{
    class TolvaThriftHiveThreadSafeClient : public virtual Apache::Hadoop::Hive::ThriftHiveClient, public ITolvaHS1Executor
    {
    public:
        /// in_protocol serves as input and output (make it with CreateHS1Protocol); the logger
        /// is the connection's, borrowed, and must not be null. The transport is not touched.
        TolvaThriftHiveThreadSafeClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                        Support::ILogger* in_logger);

        ~TolvaThriftHiveThreadSafeClient() override;

        TolvaThriftHiveThreadSafeClient(const TolvaThriftHiveThreadSafeClient&) = delete;
        TolvaThriftHiveThreadSafeClient& operator=(const TolvaThriftHiveThreadSafeClient&) = delete;

        // The query service, locked.
        void execute(const std::string& in_query) override;
        void fetchOne(std::string& out_row) override;
        void fetchN(std::vector<std::string>& out_rows, const std::int32_t in_numRows) override;
        void fetchAll(std::vector<std::string>& out_rows) override;
        void getSchema(Apache::Hadoop::Hive::Schema& out_schema) override;
        void clean() override;

        // The metastore calls the driver makes, locked.
        void get_all_databases(std::vector<std::string>& out_databases) override;
        void get_all_tables(std::vector<std::string>& out_tables, const std::string& in_dbName) override;
        void get_schema(std::vector<Apache::Hadoop::Hive::FieldSchema>& out_columns,
                        const std::string& in_dbName,
                        const std::string& in_tableName) override;

        /// The socket under the connection's transport (owned by it; set once, before the
        /// client is lent), so that another thread can end a call that waits on the server.
        void SetSocket(apache::thrift::transport::TSocket* in_socket)
        {
            m_socket = in_socket;
        }

        /// The socket's descriptor, or -1 without a socket or before it is open.
        int GetSocketDescriptor() const;

        /// Runs in_call (calls of this client) with each read waiting at most in_milliseconds
        /// for the server's bytes, and the reads' usual time-out (in_usualMilliseconds, 0 for
        /// ever) back after it. Under the client's lock, so that no call of another thread
        /// waits by this bound.
        void RunWithRecvTimeout(int in_milliseconds, int in_usualMilliseconds, const std::function<void()>& in_call);

    private:
        /// Runs one call of the generated client under the lock, between the profile lines;
        /// the leave line is written and the lock released also when the call throws.
        template <typename TCall>
        void Locked(const char* in_name, TCall&& in_call);

        /// A trace line under the call's name.
        void LogProfile(const char* in_name, const char* in_text);

        bool IsDebugOn() const;

        Support::CriticalSection m_lock;
        Support::ILogger* m_logger;
        apache::thrift::transport::TSocket* m_socket = nullptr;
    };
}
