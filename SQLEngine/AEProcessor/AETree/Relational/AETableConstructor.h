#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    using AETableConstructorBase = AEUnaryExprT<AERelationalExpr, AEValueList, std::unique_ptr<AEValueList>>;

    /// One VALUES row as a relation: one row whose columns are the values of its list.
    class AETableConstructor : public AETableConstructorBase
    {
    public:
        /// SEInvalidArgumentException for a null list.
        explicit AETableConstructor(std::unique_ptr<AEValueList> in_row);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_TABLE_CONSTRUCTOR)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(TableConstructor)

        /// AEInvalidAetException while the list is taken out.
        std::uint16_t GetColumnCount() const override;

        /// SEInvalidArgumentException past the values.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// Every value of the row is computed anyway.
        void SetDataNeeded(std::uint16_t, bool) override
        {
        }

    private:
        AETableConstructor(const AETableConstructor& in_other) = default;

        const AEValueList& Row(int in_line) const;
    };
}
