#include "SQLEngine/AEProcessor/AEOptimizer/AECNFWalker.h"

#include <vector>

#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* CNF_WALKER_UNIT = "SQLEngine/AEProcessor/AEOptimizer/AECNFWalker";

        bool IsAnd(const AENode* in_node)
        {
            return AE_NT_BX_AND == in_node->GetNodeType();
        }

        AEBinaryBooleanExpr* AsAnd(AENode* in_node)
        {
            return in_node->GetAsBooleanExpr()->GetAsBinaryBooleanExpr();
        }

        AEBooleanExpr* FindLeftMostClause(AEBooleanExpr* in_node)
        {
            AEBooleanExpr* leftMost = in_node;
            KELVO_ASSERT(leftMost);
            while (IsAnd(leftMost))
            {
                leftMost = AsAnd(leftMost)->GetLeftOperand();
                KELVO_ASSERT(leftMost);
            }
            return leftMost;
        }

        bool IsLeftChild(AEBinaryBooleanExpr* in_parent, AEBooleanExpr* in_child)
        {
            KELVO_ASSERT(in_parent);
            KELVO_ASSERT(in_child);
            KELVO_ASSERT(in_child->GetParent() == in_parent);
            return in_parent->GetLeftOperand() == in_child;
        }
    }

    std::vector<AEBooleanExpr*> AEGetChainOperands(AEBooleanExpr* in_chain, AENodeType in_connective)
    {
        KELVO_ASSERT(in_chain);
        std::vector<AEBooleanExpr*> operands;
        std::vector<AEBooleanExpr*> pending{in_chain};
        while (!pending.empty())
        {
            AEBooleanExpr* node = pending.back();
            pending.pop_back();
            if (in_connective != node->GetNodeType())
            {
                operands.push_back(node);
                continue;
            }
            AEBinaryBooleanExpr* connective = node->GetAsBinaryBooleanExpr();
            KELVO_ASSERT(connective);
            pending.push_back(connective->GetRightOperand());
            pending.push_back(connective->GetLeftOperand());
        }
        return operands;
    }

    AECNFWalker::AECNFWalker(AEBooleanExprPtr* io_condition) : m_condition(io_condition)
    {
        if ((nullptr == m_condition) || !*m_condition)
        {
            PS_THROW_INVALID_ARG(CNF_WALKER_UNIT);
        }
        m_nextClause = FindLeftMostClause(m_condition->get());
    }

    std::uint32_t AECNFWalker::GetClauseCount() const
    {
        return *m_condition ? static_cast<std::uint32_t>(AEGetChainOperands(m_condition->get(), AE_NT_BX_AND).size()) : 0;
    }

    AEBooleanExpr* AECNFWalker::GetNextClause()
    {
        if (nullptr == m_nextClause)
        {
            PS_THROW_INVALID_OPR("GetNextClause", CNF_WALKER_UNIT);
        }
        m_curClause = m_nextClause;
        m_nextClause = nullptr;
        PrepareNextClause();
        return m_curClause;
    }

    void AECNFWalker::PrepareNextClause()
    {
        const AENode* rootParent = (*m_condition)->GetParent();
        AENode* from = m_curClause;
        AENode* parent = from->GetParent();
        while ((parent != rootParent) && (nullptr != parent))
        {
            KELVO_ASSERT(AE_NT_BX_AND == parent->GetNodeType());
            AEBinaryBooleanExpr* andNode = AsAnd(parent);
            if (andNode->GetRightOperand() != from)
            {
                m_nextClause = FindLeftMostClause(andNode->GetRightOperand());
                return;
            }
            from = parent;
            parent = parent->GetParent();
        }
    }

    AEBooleanExprPtr AECNFWalker::RemoveCurClause()
    {
        if (nullptr == m_curClause)
        {
            PS_THROW_INVALID_OPR("RemoveCurClause", CNF_WALKER_UNIT);
        }
        AEBooleanExpr* clause = m_curClause;
        m_curClause = nullptr;
        if (clause == m_condition->get())
        {
            return std::move(*m_condition);
        }

        AEBinaryBooleanExpr* andNode = AsAnd(clause->GetParent());
        const bool clauseIsLeft = IsLeftChild(andNode, clause);
        AENode* andParent = andNode->GetParent();
        const bool andIsRoot = (andNode == m_condition->get());
        // Where the AND stands is found before anything is taken, so that a refusal leaves the
        // condition whole.
        bool andIsLeft = false;
        if (!andIsRoot)
        {
            KELVO_ASSERT(andParent && IsAnd(andParent));
            andIsLeft = IsLeftChild(AsAnd(andParent), andNode);
        }

        AEBooleanExprPtr taken = clauseIsLeft ? andNode->TakeLeftOperand() : andNode->TakeRightOperand();
        AEBooleanExprPtr sibling = clauseIsLeft ? andNode->TakeRightOperand() : andNode->TakeLeftOperand();
        if (andIsRoot)
        {
            sibling->SetParent(andParent);
            *m_condition = std::move(sibling);
            return taken;
        }
        AEBinaryBooleanExpr* grandParent = AsAnd(andParent);
        AEBooleanExprPtr emptied = andIsLeft ? grandParent->TakeLeftOperand() : grandParent->TakeRightOperand();
        if (andIsLeft)
        {
            grandParent->SetLeftOperand(std::move(sibling));
        }
        else
        {
            grandParent->SetRightOperand(std::move(sibling));
        }
        return taken;
    }

    void AECNFWalker::RemoveAllClauses()
    {
        m_condition->reset();
        m_curClause = nullptr;
        m_nextClause = nullptr;
    }

    void AECNFWalker::Reset()
    {
        m_curClause = nullptr;
        m_nextClause = *m_condition ? FindLeftMostClause(m_condition->get()) : nullptr;
    }
}
