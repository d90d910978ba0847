#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class AEStatements;
    class DSIExtDataEngineContext;
    class DSIExtExecutionContext;
    class DSIExtExecutorExtension;
    class DSIExtExecutorOptions;
    class DSIExtMetadataHelper;
    class PassdownHandlerFactory;
    class PushDownInfo;

    /// The data-engine base of drivers that run SQL through the SQL engine; one per
    /// statement. On the frame's properties, context and data-source objects it turns
    /// statement text into a query executor (parse, build the algebraic tree, hand it to the
    /// executor), writes the optional tree dumps, builds catalog results in the ODBC sort
    /// orders and offers the hooks a driver overrides for its executors.
    ///
    /// Used by the thread that runs its statement's calls, one call at a time.
    class DSIExtSqlDataEngine : public DSIExtDataEngineFrame
    {
    public:
        /// A null statement raises SEInvalidArgumentException. With the flag set the
        /// defaults of the data-engine properties are stored (SetDefaultPropertyValues).
        DSIExtSqlDataEngine(DSI::IStatement* in_statement, bool in_setDefaultProperties);

        ~DSIExtSqlDataEngine() override;

        /// The data engine whose context this is. Every engine of the pipeline is one of
        /// these; a context of any other frame is an assertion failure.
        static DSIExtSqlDataEngine& Of(const DSIExtDataEngineContext& in_context);

        /// Parses the text, builds the algebraic statement and returns the executor of
        /// CreateQueryExecutor. The flag is not used here.
        std::unique_ptr<DSI::IQueryExecutor> Prepare(const Support::kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) override;

        /// Prepare, with the parser scanning in_utf8Text: the text's UTF-8 form (its GetAsUTF8
        /// bytes) that the caller holds already, taken over instead of converted again; empty
        /// converts.
        std::unique_ptr<DSI::IQueryExecutor> PrepareUtf8(const Support::kelvo_wstring& in_sqlQuery, std::string&& in_utf8Text);

        /// The catalog result: the source (the default one when none is given) filtered, then
        /// sorted in the function's ODBC order. An id above 21 raises
        /// "InvalidMetadataTableID".
        std::unique_ptr<DSI::IResult> GetMetadataResultImplementation(
            std::int32_t in_tableId,
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSI::DSIMetadataSource> in_metadataSource,
            std::vector<std::unique_ptr<DSI::DSIOutputMetadataColumn>>& io_columns,
            std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& io_filters) override;

        /// Called after each parse: writes "ParseTree.log" when DEP_LOG_PARSE_TREE is exactly
        /// "Y". Not called when the engine's values, as read before the parse, say no.
        void OnSqlParsed(const Support::kelvo_wstring& in_sqlQuery, const PSRootParseNode& in_parseTree);

        /// What the engine's executors carry for the materializer; null in the base.
        virtual std::unique_ptr<DSIExtExecutorExtension> CreateExecutorExtension();

        /// The executors' options; both on in the base.
        virtual std::unique_ptr<DSIExtExecutorOptions> CreateExecutorOptions();

        /// The maker of the handlers to which the optimizer offers whole operations (filters,
        /// joins, sorts, aggregations ...); each query executor makes one and keeps it. None in
        /// the base: the optimizer then only performs the rewrites that need no data engine.
        virtual std::unique_ptr<PassdownHandlerFactory> MakePassdownHandlerFactory();

        /// The data engine's say in where filters aimed at its tables are placed; each query
        /// executor makes one and keeps it. The base answers yes to both questions.
        virtual std::unique_ptr<PushDownInfo> CreatePushDownInfo();

        /// The helper of the default catalog sources; none in the base.
        virtual std::unique_ptr<DSIExtMetadataHelper> CreateMetadataHelper();

        /// Takes the statements and returns the engine's executor over them: a
        /// DSIExtQueryExecutor with its results prepared. The context must exist already.
        virtual std::unique_ptr<DSI::IQueryExecutor> CreateQueryExecutor(std::unique_ptr<AEStatements> in_statements);

        /// An execution of one of the engine's executors starts and ends; nothing happens in
        /// the base.
        virtual void OnStartExecution(DSIExtExecutionContext* in_executionContext);
        virtual void OnFinishExecution();

        /// The helper of CreateMetadataHelper; none raises "FuncNotSupported" (HYC00). The
        /// engine keeps it.
        DSIExtMetadataHelper* GetMetadataHelper();

        /// The source the engine offers for a catalog function when the driver has none.
        std::unique_ptr<DSI::DSIMetadataSource> CreateDefaultMetadataImplementation(
            std::int32_t in_tableId,
            const DSI::DSIMetadataRestrictions& in_restrictions);

        /// Appends the ODBC sort order of the catalog function; in_isOLEDBClient selects the
        /// orders of schema-rowset clients where they differ. An id above 21 raises
        /// "InvalidMetadataTableID".
        static void BuildMetadataSortSpecs(
            std::int32_t in_tableId,
            const DSI::DSIMetadataRestrictions& in_restrictions,
            bool in_isOLEDBClient,
            std::vector<DSIExtSortSpec>& out_sortSpecs);

    protected:
        /// Writes the AE-tree dumps that DEP_TREE_LOG_STAGES asks for before optimisation.
        void LogTreeBeforeOptimization(const AEStatement& in_statement);

        /// What PrepareUtf8 does after the parse: the statement built from the tree and its
        /// executor made (the tree freed by then).
        std::unique_ptr<DSI::IQueryExecutor> BuildExecutor(std::unique_ptr<PSRootParseNode> in_parseTree, bool in_isTreeLogAsked);

        /// The parse tree of the statement being prepared, taken over by the caller: only
        /// while Prepare runs CreateQueryExecutor, null otherwise (and after the first take).
        /// In line (with the tree's type for it): the data engine that takes it over asks once
        /// per statement.
        std::unique_ptr<PSRootParseNode> TakeParseTree()
        {
            return std::move(m_parseTree);
        }

    private:
        std::unique_ptr<DSIExtMetadataHelper> m_metadataHelper;
        /// The parse tree of the text being prepared, while CreateQueryExecutor runs.
        std::unique_ptr<PSRootParseNode> m_parseTree;
    };
}
