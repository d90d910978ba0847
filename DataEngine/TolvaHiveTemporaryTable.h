#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}
namespace Kelvo::DSI
{
    class IColumns;
}

namespace Kelvo::Tolva
{
    class HDFSFile;
    class HDFSFileManager;
    class ITolvaHiveClient;
    class TolvaMetadataCache;
    class TolvaHiveClientFactory;
    class TolvaSettings;
    class TolvaTemporaryTableManager;

    /// The server side of one emulated temporary table ("#name"): its backend table and the
    /// data file whose rows the server loads into it. Rows are written as delimited text in
    /// the backend table's row format: a backslash escapes the escape character, the
    /// delimiter and the terminator, carriage return and line feed are written "\r" and
    /// "\n", and NULL is "\N". Used under its registry slot's lock.
    class TolvaHiveTemporaryTable
    {
    public:
        /// The text of a NULL cell in a data file.
        static constexpr const char* NULL_MARKER = "\\N";

        TolvaHiveTemporaryTable(const std::string& in_schema,
                                const std::string& in_table,
                                const std::string& in_catalog,
                                TolvaHiveClientFactory* in_clientFactory,
                                TolvaTemporaryTableManager* in_manager,
                                HDFSFileManager* in_fileManager,
                                const TolvaSettings* in_settings,
                                Support::ILogger* in_logger);

        /// Where the backend table is an ordinary table (older servers, and servers that have
        /// no TEMPORARY table of a row format) drops it through a client of its own, then
        /// deletes its pending file; every failure is logged and dropped.
        ~TolvaHiveTemporaryTable();

        TolvaHiveTemporaryTable(const TolvaHiveTemporaryTable&) = delete;
        TolvaHiveTemporaryTable& operator=(const TolvaHiveTemporaryTable&) = delete;

        /// Whether the name is a temporary-table name (begins with "#").
        static bool IsTemporaryTableName(const std::string& in_name);

        /// Whether the server has TEMPORARY tables (version 0.14 or later): backend tables are
        /// named for the connection alone and no expiry sweep is needed.
        static bool HasServerTemporaryTables(const TolvaSettings& in_settings);

        /// Whether the backend table is created TEMPORARY, so that the server drops it when
        /// the session ends. A server of version 4 or later parses the definition itself and
        /// refuses a TEMPORARY table of a delimited row format (it has temporary views only,
        /// into which LOAD DATA cannot load): there the backend table is an ordinary table of
        /// the same definition, which the driver drops when the connection closes.
        static bool IsBackendTableTemporary(const TolvaSettings& in_settings);

        /// Creates the backend table with the columns; the metadata cache (may be null) learns
        /// the backend table.
        void CreateTable(const DSI::IColumns& in_columns, ITolvaHiveClient& in_client, TolvaMetadataCache* in_metadataCache);

        /// Drops the backend table and deletes a pending data file; every step ignores its
        /// errors.
        void DropTable(ITolvaHiveClient* in_client);

        /// Starts a row: the row terminator unless it is the first row of a file.
        void StartAppendRow();

        /// Appends text to the data file, creating and opening the file first when needed.
        void WriteCell(const std::string& in_text);

        /// Writes one row: each cell (none: NULL) escaped and followed by the delimiter.
        void WriteRow(const std::vector<std::optional<std::string>>& in_cells);

        /// Has the server load the pending data file into the backend table; nothing
        /// without one.
        void LoadDataToTable(ITolvaHiveClient& in_client);

        /// The backend name; built on first call.
        void GenerateBackendTempTableName();

        /// The paths of the next data file: for the server and for WebHDFS.
        void GenerateHdfsFilePath();

        /// Appends the value escaped for the data file.
        static void AppendEscapedValue(const TolvaSettings& in_settings, const std::string& in_value, std::string& io_cell);

        const std::string& GetBackendTableName() const
        {
            return m_backendName;
        }

        std::uint16_t GetColumnCount() const
        {
            return m_columnCount;
        }

        const std::string& GetServerFilePath() const
        {
            return m_serverFilePath;
        }

        const std::string& GetWebHdfsFilePath() const
        {
            return m_webHdfsFilePath;
        }

        std::uint32_t GetFileCounter() const
        {
            return m_fileCounter;
        }

        /// Sends what the open data file has buffered.
        void FlushFile();

    private:
        /// Closes the open file (its buffer is sent) and deletes a pending data file.
        void DiscardFile();

        std::string m_schema;
        std::string m_table;
        std::string m_backendName;
        std::string m_serverFilePath;
        std::string m_webHdfsFilePath;
        std::string m_catalog;
        TolvaHiveClientFactory* m_clientFactory;
        TolvaTemporaryTableManager* m_manager;
        HDFSFileManager* m_fileManager;
        const TolvaSettings* m_settings;
        Support::ILogger* m_logger;
        std::unique_ptr<HDFSFile> m_file;
        std::uint32_t m_fileCounter = 0;
        std::uint16_t m_columnCount = 0;
        bool m_isFileCreated = false;
        bool m_isSkipTerminator = true;
        bool m_isTableCreated = false;
    };
}
