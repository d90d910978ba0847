#include "SQLEngine/AEProcessor/AETree/Boolean/AEExistsPredicate.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* EXISTS_UNIT = "AEExistsPredicate";

        std::unique_ptr<AENode> Relational(std::unique_ptr<AENode> in_operand)
        {
            if (in_operand && !in_operand->IsRelationalExpr())
            {
                PS_THROW_INVALID_ARG(EXISTS_UNIT);
            }
            return in_operand;
        }
    }

    AEExistsPredicate::AEExistsPredicate(std::unique_ptr<AENode> in_operand)
        : AEExistsPredicateBase(Relational(std::move(in_operand)))
    {
    }

    void AEExistsPredicate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitExistsPredicate(this);
    }

    AENode* AEExistsPredicate::Clone() const
    {
        return new AEExistsPredicate(*this);
    }

    Support::kelvo_wstring AEExistsPredicate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    void AEExistsPredicate::SetOperand(std::unique_ptr<AENode> in_operand)
    {
        AEExistsPredicateBase::SetOperand(Relational(std::move(in_operand)));
    }

    void AEExistsPredicate::GetDependencies(std::vector<AENode*>& /* io_dependencies */)
    {
    }
}
