#pragma once

// The scenario file of the standalone service test server: a JSON document with the server's
// options and its statements.
//
// {"port": 10000, "transport": "tcp" | "sasl" | "tls" | "http" | "https", "user": "...",
//  "password": "...", "acceptAnyPassword": true, "httpPath": "/cliservice",
//  "httpRequireBasic": false, "closeSessionsWithConnection": false,
//  "answerOpenSessionInfos": true (false: OpenSession ignores the getInfos it is asked for),
//  "forwardPort": 0 (else the loopback port of a stock server every session, statement
//                    without a scenario and catalog call is forwarded to),
//  "forwardWaitMs": 10000 (how long a forwarded statement is held back for its direct
//                          results; one still running is then polled on the stock server),
//  "serverName": "Spark SQL", "serverVersion": "3.5.0", "protocol": 42248 (answered always),
//  "journal": "/tmp/requests.jsonl" (one JSON line per request read, see ServiceServerOptions),
//  "auth": {"mode": "bearer" | "saml" | "oci", (HTTP and HTTPS only: a sign-in gate)
//           "identityProvider": "https://localhost:P" (its key set and introspection),
//           "caFile": "..." (the root its certificate chains to),
//           "cookieMaxAge": 3600 (SAML; 0 for session cookies),
//           "refusals": [403] (statuses answered to the first requests, before any check)},
//  "httpTls": false (the HTTP side, result-link files too, speaks HTTPS; "https" implies it),
//  "tlsChainFile": "...", "tlsKeyFile": "..." (the certificate of "tls", "https" and "httpTls";
//                  when absent the program makes a CA of its own and prints "ca <file>"),
//  "scenarios": [{"pattern": "select 1", "columns": [{"name": "a", "type": "INT"},
//                 {"name": "d", "type": "DECIMAL", "precision": 10, "scale": 2},
//                 {"name": "v", "type": "VARCHAR", "length": 20}],
//                 "parameters": ["1", null] (only for a statement whose parameters are these),
//                 "rows": [["1"], [null]], "repeatRows": 100000 (the rows repeated up to
//                 this count), "modifiedRows": 3, "runningPolls": 2,
//                 "definesTables": false (true: a CREATE or DROP TABLE it answers changes
//                                         the catalog),
//                 "format": "columns" | "rows" | "arrow" | "links", "lz4": false,
//                 "rowsPerBatch": 0, "timestampsAsArrow": false,
//                 "expiredLinkPages": 0 (the first pages of links are already expired),
//                 "directParts": ["status", "metadata", "resultSet", "close"] (answered when asked),
//                 "error": {"sqlState": "42000", "errorCode": 1, "message": "...",
//                           "atPoll": false}}],
//  "faults": [{"method": "FetchResults", "call": 2, "kind": "dropAfterReading", "text": "..."}],
//  "gates": [{"method": "FetchResults", "call": 1}] (the reply waits until the program gets
//            SIGUSR1, which opens every gate),
//  "retryAfter": {"method": "ExecuteStatement", "seconds": 30} (http or https without "auth":
//                the method's first request is answered 503 with that Retry-After, and
//                journalled as {"method": "RetryAfter"}),
//  "catalog": {"schemas": {"spark_catalog": ["default", "sales"]},
//              "tables": [{"catalog": "spark_catalog", "schema": "sales", "name": "orders",
//                          "type": "TABLE", "comment": "...", "primaryKey": ["id"],
//                          "foreignKeys": [{"column": "c", "parentCatalog": "...", "parentSchema": "...",
//                                           "parentTable": "...", "parentColumn": "..."}],
//                          "columns": [{"name": "id", "type": "BIGINT", "comment": "..."}]}],
//              "procedures": [{"catalog": "...", "schema": "...", "name": "p", "comment": "...",
//                              "parameters": [{"name": "a", "mode": "IN", "dataType": "INT",
//                                              "fullDataType": "int", "isResult": "NO",
//                                              "numericPrecision": 10, "numericPrecisionRadix": 10,
//                                              "numericScale": 0, "characterMaximumLength": 0,
//                                              "characterOctetLength": 0, "default": "...",
//                                              "comment": "..."}]}],
//              "directParts": ["status", "metadata", "resultSet"] (the catalog calls' direct
//                             results, as a scenario's; all four by default)},
//  "multipleCatalogs": false (true: sessions begin in spark_catalog.default and the
//                             service answers catalog calls per catalog),
//  "telemetry": {"flags": {"flags": [{"name": "...", "value": "true"}], "ttl_seconds": 3600}
//                         (the feature-flag answer; a JSON text as a string is sent as it
//                          stands, so malformed answers too),
//                "postStatus": 200 (the answer to "/telemetry-ext"), see
//                ServiceServerOptions::m_featureFlagsAnswer for the routes and journal lines}}
//
// Fault kinds: dropBeforeReading, dropAfterReading, exceptionReply, wrongMethodName,
// missingRequiredField, invalidHandle, hugeListCount, oversizeBinary, serverError,
// dropAndPause (see ServiceFaultKind).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ServiceTestServer/ServiceTestAuth.h"
#include "ServiceTestServer/ServiceTestServer.h"

namespace KelvoTest
{
    struct ServiceScenarioFile
    {
        ServiceTestServer::Options m_options;
        std::vector<ServiceScenario> m_scenarios;
        std::vector<ServiceFault> m_faults;
        /// Calls whose reply waits at a gate: method and call number.
        std::vector<std::pair<std::string, int>> m_gates;
        ServiceCatalogModel m_catalog;
        /// What the sign-in gate counts; null without "auth".
        std::shared_ptr<ServiceAuthState> m_authState;

        /// Reads the document; throws std::runtime_error naming what is wrong.
        static ServiceScenarioFile Parse(const std::string& in_json);
    };
}
