/*
 * Represents a parameter marker in the tree and works out its type from the place where it stands.
 * The first GetMetadata call runs InitializeMetadata, which tries a procedure argument, a function
 * argument, an INSERT value and a TOP count in that order, then looks for a typed sibling through
 * GetSiblingMetadata. A type found in the tree goes through Adopt, which copies it and may widen
 * it; where nothing gives a type, the parameter becomes an INTEGER. The result is kept, so the
 * node must stand in its place under a parent before its type is first asked for.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"

#include <sql.h>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;

    namespace
    {
        constexpr const char* PARAMETER_UNIT = "AEParameter";

        // Runs in the constructor's initializer list, so a bad number throws before the body does
        // anything. Zero is refused always, and AE_DEFAULT_VALUE_PARAMETER_NUMBER is accepted only
        // together with in_useDefault.
        std::uint16_t CheckedNumber(std::uint16_t in_number, bool in_useDefault)
        {
            if ((0 == in_number) || ((AE_DEFAULT_VALUE_PARAMETER_NUMBER == in_number) && !in_useDefault))
            {
                PS_THROW_INVALID_ARG(PARAMETER_UNIT);
            }
            return in_number;
        }

        /// The position of in_element among in_list's children; none when absent.
        std::optional<std::size_t> PositionIn(const AENode& in_list, const AENode* in_element)
        {
            for (std::uint32_t index = 0; index < in_list.GetChildCount(); ++index)
            {
                // Compares addresses, not contents: two markers that are equal by IsEqual still
                // have their own positions.
                if (in_list.GetChild(index) == in_element)
                {
                    return index;
                }
            }
            return std::nullopt;
        }

        /// The first two-operand child other than in_from, or the second when the first is it.
        const AENode* OtherOperand(const AENode& in_node, const AENode* in_from)
        {
            const AENode* first = in_node.GetChild(0);
            // For "a = ?" searched from the marker, the first child a is returned; for "? = a" the
            // first child is in_from itself, so the second is taken.
            const AENode* other = (first == in_from) ? in_node.GetChild(1) : first;
            KELVO_ASSERT_MSG(other, "child");
            return other;
        }

        [[noreturn]] void ThrowLogicError(int in_line)
        {
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(PARAMETER_UNIT, in_line)));
        }
    }

    AEParameter::AEParameter(std::uint16_t in_paramNumber, bool in_useDefaultValue, DSIExtDataEngineContext* in_context)
        : m_paramNumber(CheckedNumber(in_paramNumber, in_useDefaultValue)), m_useDefaultValue(in_useDefaultValue)
    {
        KELVO_ASSERT(in_context);
        SetContainsParameter(true);
        // Both limits are read once here and matter only to Adopt, which uses them when
        // m_widenToMaximum is set.
        m_maxBinaryLength = in_context->GetConnectionProperty(DSI::DSI_CONN_MAX_BINARY_LITERAL_LEN)->GetUInt32Value();
        m_maxCharLength = in_context->GetConnectionProperty(DSI::DSI_CONN_MAX_CHAR_LITERAL_LEN)->GetUInt32Value();
        m_colMetadata->m_collatingCoercibility = 0;
        // Only the exact text "Y" turns widening on.
        m_widenToMaximum = kelvo_wstring(u"Y") == in_context->GetProperty(DEP_WIDEN_PARAMETER_LENGTHS)->GetWStringValue();
    }

    AEParameter::AEParameter(const AEParameter& in_other) = default;

    AEParameter::~AEParameter() = default;

    void AEParameter::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitParameter(this);
    }

    AENode* AEParameter::Clone() const
    {
        return new AEParameter(*this);
    }

    kelvo_wstring AEParameter::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_PARAMETER));
    }

    bool AEParameter::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (AE_NT_VX_PARAMETER != in_another->GetNodeType())
        {
            return false;
        }
        const AEParameter& other = *in_another->GetAsValueExpr()->GetAsParameter();
        // The learnt type is left out: two markers with the same number and direction are equal
        // whatever types they were given.
        return (m_paramNumber == other.m_paramNumber) && (m_parameterType == other.m_parameterType);
    }

    // Typing is put off to the first call because it reads the parent and siblings, which the
    // constructor does not have. A type given earlier through SetMetadata is returned as it is,
    // and no inference runs.
    SqlTypeMetadata* AEParameter::GetMetadata() const
    {
        if (!m_typeMetadata)
        {
            // The type is a property of the tree around the parameter, learnt once.
            const_cast<AEParameter*>(this)->InitializeMetadata();
        }
        return m_typeMetadata.get();
    }

    void AEParameter::SetMetadata(std::unique_ptr<SqlTypeMetadata> in_metadata)
    {
        if (!in_metadata)
        {
            PS_THROW_INVALID_ARG(PARAMETER_UNIT);
        }
        SetTypeMetadata(std::move(in_metadata));
    }

    void AEParameter::SetInputData(const void* in_data, std::int32_t in_length)
    {
        // Keeps the caller's pointer, not a copy, so the buffer must stay valid for as long as
        // GetInputData may hand it out.
        m_inputData = in_data;
        m_inputLength = in_length;
    }

    void AEParameter::SetExecutionParameterData(Support::SharedPtr<ETParameterData> in_data)
    {
        m_executionParameterData = std::move(in_data);
    }

    const void* AEParameter::GetInputData(std::int32_t& out_length) const
    {
        // Checked before out_length is written, so a refused call leaves the caller's length as it
        // was.
        if (m_isVariable)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_CANNOT_QUERY_PARAMETER_VALUE_DURING_PASSDOWN));
        }
        out_length = m_inputLength;
        return m_inputData;
    }

    bool AEParameter::UseDefaultValue() const
    {
        if (m_isVariable)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_CANNOT_QUERY_PARAMETER_VALUE_DURING_PASSDOWN));
        }
        return m_useDefaultValue;
    }

    // Works on a clone, so widening never changes the column, argument or sibling the type came
    // from. Lengths only grow: with a limit of 255 characters, a length of 10 becomes 255, while a
    // length of 300 stays 300.
    void AEParameter::Adopt(const SqlTypeMetadata& in_type)
    {
        std::unique_ptr<SqlTypeMetadata> copy = in_type.Clone();
        if (m_widenToMaximum)
        {
            if (copy->IsAnyCharacterType() && (copy->GetLength() < static_cast<std::int64_t>(m_maxCharLength)))
            {
                copy->SetLength(m_maxCharLength);
                // The octet length must follow the new character length, or the record would still
                // describe the shorter text. It is worked out from the limit and the widest
                // character of the encoding, and only in mode 0; other modes keep what the clone
                // holds.
                if (0 == copy->GetCharOctetLengthMode())
                {
                    copy->SetOctetLength(AEMetadataUtils::ClampedOctetLength(
                        m_maxCharLength, Support::EncodingInfo::GetMaxBytesPerCharacter(copy->GetEncoding())));
                }
            }
            else if (copy->IsBinaryType() && (copy->GetLength() < static_cast<std::int64_t>(m_maxBinaryLength)))
            {
                copy->SetLength(m_maxBinaryLength);
                if (0 == copy->GetBinaryOctetLengthMode())
                {
                    // A binary length already counts bytes, so the octet length is the same
                    // number.
                    copy->SetOctetLength(m_maxBinaryLength);
                }
            }
        }
        SetTypeMetadata(std::move(copy));
    }

    // Must run only while no type is set and with the node attached to a parent. The special
    // places come first because there the type is declared by a procedure, function, column or row
    // count, which a neighbour in the same list must not override; the sibling search is the last
    // resort.
    void AEParameter::InitializeMetadata()
    {
        KELVO_ASSERT(!m_typeMetadata);
        const AENode* parent = GetParent();
        KELVO_ASSERT_MSG(parent, "parent");
        const AENode* grandparent = parent->GetParent();
        if ((AE_NT_VALUELIST == parent->GetNodeType()) && (nullptr != grandparent))
        {
            const AENodeType kind = grandparent->GetNodeType();
            if (AE_NT_RX_PROCEDURE == kind)
            {
                AdoptProcedureArgument(*grandparent);
                return;
            }
            if ((AE_NT_VX_SCALAR_FN == kind) || (AE_NT_VX_CAST_FN == kind) || (AE_NT_VX_CUSTOM_SCALAR_FN == kind))
            {
                AdoptFunctionArgument(*grandparent);
                return;
            }
            const AENode* owner = grandparent->GetParent();
            // The parameter's own list is one row, its parent the table of rows, and the owner the
            // statement. Rows that do not stand directly under an INSERT have no target columns
            // and fall through to the sibling search.
            if (((AE_NT_RX_TABLE_CONSTRUCTOR == kind) || (AE_NT_RX_INSERTION_TABLE == kind)) && (nullptr != owner) &&
                (AE_NT_STMT_INSERT == owner->GetNodeType()))
            {
                AdoptInsertValue(*owner);
                return;
            }
        }
        const AENodeType parentKind = parent->GetNodeType();
        if ((AE_NT_RX_TOP == parentKind) || (AE_NT_RX_TOPNSORT == parentKind))
        {
            // A TOP-N sort counts rows like a TOP.
            const AERelationalExpr& counted = *parent->GetAsRelationalExpr();
            const bool isPercent = (AE_NT_RX_TOP == parentKind) ? counted.GetAsTop()->IsPercent() : counted.GetAsTopNSort()->IsPercent();
            // A percentage may have a fraction, so it is typed DOUBLE; a row count is typed
            // BIGINT. Neither goes through Adopt, since there is no source type to copy and no
            // length to widen.
            SetTypeMetadata(isPercent ? AEMetadataUtils::MakeMetadata(SQL_DOUBLE, false) : AEMetadataUtils::MakeMetadata(SQL_BIGINT, true));
            return;
        }
        const std::optional<Sibling> sibling = GetSiblingMetadata(parent, this);
        if (!sibling)
        {
            // Reached for instance by "? = ?", where neither side has a type to give the other.
            SetTypeMetadata(AEMetadataUtils::MakeMetadata(SQL_INTEGER, false));
            return;
        }
        Adopt(*sibling->m_metadata);
        // The type record does not carry these two, so they are copied separately from the
        // sibling.
        m_colMetadata->m_nullable = sibling->m_nullable;
        m_colMetadata->m_caseSensitive = sibling->m_isCaseSensitive;
    }

    // Maps the parameter's place in the call to the procedure's declared parameters, where a
    // declared return value takes index 0. The two numberings differ by one when only one of the
    // call and the declaration has a return value.
    void AEParameter::AdoptProcedureArgument(const AENode& in_procedure)
    {
        const AEProcedure& procedure = *in_procedure.GetAsRelationalExpr()->GetAsProcedure();
        const std::optional<std::size_t> found = PositionIn(*GetParent(), this);
        if (!found)
        {
            ThrowLogicError(__LINE__);
        }
        // With a placeholder and a declared return value, or with neither, both lists line up and
        // the position is used unchanged.
        const std::size_t position = *found;
        const bool placeholder = procedure.HasReturnValuePlaceholder();
        const bool declaresReturn = procedure.DeclaresReturnValue();
        std::size_t declared = position;
        if (placeholder && !declaresReturn)
        {
            if (0 == position)
            {
                // The placeholder of a return value the procedure does not have.
                SetTypeMetadata(AEMetadataUtils::MakeMetadata(SQL_INTEGER, false));
                m_parameterType = SQL_PARAM_OUTPUT;
                return;
            }
            // The placeholder takes up position 0 of the call but nothing in the declaration: the
            // argument at position 1 is declared parameter 0. Position 0 has returned above, so
            // this cannot wrap below zero.
            declared = position - 1;
        }
        else if (!placeholder && declaresReturn)
        {
            // The call leaves out the declared return value: its first argument, at position 0, is
            // declared parameter 1.
            declared = position + 1;
        }
        const SqlTypeMetadata* expected = procedure.GetExpectedArgumentMetadata(declared);
        KELVO_ASSERT(expected);
        Adopt(*expected);
        const AEDeclaredParameter parameter = procedure.GetDeclaredParameter(declared);
        m_hasDefault = parameter.m_hasDefault;
        m_parameterType = parameter.m_parameterType;
        m_colMetadata->m_caseSensitive = parameter.m_isCaseSensitive;
        // A parameter declared without a name keeps its column metadata unnamed.
        if (0 < parameter.m_name.GetLength())
        {
            m_colMetadata->m_name = parameter.m_name;
            m_colMetadata->m_label = parameter.m_name;
            m_colMetadata->m_unnamed = false;
        }
    }

    void AEParameter::AdoptFunctionArgument(const AENode& in_function)
    {
        const std::optional<std::size_t> found = PositionIn(*GetParent(), this);
        if (!found)
        {
            ThrowLogicError(__LINE__);
        }
        const AEValueExpr& function = *in_function.GetAsValueExpr();
        // Custom functions are reached through their own cast; scalar functions and CAST share the
        // other one.
        const std::vector<const SqlTypeMetadata*> expected = (AE_NT_VX_CUSTOM_SCALAR_FN == function.GetNodeType())
                                                                 ? function.GetAsCustomScalarFn()->GetArgumentMetadata()
                                                                 : function.GetAsScalarFn()->GetArgumentMetadata();
        // A function known only by its name may not say how it takes its arguments.
        if ((*found >= expected.size()) || (nullptr == expected[*found]))
        {
            SetTypeMetadata(AEMetadataUtils::MakeMetadata(SQL_INTEGER, false));
            return;
        }
        Adopt(*expected[*found]);
    }

    // Takes the first typed result in written order and asks ELSE last; no common type is worked
    // out. For "WHEN a THEN ? WHEN b THEN 5 ELSE 'x'" the marker gets the type of 5.
    std::optional<AEParameter::Sibling> AEParameter::GetCaseResultMetadata(const AENode& in_whenClauses, const AEValueExpr* in_elseClause) const
    {
        // Results that are parameters themselves have no type to give: asking them would
        // come back here.
        for (std::uint32_t index = 0; index < in_whenClauses.GetChildCount(); ++index)
        {
            // Child 1 of a WHEN clause is its THEN result; child 0 is what the clause tests.
            const AENode* result = in_whenClauses.GetChild(index)->GetChild(1);
            if (!AEUtils::IsParameterOrNegatedParameter(result))
            {
                const AEValueExpr& value = *result->GetAsValueExpr();
                return Sibling{value.GetMetadata(), value.IsNullable(), value.IsCaseSensitive()};
            }
        }
        if ((nullptr == in_elseClause) || AEUtils::IsParameterOrNegatedParameter(in_elseClause))
        {
            return std::nullopt;
        }
        return Sibling{in_elseClause->GetMetadata(), in_elseClause->IsNullable(), in_elseClause->IsCaseSensitive()};
    }

    void AEParameter::AdoptInsertValue(const AENode& in_insert)
    {
        const AEInsertTarget& insert = *in_insert.GetAsStatement()->GetAsInsertTarget();
        // The position counts within the parameter's own row, so in an INSERT of several rows each
        // row starts again at the first column.
        const std::optional<std::size_t> found = PositionIn(*GetParent(), this);
        KELVO_ASSERT_MSG(found, "Shouldn't reach here.");
        const AEValueList* columns = insert.GetInsertColumnList();
        const DSI::IColumn* target = nullptr;
        // With a column list the order written there decides: for "INSERT INTO t (b, a) VALUES (?,
        // ?)" the first marker is typed as b. Without one, or with an empty one, values follow the
        // table's own column order.
        if ((nullptr != columns) && (0 < columns->GetSize()))
        {
            target = columns->GetElement(*found);
        }
        else
        {
            target = insert.GetTargetTable()->GetNamedColumn(static_cast<std::uint16_t>(*found));
        }
        Adopt(*target->GetMetadata());
        m_nullable = target->IsNullable();
        m_colMetadata->m_caseSensitive = target->IsCaseSensitive();
    }

    // Answers for a value list in one of three ways: a sibling, when an element gives the type; no
    // sibling but io_nextNode set, when the search should go on at the owner; or neither, when
    // there is no type to find.
    std::optional<AEParameter::Sibling> AEParameter::GetListSiblingMetadata(
        const AENode* in_list,
        const AENode* in_from,
        const AENode*& io_nextNode,
        const AENode*& io_nextFrom) const
    {
        io_nextNode = nullptr;
        const AENode* owner = in_list->GetParent();
        // A list without an owner gets a kind that matches none of the tests below, so it is only
        // scanned for a typed element.
        const AENodeType ownerKind = (nullptr == owner) ? AE_NT_VALUELIST : owner->GetNodeType();
        // Only a row comparison needs the position: finding it is a walk along the list.
        const std::optional<std::size_t> position =
            ((nullptr != owner) && (AE_NT_BX_COMPARISON == ownerKind)) ? PositionIn(*in_list, in_from) : std::nullopt;

        // In a row comparison an element faces the element at its own position.
        if (position)
        {
            // For "(a, b) = (1, ?)" the marker has position 1 and faces b. Its neighbour 1 is not
            // considered, since it belongs to a different column.
            const AENode* facing = OtherOperand(*owner, in_list);
            if (*position >= facing->GetChildCount())
            {
                return std::nullopt;
            }
            const AENode* element = facing->GetChild(static_cast<std::uint32_t>(*position));
            if (AEUtils::IsParameterOrNegatedParameter(element))
            {
                return std::nullopt;
            }
            const AEValueExpr& value = *element->GetAsValueExpr();
            return Sibling{value.GetMetadata(), value.IsNullable(), value.IsCaseSensitive()};
        }

        // The items of these lists are independent of each other, so a neighbour's type says
        // nothing about the parameter.
        const bool skipScan = (AE_NT_RX_AGGREGATE == ownerKind) || (AE_NT_RX_PROJECT == ownerKind) || (AE_NT_RX_SELECT == ownerKind);
        if (!skipScan)
        {
            // For "x IN (?, 5)" the marker takes the type of 5 before x is looked at.
            if (const AEValueExpr* const typed = in_list->GetAsValueList()->FindTypedElement(in_from))
            {
                return Sibling{typed->GetMetadata(), typed->IsNullable(), typed->IsCaseSensitive()};
            }
        }
        // When the search came down from the owner, going back up would bounce between the two
        // nodes without end.
        if ((nullptr == owner) || (owner == in_from))
        {
            return std::nullopt;
        }
        // For "x IN (?, ?)" no element has a type, so the search goes up to the IN node, whose
        // other operand is x.
        if ((AE_NT_BX_COMPARISON == ownerKind) || (AE_NT_BX_IN == ownerKind))
        {
            io_nextNode = owner;
            io_nextFrom = in_list;
        }
        return std::nullopt;
    }

    // Walks the tree as a pair: the node being asked and the neighbour the search came from, which
    // tells which side of the node is already known. It returns no value where the tree gives no
    // type, and the caller then falls back to INTEGER.
    std::optional<AEParameter::Sibling> AEParameter::GetSiblingMetadata(const AENode* in_node, const AENode* in_from) const
    {
        const auto take = [](const AENode* in_sibling) {
            const AEValueExpr& value = *in_sibling->GetAsValueExpr();
            return Sibling{value.GetMetadata(), value.IsNullable(), value.IsCaseSensitive()};
        };
        const AENode* node = in_node;
        const AENode* from = in_from;
        // Every step either answers or moves to one other (node, from) pair.
        while (nullptr != node)
        {
            switch (node->GetNodeType())
            {
                case AE_NT_BX_COMPARISON:
                case AE_NT_BX_IN:
                case AE_NT_BX_LIKE:
                case AE_NT_VX_ADD:
                case AE_NT_VX_SUBTRACT:
                case AE_NT_VX_MULTIPLY:
                case AE_NT_VX_DIVIDE:
                {
                    const AENode* sibling = OtherOperand(*node, from);
                    // Asking another parameter for its type would start its own search, which
                    // could lead straight back to this one.
                    if (AEUtils::IsParameterOrNegatedParameter(sibling))
                    {
                        return std::nullopt;
                    }
                    if (AE_NT_VALUELIST == sibling->GetNodeType())
                    {
                        // For "? IN (1, 2)" the sibling is the list itself, so the search goes
                        // down into it. Recording the IN node as the origin lets
                        // GetListSiblingMetadata see that it must not climb back.
                        from = node;
                        node = sibling;
                        continue;
                    }
                    return take(sibling);
                }
                case AE_NT_VX_NEGATE:
                case AE_NT_VX_RENAME:
                    // These nodes pass the question on to their parent. For "-? = a" the negation
                    // becomes the origin, so the comparison picks a as the other operand.
                    from = node;
                    node = node->GetParent();
                    continue;
                case AE_NT_VALUELIST:
                {
                    const AENode* nextNode = nullptr;
                    const AENode* nextFrom = nullptr;
                    const std::optional<Sibling> found = GetListSiblingMetadata(node, from, nextNode, nextFrom);
                    if (found || (nullptr == nextNode))
                    {
                        return found;
                    }
                    node = nextNode;
                    from = nextFrom;
                    continue;
                }
                case AE_NT_SET_CLAUSE:
                    // Child 0 supplies the type for the assigned value, so a marker in "SET c = ?"
                    // is typed as c.
                    return take(node->GetChild(0));
                case AE_NT_RX_SUBQUERY:
                case AE_NT_RX_TOP:
                // InitializeMetadata types a marker directly under a TOP itself, so its search
                // gets to these two kinds only through a node in between, such as a negation.
                case AE_NT_RX_TOPNSORT:
                case AE_NT_VX_AGGR_FN:
                case AE_NT_VX_CUSTOM_AGGR_FN:
                    return std::nullopt;
                case AE_NT_VX_SEARCHED_CASE:
                {
                    const AESearchedCase& searched = *node->GetAsValueExpr()->GetAsSearchedCase();
                    return GetCaseResultMetadata(*searched.GetWhenClauseList(), searched.HasElseClause() ? searched.GetElseClause() : nullptr);
                }
                case AE_NT_VX_SEARCHED_WHEN_CLAUSE:
                {
                    // A WHEN clause sits in the clause list, and the list in the CASE, hence two
                    // steps up.
                    const AENode* owner = node->GetParent()->GetParent();
                    KELVO_ASSERT_MSG(owner, "parent");
                    const AESearchedCase& searched = *owner->GetAsValueExpr()->GetAsSearchedCase();
                    return GetCaseResultMetadata(*searched.GetWhenClauseList(), searched.HasElseClause() ? searched.GetElseClause() : nullptr);
                }
                case AE_NT_VX_SIMPLE_CASE:
                {
                    AESimpleCase& simple = *const_cast<AENode*>(node)->GetAsValueExpr()->GetAsSimpleCase();
                    // A marker in the ELSE branch is typed from the THEN results; null is passed
                    // because the ELSE is the marker's own branch.
                    if (simple.HasElseClause() && (simple.GetElseClause() == from))
                    {
                        return GetCaseResultMetadata(*simple.GetWhenClauseList(), nullptr);
                    }
                    // Otherwise the marker is the CASE operand, and it needs a type that fits all
                    // the values it is compared with: for "CASE ? WHEN 1 ... WHEN 2 ..." that is
                    // the common type of 1 and 2.
                    const SqlTypeMetadata* common = simple.GetWhenCommonMetadata();
                    if (nullptr == common)
                    {
                        return std::nullopt;
                    }
                    // A common type belongs to no single node, so nullability and case sensitivity
                    // are fixed here instead of read from a value.
                    return Sibling{common, 2, true};
                }
                case AE_NT_VX_SIMPLE_WHEN_CLAUSE:
                {
                    const AENode* owner = node->GetParent()->GetParent();
                    KELVO_ASSERT_MSG(owner, "parent");
                    const AESimpleCase& simple = *owner->GetAsValueExpr()->GetAsSimpleCase();
                    // The two children face different things: in "CASE c WHEN ? THEN ..." the
                    // compared value is typed as c, while a marker after THEN is typed from the
                    // other results.
                    if (node->GetChild(0) == from)
                    {
                        if (!simple.HasCaseOperand() || AEUtils::IsParameterOrNegatedParameter(simple.GetCaseOperand()))
                        {
                            return std::nullopt;
                        }
                        return take(simple.GetCaseOperand());
                    }
                    return GetCaseResultMetadata(*simple.GetWhenClauseList(), simple.HasElseClause() ? simple.GetElseClause() : nullptr);
                }
                default:
                    // An unlisted node kind is an error, not an untyped parameter: a new kind that
                    // can hold a parameter needs its own case here.
                    AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(PARAMETER_UNIT, __LINE__)));
            }
        }
        // Reached when the climb through negations or renames runs out of parents.
        return std::nullopt;
    }
}
