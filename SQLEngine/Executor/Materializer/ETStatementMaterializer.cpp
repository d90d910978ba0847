/*
 * Dispatches a statement to the matching method of ETMaterializer through the visitor pattern.
 * Materialize names the statement in the executor context, lets it call back the Visit method for
 * its kind, and returns the execution statement which that method left in the shared member. Code
 * that runs during the visit, such as the screening of index rows, reads the current statement
 * from the context.
 */
#include "SQLEngine/Executor/Materializer/ETStatementMaterializer.h"

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETStatementMaterializer::ETStatementMaterializer(ETMaterializer* in_materializer) : m_materializer(in_materializer)
    {
        if (nullptr == m_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETStatementMaterializer::~ETStatementMaterializer() = default;

    std::unique_ptr<ETStatement> ETStatementMaterializer::Materialize(AEStatement* in_statement)
    {
        if (nullptr == in_statement)
        {
            SETHROW_INVALID_ARG();
        }
        DSIExtExecutorContext* context = m_materializer->GetExecutorContext().Get();
        context->SetCurrentlyMaterializingStatement(in_statement);
        try
        {
            in_statement->AcceptVisitor(*this);
        }
        catch (...)
        {
            context->SetCurrentlyMaterializingStatement(nullptr);
            // Drops a statement the visit may already have stored, so nothing of a failed run is
            // left behind.
            m_etStatement.reset();
            throw;
        }
        context->SetCurrentlyMaterializingStatement(nullptr);
        KELVO_ASSERT_MSG(m_etStatement, "!m_etStatement.IsNull()");
        return std::move(m_etStatement);
    }

// Expands to one forwarding Visit method per entry of ET_MATERIALIZER_STATEMENTS, so each entry
// needs a Materialize method of the same name.
#define ET_STATEMENT_VISIT(in_entry, in_class)                                                   \
    void ETStatementMaterializer::Visit##in_entry(in_class* in_node)                             \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        m_etStatement = m_materializer->Materialize##in_entry(in_node);                          \
    }
    ET_MATERIALIZER_STATEMENTS(ET_STATEMENT_VISIT)
#undef ET_STATEMENT_VISIT

    void ETStatementMaterializer::VisitMerge(AEMerge* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // The exception passes through the catch block of Materialize, which clears the context
        // before the caller sees it.
        SETHROW_INVALID_OPR("VisitMerge");
    }

    void ETStatementMaterializer::VisitQuery(AEQuery* in_node)
    {
        m_etStatement = m_materializer->MaterializeQuery(in_node);
    }
}
