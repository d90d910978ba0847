#pragma once

// The scenario file of the standalone service test server: a JSON document with the server's
// options and its statements.
//
// {"port": 10000, "transport": "tcp" | "sasl" | "tls" | "http", "user": "...",
//  "password": "...", "acceptAnyPassword": true, "httpPath": "/cliservice",
//  "httpRequireBasic": false, "closeSessionsWithConnection": false,
//  "forwardPort": 0 (else the loopback port of a stock server every session, statement
//                    without a scenario and catalog call is forwarded to),
//  "forwardWaitMs": 10000 (how long a forwarded statement is held back for its direct
//                          results; one still running is then polled on the stock server),
//  "serverName": "Spark SQL", "serverVersion": "3.5.0", "protocol": 42248 (answered always),
//  "httpTls": false (the HTTP side, result-link files too, speaks HTTPS),
//  "tlsChainFile": "...", "tlsKeyFile": "..." (the certificate of "tls" and "httpTls"; when
//                  absent the program makes a CA of its own and prints "ca <file>"),
//  "scenarios": [{"pattern": "select 1", "columns": [{"name": "a", "type": "INT"},
//                 {"name": "d", "type": "DECIMAL", "precision": 10, "scale": 2},
//                 {"name": "v", "type": "VARCHAR", "length": 20}],
//                 "rows": [["1"], [null]], "repeatRows": 100000 (the rows repeated up to
//                 this count), "modifiedRows": 3, "runningPolls": 2,
//                 "format": "columns" | "rows" | "arrow" | "links", "lz4": false,
//                 "rowsPerBatch": 0, "timestampsAsArrow": false,
//                 "expiredLinkPages": 0 (the first pages of links are already expired),
//                 "error": {"sqlState": "42000", "errorCode": 1, "message": "...",
//                           "atPoll": false}}],
//  "faults": [{"method": "FetchResults", "call": 2, "kind": "dropAfterReading", "text": "..."}],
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
//                                              "comment": "..."}]}]},
//  "multipleCatalogs": false (true: sessions begin in spark_catalog.default and the
//                             service answers catalog calls per catalog)}
//
// Fault kinds: dropBeforeReading, dropAfterReading, exceptionReply, wrongMethodName,
// missingRequiredField, invalidHandle, hugeListCount, oversizeBinary.

#include <string>
#include <vector>

#include "ServiceTestServer/ServiceTestServer.h"

namespace KelvoTest
{
    struct ServiceScenarioFile
    {
        ServiceTestServer::Options m_options;
        std::vector<ServiceScenario> m_scenarios;
        std::vector<ServiceFault> m_faults;
        ServiceCatalogModel m_catalog;

        /// Reads the document; throws std::runtime_error naming what is wrong.
        static ServiceScenarioFile Parse(const std::string& in_json);
    };
}
