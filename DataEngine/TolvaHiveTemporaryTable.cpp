/*
 * Backs a temporary table with a table on the server that is filled through delimited text files.
 * CreateTable must come first, since it sets the backend name that the file names are built from.
 * Rows then go into a file through WriteCell, and LoadDataToTable has the server move that file
 * into the table; until then the table does not hold them. Each successful load ends one file, and
 * the next row begins another. Flags record whether a table and a file exist, and DropTable and
 * the destructor clean up by them.
 */
#include "DataEngine/TolvaHiveTemporaryTable.h"

#include "DriverCommon/TolvaSettings.h"
#include "DSI/IColumns.h"
#include "DataEngine/HDFSFileManager.h"
#include "DataEngine/TolvaTable.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* HIVE_TEMPORARY_TABLE_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* HIVE_TEMPORARY_TABLE_LOG_CLASS = "QOHiveTemporaryTable";

        // Two digits per byte, whatever the byte is, so a name with '#', spaces or quotes becomes
        // plain letters and digits: "#t" gives 2374.
        std::string HiveTemporaryTableHex(const std::string& in_text)
        {
            std::string hex;
            TolvaUtils::BytesToHexString(reinterpret_cast<const std::uint8_t*>(in_text.data()), in_text.size(), hex);
            return hex;
        }

        std::string HiveTemporaryTableQuoted(const std::string& in_name)
        {
            std::string quoted;
            TolvaUtils::QuoteIdentifier(in_name, quoted);
            return quoted;
        }
    }

    TolvaHiveTemporaryTable::TolvaHiveTemporaryTable(const std::string& in_schema,
                                                     const std::string& in_table,
                                                     const std::string& in_catalog,
                                                     TolvaHiveClientFactory* in_clientFactory,
                                                     TolvaTemporaryTableManager* in_manager,
                                                     HDFSFileManager* in_fileManager,
                                                     const TolvaSettings* in_settings,
                                                     Support::ILogger* in_logger)
        : m_schema(in_schema),
          m_table(in_table),
          m_catalog(in_catalog),
          m_clientFactory(in_clientFactory),
          m_manager(in_manager),
          m_fileManager(in_fileManager),
          m_settings(in_settings),
          m_logger(in_logger)
    {
    }

    TolvaHiveTemporaryTable::~TolvaHiveTemporaryTable()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, "~QOHiveTemporaryTable");
        try
        {
            // A TEMPORARY table goes with the server session; an ordinary backend table must be
            // dropped here.
            if (m_isTableCreated && !IsBackendTableTemporary(*m_settings) && (nullptr != m_clientFactory))
            {
                // DropTable also discards the file and clears both flags, so the DiscardFile call
                // at the end of the destructor then finds nothing to do.
                const std::unique_ptr<ITolvaHiveClient> client = m_clientFactory->CreateClient(nullptr);
                DropTable(client.get());
            }
        }
        catch (const std::exception& e)
        {
            // An exception leaving a destructor would end the process, so a client that cannot be
            // created is only logged.
            KELVO_LOG_ERROR(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, HIVE_TEMPORARY_TABLE_LOG_CLASS,
                            "Backend table %s was not dropped: %s", m_backendName.c_str(), e.what());
        }
        // A data file never loaded would stay on the file system for good.
        DiscardFile();
    }

    // The empty check comes first because the first character is read next: "#t" is temporary,
    // "t#" and "" are not.
    bool TolvaHiveTemporaryTable::IsTemporaryTableName(const std::string& in_name)
    {
        return !in_name.empty() && ('#' == in_name[0]);
    }

    bool TolvaHiveTemporaryTable::HasServerTemporaryTables(const TolvaSettings& in_settings)
    {
        // The minor version counts only for major version 0: 0.13 gives false, 0.14 and 1.0 give
        // true.
        return (in_settings.m_hiveMajorVersion > 0) || (in_settings.m_hiveMinorVersion >= 14);
    }

    bool TolvaHiveTemporaryTable::IsBackendTableTemporary(const TolvaSettings& in_settings)
    {
        // Narrower than HasServerTemporaryTables: 0.14 up to anything below 4.0.0 gives true. From
        // 4.0.0 on the table is an ordinary one although its name still takes the TMP_ form, so
        // the destructor has to drop it.
        return HasServerTemporaryTables(in_settings) && !in_settings.IsServerVersionAtLeast(4, 0, 0);
    }

    void TolvaHiveTemporaryTable::GenerateBackendTempTableName()
    {
        const std::string names = HiveTemporaryTableHex(m_schema) + HiveTemporaryTableHex(m_table);
        if (HasServerTemporaryTables(*m_settings))
        {
            m_backendName = "TMP_" + m_settings->m_tempTableNameSuffix + names;
            return;
        }
        // The expiry becomes part of the name. Each unit of the time to live adds 60000 to the
        // timestamp, so 10 adds 600000; the cast comes before the multiplication to have the
        // product computed in 64 bits. The manager is needed on this branch only.
        const std::uint64_t expiry =
            m_manager->GetHdfsTimestamp() + static_cast<std::uint64_t>(m_settings->m_tempTableTTL) * 60000u;
        m_backendName = "kelvotemp_" + m_settings->m_tempTableNameSuffix + "_" + std::to_string(expiry) + "_" + names;
    }

    // Derives two paths to the same file: the plain one goes into the LOAD DATA statement, the
    // encoded one to the file manager. Both must end in the same file name, or the server would be
    // told to load a file other than the one written.
    void TolvaHiveTemporaryTable::GenerateHdfsFilePath()
    {
        const std::string fileName = m_backendName + "_" + std::to_string(m_fileCounter);
        m_serverFilePath = m_settings->m_hdfsTempTableDir;
        TolvaUtils::CombinePath(m_serverFilePath, fileName, '/');
        m_webHdfsFilePath = m_settings->m_hdfsTempTableDirEncoded;
        TolvaUtils::CombinePath(m_webHdfsFilePath, fileName, '/');
    }

    void TolvaHiveTemporaryTable::CreateTable(const DSI::IColumns& in_columns,
                                              ITolvaHiveClient& in_client,
                                              TolvaMetadataCache* in_metadataCache)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, HIVE_TEMPORARY_TABLE_LOG_CLASS);
        // The name has to exist before the statement is built, and later drops, loads and file
        // names all use it again.
        GenerateBackendTempTableName();
        TolvaTable::CreateTable(Support::kelvo_wstring(u"SPARK"), m_catalog, m_schema, m_backendName, in_columns,
                                *m_settings, in_client, m_logger, true,
                                IsBackendTableTemporary(*m_settings) ? "TEMPORARY" : nullptr, in_metadataCache);
        m_columnCount = in_columns.GetColumnCount();
        // Set only after the statement succeeded: if creation throws, no later cleanup tries to
        // drop a table that was never made.
        m_isTableCreated = true;
    }

    // Does not pass on a failed DROP that arrives as a standard exception, so the data file is
    // still discarded. With a null client only the file is handled and the table stays marked as
    // created.
    void TolvaHiveTemporaryTable::DropTable(ITolvaHiveClient* in_client)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, HIVE_TEMPORARY_TABLE_LOG_CLASS);
        if (m_isTableCreated && (nullptr != in_client))
        {
            try
            {
                TolvaTable::DropTable(Support::kelvo_wstring(u"SPARK"), m_schema, m_backendName, *in_client, *m_settings,
                                      m_logger);
            }
            catch (const std::exception& e)
            {
                KELVO_LOG_ERROR(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, HIVE_TEMPORARY_TABLE_LOG_CLASS,
                                "Backend table %s was not dropped: %s", m_backendName.c_str(), e.what());
            }
            // Cleared after a logged failure too, so the destructor does not try the same drop a
            // second time.
            m_isTableCreated = false;
        }
        DiscardFile();
    }

    // Can be called repeatedly: without an open stream and a created file it does nothing. A flush
    // or delete that fails with a standard exception is logged, and the remaining steps still run.
    void TolvaHiveTemporaryTable::DiscardFile()
    {
        try
        {
            FlushFile();
        }
        catch (const std::exception& e)
        {
            KELVO_LOG_ERROR(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, HIVE_TEMPORARY_TABLE_LOG_CLASS,
                            "Data file %s was not flushed: %s", m_webHdfsFilePath.c_str(), e.what());
        }
        // The stream is let go before its file is deleted.
        m_file.reset();
        if (m_isFileCreated && (nullptr != m_fileManager))
        {
            try
            {
                m_fileManager->Delete(m_webHdfsFilePath);
            }
            catch (const std::exception& e)
            {
                KELVO_LOG_ERROR(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, HIVE_TEMPORARY_TABLE_LOG_CLASS,
                                "Data file %s was not deleted: %s", m_webHdfsFilePath.c_str(), e.what());
            }
            m_isFileCreated = false;
        }
    }

    void TolvaHiveTemporaryTable::FlushFile()
    {
        if (m_file)
        {
            m_file->Flush();
        }
    }

    // Terminators go in front of a row rather than behind it, so the last row of a file has none
    // after it. The skip flag lasts for one row: after a load, the first row is written bare and
    // the second is preceded by a terminator.
    void TolvaHiveTemporaryTable::StartAppendRow()
    {
        if (m_isSkipTerminator)
        {
            m_isSkipTerminator = false;
            return;
        }
        WriteCell(m_settings->m_tableRowTerminator);
    }

    // Creates the file on the first write, so a table that gets no rows leaves no file behind. The
    // text is written as it stands; escaping is up to the caller.
    void TolvaHiveTemporaryTable::WriteCell(const std::string& in_text)
    {
        if (!m_isFileCreated)
        {
            GenerateHdfsFilePath();
            m_fileManager->CreateHDFSFile(m_webHdfsFilePath);
            // Counted up only once the file exists: a failed creation is tried again under the
            // same name, while the file after a load gets a new one.
            ++m_fileCounter;
            m_isFileCreated = true;
        }
        if (!m_file)
        {
            m_file = m_fileManager->OpenHDFSFile(m_webHdfsFilePath);
        }
        m_file->Write(in_text);
    }

    // Appends to the cell without clearing it, which lets WriteRow collect a whole row in one
    // string. With ',' as the delimiter, the value a,b\c becomes a\,b\\c.
    void TolvaHiveTemporaryTable::AppendEscapedValue(const TolvaSettings& in_settings,
                                                     const std::string& in_value,
                                                     std::string& io_cell)
    {
        const std::string& delimiter = in_settings.m_tableFieldDelimiter;
        const std::string& terminator = in_settings.m_tableRowTerminator;
        for (const char c : in_value)
        {
            // These three are handled before the delimiters are compared, and continue moves on to
            // the next character. A line feed therefore becomes a backslash and an n even when it
            // is the row terminator itself, so no raw line break from a value reaches the file.
            switch (c)
            {
                case '\\':
                    io_cell += "\\\\";
                    continue;
                case '\n':
                    io_cell += "\\n";
                    continue;
                case '\r':
                    io_cell += "\\r";
                    continue;
                default:
                    break;
            }
            if (((1 == delimiter.size()) && (c == delimiter[0])) || ((1 == terminator.size()) && (c == terminator[0])))
            {
                io_cell += '\\';
            }
            io_cell += c;
        }
    }

    void TolvaHiveTemporaryTable::WriteRow(const std::vector<std::optional<std::string>>& in_cells)
    {
        std::string row;
        for (const std::optional<std::string>& cell : in_cells)
        {
            if (cell)
            {
                AppendEscapedValue(*m_settings, *cell, row);
            }
            else
            {
                // The marker goes in without escaping, unlike a value, whose backslashes are
                // doubled.
                row += NULL_MARKER;
            }
            // Follows the last cell as well: with ',' the cells a and b give "a,b,".
            row += m_settings->m_tableFieldDelimiter;
        }
        // The row is complete before anything is written, and its terminator must precede it.
        StartAppendRow();
        WriteCell(row);
    }

    void TolvaHiveTemporaryTable::LoadDataToTable(ITolvaHiveClient& in_client)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HIVE_TEMPORARY_TABLE_LOG_NAMESPACE, HIVE_TEMPORARY_TABLE_LOG_CLASS);
        if (!m_isFileCreated)
        {
            return;
        }
        // The server reads the file itself, so buffered text has to be out before the statement
        // runs. If the flush throws, nothing is loaded.
        FlushFile();
        std::string path;
        // The path stands inside a quoted literal, so it is escaped as a string, while the schema
        // and table are quoted as identifiers.
        TolvaUtils::EscapeString(TolvaUtils::GetStringLiteralEscapeMap(), m_serverFilePath, path);
        const std::string statement = "LOAD DATA INPATH '" + path + "' INTO TABLE " + HiveTemporaryTableQuoted(m_schema) +
                                      "." + HiveTemporaryTableQuoted(m_backendName);
        try
        {
            TolvaTable::ExecuteStatement(in_client, statement);
        }
        catch (const Support::ErrorException& e)
        {
            // The second parameter is taken as the server's text, with a fixed text when there are
            // fewer than two. The new error names the table as the application knows it, not the
            // backend name. The file stays marked as created, so DiscardFile can still delete it.
            const std::vector<Support::kelvo_wstring>& parameters = e.GetMessageParameters();
            const Support::kelvo_wstring message =
                (parameters.size() > 1) ? parameters[1] : Support::kelvo_wstring(u"No message available");
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"LoadDataIntoTempTableError"),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(m_table)),
                 Support::LocalizableString(message)});
        }
        // The server moved the file into the table: the next rows start a new file.
        m_isSkipTerminator = true;
        // Both are reset so that the next WriteCell creates and opens a new file, and DiscardFile
        // does not delete a path the server has already emptied.
        m_file.reset();
        m_isFileCreated = false;
    }
}
