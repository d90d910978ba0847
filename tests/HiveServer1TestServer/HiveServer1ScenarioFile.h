#pragma once

// The scenario file of the standalone first-generation test server: a JSON document with the
// server's options, its statements, its catalog and its faults.
//
// {"port": 0, "hiveVersion": "0.8" ("0.7", "0.8", "0.10", "0.13" or "1.2"),
//  "journal": "/tmp/calls.jsonl" (one JSON line per call read, see HS1ServerOptions),
//  "javaCommand": "..." (the last row of "set -v"; "" for none, see HS1ServerOptions),
//  "scenarios": [{"text": "select 1" | "pattern": "select .*",
//                 "columns": [{"name": "a", "type": "int", "comment": ""}],
//                 "rows": [["1"], [null]],
//                 "error": {"message": "...", "errorCode": 40000, "sqlState": "42000"}}],
//  "catalog": {"databases": {"default": [{"name": "t", "columns": [...], "rows": [...]}]},
//              "functions": ["abs"]},
//  "faults": [{"method": "fetchN", "call": 2, "kind": "wrongName", "text": "...",
//              "afterStatement": "select 1"}]}   (afterStatement: count only calls after it ran)
//
// Fault kinds: closeBeforeReading, closeAfterReading, closeMidReply, noReply,
// wrongMessageType, wrongName, exceptionReply, bothResultFields, sequenceId7, hugeCount,
// depth65 (the raw-reply hook is for tests in the same process only).

#include <string>
#include <vector>

#include "HiveServer1TestServer/HiveServer1TestServer.h"

namespace KelvoTest
{
    struct HS1ScenarioFile
    {
        HS1ServerOptions m_options;
        std::vector<HS1Scenario> m_scenarios;
        HS1Catalog m_catalog;
        std::vector<HS1Fault> m_faults;

        /// Reads the document; throws std::runtime_error naming what is wrong.
        static HS1ScenarioFile Parse(const std::string& in_json);
    };
}
