#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;

    using AEInsertBase =
        AEBinaryExprT<AEInsertTarget, AETable, AERelationalExpr, std::unique_ptr<AETable>, std::unique_ptr<AERelationalExpr>>;

    /// INSERT INTO table [(columns)] source. Children: 0 the target table, 1 the source, 2 the
    /// written column list (only when it is not empty). The statement checks itself while it
    /// is built (column counts, types, duplicate columns) and gives the literals and DEFAULT
    /// markers of its VALUES rows the types of their target columns.
    class AEInsert : public AEInsertBase
    {
    public:
        /// SEInvalidArgumentException for a null target or source; a null column list counts
        /// as none written. The SQL errors of Validate leave no statement.
        AEInsert(
            std::unique_ptr<AETable> in_target,
            std::unique_ptr<AEValueList> in_columns,
            std::unique_ptr<AERelationalExpr> in_source,
            DSIExtDataEngineContext* in_context);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone with its own column list; the constructor's checks are not rerun.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_INSERT)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        AE_OVERRIDE_CAST(Insert)

        /// "INSERT", code 50.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        /// InvalidNumberInsertValues, IncompatibleInsertType, DuplicateInsertColumn; then the
        /// children. Once passed, the count and duplicate checks are skipped; the type checks
        /// never are.
        void Validate() override;

        AEValueList* GetInsertColumns() const
        {
            return m_insertColumns.get();
        }

        /// SEInvalidArgumentException for null; SEInvalidOperationException
        /// ("SetInsertColumns") while a list is held.
        void SetInsertColumns(std::unique_ptr<AEValueList> in_columns);

        /// Whether the source reads the target table, also through common table expressions;
        /// computed once.
        bool DoesSourceReferenceTarget();

        // AEInsertTarget.
        AEValueList* GetInsertColumnList() const override
        {
            return m_insertColumns.get();
        }

        AENamedRelationalExpr* GetTargetTable() const override
        {
            return GetLeftOperand();
        }

    private:
        AEInsert(const AEInsert& in_other);

        /// InvalidNumberInsertValues when the source's column count differs from the targets'.
        void ValidateNumberColumns() const;

        /// The types of the written columns in order, or of every table column when none were
        /// written (not owned).
        std::vector<const Support::SqlTypeMetadata*> GetTargetTypes() const;

        void UpdateDefaultAndLiteralMetadata();

        bool HasInsertColumns() const
        {
            return m_insertColumns && (0 < m_insertColumns->GetSize());
        }

        std::unique_ptr<AEValueList> m_insertColumns;
        DSIExtDataEngineContext* m_context;
        bool m_isSourceReferenceComputed = false;
        bool m_doesSourceReferenceTarget = false;
        bool m_isValidated = false;
    };
}
