#include "SQLEngine/Pipeline/DSIExtSqlDataEngine.h"

#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"

#include <string>
#include <utility>

#include "DSI/Client/DSIEmptyMetadataSource.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/Client/DSITableTypeOnlyMetadataSource.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIException.h"
#include "DSI/DSIExceptionUtilities.h"
#include "DSI/DSILog.h"
#include "DSI/DSIPropertyUtilities.h"
#include "DSI/IConnection.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "DSI/IStatement.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PushDownInfo.h"
#include "SQLEngine/AEProcessor/AETree/AETreeLog.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEStatements.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorHooks.h"
#include "SQLEngine/DSIExt/DSIExtCatalogSchemasOnlyMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtCatalogsOnlyMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtColumnsMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"
#include "SQLEngine/DSIExt/DSIExtPrimaryKeysMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtProcedureColumnsMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtProceduresMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtSchemasOnlyMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtStatisticsMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtTablesMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/Pipeline/DSIExtQueryExecutor.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Pipeline/DSIExtSortedResultSet.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "SQLEngine/Parser/ParseTreeLog.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/MessageKeys.h"

namespace Kelvo::SQLEngine
{
    using Support::AttributeData;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* TREE_LOG_RULE = "==========================================================";

        /// The highest catalog table id.
        constexpr std::int32_t MAX_METADATA_TABLE_ID = 21;

        /// Restriction tags of SQLForeignKeys: the primary-key and the foreign-key table.
        constexpr std::int32_t PK_TABLE_NAME_TAG = 31;
        constexpr std::int32_t FK_TABLE_NAME_TAG = 36;

        [[noreturn]] void ThrowInvalidMetadataTableId(std::int32_t in_tableId)
        {
            KELVO_THROW(DSI::DSIException(kelvo_wstring(Support::MessageKeys::InvalidMetadataTableID), {kelvo_wstring(std::to_string(in_tableId))}));
        }

        /// Whether the value is exactly "Y", read in place: every statement asks twice, and a
        /// text made to compare with would be made and freed each time.
        bool IsExactlyYes(const AttributeData* in_value)
        {
            const kelvo_wstring& value = in_value->GetWStringValue();
            return (1 == value.GetLength()) && (u'Y' == value.GetConstBuffer()[0]);
        }

        /// The values every prepare reads, as one list of the engine's values gives them: read
        /// once per list instead of looked up three times per statement.
        struct PrepareAsks
        {
            bool m_isSkipLimits = false;
            bool m_isParseTreeAsked = true;
            bool m_isTreeLogAsked = true;
        };

        /// The list the thread's flags were read from, compared by address alone: the list is
        /// held by PrepareFlagsHolder, so it is not written in place (a write goes to a copy,
        /// another list) nor freed and replaced by another at its address. Nothing here to
        /// destroy, so the statement reads it without the thread's first-use check.
        struct PrepareFlags
        {
            const DSIExtPropertyList* m_list = nullptr;
            PrepareAsks m_asks;
        };

        /// Keeps alive the list PrepareFlags names; touched only when the thread meets a new list.
        struct PrepareFlagsHolder
        {
            std::shared_ptr<const DSIExtPropertyList> m_list;
        };

        /// The flags of the list, read into io_asks; false when the list lacks one of the values
        /// or holds one of another type: then each is asked for where it is read, as it would
        /// be without the flags (and raises there what it raises).
        bool ReadPrepareFlags(const DSIExtPropertyList& in_list, PrepareAsks& io_asks)
        {
            const AttributeData* const skip = DSIExtFindProperty(in_list, DEP_SKIP_SQL_LIMIT_CHECKS);
            const AttributeData* const logParse = DSIExtFindProperty(in_list, DEP_LOG_PARSE_TREE);
            const AttributeData* const stages = DSIExtFindProperty(in_list, DEP_TREE_LOG_STAGES);
            if ((nullptr == skip) || (nullptr == logParse) || (nullptr == stages) ||
                (Support::ATTR_WSTRING != skip->GetAttributeType()) ||
                (Support::ATTR_WSTRING != logParse->GetAttributeType()) ||
                (Support::ATTR_UINT32 != stages->GetAttributeType()))
            {
                return false;
            }
            io_asks.m_isSkipLimits = IsExactlyYes(skip);
            io_asks.m_isParseTreeAsked = IsExactlyYes(logParse);
            io_asks.m_isTreeLogAsked = (0 != (stages->GetUInt32Value() & DEP_TREE_LOG_PRE_OPTIMIZE));
            return true;
        }

        /// Text the grammar accepts without a statement is no statement of the engine.
        [[noreturn, gnu::noinline, gnu::cold]] void ThrowNoStatementParsed()
        {
            KELVO_THROW(PSParserLogicException(kelvo_wstring(u"UknownParsingFailure")));
        }

        /// Asks each parameter the statement lists for its metadata, which settles it; apart
        /// from the prepare, as most statements list none.
        [[gnu::noinline]] void SettleParameterMetadata(const std::vector<AEParameter*>& in_parameters)
        {
            for (AEParameter* parameter : in_parameters)
            {
                KELVO_ASSERT(parameter);
                parameter->GetMetadata();
            }
        }

        bool HasRestriction(const DSI::DSIMetadataRestrictions& in_restrictions, std::int32_t in_tag)
        {
            const auto found = in_restrictions.find(in_tag);
            return (in_restrictions.end() != found) && !found->second.IsNull();
        }

        /// The ODBC sort orders of the catalog functions: columns for ODBC clients and for
        /// schema-rowset clients.
        struct MetadataSortOrder
        {
            std::int32_t m_tableId;
            std::vector<std::uint16_t> m_odbcColumns;
            std::vector<std::uint16_t> m_oledbColumns;
        };

        const std::vector<MetadataSortOrder>& MetadataSortOrders()
        {
            // Table id 7 depends on the restrictions and is handled apart.
            static const auto* const s_orders = new std::vector<MetadataSortOrder>{
                {0, {3, 0, 1, 2}, {3, 0, 1, 2}},
                {1, {0}, {0}},
                {2, {1}, {1}},
                {3, {3}, {3}},
                {4, {0, 1, 2, 5, 4}, {0, 1, 2, 5}},
                {5, {0, 1, 2, 16}, {0, 1, 2}},
                {6, {0, 1, 2, 3, 6}, {2, 3, 4, 5, 6, 7, 8}},
                {7, {}, {4, 5, 6}},
                {8, {0, 1, 2, 4}, {0, 1, 2}},
                {9, {0}, {0}},
                {10, {0, 1, 2, 3, 6, 4, 5, 7}, {0, 1, 2, 3, 6, 4, 5, 7}},
                {11, {0, 1, 2}, {0, 1, 2}},
                {12, {0, 1, 2, 19, 17}, {0, 1, 2}},
                {13, {1, 0}, {}},
                {14, {0, 1}, {0, 1}},
                {15, {0, 1, 2, 5}, {0, 1, 2, 5}},
                {16, {0, 1, 2, 16}, {0, 1, 2, 16}},
                {17, {0, 1, 2, 3}, {0, 1, 2, 3}},
                {18, {0, 1, 2, 15}, {0, 1, 2, 15}},
                {19, {}, {}},
                {20, {}, {}},
                {21, {4, 0, 1, 2}, {4, 0, 1, 2}},
            };
            return *s_orders;
        }
    }

    DSIExtSqlDataEngine::DSIExtSqlDataEngine(DSI::IStatement* in_statement, bool in_setDefaultProperties) :
        DSIExtDataEngineFrame(in_statement, in_setDefaultProperties)
    {
    }

    DSIExtSqlDataEngine::~DSIExtSqlDataEngine() = default;

    DSIExtSqlDataEngine& DSIExtSqlDataEngine::Of(const DSIExtDataEngineContext& in_context)
    {
        auto* engine = dynamic_cast<DSIExtSqlDataEngine*>(in_context.GetDataEngine());
        KELVO_ASSERT_MSG(nullptr != engine, "%s", "the context's data engine runs the pipeline");
        return *engine;
    }

    std::unique_ptr<DSI::IQueryExecutor> DSIExtSqlDataEngine::Prepare(const kelvo_wstring& in_sqlQuery, bool)
    {
        return PrepareUtf8(in_sqlQuery, std::string());
    }

    std::unique_ptr<DSI::IQueryExecutor> DSIExtSqlDataEngine::PrepareUtf8(const kelvo_wstring& in_sqlQuery, std::string&& in_utf8Text)
    {
        // The thread's statements nearly always read one list (every engine of the driver
        // starts from the same one). Taken now: a prepare the build may start on this thread
        // reads the thread's flags anew.
        thread_local PrepareFlags t_flags;
        const DSIExtPropertyList* const list = PeekProperties();
        PrepareAsks asks;
        if ((nullptr != list) && (list == t_flags.m_list)) [[likely]]
        {
            asks = t_flags.m_asks;
        }
        else
        {
            if ((nullptr != list) && ReadPrepareFlags(*list, asks))
            {
                thread_local PrepareFlagsHolder t_holder;
                t_holder.m_list = GetProperties();
                t_flags.m_list = list;
                t_flags.m_asks = asks;
            }
            else
            {
                asks = PrepareAsks();
                asks.m_isSkipLimits = IsExactlyYes(GetProperty(DEP_SKIP_SQL_LIMIT_CHECKS));
            }
        }
        const bool isParseTreeAsked = asks.m_isParseTreeAsked;
        const bool isTreeLogAsked = asks.m_isTreeLogAsked;
        // The root owns every node of the tree until the statement is built.
        std::unique_ptr<PSRootParseNode> parseTree =
            PSParser::Parse(GetStatement()->GetParentConnection(), in_sqlQuery, std::move(in_utf8Text), asks.m_isSkipLimits);
        if (!parseTree || (nullptr == parseTree->GetRootNode())) [[unlikely]]
        {
            ThrowNoStatementParsed();
        }

        const Support::SharedPtr<DSIExtDataEngineContext> context = GetContextHolder();
        if (isParseTreeAsked) [[unlikely]]
        {
            OnSqlParsed(in_sqlQuery, *parseTree);
        }

        try
        {
            // The stages after the parse walk the tree once per level: they run with the room
            // the parse measured for them, on this thread.
            std::unique_ptr<DSI::IQueryExecutor> executor;
            Support::RunWithStackRoom(parseTree->GetLaterStackBytes(), [&] { executor = BuildExecutor(std::move(parseTree), isTreeLogAsked); });
            return executor;
        }
        catch (...)
        {
            // The context holds what the failed statement registered (its parameters, cut off
            // from any tree): the next text prepared on this engine starts with a context of
            // its own.
            ForgetContext();
            throw;
        }
    }

    std::unique_ptr<DSI::IQueryExecutor> DSIExtSqlDataEngine::BuildExecutor(std::unique_ptr<PSRootParseNode> in_parseTree, bool in_isTreeLogAsked)
    {
        std::unique_ptr<PSRootParseNode> parseTree = std::move(in_parseTree);
        const Support::SharedPtr<DSIExtDataEngineContext> context = GetContextHolder();
        std::unique_ptr<AEStatement> statement = AEStatementBuilder(this).Build(parseTree->GetRootNode());
        KELVO_ASSERT(statement);
        const std::vector<AEParameter*>& parameters = context->GetNonDefaultParameters();
        if (!parameters.empty()) [[unlikely]]
        {
            SettleParameterMetadata(parameters);
        }
        if (in_isTreeLogAsked) [[unlikely]]
        {
            LogTreeBeforeOptimization(*statement);
        }

        auto statements = std::make_unique<AEStatements>();
        statements->AddStatement(std::move(statement));
        statements->SetWalkStackBytes(parseTree->GetLaterStackBytes());
        // A data engine that writes the statement's text again may take the tree over while
        // it makes its executor; what it leaves is freed when the executor is made.
        // A swap, not a move: the engine holds no tree between prepares (the release below
        // empties it), so the move's freeing of one it held need not be on this road.
        m_parseTree.swap(parseTree);
        struct ParseTreeRelease
        {
            std::unique_ptr<PSRootParseNode>& m_tree;
            ~ParseTreeRelease()
            {
                m_tree.reset();
            }
        } release{m_parseTree};
        return CreateQueryExecutor(std::move(statements));
    }

    void DSIExtSqlDataEngine::LogTreeBeforeOptimization(const AEStatement& in_statement)
    {
        const std::uint32_t stages = GetProperty(DEP_TREE_LOG_STAGES)->GetUInt32Value();
        if (0 == (stages & DEP_TREE_LOG_PRE_OPTIMIZE))
        {
            return;
        }
        AEDumpTreeStage(in_statement, "Pre-Optimize", "AETreePreOptimize.dot", 0 != (stages & DEP_TREE_LOG_GRAPHVIZ));
    }

    void DSIExtSqlDataEngine::OnSqlParsed(const kelvo_wstring&, const PSRootParseNode& in_parseTree)
    {
        if (!IsExactlyYes(GetProperty(DEP_LOG_PARSE_TREE)))
        {
            return;
        }
        ParseTreeLog log(kelvo_wstring(u"ParseTree.log"));
        log.LogTrace(SQL_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "OnSqlParsed", "ParseTree %s", TREE_LOG_RULE);
        log.LogParseTree(in_parseTree.GetRootNode());
    }

    std::unique_ptr<DSI::IResult> DSIExtSqlDataEngine::GetMetadataResultImplementation(
        std::int32_t in_tableId,
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSI::DSIMetadataSource> in_metadataSource,
        std::vector<std::unique_ptr<DSI::DSIOutputMetadataColumn>>& io_columns,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& io_filters)
    {
        const Support::SharedPtr<DSIExtDataEngineContext> context = GetContext();
        if (!in_metadataSource)
        {
            in_metadataSource = CreateDefaultMetadataImplementation(in_tableId, in_restrictions);
        }
        if ((in_tableId < 0) || (in_tableId > MAX_METADATA_TABLE_ID))
        {
            ThrowInvalidMetadataTableId(in_tableId);
        }
        std::unique_ptr<DSI::IResult> filtered = DSIDataEngine::GetMetadataResultImplementation(
            in_tableId, in_restrictions, std::move(in_metadataSource), io_columns, io_filters);

        std::vector<DSIExtSortSpec> sortSpecs;
        BuildMetadataSortSpecs(in_tableId, in_restrictions, IsOLEDBClient(), sortSpecs);
        if (sortSpecs.empty())
        {
            return filtered;
        }
        DSI::IStatement* statement = GetStatement();
        KELVO_ASSERT(statement);
        DSI::IConnection* connection = statement->GetParentConnection();
        return CreateSortedMetadataResult(
            statement,
            context,
            std::move(filtered),
            std::move(sortSpecs),
            context->GetCustomBehaviorProvider(),
            connection->GetProperty(DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value(),
            0 != connection->GetProperty(DSI::DSI_CONN_SHOULD_COMPRESS)->GetUInt16Value());
    }

    std::unique_ptr<DSI::DSIMetadataSource> DSIExtSqlDataEngine::CreateDefaultMetadataImplementation(
        std::int32_t in_tableId,
        const DSI::DSIMetadataRestrictions& in_restrictions)
    {
        DSI::IConnection* connection = GetStatement()->GetParentConnection();
        switch (in_tableId)
        {
            case 3:
                return std::make_unique<DSI::DSITableTypeOnlyMetadataSource>(in_restrictions, this);
            case 4:
            case 6:
            case 7:
            case 9:
            case 13:
            case 15:
            case 16:
            case 17:
            case 18:
            case 19:
            case 20:
            case 21:
                return std::make_unique<DSI::DSIEmptyMetadataSource>(in_restrictions, this);
            case 1:
                if (!DSI::DSIPropertyUtilities::HasCatalogSupport(connection))
                {
                    DSI::DSIExceptionUtilities::DSIThrowFunctionNotSupportedException();
                }
                break;
            case 2:
            case 14:
                if (!DSI::DSIPropertyUtilities::HasSchemaSupport(connection))
                {
                    DSI::DSIExceptionUtilities::DSIThrowFunctionNotSupportedException();
                }
                break;
            case 11:
            case 12:
                if (!DSI::DSIPropertyUtilities::HasStoredProcedureSupport(connection))
                {
                    DSI::DSIExceptionUtilities::DSIThrowFunctionNotSupportedException();
                }
                break;
            case 8:
                // Keys and statistics read the one table of the call, not the helper.
                return std::make_unique<DSIExtPrimaryKeysMetadataSource>(in_restrictions, this);
            case 10:
                return std::make_unique<DSIExtStatisticsMetadataSource>(in_restrictions, this);
            case 0:
            case 5:
                break;
            default:
                ThrowInvalidMetadataTableId(in_tableId);
        }
        // The engine's own sources read a helper of their own (each walks the driver's
        // tables or procedures from the start); a driver without one does not offer the
        // function.
        std::unique_ptr<DSIExtMetadataHelper> helper = CreateMetadataHelper();
        if (!helper)
        {
            DSI::DSIExceptionUtilities::DSIThrowFunctionNotSupportedException();
        }
        switch (in_tableId)
        {
            case 0:
                return std::make_unique<DSIExtTablesMetadataSource>(in_restrictions, std::move(helper), this);
            case 1:
                return std::make_unique<DSIExtCatalogsOnlyMetadataSource>(in_restrictions, std::move(helper));
            case 2:
                return std::make_unique<DSIExtSchemasOnlyMetadataSource>(in_restrictions, std::move(helper));
            case 5:
                return std::make_unique<DSIExtColumnsMetadataSource>(in_restrictions, std::move(helper), this);
            case 14:
                return std::make_unique<DSIExtCatalogSchemasOnlyMetadataSource>(in_restrictions, std::move(helper));

            case 11:
                return std::make_unique<DSIExtProceduresMetadataSource>(in_restrictions, std::move(helper), this);
            case 12:
                return std::make_unique<DSIExtProcedureColumnsMetadataSource>(in_restrictions, std::move(helper), this);
            default:
                ThrowInvalidMetadataTableId(in_tableId);
        }
    }

    void DSIExtSqlDataEngine::BuildMetadataSortSpecs(
        std::int32_t in_tableId,
        const DSI::DSIMetadataRestrictions& in_restrictions,
        bool in_isOLEDBClient,
        std::vector<DSIExtSortSpec>& out_sortSpecs)
    {
        if ((in_tableId < 0) || (in_tableId > MAX_METADATA_TABLE_ID))
        {
            ThrowInvalidMetadataTableId(in_tableId);
        }
        const MetadataSortOrder& order = MetadataSortOrders()[static_cast<std::size_t>(in_tableId)];
        KELVO_ASSERT(order.m_tableId == in_tableId);
        std::vector<std::uint16_t> columns = in_isOLEDBClient ? order.m_oledbColumns : order.m_odbcColumns;
        if ((7 == in_tableId) && !in_isOLEDBClient)
        {
            if (HasRestriction(in_restrictions, PK_TABLE_NAME_TAG))
            {
                columns = {4, 5, 6, 8};
            }
            else if (HasRestriction(in_restrictions, FK_TABLE_NAME_TAG))
            {
                columns = {0, 1, 2, 8};
            }
        }
        for (const std::uint16_t column : columns)
        {
            out_sortSpecs.push_back({column, true});
        }
    }

    std::unique_ptr<DSIExtExecutorExtension> DSIExtSqlDataEngine::CreateExecutorExtension()
    {
        return nullptr;
    }

    std::unique_ptr<DSIExtExecutorOptions> DSIExtSqlDataEngine::CreateExecutorOptions()
    {
        return std::make_unique<DSIExtExecutorOptions>();
    }

    std::unique_ptr<PassdownHandlerFactory> DSIExtSqlDataEngine::MakePassdownHandlerFactory()
    {
        return nullptr;
    }

    std::unique_ptr<PushDownInfo> DSIExtSqlDataEngine::CreatePushDownInfo()
    {
        return std::make_unique<PushDownInfo>();
    }

    std::unique_ptr<DSIExtMetadataHelper> DSIExtSqlDataEngine::CreateMetadataHelper()
    {
        return nullptr;
    }

    std::unique_ptr<DSI::IQueryExecutor> DSIExtSqlDataEngine::CreateQueryExecutor(std::unique_ptr<AEStatements> in_statements)
    {
        KELVO_ASSERT(HasContext());
        auto executor = std::make_unique<DSIExtQueryExecutor>(std::move(in_statements), GetContext(), GetStatement()->GetLog());
        executor->PrepareResults();
        return executor;
    }

    void DSIExtSqlDataEngine::OnStartExecution(DSIExtExecutionContext*)
    {
    }

    void DSIExtSqlDataEngine::OnFinishExecution()
    {
    }

    DSIExtMetadataHelper* DSIExtSqlDataEngine::GetMetadataHelper()
    {
        if (!m_metadataHelper)
        {
            m_metadataHelper = CreateMetadataHelper();
        }
        if (!m_metadataHelper)
        {
            DSI::DSIExceptionUtilities::DSIThrowFunctionNotSupportedException();
        }
        return m_metadataHelper.get();
    }
}
