/*
 * Turns algebraic nodes into execution nodes by handing them to short-lived visitors and helpers,
 * and holds the state those share: the executor context, the operator hook and the materializer
 * context. A helper receives this object when it is built, so it can come back through the same
 * entry points for nested expressions. Materialize puts a new materializer context in place before
 * it dispatches a statement. For a query the relational tree is built first, and the memory
 * manager is then made from the scopes in the context, which uses that context up.
 */
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Statement/ETProcedureCall.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Statement/ETSetClause.h"
#include "SQLEngine/Executor/Materializer/ETBooleanExprMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETDdlMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETDmlMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"
#include "SQLEngine/Executor/Materializer/ETRelationalExprMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETStatementMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETValueExprMaterializer.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETMaterializer::ETMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext) :
        m_executorContext(in_executorContext)
    {
        KELVO_ASSERT_MSG(!m_executorContext.IsNull(), "in_context");
        const Support::SharedPtr<DSIExtDataEngineContext>& engineContext = m_executorContext->GetDataEngineContext();
        // Both parts are optional. Without a data engine context or a custom behavior provider the
        // hook stays null, and callers of GetOperatorHook get that null. The factory is kept as a
        // raw pointer and is not deleted here.
        if (!engineContext.IsNull() && (nullptr != engineContext->GetCustomBehaviorProvider()))
        {
            m_operatorHook = engineContext->GetCustomBehaviorProvider()->GetOperatorFunctorFactory();
        }
    }

    ETMaterializer::~ETMaterializer() = default;

    const Support::SharedPtr<DSIExtExecutorContext>& ETMaterializer::GetExecutorContext() const
    {
        KELVO_ASSERT_MSG(!m_executorContext.IsNull(), "m_executorContext");
        // Returned by reference to the member, so a caller that needs the context for longer than
        // this materializer lives must copy the shared pointer.
        return m_executorContext;
    }

    DSI::IConnection* ETMaterializer::GetConnection() const
    {
        return GetExecutorContext()->GetConnection();
    }

    Support::ILogger* ETMaterializer::GetLog() const
    {
        return GetExecutorContext()->GetLog();
    }

    void ETMaterializer::TakeContextFrom(ETMaterializer& io_other)
    {
        if (&io_other != this)
        {
            // The other materializer is left with a null context. MaterializeSeparately uses this
            // twice, once to lend the context to a second materializer and once to take it back.
            m_context = std::move(io_other.m_context);
        }
    }

    std::unique_ptr<ETStatement> ETMaterializer::Materialize(AEStatement* in_aet)
    {
        KELVO_ASSERT_MSG(nullptr != in_aet, "in_aet");
        // The old context goes: a tree built earlier owns its memory manager and keeps
        // nothing of it.
        m_context = std::make_unique<ETMaterializerContext>(GetExecutorContext().Get());
        ETStatementMaterializer visitor(this);
        return visitor.Materialize(in_aet);
    }

    std::unique_ptr<ETQuery> ETMaterializer::MaterializeQuery(AEQuery* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEQueryOperation* operation = in_node->GetOperand();
        KELVO_ASSERT_MSG(nullptr != operation, "queryOp");
        // The static_cast below depends on this test. A query operation that is not a relational
        // expression is rejected as an invalid argument.
        if (!operation->IsRelationalExpr())
        {
            SETHROW_INVALID_ARG();
        }
        // The container is null because nothing stands above the top of a query that could offer
        // it filters or a sort.
        std::unique_ptr<ETRelationalExpr> relation =
            MaterializeRelationalExpr(static_cast<AERelationalExpr*>(operation), nullptr);
        // A query materialized outside Materialize (a scalar subquery's own materializer)
        // still gets its memory scopes.
        if (!m_context)
        {
            m_context = std::make_unique<ETMaterializerContext>(GetExecutorContext().Get());
        }
        // Must come after the relation is complete. Building the manager closes the root scope, so
        // a consumer registered later would have no scope to go to.
        std::unique_ptr<ETMemoryManager> memory = m_context->BuildETreeMemManager();
        return std::make_unique<ETQuery>(std::move(relation), std::move(memory));
    }

    std::unique_ptr<ETStatement> ETMaterializer::MaterializeProcedureCall(AEProcedureCall* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // The procedure goes straight to the subclass's operation instead of through the
        // relational visitor, since it takes no push-down container. The call statement then owns
        // it, and no memory manager is built here.
        std::unique_ptr<ETProcedure> procedure = MaterializeProcedure(in_node->GetOperand());
        return std::make_unique<ETProcedureCall>(std::move(procedure));
    }

// Defines one entry point per item of the statement list. The static type of in_node selects the
// overload of ETDdlMaterializer::Materialize, so a statement added to the list in the header also
// needs an overload there.
#define ET_MATERIALIZER_DEFINE_DDL(in_entry, in_class)                                           \
    std::unique_ptr<ETStatement> ETMaterializer::Materialize##in_entry(in_class* in_node)         \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        ETDdlMaterializer materializer(this);                                                    \
        return materializer.Materialize(in_node);                                                \
    }
    // For example, the item X(DropTable, AEDropTable) yields MaterializeDropTable(AEDropTable*).
    // The data-changing list below is expanded in the same way over ETDmlMaterializer.
    ET_MATERIALIZER_DDL_STATEMENTS(ET_MATERIALIZER_DEFINE_DDL)
#define ET_MATERIALIZER_DEFINE_DML(in_entry, in_class)                                           \
    std::unique_ptr<ETStatement> ETMaterializer::Materialize##in_entry(in_class* in_node)         \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        ETDmlMaterializer materializer(this);                                                    \
        return materializer.Materialize(in_node);                                                \
    }
    ET_MATERIALIZER_DML_STATEMENTS(ET_MATERIALIZER_DEFINE_DML)
#undef ET_MATERIALIZER_DEFINE_DML
#undef ET_MATERIALIZER_DEFINE_DDL

    Support::SharedPtr<ETSetClause> ETMaterializer::MaterializeSetClause(AESetClause* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETDmlMaterializer materializer(this);
        return materializer.Materialize(in_node);
    }

    std::unique_ptr<ETSetClauseList> ETMaterializer::MaterializeSetClauseList(AESetClauseList* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        auto list = std::make_unique<ETSetClauseList>();
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            // The call is virtual, so a data engine's own MaterializeSetClause applies to the
            // clauses of a list too. The cast relies on the list holding nothing but AESetClause
            // children. An empty list gives an empty result, not null.
            list->AddNode(MaterializeSetClause(static_cast<AESetClause*>(in_node->GetChild(i))));
        }
        return list;
    }

    std::unique_ptr<ETRelationalExpr> ETMaterializer::MaterializeRelationalExpr(AERelationalExpr* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // The visitor carries the container along to the per-kind operations that accept one; for
        // Unpivot, whose operation has no such parameter, it is not passed on.
        ETRelationalExprMaterializer visitor(this, in_container);
        return visitor.Materialize(in_node);
    }

    ETValueExprPtr ETMaterializer::MaterializeValueExpr(AEValueExpr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Tested before any dispatch, so an addition known to be NULL becomes a single ETNull and
        // its operands are not materialized at all.
        if (in_node->IsNullValue())
        {
            return ETValueExprPtr(new ETNull());
        }
        ETValueExprMaterializer visitor(this);
        return visitor.Materialize(in_node);
    }

    ETValueListPtr ETMaterializer::MaterializeValueList(AEValueList* in_list)
    {
        KELVO_ASSERT_MSG(nullptr != in_list, "in_node");
        std::vector<ETValueExprPtr> elements;
        elements.reserve(in_list->GetSize());
        for (std::size_t i = 0; i < in_list->GetSize(); ++i)
        {
            AEValueExpr* element = in_list->GetElement(i);
            KELVO_ASSERT_MSG(nullptr != element, "in_node");
            // Elements go through the virtual MaterializeValueExpr, so NULL elements and a data
            // engine's replacements are treated as they are outside a list. An empty list gives an
            // empty ETValueList, not null.
            elements.push_back(MaterializeValueExpr(element));
        }
        return std::make_unique<ETValueList>(std::move(elements));
    }

    ETBooleanExprPtr ETMaterializer::MaterializeBooleanExpr(AEBooleanExpr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETBooleanExprMaterializer visitor(this);
        return visitor.Materialize(in_node);
    }

    ETBooleanExprPtr ETMaterializer::MaterializeBooleanExpr(
        AEBooleanExpr* in_node,
        const std::unordered_set<AEBooleanExpr*>& in_conjuncts)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETBooleanExprMaterializer visitor(this);
        // The set is keyed by node address, so it has to hold nodes of this very tree. A clone of
        // a conjunct, though equal in content, would not be found in it.
        return visitor.Materialize(in_node, in_conjuncts);
    }
}
