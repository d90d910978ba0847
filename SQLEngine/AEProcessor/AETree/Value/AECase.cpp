/*
 * Builds and types both forms of CASE: the searched one, whose WHEN clauses hold conditions, and
 * the simple one, which compares one operand with each WHEN value. Both derive their result type
 * from the THEN results and the ELSE when built, and again when an ELSE is set. The simple form
 * also works out a comparison type for each clause and hands the clause a copy. A case value
 * reference finds its value by walking up the parent links, so those links must be right whenever
 * a child is installed, taken out or outlives its CASE.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;

    namespace
    {
        constexpr const char* WHEN_CLAUSE_UNIT = "AEWhenClause";
        constexpr const char* SEARCHED_CASE_UNIT = "AESearchedCase";
        constexpr const char* SIMPLE_CASE_UNIT = "AESimpleCase";

        /// The THEN result of a WHEN clause node of either form.
        const AEValueExpr* ThenResult(const AENode* in_clause)
        {
            KELVO_ASSERT_MSG(in_clause, "in_node");
            // Child 1 is the THEN operand in both clause forms; child 0 is the condition or the
            // value to compare, so the same code serves either list.
            return in_clause->GetChild(1)->GetAsValueExpr();
        }

        // Tests the kind of node, not whether the value may be null at run time: a nullable column
        // still counts as a typed branch.
        bool IsNullBranch(const AEValueExpr* in_branch)
        {
            KELVO_ASSERT_MSG(in_branch, "in_node");
            return AE_NT_VX_NULL == in_branch->GetNodeType();
        }

        /// The common type of the results: NULL branches count only when every branch is one.
        void ComputeResultMetadata(
            const AEValueList& in_whenClauses,
            const AEValueExpr* in_elseClause,
            ICoercionHandler& in_handler,
            std::unique_ptr<SqlTypeMetadata>& out_type,
            std::unique_ptr<DSI::DSIColumnMetadata>& out_colMetadata)
        {
            // THEN results go in clause order with the ELSE last, which is the order the coercion
            // sees them in.
            std::vector<const AEValueExpr*> branches;
            branches.reserve(in_whenClauses.GetSize() + 1);
            for (std::size_t index = 0; index < in_whenClauses.GetSize(); ++index)
            {
                branches.push_back(ThenResult(in_whenClauses.GetElement(index)));
            }
            if (nullptr != in_elseClause)
            {
                branches.push_back(in_elseClause);
            }
            // With neither a clause nor an ELSE there would be no branch to take a type from, and
            // front() below needs one.
            KELVO_ASSERT_MSG(!branches.empty(), "numWhenClauses > 0");
            std::vector<const DSI::IColumn*> kept;
            for (const AEValueExpr* branch : branches)
            {
                if (!IsNullBranch(branch))
                {
                    kept.push_back(branch);
                }
            }
            // When every branch is NULL, the first stands for all of them and the result takes
            // that node's own type.
            if (kept.empty())
            {
                kept.push_back(branches.front());
            }
            // One remaining branch needs no coercion. For THEN NULL ELSE x, branches holds two
            // entries and kept holds x alone, so the result has exactly the type of x.
            if (1 == kept.size())
            {
                out_type = kept.front()->GetMetadata()->Clone();
                out_colMetadata = kept.front()->GetColumnMetadata()->Clone();
                // The flag is set on the clone, so the branch's own column metadata keeps its
                // name.
                out_colMetadata->m_unnamed = true;
                return;
            }
            // Two or more typed branches are combined like the columns of a union. THEN 1, THEN
            // NULL, ELSE 2.5 leaves 1 and 2.5 to be coerced; the NULL has no say.
            AEMetadataUtils::CoerceMetadataForUnion(in_handler, kept, out_type, out_colMetadata);
        }

        // The node kind is tested first, so the literal type is asked of literal nodes only.
        bool IsCharacterLiteral(const AEValueExpr& in_value)
        {
            return (AE_NT_VX_LITERAL == in_value.GetNodeType()) && (PS_LITERAL_CHARSTR == in_value.GetAsLiteral()->GetLiteralType());
        }

        /// Installs an optional child of a CASE.
        void SetChild(AEValueExprPtr& io_slot, AEValueExprPtr in_child, AENode* in_owner, const char* in_operation, const char* in_unit)
        {
            // A null child is a bad argument here; leaving out an ELSE is expressed by not calling
            // the setter.
            if (in_child.IsNull())
            {
                PS_THROW_INVALID_ARG(in_unit);
            }
            // An occupied slot is refused, not overwritten: to replace a child, the caller takes
            // the old one out first.
            if (!io_slot.IsNull())
            {
                PS_THROW_INVALID_OPR(in_operation, in_unit);
            }
            // The parent is set before the move, because in_child no longer refers to the child
            // afterwards.
            in_child->SetParent(in_owner);
            io_slot = std::move(in_child);
        }

        // Empties the slot and passes the child to the caller; an empty slot throws under the name
        // of the calling operation.
        AEValueExprPtr TakeChild(AEValueExprPtr& io_slot, const AENode* in_owner, const char* in_operation, const char* in_unit)
        {
            if (io_slot.IsNull())
            {
                PS_THROW_INVALID_OPR(in_operation, in_unit);
            }
            AEValueExprPtr taken = std::move(io_slot);
            // Assigning a fresh pointer makes the slot null for certain, which the IsNull tests
            // elsewhere rely on.
            io_slot = AEValueExprPtr();
            // Values can be shared, so another node may have become the parent since; the link is
            // cleared only if it still points here.
            if (taken->GetParent() == in_owner)
            {
                taken->SetParent(nullptr);
            }
            return taken;
        }

        // The pointer returned is borrowed from the slot. An empty slot throws, so callers that
        // can do without the child have to test for it first.
        AEValueExpr* GetPresent(const AEValueExprPtr& in_slot, const char* in_operation, const char* in_unit)
        {
            if (in_slot.IsNull())
            {
                PS_THROW_INVALID_OPR(in_operation, in_unit);
            }
            return in_slot.Get();
        }

        // Null clones to null, so a CASE without an ELSE can be cloned with no special case. The
        // downcast relies on a value node cloning to a value node.
        AEValueExprPtr CloneValue(const AEValueExprPtr& in_value)
        {
            if (in_value.IsNull())
            {
                return AEValueExprPtr();
            }
            return AEValueExprPtr(static_cast<AEValueExpr*>(in_value->Clone()));
        }

        // The list must not be null; the CASE constructors assert that they were given one.
        std::unique_ptr<AEValueList> CloneList(const std::unique_ptr<AEValueList>& in_list)
        {
            return std::unique_ptr<AEValueList>(in_list->CloneList());
        }

        // Used by the destructors. A child held elsewhere can outlive the CASE and would otherwise
        // keep a parent pointer to a destroyed node.
        void ReleaseChild(const AEValueExprPtr& in_child, const AENode* in_owner)
        {
            if (!in_child.IsNull() && (in_child->GetParent() == in_owner))
            {
                in_child->SetParent(nullptr);
            }
        }
    }

    AESimpleWhenClause::AESimpleWhenClause(AEValueExprPtr in_whenOperand, AEValueExprPtr in_thenOperand)
        : AESimpleWhenClauseBase(std::move(in_whenOperand), std::move(in_thenOperand))
    {
    }

    // Copies the two operands through the base but not the comparison type. A cloned clause
    // therefore has none until a simple CASE is built around it and sets one.
    AESimpleWhenClause::AESimpleWhenClause(const AESimpleWhenClause& in_other) : AESimpleWhenClauseBase(in_other)
    {
    }

    AESimpleWhenClause::~AESimpleWhenClause() = default;

    void AESimpleWhenClause::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSimpleWhenClause(this);
    }

    AENode* AESimpleWhenClause::Clone() const
    {
        return new AESimpleWhenClause(*this);
    }

    kelvo_wstring AESimpleWhenClause::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_SIMPLE_WHEN_CLAUSE));
    }

    // Only the THEN result is listed, since the clause's type comes from it; the WHEN value
    // affects the comparison type, which the CASE works out.
    void AESimpleWhenClause::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_right.Get());
    }

    // The clause stores no result type of its own. Reading through to the THEN operand means a
    // later change of that operand's type shows here at once.
    SqlTypeMetadata* AESimpleWhenClause::GetMetadata() const
    {
        return m_right->GetMetadata();
    }

    DSI::DSIColumnMetadata* AESimpleWhenClause::GetColumnMetadata() const
    {
        return m_right->GetColumnMetadata();
    }

    // Throws until the owning simple CASE has typed the clause, which it does at the end of its
    // InitializeMetadata.
    SqlTypeMetadata* AESimpleWhenClause::GetComparisonMetadata() const
    {
        if (!m_comparisonMetadata)
        {
            PS_THROW_INVALID_OPR("GetComparisonMetadata", WHEN_CLAUSE_UNIT);
        }
        return m_comparisonMetadata.get();
    }

    void AESimpleWhenClause::SetComparisonMetadata(const SqlTypeMetadata& in_metadata)
    {
        // The clause keeps its own copy, so it stays valid when the CASE later replaces its list
        // of comparison types.
        m_comparisonMetadata = in_metadata.Clone();
    }

    AESearchedWhenClause::AESearchedWhenClause(AEBooleanExprPtr in_condition, AEValueExprPtr in_thenOperand)
        : AESearchedWhenClauseBase(std::move(in_condition), std::move(in_thenOperand))
    {
    }

    void AESearchedWhenClause::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSearchedWhenClause(this);
    }

    AENode* AESearchedWhenClause::Clone() const
    {
        return new AESearchedWhenClause(*this);
    }

    kelvo_wstring AESearchedWhenClause::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_SEARCHED_WHEN_CLAUSE));
    }

    // The condition is left out because it has no part in the type of the clause, which is that of
    // the THEN result.
    void AESearchedWhenClause::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_right.Get());
    }

    SqlTypeMetadata* AESearchedWhenClause::GetMetadata() const
    {
        return m_right->GetMetadata();
    }

    DSI::DSIColumnMetadata* AESearchedWhenClause::GetColumnMetadata() const
    {
        return m_right->GetColumnMetadata();
    }

    // Takes a snapshot of the value's types, used as long as the reference cannot find its value
    // through its parents. in_readsElse chooses between the THEN of the enclosing clause and the
    // ELSE of the enclosing CASE.
    AECaseValueRef::AECaseValueRef(const AEValueExpr& in_value, bool in_readsElse) : m_readsElse(in_readsElse)
    {
        SetTypeMetadata(in_value.GetMetadata()->Clone());
        m_colMetadata = in_value.GetColumnMetadata()->Clone();
        m_colMetadata->m_unnamed = true;
        SetContainsParameter(in_value.ContainsParameter());
    }

    void AECaseValueRef::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCaseValueRef(this);
    }

    AENode* AECaseValueRef::Clone() const
    {
        return new AECaseValueRef(*this);
    }

    kelvo_wstring AECaseValueRef::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_CASE_VALUE_REF)) + kelvo_wstring(m_readsElse ? u": ELSE" : u": THEN");
    }

    bool AECaseValueRef::IsEqual(const AENode* in_another) const
    {
        // The downcast comes after the base comparison and depends on it to have turned away nodes
        // of another kind.
        return AENode::IsEqual(in_another) && (static_cast<const AECaseValueRef*>(in_another)->m_readsElse == m_readsElse);
    }

    // Looks the value up on each call and stores no pointer, so it follows the tree when the THEN
    // or ELSE is replaced. The nearest enclosing match wins: inside nested searched CASEs, the
    // reference belongs to the innermost one. Simple CASEs and their clauses are passed over.
    AEValueExpr* AECaseValueRef::GetValue() const
    {
        for (AENode* node = GetParent(); nullptr != node; node = node->GetParent())
        {
            const AENodeType type = node->GetNodeType();
            if (!m_readsElse && (AE_NT_VX_SEARCHED_WHEN_CLAUSE == type))
            {
                return node->GetAsValueExpr()->GetAsSearchedWhenClause()->GetRightOperand();
            }
            if (m_readsElse && (AE_NT_VX_SEARCHED_CASE == type))
            {
                AESearchedCase* owner = node->GetAsValueExpr()->GetAsSearchedCase();
                // GetElseClause throws on an empty slot, hence the test. A CASE without an ELSE
                // ends the search with null; an outer CASE is not tried.
                return owner->HasElseClause() ? owner->GetElseClause() : nullptr;
            }
        }
        // Reached when the reference is not below a matching clause or CASE, for instance before
        // it is put into a tree.
        return nullptr;
    }

    SqlTypeMetadata* AECaseValueRef::GetMetadata() const
    {
        const AEValueExpr* value = GetValue();
        // The value's current type is preferred; the stored one serves while no value can be
        // found.
        return (nullptr != value) ? value->GetMetadata() : AEValueExpr::GetMetadata();
    }

    DSI::DSIColumnMetadata* AECaseValueRef::GetColumnMetadata() const
    {
        const AEValueExpr* value = GetValue();
        return (nullptr != value) ? value->GetColumnMetadata() : AEValueExpr::GetColumnMetadata();
    }

    // Renews the stored type and parameter flag; with no value in reach, both stay as they are.
    void AECaseValueRef::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        // The value's types as they are now (a parameter value may have been typed since).
        if (const AEValueExpr* value = GetValue())
        {
            SetTypeMetadata(value->GetMetadata()->Clone());
            SetContainsParameter(value->ContainsParameter());
        }
    }

    // The ELSE may be null, the list and the handler may not. The handler is a plain pointer that
    // is passed on to clones and not freed here, so it must outlive them all.
    AESearchedCase::AESearchedCase(std::unique_ptr<AEValueList> in_whenClauseList, AEValueExprPtr in_elseClause, ICoercionHandler* in_coercionHandler)
        : m_whenClauses(std::move(in_whenClauseList)), m_elseClause(std::move(in_elseClause)), m_coercionHandler(in_coercionHandler)
    {
        KELVO_ASSERT_MSG(m_whenClauses, "!in_whenClauseList.IsNull()");
        KELVO_ASSERT_MSG(m_coercionHandler, "in_coercionHandler");
        m_whenClauses->SetParent(this);
        if (!m_elseClause.IsNull())
        {
            m_elseClause->SetParent(this);
        }
        // Typing comes last because it reads the list, the ELSE and the handler from the members.
        InitializeMetadata();
    }

    AESearchedCase::~AESearchedCase()
    {
        // Only the ELSE needs its parent link cleared, being possibly shared; the list is held by
        // this node alone and goes with it.
        ReleaseChild(m_elseClause, this);
    }

    void AESearchedCase::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSearchedCase(this);
    }

    AENode* AESearchedCase::Clone() const
    {
        // Cloning runs the normal constructor, so the copy's types are computed afresh from the
        // cloned children and not copied.
        return new AESearchedCase(CloneList(m_whenClauses), CloneValue(m_elseClause), m_coercionHandler);
    }

    kelvo_wstring AESearchedCase::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_SEARCHED_CASE));
    }

    std::uint32_t AESearchedCase::GetChildCount() const
    {
        return m_elseClause.IsNull() ? 1U : 2U;
    }

    // Index 0 is the list of clauses as one node and index 1 the ELSE, which counts as a child
    // only while it is present.
    const AENode* AESearchedCase::GetChild(std::uint32_t in_index) const
    {
        KELVO_ASSERT_MSG(in_index < (m_elseClause.IsNull() ? 1u : 2u), "in_index < (m_elseClause.IsNull() ? 1u : 2u)");
        if (0 == in_index)
        {
            return m_whenClauses.get();
        }
        return m_elseClause.Get();
    }

    AENode* AESearchedCase::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AESearchedCase*>(this)->GetChild(in_index));
    }

    void AESearchedCase::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_whenClauses.get());
        if (!m_elseClause.IsNull())
        {
            io_dependencies.push_back(m_elseClause.Get());
        }
    }

    AEValueExpr* AESearchedCase::GetElseClause() const
    {
        return GetPresent(m_elseClause, "GetElseClause", SEARCHED_CASE_UNIT);
    }

    void AESearchedCase::SetElseClause(AEValueExprPtr in_elseClause)
    {
        SetChild(m_elseClause, std::move(in_elseClause), this, "SetElseClause", SEARCHED_CASE_UNIT);
        // A new ELSE can change the result type: with THEN 1 alone the type is that of 1, and
        // after ELSE 2.5 is set it is the common type of both.
        InitializeMetadata();
    }

    // The result type is not recomputed here; it still reflects the ELSE taken out until the next
    // SetElseClause.
    AEValueExprPtr AESearchedCase::TakeElseClause()
    {
        return TakeChild(m_elseClause, this, "TakeElseClause", SEARCHED_CASE_UNIT);
    }

    // Works into locals and assigns at the end, so if a coercion throws, the node keeps the types
    // it had.
    void AESearchedCase::InitializeMetadata()
    {
        std::unique_ptr<SqlTypeMetadata> type;
        std::unique_ptr<DSI::DSIColumnMetadata> colMetadata;
        ComputeResultMetadata(*m_whenClauses, m_elseClause.Get(), *m_coercionHandler, type, colMetadata);
        SetTypeMetadata(std::move(type));
        m_colMetadata = std::move(colMetadata);
    }

    AESimpleCase::AESimpleCase(
        AEValueExprPtr in_caseOperand,
        std::unique_ptr<AEValueList> in_whenClauseList,
        AEValueExprPtr in_elseClause,
        ICoercionHandler* in_coercionHandler)
        : m_caseOperand(std::move(in_caseOperand)),
          m_whenClauses(std::move(in_whenClauseList)),
          m_elseClause(std::move(in_elseClause)),
          m_coercionHandler(in_coercionHandler)
    {
        // Operand, clause list and handler are all required; only the ELSE is optional. Typing
        // follows once the members and parent links are in place.
        KELVO_ASSERT_MSG(!m_caseOperand.IsNull(), "!in_caseOperand.IsNull()");
        KELVO_ASSERT_MSG(m_whenClauses, "!in_whenClauseList.IsNull()");
        KELVO_ASSERT_MSG(m_coercionHandler, "in_coercionHandler");
        m_caseOperand->SetParent(this);
        m_whenClauses->SetParent(this);
        if (!m_elseClause.IsNull())
        {
            m_elseClause->SetParent(this);
        }
        InitializeMetadata();
    }

    AESimpleCase::~AESimpleCase()
    {
        // Operand and ELSE may both be held elsewhere, so each is detached if this node is still
        // its parent.
        ReleaseChild(m_caseOperand, this);
        ReleaseChild(m_elseClause, this);
    }

    void AESimpleCase::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSimpleCase(this);
    }

    AENode* AESimpleCase::Clone() const
    {
        // The constructor called here also gives each cloned clause its comparison type, which the
        // clause's own copy does not carry over.
        return new AESimpleCase(CloneValue(m_caseOperand), CloneList(m_whenClauses), CloneValue(m_elseClause), m_coercionHandler);
    }

    kelvo_wstring AESimpleCase::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_SIMPLE_CASE));
    }

    std::uint32_t AESimpleCase::GetChildCount() const
    {
        return m_elseClause.IsNull() ? 2U : 3U;
    }

    const AENode* AESimpleCase::GetChild(std::uint32_t in_index) const
    {
        // The optional ELSE comes last, so the operand stays at 0 and the clause list at 1 whether
        // or not there is one.
        switch (in_index)
        {
            case 0:
                return m_caseOperand.Get();
            case 1:
                return m_whenClauses.get();
            case 2:
                if (!m_elseClause.IsNull())
                {
                    return m_elseClause.Get();
                }
                // Index 2 without an ELSE is treated like any other index out of range and reaches
                // the throw below.
                break;
            default:
                break;
        }
        PS_THROW_INVALID_ARG(SIMPLE_CASE_UNIT);
    }

    AENode* AESimpleCase::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AESimpleCase*>(this)->GetChild(in_index));
    }

    void AESimpleCase::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        // The operand can be missing for a while after TakeCaseOperand, so it is tested although
        // the constructor requires it.
        if (!m_caseOperand.IsNull())
        {
            io_dependencies.push_back(m_caseOperand.Get());
        }
        io_dependencies.push_back(m_whenClauses.get());
        if (!m_elseClause.IsNull())
        {
            io_dependencies.push_back(m_elseClause.Get());
        }
    }

    // Computes both the comparison types and the result type again from the children's present
    // types. The case operand must be in place.
    void AESimpleCase::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        InitializeMetadata();
    }

    AEValueExpr* AESimpleCase::GetElseClause() const
    {
        return GetPresent(m_elseClause, "GetElseClause", SIMPLE_CASE_UNIT);
    }

    AEValueExpr* AESimpleCase::GetCaseOperand() const
    {
        return GetPresent(m_caseOperand, "GetCaseOperand", SIMPLE_CASE_UNIT);
    }

    void AESimpleCase::SetElseClause(AEValueExprPtr in_elseClause)
    {
        SetChild(m_elseClause, std::move(in_elseClause), this, "SetElseClause", SIMPLE_CASE_UNIT);
        // Retyping reads the case operand through GetCaseOperand, which throws on an empty slot.
        // If both children were taken out, the operand has to go back before the ELSE.
        InitializeMetadata();
    }

    void AESimpleCase::SetCaseOperand(AEValueExprPtr in_caseOperand)
    {
        SetChild(m_caseOperand, std::move(in_caseOperand), this, "SetCaseOperand", SIMPLE_CASE_UNIT);
        // Each clause is compared with this operand, so a new one means a new comparison type for
        // every clause.
        InitializeMetadata();
    }

    AEValueExprPtr AESimpleCase::TakeElseClause()
    {
        return TakeChild(m_elseClause, this, "TakeElseClause", SIMPLE_CASE_UNIT);
    }

    // The comparison types stay as they were for the old operand until SetCaseOperand computes
    // them again.
    AEValueExprPtr AESimpleCase::TakeCaseOperand()
    {
        return TakeChild(m_caseOperand, this, "TakeCaseOperand", SIMPLE_CASE_UNIT);
    }

    // The index is the clause's position in the WHEN list. The pointer is borrowed and is replaced
    // whenever the CASE is typed again.
    const SqlTypeMetadata* AESimpleCase::GetComparisonMetadata(std::size_t in_clause) const
    {
        if (in_clause >= m_comparisonMetadata.size())
        {
            PS_THROW_INVALID_ARG(SIMPLE_CASE_UNIT);
        }
        return m_comparisonMetadata[in_clause].get();
    }

    const SqlTypeMetadata* AESimpleCase::GetWhenCommonMetadata()
    {
        // A separate flag records that the work is done, because null is itself a valid result: it
        // means no WHEN value had a type to offer. The first answer is kept for later calls.
        if (m_whenCommonComputed)
        {
            return m_whenCommonMetadata.get();
        }
        // The case operand is compared with each WHEN value: the common type of those values
        // is what a parameter case operand can be compared with. Parameter values have no
        // type to give (they would ask the case operand back).
        std::unique_ptr<SqlTypeMetadata> common;
        bool allCharLiterals = false;
        for (std::size_t index = 0; index < m_whenClauses->GetSize(); ++index)
        {
            const AEValueExpr& value = *m_whenClauses->GetElement(index)->GetChild(0)->GetAsValueExpr();
            // For WHEN 1, WHEN ?, WHEN 2.5 the parameter is skipped and the common type is that of
            // 1 and 2.5.
            if (AEUtils::IsParameterOrNegatedParameter(&value))
            {
                continue;
            }
            const bool isCharLiteral = IsCharacterLiteral(value);
            const SqlTypeMetadata& type = *value.GetMetadata();
            // The first typed value seeds the running type and flag, then goes through the same
            // coercion below against its own copy.
            if (!common)
            {
                common = type.Clone();
                allCharLiterals = isCharLiteral;
            }
            std::unique_ptr<SqlTypeMetadata> next = m_coercionHandler->CoerceComparisonType(&type, common.get());
            // Null from the handler means it has no answer for this pair, and the engine's own
            // rules decide.
            if (!next)
            {
                next = AEMetadataUtils::CoerceTypeMetadataForComparison(type, *common, isCharLiteral, allCharLiterals);
            }
            // The old common type is an input to both coercions above, so it is replaced only
            // after they are done.
            common = std::move(next);
            // Stays true only while every value so far is a character literal: for 'a', 'b', then
            // a column, it goes true, true, false, and no later literal turns it back.
            allCharLiterals = allCharLiterals && isCharLiteral;
        }
        m_whenCommonMetadata = std::move(common);
        m_whenCommonComputed = true;
        return m_whenCommonMetadata.get();
    }

    void AESimpleCase::InitializeMetadata()
    {
        const std::size_t count = m_whenClauses->GetSize();
        KELVO_ASSERT_MSG(count > 0, "numWhenClauses > 0");
        // Throws here if the operand has been taken out, before anything has been changed.
        const AEValueExpr& operand = *GetCaseOperand();
        // One slot per clause, filled by position, so entry i belongs to WHEN clause i.
        std::vector<std::unique_ptr<SqlTypeMetadata>> comparisonTypes(count);
        std::vector<std::unique_ptr<DSI::DSIColumnMetadata>> comparisonColumns(count);
        for (std::size_t index = 0; index < count; ++index)
        {
            const AEValueExpr& value = *m_whenClauses->GetElement(index)->GetChild(0)->GetAsValueExpr();
            std::unique_ptr<SqlTypeMetadata> type = m_coercionHandler->CoerceComparisonType(operand.GetMetadata(), value.GetMetadata());
            if (!type)
            {
                // Without an answer from the handler, WHEN NULL is compared in the operand's own
                // type, and other values go through the engine's comparison rules. CASE c WHEN 1
                // WHEN NULL thus yields the common type of c and 1, then the type of c.
                type = (AE_NT_VX_NULL == value.GetNodeType()) ? operand.GetMetadata()->Clone()
                                                                : AEMetadataUtils::CoerceTypeMetadataForComparison(operand, value);
            }
            // Starts from a copy of the operand's column metadata, which the handler may adjust
            // before the engine's rules are applied for the chosen type.
            std::unique_ptr<DSI::DSIColumnMetadata> column = operand.GetColumnMetadata()->Clone();
            m_coercionHandler->CoerceComparisonColumnMetadata(operand.GetColumnMetadata(), value.GetColumnMetadata(), column.get());
            AEMetadataUtils::CoerceColumnMetadata(
                AE_COMPARISON_OPERATION, type->GetSqlType(), !type->IsUnsigned(), *operand.GetColumnMetadata(), *value.GetColumnMetadata(), *column);
            // The type is moved away only now, since the column coercion above still reads its SQL
            // type and sign.
            comparisonTypes[index] = std::move(type);
            comparisonColumns[index] = std::move(column);
        }
        // Only once every comparison is typed does anything change.
        std::unique_ptr<SqlTypeMetadata> resultType;
        std::unique_ptr<DSI::DSIColumnMetadata> resultColumn;
        ComputeResultMetadata(*m_whenClauses, m_elseClause.Get(), *m_coercionHandler, resultType, resultColumn);
        // The locals are empty after these moves, so the loop below reads the types back from the
        // member.
        m_comparisonMetadata = std::move(comparisonTypes);
        m_comparisonColMetadata = std::move(comparisonColumns);
        for (std::size_t index = 0; index < count; ++index)
        {
            // Each clause receives a copy, which lets code that sees only the clause know the type
            // to compare in.
            m_whenClauses->GetElement(index)->GetAsSimpleWhenClause()->SetComparisonMetadata(*m_comparisonMetadata[index]);
        }
        SetTypeMetadata(std::move(resultType));
        m_colMetadata = std::move(resultColumn);
    }
}
