/*
 * Creates, appends to, deletes and lists files of a Hadoop file system over WebHDFS. Creating and
 * appending take two steps: the name node answers 307 with a data node's address, and the second
 * request goes there. The manager keeps one action for the name node, shared by its requests and
 * guarded by m_lock from Reset until the response has been read. An opened file owns an action for
 * its data node and works without that lock. A new file is first created empty, then opened,
 * written and flushed. Status answers arrive as JSON, are parsed outside the lock and copied into
 * plain structures.
 */
#include "DataEngine/HDFSFileManager.h"

#include <rapidjson/document.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/RESTAction.h"
#include "HiveClient/TolvaAOSSClient.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* HDFS_FILE_MANAGER_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* HDFS_FILE_MANAGER_LOG_CLASS = "QOHDFSFileManager";
        constexpr const char* HDFS_FILE_LOG_CLASS = "QOHDFSFile";
        constexpr const char* HDFS_FILE_MANAGER_LABEL = "WebHDFS";
        // Data travels as raw bytes; the data node reads the body as it stands.
        constexpr const char* HDFS_FILE_MANAGER_BODY_TYPE = "application/octet-stream";

        /// No status is retriable: a repeated APPEND would write its text twice.
        const RESTRetryPolicy& HDFSFileManagerRetryPolicy()
        {
            // Created on first use and not deleted, so the pointer handed to the actions stays
            // valid even for files destroyed during process exit.
            static const RESTRetryPolicy* const policy = new RESTRetryPolicy();
            return *policy;
        }

        std::unique_ptr<RESTAction> MakeHDFSFileManagerAction(const std::string& in_url, Support::ILogger* in_logger)
        {
            return std::make_unique<RESTAction>(in_url, HDFS_FILE_MANAGER_LABEL, in_logger,
                                                HDFSFileManager::REQUEST_TIMEOUT_MS, false, false,
                                                &HDFSFileManagerRetryPolicy(), nullptr);
        }

        /// A member of the wrong kind counts as missing.
        [[noreturn]] void ThrowHDFSFileStatusMemberError(const char* in_name)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 110, Support::kelvo_wstring(u"JSONMemberNotFoundError"),
                                          {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(in_name))});
        }

        // Accepts non-negative integers up to 64 bits; a negative number, a fraction or a quoted
        // number such as "5" is rejected.
        std::uint64_t ReadHDFSFileStatusNumber(const rapidjson::Value& in_object, const char* in_name)
        {
            const rapidjson::Value& value = GetRequiredJSONMember(in_object, in_name);
            if (!value.IsUint64())
            {
                ThrowHDFSFileStatusMemberError(in_name);
            }
            return value.GetUint64();
        }

        std::string ReadHDFSFileStatusText(const rapidjson::Value& in_object, const char* in_name)
        {
            const rapidjson::Value& value = GetRequiredJSONMember(in_object, in_name);
            if (!value.IsString())
            {
                ThrowHDFSFileStatusMemberError(in_name);
            }
            // The explicit length keeps text that contains a zero byte whole.
            return std::string(value.GetString(), value.GetStringLength());
        }

        // A member of the wrong kind throws midway, after earlier members were assigned. Both
        // callers therefore fill a local status, which is dropped with the exception.
        void ReadHDFSFileStatus(const rapidjson::Value& in_object, HDFSFileStatus& out_status)
        {
            // Every member must be there before any is read.
            for (const char* name : {"accessTime", "blockSize", "group", "length", "modificationTime", "owner",
                                     "pathSuffix", "permission", "replication", "type"})
            {
                GetRequiredJSONMember(in_object, name);
            }
            out_status.m_accessTime = ReadHDFSFileStatusNumber(in_object, "accessTime");
            out_status.m_blockSize = ReadHDFSFileStatusNumber(in_object, "blockSize");
            out_status.m_group = ReadHDFSFileStatusText(in_object, "group");
            out_status.m_length = ReadHDFSFileStatusNumber(in_object, "length");
            out_status.m_modificationTime = ReadHDFSFileStatusNumber(in_object, "modificationTime");
            out_status.m_owner = ReadHDFSFileStatusText(in_object, "owner");
            out_status.m_pathSuffix = ReadHDFSFileStatusText(in_object, "pathSuffix");
            out_status.m_permission = ReadHDFSFileStatusText(in_object, "permission");
            out_status.m_replication = ReadHDFSFileStatusNumber(in_object, "replication");
            out_status.m_type = ReadHDFSFileStatusText(in_object, "type");
        }
    }

    HDFSFile::HDFSFile(const std::string& in_location, const std::string& in_path, Support::ILogger* in_logger)
        : m_action(MakeHDFSFileManagerAction(in_location, in_logger)), m_path(in_path), m_logger(in_logger)
    {
    }

    // The caller does not learn of a failure here. Code that must know whether the last text
    // arrived calls Flush itself before destroying the file.
    HDFSFile::~HDFSFile()
    {
        try
        {
            Flush();
        }
        catch (const std::exception& e)
        {
            KELVO_LOG_ERROR(m_logger, HDFS_FILE_MANAGER_LOG_NAMESPACE, HDFS_FILE_LOG_CLASS,
                            "Buffered text of %s was not sent: %s", m_path.c_str(), e.what());
        }
    }

    void HDFSFile::Write(const std::string& in_text)
    {
        m_buffer += in_text;
        // The comparison is strict: a buffer of exactly 10485760 bytes waits, and one byte more
        // sends all 10485761 in a single request. A long text is not split, so the buffer can
        // exceed the threshold by the size of the last write.
        if (m_buffer.size() > FLUSH_THRESHOLD)
        {
            Flush();
        }
    }

    void HDFSFile::Flush()
    {
        // Spares a request without data, for example when the destructor runs right after an
        // explicit Flush.
        if (m_buffer.empty())
        {
            return;
        }
        KELVO_LOG_DEBUG(m_logger, HDFS_FILE_MANAGER_LOG_NAMESPACE, HDFS_FILE_LOG_CLASS, "Appending %zu bytes to %s",
                        m_buffer.size(), m_path.c_str());
        // The same data-node address serves every append of the file.
        m_action->Reset("");
        m_action->SetRequestBody(m_buffer);
        m_action->Post(HDFS_FILE_MANAGER_BODY_TYPE, "*/*");
        // An exception from Post skips this step, so the text stays in the buffer and
        // GetBufferedSize still counts it.
        m_buffer.clear();
    }

    HDFSFileManager::HDFSFileManager(const kelvo_string& in_address, TolvaSettings* in_settings, Support::ILogger* in_logger)
        : m_address(in_address),
          m_action(MakeHDFSFileManagerAction(in_address, in_logger)),
          m_settings(in_settings),
          m_logger(in_logger)
    {
        if (nullptr != m_settings)
        {
            m_user = m_settings->m_hdfsUser;
        }
        // Covers both missing settings and an empty HDFSUser setting.
        if (m_user.empty())
        {
            m_user = Support::Platform::GetCurrentUserName().GetAsUTF8();
        }
    }

    HDFSFileManager::~HDFSFileManager() = default;

    // The query has to start with "?" and an operation, because the user is attached with "&". The
    // path is inserted as given, so the caller encodes it beforehand, as UrlEncodeHdfsPath does;
    // the user is encoded here. With user "etl", "tmp/a" and "?op=APPEND" become
    // "/webhdfs/v1/tmp/a?op=APPEND&user.name=etl".
    std::string HDFSFileManager::BuildRequestPath(const std::string& in_path, const std::string& in_query) const
    {
        std::string path = "/webhdfs/v1";
        // An empty path gets the slash too and so names the root directory.
        if (in_path.empty() || ('/' != in_path[0]))
        {
            path += '/';
        }
        path += in_path + in_query;
        if (!m_user.empty())
        {
            path += "&user.name=" + DriverOAuthSupport::OAuthPercentEncode(m_user);
        }
        return path;
    }

    // Takes no lock itself: the caller holds m_lock, since the status and address are read from
    // the shared action after the request. CREATE needs PUT and APPEND needs POST; neither carries
    // file data at this step.
    std::string HDFSFileManager::GetRedirectLocation(const std::string& in_requestPath, bool in_isPut)
    {
        m_action->Reset(in_requestPath);
        if (in_isPut)
        {
            m_action->Put(HDFS_FILE_MANAGER_BODY_TYPE, "*/*");
        }
        else
        {
            m_action->Post(HDFS_FILE_MANAGER_BODY_TYPE, "*/*");
        }
        const std::string& location = m_action->GetLocation();
        // Both conditions must hold. A direct 201 fails even though it reports success, with the
        // text "no redirect to a data node (status 201)", and so does a 307 without an address.
        if ((307 != m_action->GetResponseCode()) || location.empty())
        {
            // Without the data node's address the file cannot be written.
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaRESTErr"),
                {Support::LocalizableString(Support::kelvo_wstring(u"WebHDFS")),
                 Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(
                     "no redirect to a data node (status " + std::to_string(m_action->GetResponseCode()) + ")"))});
        }
        // Returned by value, so the address outlives the next Reset of the shared action.
        return location;
    }

    void HDFSFileManager::CreateHDFSFile(const std::string& in_path)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HDFS_FILE_MANAGER_LOG_NAMESPACE, HDFS_FILE_MANAGER_LOG_CLASS);
        // Held across both requests, so with a limit of 120000 ms for each transfer this call can
        // keep the manager's other requests waiting for about 240000 ms.
        Support::CriticalSectionLock lock(m_lock);
        const std::string location =
            GetRedirectLocation(BuildRequestPath(in_path, "?op=CREATE&overwrite=true&permission=600"), true);
        // A separate action, because the data node has its own address and m_action must keep
        // pointing at the name node.
        std::unique_ptr<RESTAction> dataNode = MakeHDFSFileManagerAction(location, m_logger);
        dataNode->Reset("");
        // This second PUT is what creates the file; the redirect alone does not. It has no body,
        // so the file starts empty.
        dataNode->Put(HDFS_FILE_MANAGER_BODY_TYPE, "*/*");
    }

    // APPEND does not create a file, so a new one goes through CreateHDFSFile first. No text is
    // sent here; the data node is first contacted when the returned file flushes.
    std::unique_ptr<HDFSFile> HDFSFileManager::OpenHDFSFile(const std::string& in_path)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HDFS_FILE_MANAGER_LOG_NAMESPACE, HDFS_FILE_MANAGER_LOG_CLASS);
        Support::CriticalSectionLock lock(m_lock);
        const std::string location = GetRedirectLocation(BuildRequestPath(in_path, "?op=APPEND"), false);
        return std::make_unique<HDFSFile>(location, in_path, m_logger);
    }

    void HDFSFileManager::Delete(const std::string& in_path)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HDFS_FILE_MANAGER_LOG_NAMESPACE, HDFS_FILE_MANAGER_LOG_CLASS);
        Support::CriticalSectionLock lock(m_lock);
        // With recursive=false the server refuses a directory that still has entries. The name
        // node answers this operation itself, without a redirect.
        m_action->Reset(BuildRequestPath(in_path, "?op=DELETE&recursive=false"));
        m_action->Delete();
    }

    void HDFSFileManager::GetJsonResponse(const std::string& in_path, const std::string& in_query,
                                          rapidjson::Document& out_document)
    {
        std::string body;
        {
            // Locks here, so the status methods must not hold the lock themselves. The scope ends
            // before parsing, which works on the local body and need not delay other requests.
            Support::CriticalSectionLock lock(m_lock);
            m_action->Reset(BuildRequestPath(in_path, in_query));
            m_action->Get(body);
        }
        // This form of Parse copies strings into the document, which therefore stays valid after
        // the body is gone. An empty body counts as a parse error.
        out_document.Parse(body.c_str(), body.size());
        if (out_document.HasParseError())
        {
            ThriftExtension::ThrowTEError(
                u"JSONParseError",
                {DriverSupport::DSJSONUtils::GetParseErrorMessageKey(static_cast<int>(out_document.GetParseError()))
                     .GetAsUTF8()});
        }
    }

    HDFSFileStatus HDFSFileManager::GetHDFSFileStatus(const std::string& in_path)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HDFS_FILE_MANAGER_LOG_NAMESPACE, HDFS_FILE_MANAGER_LOG_CLASS);
        rapidjson::Document document;
        GetJsonResponse(in_path, "?op=GETFILESTATUS", document);
        HDFSFileStatus status;
        // The answer wraps the members in one object: {"FileStatus": {...}}.
        ReadHDFSFileStatus(GetRequiredJSONMember(document, "FileStatus"), status);
        return status;
    }

    void HDFSFileManager::GetStatusOfFilesInDirectory(const std::string& in_path, std::vector<HDFSFileStatus>& out_statuses)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, HDFS_FILE_MANAGER_LOG_NAMESPACE, HDFS_FILE_MANAGER_LOG_CLASS);
        rapidjson::Document document;
        GetJsonResponse(in_path, "?op=LISTSTATUS", document);
        // A listing is nested one level deeper, {"FileStatuses": {"FileStatus": [...]}}. The
        // reference points into the document, which must outlive the loop below.
        const rapidjson::Value& list = GetRequiredJSONMember(GetRequiredJSONMember(document, "FileStatuses"), "FileStatus");
        if (!list.IsArray())
        {
            ThrowHDFSFileStatusMemberError("FileStatus");
        }
        // Filled aside and swapped in at the end, so a bad entry leaves the caller's vector
        // unchanged. On success its former contents are replaced; an empty directory gives an
        // empty vector.
        std::vector<HDFSFileStatus> statuses(list.Size());
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        {
            ReadHDFSFileStatus(list[i], statuses[i]);
        }
        out_statuses.swap(statuses);
    }

    // Apply it once per path: a second pass would turn "%20" into "%2520". For example, "/a b//c/"
    // splits into "", "a b", "", "c" and "", and gives "/a%20b//c/".
    void HDFSFileManager::UrlEncodeHdfsPath(const kelvo_string& in_path, kelvo_string& out_encoded)
    {
        kelvo_string encoded;
        std::size_t start = 0;
        while (true)
        {
            const std::size_t slash = in_path.find('/', start);
            // For the last part slash is npos and the oversized count is cut to the end of the
            // text. After a trailing slash start equals the length, which substr allows and
            // answers with an empty part.
            encoded += DriverOAuthSupport::OAuthPercentEncode(in_path.substr(start, slash - start));
            if (kelvo_string::npos == slash)
            {
                break;
            }
            encoded += '/';
            start = slash + 1;
        }
        // Swapping last lets the caller pass the same string as input and output.
        out_encoded.swap(encoded);
    }
}
