#pragma once

// The scenario file of the standalone service test server: a JSON document with the server's
// options and its statements.
//
// {"port": 10000, "transport": "tcp" | "sasl" | "tls" | "http", "user": "...",
//  "password": "...", "acceptAnyPassword": true, "httpPath": "/cliservice",
//  "httpRequireBasic": false, "closeSessionsWithConnection": false,
//  "scenarios": [{"pattern": "select 1", "columns": [{"name": "a", "type": "INT"}],
//                 "rows": [["1"], [null]], "modifiedRows": 3, "runningPolls": 2,
//                 "format": "columns" | "rows" | "arrow" | "links", "lz4": false,
//                 "error": {"sqlState": "42000", "errorCode": 1, "message": "...",
//                           "atPoll": false}}]}

#include <string>
#include <vector>

#include "ServiceTestServer/ServiceTestServer.h"

namespace KelvoTest
{
    struct ServiceScenarioFile
    {
        ServiceTestServer::Options m_options;
        std::vector<ServiceScenario> m_scenarios;

        /// Reads the document; throws std::runtime_error naming what is wrong.
        static ServiceScenarioFile Parse(const std::string& in_json);
    };
}
