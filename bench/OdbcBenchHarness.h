#pragma once
// What the benchmarks that load the built driver through the driver manager share: the
// driver manager's functions, the process CPU clock, a service test server in a child
// process (so this process's CPU seconds are the application's and the driver's alone),
// a temporary configuration naming the driver, and the session of environment, server and
// connections built from them.

#include <sql.h>
#include <sqlext.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "ServiceTestServer/ServiceTestServer.h"

namespace KelvoBench
{
    /// The driver manager's functions, looked up in libodbc itself: this program also links
    /// the driver's code, whose exported names would otherwise be called directly.
    struct ArrowOdbcBenchManager
    {
        /// The functions of in_library: the driver manager, or a driver loaded in its place.
        explicit ArrowOdbcBenchManager(const char* in_library = "libodbc.so.2")
        {
            void* const library = dlopen(in_library, RTLD_NOW | RTLD_LOCAL);
            if (nullptr == library)
            {
                std::abort();
            }
            const auto find = [library](auto& out_function, const char* in_name) {
                out_function = reinterpret_cast<std::remove_reference_t<decltype(out_function)>>(dlsym(library, in_name));
                if (nullptr == out_function)
                {
                    std::abort();
                }
            };
            find(AllocHandle, "SQLAllocHandle");
            find(SetEnvAttr, "SQLSetEnvAttr");
            find(DriverConnect, "SQLDriverConnect");
            find(SetStmtAttr, "SQLSetStmtAttr");
            find(BindCol, "SQLBindCol");
            find(GetStmtAttr, "SQLGetStmtAttr");
            find(SetDescField, "SQLSetDescField");
            find(ExecDirect, "SQLExecDirect");
            find(Fetch, "SQLFetch");
            find(GetData, "SQLGetData");
            find(CloseCursor, "SQLCloseCursor");
            find(Disconnect, "SQLDisconnect");
            find(FreeHandle, "SQLFreeHandle");
            find(Prepare, "SQLPrepare");
            find(Execute, "SQLExecute");
            find(BindParameter, "SQLBindParameter");
            find(FreeStmt, "SQLFreeStmt");
            find(GetDiagRec, "SQLGetDiagRec");
            find(GetInfo, "SQLGetInfo");
            find(GetTypeInfo, "SQLGetTypeInfo");
            find(Tables, "SQLTables");
            find(Columns, "SQLColumns");
            find(PrimaryKeys, "SQLPrimaryKeys");
            find(Statistics, "SQLStatistics");
            find(NumResultCols, "SQLNumResultCols");
            find(DescribeCol, "SQLDescribeCol");
        }

        SQLRETURN (*AllocHandle)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*) = nullptr;
        SQLRETURN (*SetEnvAttr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
        SQLRETURN (*DriverConnect)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) = nullptr;
        SQLRETURN (*SetStmtAttr)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
        SQLRETURN (*BindCol)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) = nullptr;
        SQLRETURN (*GetStmtAttr)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*) = nullptr;
        SQLRETURN (*SetDescField)(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER) = nullptr;
        SQLRETURN (*ExecDirect)(SQLHSTMT, SQLCHAR*, SQLINTEGER) = nullptr;
        SQLRETURN (*Fetch)(SQLHSTMT) = nullptr;
        SQLRETURN (*GetData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) = nullptr;
        SQLRETURN (*CloseCursor)(SQLHSTMT) = nullptr;
        SQLRETURN (*Disconnect)(SQLHDBC) = nullptr;
        SQLRETURN (*FreeHandle)(SQLSMALLINT, SQLHANDLE) = nullptr;
        SQLRETURN (*Prepare)(SQLHSTMT, SQLCHAR*, SQLINTEGER) = nullptr;
        SQLRETURN (*Execute)(SQLHSTMT) = nullptr;
        SQLRETURN (*BindParameter)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
                                   SQLLEN, SQLLEN*) = nullptr;
        SQLRETURN (*FreeStmt)(SQLHSTMT, SQLUSMALLINT) = nullptr;
        SQLRETURN (*GetDiagRec)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) = nullptr;
        SQLRETURN (*GetInfo)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) = nullptr;
        SQLRETURN (*GetTypeInfo)(SQLHSTMT, SQLSMALLINT) = nullptr;
        SQLRETURN (*Tables)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) = nullptr;
        SQLRETURN (*Columns)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) = nullptr;
        SQLRETURN (*PrimaryKeys)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) = nullptr;
        SQLRETURN (*Statistics)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLUSMALLINT,
                                SQLUSMALLINT) = nullptr;
        SQLRETURN (*NumResultCols)(SQLHSTMT, SQLSMALLINT*) = nullptr;
        SQLRETURN (*DescribeCol)(SQLHSTMT, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*,
                                 SQLSMALLINT*) = nullptr;
    };

    /// A server whose catalog holds the tables, each of INT columns in the default schema of
    /// spark_catalog (in_tables: a name and its columns' names), for the engine's road to
    /// look up; the scenarios are the caller's.
    inline std::unique_ptr<KelvoTest::ServiceTestServer> ArrowOdbcBenchCatalogServer(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& in_tables)
    {
        KelvoTest::ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        auto server = std::make_unique<KelvoTest::ServiceTestServer>(options);
        KelvoTest::ServiceCatalogModel model;
        for (const auto& [name, columns] : in_tables)
        {
            KelvoTest::ServiceCatalogTable table;
            table.m_catalog = "spark_catalog";
            table.m_schema = "default";
            table.m_name = name;
            for (const std::string& columnName : columns)
            {
                KelvoTest::ServiceCatalogColumn column;
                column.m_name = columnName;
                column.m_type = apache::hive::service::cli::thrift::TTypeId::INT_TYPE;
                column.m_typeName = "INT";
                table.m_columns.push_back(column);
            }
            model.m_tables.push_back(table);
        }
        server->SetCatalog(model);
        return server;
    }

    inline double ArrowOdbcBenchProcessSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    /// The server in a child process: its port, and the pipe whose closing ends it.
    struct ArrowOdbcBenchServer
    {
        explicit ArrowOdbcBenchServer(const std::function<std::unique_ptr<KelvoTest::ServiceTestServer>()>& in_makeServer)
        {
            int portPipe[2];
            int stopPipe[2];
            if ((0 != pipe(portPipe)) || (0 != pipe(stopPipe)))
            {
                std::abort();
            }
            m_child = fork();
            if (0 == m_child)
            {
                close(portPipe[0]);
                close(stopPipe[1]);
                const auto server = in_makeServer();
                const std::uint16_t port = server->Port();
                (void)!write(portPipe[1], &port, sizeof(port));
                char byte = 0;
                (void)!read(stopPipe[0], &byte, 1);
                _exit(0);
            }
            close(portPipe[1]);
            close(stopPipe[0]);
            m_stop = stopPipe[1];
            if (sizeof(m_port) != read(portPipe[0], &m_port, sizeof(m_port)))
            {
                std::abort();
            }
            close(portPipe[0]);
        }

        ~ArrowOdbcBenchServer()
        {
            close(m_stop);
            int status = 0;
            waitpid(m_child, &status, 0);
        }

        pid_t m_child = -1;
        int m_stop = -1;
        std::uint16_t m_port = 0;
    };

    /// Points the driver manager at a configuration naming the built driver, or the library
    /// KELVO_BENCH_DRIVER names (another build of it, to compare two in one session).
    inline void ArrowOdbcBenchConfigure()
    {
        static const std::filesystem::path s_folder = [] {
            const char* other = std::getenv("KELVO_BENCH_DRIVER");
            const std::string driver = ((nullptr != other) && ('\0' != *other)) ? std::string(other) : std::string(KELVO_DRIVER_LIBRARY);
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-arrow-bench-XXXXXX").string();
            if (nullptr == mkdtemp(pattern.data()))
            {
                std::abort();
            }
            std::ofstream(std::filesystem::path(pattern) / "odbcinst.ini")
                << "[Quarventis]\nDriver=" << driver << "\nThreading=0\n";
            std::ofstream(std::filesystem::path(pattern) / "odbc.ini") << "";
            std::filesystem::create_directories(std::filesystem::path(pattern) / "config");
            return std::filesystem::path(pattern);
        }();
        setenv("ODBCSYSINI", s_folder.c_str(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", (s_folder / "odbc.ini").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (s_folder / "config").c_str(), 1);
    }

    /// The keys that reach a bench server on in_port over plain TCP without authentication;
    /// a bench adds its own after them.
    inline std::string ArrowOdbcBenchKeys(std::uint16_t in_port)
    {
        return "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(in_port) + ";AuthMech=0;ThriftTransport=0;";
    }

    /// The connection keys the environment variable in_variable adds (to compare settings in
    /// one build), or none.
    inline std::string ArrowOdbcBenchKeysFrom(const char* in_variable)
    {
        const char* const extra = std::getenv(in_variable);
        return (nullptr == extra) ? std::string() : std::string(extra);
    }

    /// One connection of the driver to a bench server, disconnected and freed with it.
    struct ArrowOdbcBenchConnection
    {
        /// Connects with ArrowOdbcBenchKeys(in_port) followed by in_keys.
        ArrowOdbcBenchConnection(const ArrowOdbcBenchManager& in_odbc, SQLHENV in_environment, std::uint16_t in_port,
                                 const std::string& in_keys)
            : odbc(in_odbc)
        {
            const std::string keys = ArrowOdbcBenchKeys(in_port) + in_keys;
            odbc.AllocHandle(SQL_HANDLE_DBC, in_environment, &m_connection);
            m_isConnected = SQL_SUCCEEDED(odbc.DriverConnect(m_connection, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(keys.c_str())),
                                                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        }

        ArrowOdbcBenchConnection(const ArrowOdbcBenchConnection&) = delete;
        ArrowOdbcBenchConnection& operator=(const ArrowOdbcBenchConnection&) = delete;

        ~ArrowOdbcBenchConnection()
        {
            odbc.Disconnect(m_connection);
            odbc.FreeHandle(SQL_HANDLE_DBC, m_connection);
        }

        const ArrowOdbcBenchManager& odbc;
        SQLHDBC m_connection = SQL_NULL_HDBC;
        bool m_isConnected = false;
    };

    /// What a bench sets up before its first statement: the configuration naming the driver,
    /// the server in its child process, an ODBC 3 environment and the connections asked of
    /// it. They end in the reverse order: every connection before the environment, the
    /// environment before the server the connections talked to.
    struct ArrowOdbcBenchSession
    {
        explicit ArrowOdbcBenchSession(const std::function<std::unique_ptr<KelvoTest::ServiceTestServer>()>& in_makeServer)
        {
            ArrowOdbcBenchConfigure();
            m_server = std::make_unique<ArrowOdbcBenchServer>(in_makeServer);
            odbc.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment);
            odbc.SetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }

        ArrowOdbcBenchSession(const ArrowOdbcBenchSession&) = delete;
        ArrowOdbcBenchSession& operator=(const ArrowOdbcBenchSession&) = delete;

        ~ArrowOdbcBenchSession()
        {
            m_connections.clear();
            odbc.FreeHandle(SQL_HANDLE_ENV, m_environment);
        }

        /// A new connection with ArrowOdbcBenchKeys and in_keys; it lives as long as the session.
        ArrowOdbcBenchConnection& Connect(const std::string& in_keys)
        {
            m_connections.push_back(std::make_unique<ArrowOdbcBenchConnection>(odbc, m_environment, m_server->m_port, in_keys));
            return *m_connections.back();
        }

        const ArrowOdbcBenchManager odbc;
        std::unique_ptr<ArrowOdbcBenchServer> m_server;
        SQLHENV m_environment = SQL_NULL_HENV;
        std::vector<std::unique_ptr<ArrowOdbcBenchConnection>> m_connections;
    };

    /// A probe's road and count from the environment variable in_variable, set to "engine"
    /// or "native" and a count (e.g. "engine:120"); false when it is not set.
    inline bool ArrowOdbcBenchProbe(const char* in_variable, bool& out_isNative, int& out_count)
    {
        const char* const probe = std::getenv(in_variable);
        if (nullptr == probe)
        {
            return false;
        }
        const std::string text(probe);
        const std::size_t colon = text.find(':');
        out_isNative = (0 == text.compare(0, colon, "native"));
        out_count = (std::string::npos == colon) ? 0 : std::atoi(text.c_str() + colon + 1);
        return true;
    }

    /// Runs in_query and fetches every rowset into the bound arrays (in_touched is kept
    /// live after each), then closes the cursor; the rows fetched, or -1 when the statement
    /// failed or the fetch ended with anything but SQL_NO_DATA.
    inline std::int64_t ArrowOdbcBenchFetchAll(const ArrowOdbcBenchManager& in_odbc, SQLHSTMT in_statement, const std::string& in_query,
                                              const SQLULEN& in_fetched, const void* in_touched)
    {
        if (!SQL_SUCCEEDED(in_odbc.ExecDirect(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_query.c_str())), SQL_NTS)))
        {
            return -1;
        }
        std::int64_t rows = 0;
        SQLRETURN result = SQL_SUCCESS;
        while (SQL_SUCCEEDED(result = in_odbc.Fetch(in_statement)))
        {
            rows += static_cast<std::int64_t>(in_fetched);
            benchmark::DoNotOptimize(in_touched);
        }
        in_odbc.CloseCursor(in_statement);
        return (SQL_NO_DATA == result) ? rows : -1;
    }
}
