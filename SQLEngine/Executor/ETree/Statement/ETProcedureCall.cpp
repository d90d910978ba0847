/*
 * Builds the statement node around a procedure operator, checking on construction that it really
 * is one, and exposes it as the node's only child.
 */
#include "SQLEngine/Executor/ETree/Statement/ETProcedureCall.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        std::unique_ptr<ETProcedure> AsProcedure(std::unique_ptr<ETRelationalExpr> in_operator)
        {
            // The node type check is what makes the static_cast below valid.
            if (!in_operator || (ET_NT_PROCEDURE != in_operator->GetNodeType()))
            {
                SETHROW_INVALID_ARG();
            }
            // Ownership moves from the base pointer to the derived one without a gap, as nothing
            // can throw after release().
            return std::unique_ptr<ETProcedure>(static_cast<ETProcedure*>(in_operator.release()));
        }
    }

    ETProcedureCall::ETProcedureCall(std::unique_ptr<ETRelationalExpr> in_procedure) : ETProcedureCall(AsProcedure(std::move(in_procedure)))
    {
    }

    ETProcedureCall::ETProcedureCall(std::unique_ptr<ETProcedure> in_procedure) : m_procedure(std::move(in_procedure))
    {
        // Reached with null only by direct callers; AsProcedure has already rejected it on the
        // other path.
        if (!m_procedure)
        {
            SETHROW_INVALID_ARG();
        }
    }

    // Defaulted here because the header only forward-declares ETProcedure, and deleting it needs
    // the full type.
    ETProcedureCall::~ETProcedureCall() = default;

    void ETProcedureCall::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETProcedureCall::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_procedure.get();
    }

    ETProcedure* ETProcedureCall::GetProcedure() const
    {
        KELVO_ASSERT_MSG(nullptr != m_procedure, "!m_procedure.IsNull()");
        return m_procedure.get();
    }
}
