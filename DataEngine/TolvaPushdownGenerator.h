#pragma once
// What the data engine's pushdown road asks of the server-dialect generator of one statement,
// and the one place the road gets a generator from.

#include <memory>
#include <string>
#include <vector>

#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class IParameterSetIter;
    class IParameterSource;
}

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class PSRootParseNode;
}

namespace Kelvo::Tolva
{
    class TolvaDataEngine;
    class TolvaMetadataCache;
    class TolvaSettings;

    /// The generator of one pushed-down statement as the road uses it. It borrows the
    /// statement's tree (kept alive by the executor) and owns the parse tree.
    ///
    /// Used by the thread of its statement's calls, one call at a time.
    class TolvaPushdownGenerator
    {
    public:
        virtual ~TolvaPushdownGenerator() = default;

        /// The statement's text in the server's dialect: with the values of the last
        /// SetParamSources written in, parameter markers without. A statement the dialect
        /// cannot write raises and gives no text.
        virtual void Generate(std::string& out_text) = 0;

        /// Whether the statement reads the driver's system-environment table (answered by
        /// the SQL engine, not the server).
        virtual bool IsSysEnvTableQuery() = 0;

        /// Whether the statement is an INSERT whose source is a VALUES list.
        virtual bool IsInsertValues() = 0;

        /// The parameter values of parameter set in_set (from 1) for the next Generate,
        /// borrowed until the next call; an empty list writes markers again.
        virtual void SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources, std::uint32_t in_set) = 0;

        /// Where values sent at execution are read, for every later Generate and
        /// GenerateInsertValues.
        virtual void SetPushedValueReader(TolvaPushedValueReader in_reader) = 0;

        /// The statements of an INSERT ... VALUES covering every parameter set of the
        /// iterator in order (the statement's own values when it has no parameters), to be
        /// run in order. The parameter sources are not kept.
        virtual void GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets,
                                          std::vector<std::string>& out_statements) = 0;
    };

    /// What the road hands the generator of a statement.
    struct TolvaPushdownStatement
    {
        TolvaDataEngine* m_dataEngine = nullptr;
        /// Borrowed; outlives the generator.
        SQLEngine::AEStatement* m_statement = nullptr;
        /// Read by the generator as it is made, and freed then; may be null.
        std::unique_ptr<SQLEngine::PSRootParseNode> m_parseTree;
        Support::ILogger* m_logger = nullptr;
        TolvaMetadataCache* m_metadataCache = nullptr;
        const TolvaSettings* m_settings = nullptr;
        /// The INSERT INTO/OVERWRITE TABLE clause put before the generated SELECT, or empty.
        kelvo_string m_insertClause;
        /// The connection's current catalog.
        kelvo_string m_catalog;
    };

    /// The generator the road uses for a pushed-down statement (the one creation point of
    /// the dialect generator).
    /// The statement's parts are moved into the generator, with no copy of the statement's
    /// record made for the call.
    std::unique_ptr<TolvaPushdownGenerator> CreatePushdownGenerator(TolvaPushdownStatement&& in_statement);
}
