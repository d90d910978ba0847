#pragma once

// The request journal of the standalone service test server, read by the test while the
// server runs in its own process: which calls reached the server and the statements with the
// native parameters they carried.

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "E2ETestSupport.h"

namespace KelvoE2ETest
{
    /// One ExecuteStatement as the server read it.
    struct JournalStatement
    {
        std::string m_statement;
        /// Per parameter, in the order sent: its type name and its value (none: NULL).
        std::vector<std::string> m_types;
        std::vector<std::optional<std::string>> m_values;
    };

    class ServiceJournal
    {
    public:
        /// A journal file in the folder, unique per object.
        explicit ServiceJournal(const std::filesystem::path& in_folder)
        {
            static int s_journals = 0;
            m_path = in_folder / ("journal-" + std::to_string(::getpid()) + "-" + std::to_string(++s_journals) + ".jsonl");
            std::filesystem::remove(m_path);
        }

        /// The member of the server's scenario document that turns the journal on.
        std::string Option() const
        {
            return "\"journal\": \"" + m_path.string() + "\"";
        }

        /// Every complete line so far, parsed (a line being written is left for later).
        std::vector<rapidjson::Document> Lines() const
        {
            std::vector<rapidjson::Document> lines;
            const std::string text = E2EConfiguration::Read(m_path);
            std::size_t start = 0;
            for (std::size_t end = text.find('\n'); std::string::npos != end; end = text.find('\n', start))
            {
                rapidjson::Document line;
                line.Parse(text.c_str() + start, end - start);
                if (!line.HasParseError())
                {
                    lines.push_back(std::move(line));
                }
                start = end + 1;
            }
            return lines;
        }

        /// How many calls of the method the server read.
        std::size_t Count(const std::string& in_method) const
        {
            std::size_t count = 0;
            for (const rapidjson::Document& line : Lines())
            {
                count += (in_method == line["method"].GetString()) ? 1 : 0;
            }
            return count;
        }

        /// Waits until the server read that many calls of the method; a call that never comes
        /// is ended by the test's time limit.
        void WaitFor(const std::string& in_method, std::size_t in_count) const
        {
            while (Count(in_method) < in_count)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }

        /// The statements executed, in the order read.
        std::vector<JournalStatement> Statements() const
        {
            std::vector<JournalStatement> statements;
            for (const rapidjson::Document& line : Lines())
            {
                if (std::string("ExecuteStatement") != line["method"].GetString())
                {
                    continue;
                }
                JournalStatement statement;
                statement.m_statement = line["statement"].GetString();
                for (const rapidjson::Value& parameter : line["parameters"].GetArray())
                {
                    statement.m_types.push_back(parameter.HasMember("type") ? parameter["type"].GetString() : "");
                    statement.m_values.push_back(parameter.HasMember("value")
                                                     ? std::optional<std::string>(std::string(
                                                           parameter["value"].GetString(), parameter["value"].GetStringLength()))
                                                     : std::nullopt);
                }
                statements.push_back(std::move(statement));
            }
            return statements;
        }

    private:
        std::filesystem::path m_path;
    };
}
