#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    class AEValueList;

    /// The node part of a value list: a plain node, reference-counted like the values it holds.
    class AEValueListBase : public AENode, public Support::UnsafeSharedObject
    {
    protected:
        AEValueListBase() = default;
        AEValueListBase(const AEValueListBase& in_other)
            : AENode(in_other), Support::UnsafeSharedObject(in_other)
        {
        }
    };

    /// An ordered list of value expressions (comparison operands, IN lists, function
    /// arguments, a VALUES row); it also answers as a set of result columns.
    class AEValueList : public AENodeListT<AEValueListBase, AEValueExpr, AEValueExprPtr>, public DSI::IColumns
    {
    public:
        AEValueList() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        /// The same deep copy, typed as a list.
        AEValueList* CloneList() const;

        AENodeType GetNodeType() const override
        {
            return AE_NT_VALUELIST;
        }

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(ValueList)

        /// A list of the same length; the elements are compared by IsEquivalent.
        bool IsEqual(const AENode* in_another) const override;

        /// Appends the element and returns its index.
        std::size_t AddValue(AEValueExprPtr in_value);

        /// Whether an element holds a dynamic parameter.
        bool ContainsParameter() const;

        /// The first element other than in_except that is neither a parameter nor a negated
        /// one; null when there is none. The list is scanned once while it does not change,
        /// so typing every parameter of a list of parameters stays linear.
        const AEValueExpr* FindTypedElement(const AENode* in_except) const;

        // IColumns.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// The element count; a list of more than 65535 values cannot stand as columns.
        std::uint16_t GetColumnCount() const override;

        void LogColumns(Support::ILogger* in_log) const override;

    private:
        AEValueList(const AEValueList& in_other) = default;

        /// What FindTypedElement learnt at the change count m_typedAt (none before the first
        /// call): the positions of the first two typed elements, the list's size when fewer.
        mutable std::optional<std::uint64_t> m_typedAt;
        mutable std::size_t m_firstTyped = 0;
        mutable std::size_t m_secondTyped = 0;
    };

    using AEValueListPtr = Support::SharedPtr<AEValueList>;
}
