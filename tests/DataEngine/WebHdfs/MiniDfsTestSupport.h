#pragma once

// The HDFS test cluster that CTest starts for these programs (tests/fixtures/minidfs-cluster.sh),
// a reader of its files, and a reader of the driver's data-file format.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DataEngine/HDFSFileManager.h"
#include "DataEngine/TemporaryTableTestSupport.h"
#include "HiveClient/RESTAction.h"

namespace KelvoTest
{
    /// The cluster's WebHDFS address ("http://127.0.0.1:port"), or the reason it is absent.
    inline bool MiniDfsAddress(std::string& out_address, std::string& out_reason)
    {
        const char* const state = std::getenv("KELVO_MINIDFS_STATE");
        if (nullptr == state)
        {
            out_reason = "KELVO_MINIDFS_STATE is not set (run through ctest)";
            return false;
        }
        std::ifstream skip(std::string(state) + "/minidfs.skip");
        if (skip && std::getline(skip, out_reason))
        {
            return false;
        }
        std::ifstream portFile(std::string(state) + "/webhdfs.port");
        std::string port;
        if (!portFile || !std::getline(portFile, port) || port.empty())
        {
            out_reason = "the HDFS test cluster is not running";
            return false;
        }
        out_address = "http://127.0.0.1:" + port;
        return true;
    }

    /// A file's bytes, read through the data node.
    inline std::string MiniDfsReadFile(const std::string& in_address, const std::string& in_path, const std::string& in_user)
    {
        Kelvo::Tolva::RESTAction action(in_address, "WebHDFS", nullptr, 60000, true, false, nullptr, nullptr);
        action.Reset("/webhdfs/v1" + in_path + "?op=OPEN&user.name=" + in_user);
        std::string body;
        action.Get(body);
        return body;
    }

    /// The rows of a data file as the backend table's row format reads them: rows end at a
    /// raw line feed, fields at a raw tab (each field, the last included, ends with one), a
    /// backslash escapes the next character ("n" and "r" stand for line feed and carriage
    /// return), and a field of exactly \N is NULL.
    inline std::vector<std::vector<std::optional<std::string>>> MiniDfsParseDataFile(const std::string& in_text)
    {
        std::vector<std::vector<std::optional<std::string>>> rows;
        std::vector<std::optional<std::string>> row;
        std::string raw;
        std::string field;
        bool escaped = false;
        auto endField = [&] {
            row.push_back(("\\N" == raw) ? std::nullopt : std::optional<std::string>(field));
            raw.clear();
            field.clear();
        };
        for (const char c : in_text)
        {
            if (escaped)
            {
                raw += c;
                field += ('n' == c) ? '\n' : (('r' == c) ? '\r' : c);
                escaped = false;
                continue;
            }
            if ('\\' == c)
            {
                raw += c;
                escaped = true;
            }
            else if ('\t' == c)
            {
                endField();
            }
            else if ('\n' == c)
            {
                rows.push_back(std::move(row));
                row.clear();
            }
            else
            {
                raw += c;
                field += c;
            }
        }
        rows.push_back(std::move(row));
        return rows;
    }

    /// Tests against the cluster, each in a directory of its own named after the test.
    class MiniDfsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            std::string reason;
            if (!MiniDfsAddress(m_address, reason))
            {
                GTEST_SKIP() << reason;
            }
            const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
            m_directory = std::string("/kelvo-tests/") + info->test_suite_name() + "-" + info->name();
        }

        /// Settings of a connection of the given server version whose files go to the test's
        /// directory, and its file manager.
        void MakeConnection(std::uint16_t in_minorVersion)
        {
            m_settings = TemporaryTableSettings(m_directory, in_minorVersion);
            m_files = std::make_unique<Kelvo::Tolva::HDFSFileManager>(m_address, m_settings.get(), nullptr);
        }

        std::vector<std::string> ListNames()
        {
            std::vector<Kelvo::Tolva::HDFSFileStatus> entries;
            m_files->GetStatusOfFilesInDirectory(m_directory, entries);
            std::vector<std::string> names;
            for (const Kelvo::Tolva::HDFSFileStatus& entry : entries)
            {
                names.push_back(entry.m_pathSuffix);
            }
            return names;
        }

        std::string m_address;
        std::string m_directory;
        std::unique_ptr<Kelvo::Tolva::TolvaSettings> m_settings;
        std::unique_ptr<Kelvo::Tolva::HDFSFileManager> m_files;
    };
}
