#pragma once

#include <cstdint>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEMaterializedRelation.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEForwardingColumnT.h"

namespace Kelvo::SQLEngine
{
    /// Where a column reference points: the relation and position it names (the relation not
    /// owned), the scope that wrote and the scope that resolved it (shared), and, once the
    /// tree is materialized, the execution relation and position that deliver it.
    class AEColumnInfo
    {
    public:
        /// Unbound: no relation, no scope, both column numbers invalid; not valid.
        AEColumnInfo() = default;

        /// SEInvalidArgumentException for a null relation.
        AEColumnInfo(AENamedRelationalExpr* in_relation, std::uint16_t in_column)
            : m_namedRelation(in_relation), m_column(in_column)
        {
            if (nullptr == in_relation)
            {
                ThrowNullRelation();
            }
        }

        /// Written and resolved in in_scope; SEInvalidArgumentException for a null relation.
        AEColumnInfo(AENamedRelationalExpr* in_relation, std::uint16_t in_column, const Support::SharedPtr<AEQueryScope>& in_scope)
            : m_queryScope(in_scope), m_namedRelation(in_relation), m_column(in_column)
        {
            if (nullptr == in_relation)
            {
                ThrowNullRelation();
            }
        }

        AENamedRelationalExpr* GetNamedRelationalExpr() const
        {
            return m_namedRelation;
        }

        void SetNamedRelationalExpr(AENamedRelationalExpr* in_relation)
        {
            m_namedRelation = in_relation;
        }

        std::uint16_t GetColumnNumberInNamedRelationalExpr() const
        {
            return m_column;
        }

        void SetColumnNumberInNamedRelationalExpr(std::uint16_t in_column)
        {
            m_column = in_column;
        }

        std::uint16_t GetMaterializedColumnNumber() const
        {
            return m_materializedColumn;
        }

        void SetMaterializedColumnNumber(std::uint16_t in_column)
        {
            m_materializedColumn = in_column;
        }

        AEMaterializedRelation* GetMaterializedRelation() const
        {
            return m_materializedRelation;
        }

        void SetMaterializedRelation(AEMaterializedRelation* in_relation)
        {
            m_materializedRelation = in_relation;
        }

        const Support::SharedPtr<AEQueryScope>& GetQueryScope() const
        {
            return m_queryScope;
        }

        /// The same scope as GetQueryScope: a reference is written and resolved in one.
        const Support::SharedPtr<AEQueryScope>& GetQueryScopeResolved() const
        {
            return m_queryScope;
        }

        /// Sets the writing and the resolving scope alike.
        void SetQueryScope(const Support::SharedPtr<AEQueryScope>& in_scope)
        {
            m_queryScope = in_scope;
        }

        bool IsOuterReference() const
        {
            return m_isOuterReference;
        }

        void SetOuterReference(bool in_isOuterReference)
        {
            m_isOuterReference = in_isOuterReference;
        }

        /// A scope, a relation and a column number.
        bool IsValid() const;

    private:
        /// SEInvalidArgumentException, as for a column of no relation.
        [[noreturn]] static void ThrowNullRelation();

        Support::SharedPtr<AEQueryScope> m_queryScope;
        AENamedRelationalExpr* m_namedRelation = nullptr;
        AEMaterializedRelation* m_materializedRelation = nullptr;
        std::uint16_t m_column = SE_INVALID_COLUMN_NUMBER;
        std::uint16_t m_materializedColumn = SE_INVALID_COLUMN_NUMBER;
        bool m_isOuterReference = false;
    };

    /// A reference to a column of a named relation (table, derived table, common table
    /// expression) by position. It registers with the relation, which tells it when it goes
    /// away; from then on it answers from the materialized relation.
    class AEColumn final : public AEForwardingColumnT<AETerminalExprT<AEValueExpr>>
    {
    public:
        /// SEInvalidArgumentException when the information is not valid.
        explicit AEColumn(const AEColumnInfo& in_columnInfo);

        /// Without a scope; SEInvalidArgumentException for a null relation.
        AEColumn(AENamedRelationalExpr* in_relation, std::uint16_t in_column);

        AEColumn(AENamedRelationalExpr* in_relation, std::uint16_t in_column, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// Unregisters from the relation while it exists.
        ~AEColumn() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Registers the copy with the same relation.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_COLUMN)

        /// "AEColumn: " and the quoted catalog, schema, table and column names.
        Support::kelvo_wstring GetLogString() const override;

        /// Same relation, column number, materialized relation and materialized number.
        bool IsEqual(const AENode* in_another) const override;

        AE_OVERRIDE_CAST(Column)

        /// Appends the named relation.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        AENamedRelationalExpr* GetNamedRelationalExpr() const
        {
            return m_colInfo.GetNamedRelationalExpr();
        }

        /// Rebinds to another relation (not null).
        void SetNamedRelationalExpr(AENamedRelationalExpr* in_relation);

        /// The materialized number once materialized, otherwise the number in the relation.
        std::uint16_t GetColumnNum() const;

        void SetColumnNum(std::uint16_t in_column);

        Support::SharedPtr<AEQueryScope> GetQueryScopeResolved() const;

        bool IsOuterReference() const
        {
            return m_colInfo.IsOuterReference();
        }

        AEMaterializedRelation* GetMaterializedRelation() const
        {
            return m_colInfo.GetMaterializedRelation();
        }

        void SetMaterializedRelation(AEMaterializedRelation* in_relation)
        {
            m_colInfo.SetMaterializedRelation(in_relation);
        }

        const AEColumnInfo& GetColumnInfo() const
        {
            return m_colInfo;
        }

        /// The column that answers every question of this reference, its names and its
        /// value's alike: its relation's column; null when a relation materialized under it
        /// delivers the value or the relation is gone.
        DSI::IColumn* GetAnsweringColumn() const;

        /// The naming column's name as it keeps it (AEKeptColumnName); null otherwise.
        const Support::kelvo_wstring* GetKeptName() const override;

        /// The relation tells its column that it is going away. (Defined with the relation's
        /// teardown, its one caller, so that telling every reference costs no call each.)
        void NotifyNamedRelationDestroyed(AERelationalExpr* in_relation);

        bool HasNamedRelation() const
        {
            return m_hasNamedRelation;
        }


    protected:
        /// The column the value comes from: the materialized relation's for the kinds that
        /// pass their columns through, otherwise the relation's. SEInvalidOperationException
        /// ("GetColumn") for a column whose relation is gone and that has no such relation.
        DSI::IColumn* ValueColumn() const override;

        /// The relation's (renamed) column while the relation exists. Out of line: the
        /// questions of a reference that ask for it share its one copy.
        [[gnu::noinline]] DSI::IColumn* NamingColumn() const override;

    private:
        AEColumn(const AEColumn& in_other);

        /// Whether a materialized relation that passes its columns through delivers the value.
        bool IsValuePassedThrough() const;

        AEColumnInfo m_colInfo;
        bool m_hasNamedRelation = false;
    };
}
