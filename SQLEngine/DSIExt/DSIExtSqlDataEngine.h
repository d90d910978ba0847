#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DSI/DSIDataEngine.h"
#include "Support/AttributeData.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class AEStatements;
    class DSIExtCustomAggregateFunction;
    class DSIExtCustomBehaviorProvider;
    class DSIExtCustomScalarFunction;
    class DSIExtNativeResultSet;
    class DSIExtNativeValue;
    class DSIExtDataEngineContext;
    class DSIExtExecutionContext;
    class DSIExtExecutorExtension;
    class DSIExtExecutorOptions;
    class DSIExtMetadataHelper;
    class DSIExtProcedure;
    class DSIExtResultSet;
    class PassdownHandlerFactory;
    class PSRootParseNode;
    class PushDownInfo;
    class TableSpecification;

    /// A sort specification of a catalog result: a 0-based column and the direction.
    struct DSIExtSortSpec
    {
        std::uint16_t m_column;
        bool m_ascending;

        bool operator==(const DSIExtSortSpec&) const = default;
    };

    /// The data-engine base of drivers that run SQL through the SQL engine; one per
    /// statement. It keeps the data-engine properties, owns the statement's engine context,
    /// turns statement text into a query executor (parse, build the algebraic tree, hand it to
    /// the executor), writes the optional tree dumps, builds catalog results in the ODBC sort
    /// orders and offers the hooks a driver overrides.
    ///
    /// Used by the thread that runs its statement's calls, one call at a time.
    class DSIExtSqlDataEngine : public DSI::DSIDataEngine
    {
    public:
        /// A null statement raises SEInvalidArgumentException. With the flag set the
        /// defaults of the data-engine properties are stored (SetDefaultPropertyValues).
        DSIExtSqlDataEngine(DSI::IStatement* in_statement, bool in_setDefaultProperties);

        ~DSIExtSqlDataEngine() override;

        /// Parses the text, builds the algebraic statement and returns the executor of
        /// CreateQueryExecutor. The flag is not used here.
        std::unique_ptr<DSI::IQueryExecutor> Prepare(const Support::kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) override;

        /// The catalog result: the source (the default one when none is given) filtered, then
        /// sorted in the function's ODBC order. An id above 21 raises
        /// "InvalidMetadataTableID".
        std::unique_ptr<DSI::IResult> GetMetadataResultImplementation(
            std::int32_t in_tableId,
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSI::DSIMetadataSource> in_metadataSource,
            std::vector<std::unique_ptr<DSI::DSIOutputMetadataColumn>>& io_columns,
            std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& io_filters) override;

        /// Table creation and removal: "FuncNotSupported" unless a driver supplies them.
        virtual void BeginCreateTable(TableSpecification* in_specification);
        virtual void CreateTable(TableSpecification* in_specification);
        virtual void DropTable(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName);

        /// Whether OpenTable finds the table (read-only); the table is released again.
        virtual bool DoesTableExist(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName);

        /// Called after each parse: writes "ParseTree.log" when DEP_LOG_PARSE_TREE is exactly
        /// "Y".
        virtual void OnSqlParsed(const Support::kelvo_wstring& in_sqlQuery, const PSRootParseNode& in_parseTree);

        /// The stored value; an id without one raises SE_ERR_INVALID_DATAENGINE_PROP.
        virtual const Support::AttributeData* GetProperty(std::int32_t in_key) const;

        virtual const std::map<std::int32_t, std::unique_ptr<Support::AttributeData>>& GetProperties() const;

        /// Takes ownership; a previous value of the id is deleted.
        virtual void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value);

        /// A stored procedure of the data source, or empty (the base has none).
        virtual Support::SharedPtr<DSIExtProcedure> OpenProcedure(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_procedureName);

        /// Opens a table of the data source for the engine, or empty when there is none.
        /// in_openType 0 opens for reading.
        virtual Support::SharedPtr<DSIExtResultSet> OpenTable(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            std::int32_t in_openType) = 0;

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

        /// A provider with the default handlers over the statement's connection.
        virtual std::unique_ptr<DSIExtCustomBehaviorProvider> CreateCustomBehaviorProvider();

        /// Native result sets and value expressions, given the text and the names of the
        /// values passed to it: "FuncNotSupported" in the base.
        virtual Support::SharedPtr<DSIExtNativeResultSet> CreateNativeResultSet(
            const Support::kelvo_wstring& in_nativeSql,
            const std::vector<Support::kelvo_wstring>& in_parameterNames);
        virtual Support::SharedPtr<DSIExtNativeValue> CreateNativeValueExpression(
            const Support::kelvo_wstring& in_nativeExpression,
            const std::vector<Support::kelvo_wstring>& in_parameterNames);

        /// A scalar function of the data engine with that name and argument count; none in
        /// the base.
        virtual Support::SharedPtr<DSIExtCustomScalarFunction> OpenScalarFunction(
            const Support::kelvo_wstring& in_name,
            std::size_t in_argumentCount);

        /// An aggregate function of the data engine; none in the base.
        virtual Support::SharedPtr<DSIExtCustomAggregateFunction> OpenAggregateFunction(
            const Support::kelvo_wstring& in_name,
            std::int32_t in_setQuantifier,
            std::size_t in_argumentCount);

        /// Takes the statements and returns the engine's executor over them: a
        /// DSIExtQueryExecutor with its results prepared. The context must exist already.
        virtual std::unique_ptr<DSI::IQueryExecutor> CreateQueryExecutor(std::unique_ptr<AEStatements> in_statements);

        /// An execution of one of the engine's executors starts and ends; nothing happens in
        /// the base.
        virtual void OnStartExecution(DSIExtExecutionContext* in_executionContext);
        virtual void OnFinishExecution();

        /// The statement's engine context, made on the first call.
        Support::SharedPtr<DSIExtDataEngineContext> GetContext();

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
        /// Stores the property defaults in the order 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18.
        void SetDefaultPropertyValues();

        /// Writes the AE-tree dumps that DEP_TREE_LOG_STAGES asks for before optimisation.
        void LogTreeBeforeOptimization(const AEStatement& in_statement);

        /// The parse tree of the statement being prepared, taken over by the caller: only
        /// while Prepare runs CreateQueryExecutor, null otherwise (and after the first take).
        std::unique_ptr<PSRootParseNode> TakeParseTree();

    private:
        std::map<std::int32_t, std::unique_ptr<Support::AttributeData>> m_properties;
        Support::SharedPtr<DSIExtDataEngineContext> m_context;
        std::unique_ptr<DSIExtMetadataHelper> m_metadataHelper;
        /// The parse tree of the text being prepared, while CreateQueryExecutor runs.
        std::unique_ptr<PSRootParseNode> m_parseTree;
    };
}
