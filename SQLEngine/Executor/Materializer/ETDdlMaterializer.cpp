/*
 * Builds executor statements for creating and dropping tables and indexes. Materialize lets the
 * statement node call back the matching Visit method, which stores its result in m_etDdlStatement,
 * and then moves that result out to the caller. Most visits just copy the node's properties into a
 * new statement; CREATE TABLE AS SELECT also materializes its query and derives the new table's
 * columns from it.
 */
#include "SQLEngine/Executor/Materializer/ETDdlMaterializer.h"

#include <vector>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/Statement/ETDDLStatements.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // The raw pointer carries no ownership, so the data engine context has to stay alive as
        // long as a statement that was given it.
        DSIExtDataEngineContext* DdlEngineContext(ETMaterializer& in_materializer)
        {
            const Support::SharedPtr<DSIExtExecutorContext>& executorContext = in_materializer.GetExecutorContext();
            KELVO_ASSERT_MSG(!executorContext.IsNull(), "m_executorContext");
            return executorContext->GetDataEngineContext().Get();
        }
    }

    ETDdlMaterializer::ETDdlMaterializer(ETMaterializer* in_materializer) : m_materializer(in_materializer)
    {
        if (nullptr == m_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETDdlMaterializer::~ETDdlMaterializer() = default;

    std::unique_ptr<ETStatement> ETDdlMaterializer::Materialize(AEStatement* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        in_node->AcceptVisitor(*this);
        // A visit that stores no statement is caught here; the move that follows leaves the member
        // empty, so a later call cannot pass on an old statement.
        KELVO_ASSERT_MSG(m_etDdlStatement, "!m_etDdlStatement.IsNull()");
        return std::move(m_etDdlStatement);
    }

    // Index statements carry the table object from the node and need no data engine context, in
    // contrast to the table statements.
    void ETDdlMaterializer::VisitCreateIndex(AECreateIndex* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        m_etDdlStatement = std::make_unique<ETCreateIndexStatement>(in_node->GetIndexName(), in_node->GetKeyColumns(), in_node->GetIndexType(),
                                                                    in_node->IsUnique(), in_node->GetTable());
    }

    void ETDdlMaterializer::VisitCreateTable(AECreateTable* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        m_etDdlStatement = std::make_unique<ETCreateTableStatement>(DdlEngineContext(*m_materializer), in_node->GetTableSpecification());
    }

    // The order matters: the query is materialized first because its operator supplies the column
    // count, names and types, and it is moved into the statement last, after the specification has
    // been built from it.
    void ETDdlMaterializer::VisitCreateTableAsSelect(AECreateTableAsSelect* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        DSIExtDataEngineContext* engineContext = DdlEngineContext(*m_materializer);
        // The null container means that there is no enclosing operator whose filters could be
        // offered to the query.
        std::unique_ptr<ETRelationalExpr> query = m_materializer->MaterializeRelationalExpr(in_node->GetOperand(), nullptr);
        ETMaterializerContext* context = m_materializer->GetMaterializerContext();
        KELVO_ASSERT_MSG(nullptr != context, "m_context");
        // The memory manager is obtained after the query's operators exist and goes into the same
        // statement as the query, which then owns both.
        std::unique_ptr<ETMemoryManager> memory = context->BuildETreeMemManager();

        // The new table's columns: the query's, named by the written list when there is one.
        const std::vector<Support::kelvo_wstring>& columnList = in_node->GetColumnNames();
        const std::uint16_t numColumns = query->GetColumnCount();
        // The loop indexes the written list by column number, so a list shorter than the query's
        // columns would be read past its end. An empty list is fine and keeps the query's own
        // names.
        KELVO_ASSERT_MSG(columnList.empty() || (numColumns <= columnList.size()), "columnList.empty() || (numColumns <= columnList.size())");
        auto columns = std::make_unique<DSI::DSIResultSetColumns>();
        for (std::uint16_t columnNum = 0; columnNum < numColumns; ++columnNum)
        {
            DSI::IColumn* source = query->GetColumn(columnNum);
            // The metadata is copied because the source column belongs to the query; renaming it
            // in place would change the query's own column.
            auto columnMetadata = std::make_unique<DSI::DSIColumnMetadata>(*source->GetColumnMetadata());
            if (!columnList.empty())
            {
                // Name and label are both replaced, so no trace of the query's naming remains. For
                // CREATE TABLE t (a, b) AS SELECT x, y the column x becomes a and y becomes b, by
                // position.
                columnMetadata->m_name = columnList[columnNum];
                columnMetadata->m_label = columnList[columnNum];
            }
            // The type is cloned for the same reason, which leaves the specification independent
            // of the query's lifetime.
            columns->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(source->GetMetadata()->Clone(), std::move(columnMetadata)));
        }
        Support::SharedPtr<TableSpecification> specification(
            new TableSpecification(in_node->GetCatalogName(), in_node->GetSchemaName(), in_node->GetTableName(), {}, std::move(columns)));
        // The statement shares the specification, takes over the query and its memory manager, and
        // gets the cancel flag by address, so the executor context must outlive the statement's
        // use of it.
        m_etDdlStatement = std::make_unique<ETCreateTableAsSelectStatement>(
            engineContext, specification, std::move(query), std::move(memory), &m_materializer->GetExecutorContext()->GetCancelFlag());
    }

    void ETDdlMaterializer::VisitDropIndex(AEDropIndex* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        m_etDdlStatement = std::make_unique<ETDropIndexStatement>(in_node->GetIndexName(), in_node->GetTable());
    }

    // The table is identified by catalog, schema and table name alone; no table object is taken
    // from the node, unlike in the index statements.
    void ETDdlMaterializer::VisitDropTable(AEDropTable* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        m_etDdlStatement = std::make_unique<ETDropTableStatement>(in_node->GetCatalogName(), in_node->GetSchemaName(), in_node->GetTableName(),
                                                                  DdlEngineContext(*m_materializer));
    }
}
