#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/fwd.h>

#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class RESTAction;
    class TolvaSettings;

    /// One entry of a WebHDFS file status or directory listing.
    struct HDFSFileStatus
    {
        /// Milliseconds since 1970.
        std::uint64_t m_accessTime = 0;
        std::uint64_t m_blockSize = 0;
        std::string m_group;
        /// Bytes.
        std::uint64_t m_length = 0;
        /// Milliseconds since 1970.
        std::uint64_t m_modificationTime = 0;
        std::string m_owner;
        /// The entry's name within a listed directory; empty for a single file's status.
        std::string m_pathSuffix;
        /// Octal text, "600".
        std::string m_permission;
        std::uint64_t m_replication = 0;
        /// "FILE" or "DIRECTORY".
        std::string m_type;
    };

    /// A WebHDFS file opened for appending: written text is buffered and sent to the data
    /// node in pieces of more than FLUSH_THRESHOLD bytes, or when flushed or destroyed. Used
    /// by one table at a time, under that table's lock.
    class HDFSFile
    {
    public:
        /// Buffered bytes beyond which a write sends the buffer.
        static constexpr std::size_t FLUSH_THRESHOLD = 10485760;

        /// The location is the data node's address for the APPEND request.
        HDFSFile(const std::string& in_location, const std::string& in_path, Support::ILogger* in_logger);

        /// Flushes what is buffered; a failure is logged and dropped (a destructor throws
        /// nothing).
        ~HDFSFile();

        HDFSFile(const HDFSFile&) = delete;
        HDFSFile& operator=(const HDFSFile&) = delete;

        void Write(const std::string& in_text);

        /// Sends the buffered text as one APPEND transfer; nothing when the buffer is empty.
        void Flush();

        const std::string& GetPath() const
        {
            return m_path;
        }

        std::size_t GetBufferedSize() const
        {
            return m_buffer.size();
        }

    private:
        std::string m_buffer;
        std::unique_ptr<RESTAction> m_action;
        std::string m_path;
        Support::ILogger* m_logger;
    };

    /// The connection's WebHDFS client ("host:port", or with a scheme "https://host:port").
    /// Requests of one manager run one at a time; each has a time limit, so a stalled name
    /// node cannot hold the manager's lock for ever. Every request names the user (the
    /// HDFSUser setting, else the user the process runs as), so that files made 0600 stay
    /// readable and writable for this driver only. No request is repeated.
    class HDFSFileManager
    {
    public:
        /// Time limit of one WebHDFS transfer in milliseconds.
        static constexpr std::int32_t REQUEST_TIMEOUT_MS = 120000;

        HDFSFileManager(const kelvo_string& in_address, TolvaSettings* in_settings, Support::ILogger* in_logger);
        ~HDFSFileManager();

        HDFSFileManager(const HDFSFileManager&) = delete;
        HDFSFileManager& operator=(const HDFSFileManager&) = delete;

        /// Creates the file empty, replacing an existing one, readable and writable by its
        /// owner only.
        void CreateHDFSFile(const std::string& in_path);

        /// Opens the file for appending; the caller owns the result.
        std::unique_ptr<HDFSFile> OpenHDFSFile(const std::string& in_path);

        /// Deletes one file; never a directory's contents.
        void Delete(const std::string& in_path);

        HDFSFileStatus GetHDFSFileStatus(const std::string& in_path);

        /// The entries of the directory in the server's order.
        void GetStatusOfFilesInDirectory(const std::string& in_path, std::vector<HDFSFileStatus>& out_statuses);

        /// The path with every "/"-separated part percent-encoded (all bytes outside the
        /// unreserved set); separators, leading, doubled and trailing, stay as they are.
        static void UrlEncodeHdfsPath(const kelvo_string& in_path, kelvo_string& out_encoded);

        const kelvo_string& GetAddress() const
        {
            return m_address;
        }

        /// The user every request names.
        const std::string& GetUser() const
        {
            return m_user;
        }

    private:
        /// "/webhdfs/v1", the path (with a leading "/"), the operation query and the user.
        std::string BuildRequestPath(const std::string& in_path, const std::string& in_query) const;

        /// GETs the operation's JSON answer.
        void GetJsonResponse(const std::string& in_path, const std::string& in_query, rapidjson::Document& out_document);

        /// Sends the request to the name node and returns the data node's address from its
        /// redirect.
        std::string GetRedirectLocation(const std::string& in_requestPath, bool in_isPut);

        kelvo_string m_address;
        std::string m_user;
        std::unique_ptr<RESTAction> m_action;
        Support::CriticalSection m_lock;
        TolvaSettings* m_settings;
        Support::ILogger* m_logger;
    };
}
