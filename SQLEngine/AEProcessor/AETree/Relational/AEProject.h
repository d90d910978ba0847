#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The select list over the operand: each expression of the list is a result column.
    /// Children: 0 the operand, 1 the list.
    class AEProject : public AEUnaryRelationalExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand or list.
        AEProject(AERelationalExprPtr in_operand, std::unique_ptr<AEValueList> in_projectionList);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        /// The operand goes first: its relations tell the references of the node's own
        /// expressions at once that they are gone, instead of each reference unregistering.
        ~AEProject() override
        {
            m_operand.reset();
        }

        AE_NODE_KIND_IS(AE_NT_RX_PROJECT)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override
        {
            return 2;
        }

        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        AE_OVERRIDE_CAST(Project)

        AEValueList* GetProjectionList() const
        {
            return m_list.get();
        }

        std::uint16_t GetColumnCount() const override;

        /// SEInvalidArgumentException past the list.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        DSI::IIndexMetadataList& GetIndexes() override;

        /// The list alone: the operand's rows reach the projection through its columns.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        /// Asks for exactly the columns the expression reads; a request to drop a column is
        /// ignored; SEInvalidArgumentException past the list.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

    private:
        AEProject(const AEProject& in_other);

        std::unique_ptr<AEValueList> m_list;
    };

    /// Marks the columns the in_column-th expression of in_list reads; shared by the
    /// projection and the grouping.
    void AESetListColumnNeeded(const AEValueList& in_list, std::uint16_t in_column, bool in_isNeeded, const char* in_unit);
}
