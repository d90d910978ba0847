/*
 * Ties a column reference to the relation it names and decides, at every question, which column
 * object answers. Each constructor registers the reference with its relation and the destructor
 * unregisters it, with a flag telling whether that relation is still there. Names are read from
 * the named relation while it exists. The value moves to the materialized relation once that one
 * passes its columns through and a column number is set, so a reference can outlive its relation
 * and still be read.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"

#include <algorithm>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* COLUMN_UNIT = "AEColumn";

        void AppendQuoted(std::u16string& io_text, const kelvo_wstring& in_name)
        {
            io_text += u"\"" + in_name.GetAsPlatformWString() + u"\"";
        }

        /// The refusal of a column whose relation is gone, apart: the value column's reading
        /// then takes no frame of its own.
        [[noreturn, gnu::noinline, gnu::cold]] void ThrowRelationGone()
        {
            PS_THROW_INVALID_OPR("GetColumn", COLUMN_UNIT);
        }
    }

    void AEColumnInfo::ThrowNullRelation()
    {
        PS_THROW_INVALID_ARG(COLUMN_UNIT);
    }

    bool AEColumnInfo::IsValid() const
    {
        // Both numbers and scope count: information made from a relation and a column alone has a
        // null scope and so is not valid, while a missing materialized relation does not matter
        // here.
        return !m_queryScope.IsNull() && (nullptr != m_namedRelation) && (SE_INVALID_COLUMN_NUMBER != m_column);
    }

    // Every attribute is the relation's column's: the reference's own record is made only
    // if something names the reference itself (a statement has a record less per reference).
    AEColumn::AEColumn(const AEColumnInfo& in_columnInfo)
        : AEForwardingColumnT<AETerminalExprT<AEValueExpr>>(ColumnRecord::ON_DEMAND), m_colInfo(in_columnInfo), m_hasNamedRelation(true)
    {
        if (!m_colInfo.IsValid())
        {
            PS_THROW_INVALID_ARG(COLUMN_UNIT);
        }
        // Registration comes last: a constructor that throws runs no destructor, so a refused
        // reference must not have been entered in the relation before.
        m_colInfo.GetNamedRelationalExpr()->RegisterColumn(this);
    }

    AEColumn::AEColumn(AENamedRelationalExpr* in_relation, std::uint16_t in_column)
        : AEForwardingColumnT<AETerminalExprT<AEValueExpr>>(ColumnRecord::ON_DEMAND), m_colInfo(in_relation, in_column), m_hasNamedRelation(true)
    {
        // The null check has already run in the constructor of m_colInfo. No scope is set, so
        // GetQueryScopeResolved asserts on such a column.
        in_relation->RegisterColumn(this);
    }

    // The builder makes each reference with its scope: the information is made with it at once.
    AEColumn::AEColumn(AENamedRelationalExpr* in_relation, std::uint16_t in_column, const Support::SharedPtr<AEQueryScope>& in_scope)
        : AEForwardingColumnT<AETerminalExprT<AEValueExpr>>(ColumnRecord::ON_DEMAND),
          m_colInfo(in_relation, in_column, in_scope),
          m_hasNamedRelation(true)
    {
        in_relation->RegisterColumn(this);
    }

    // The copy shares the relation, scope and materialized position of its source, but needs a
    // registration of its own because its destructor will unregister it separately. The source
    // must still name a relation.
    AEColumn::AEColumn(const AEColumn& in_other)
        : AEForwardingColumnT<AETerminalExprT<AEValueExpr>>(in_other), m_colInfo(in_other.m_colInfo), m_hasNamedRelation(true)
    {
        KELVO_ASSERT(m_colInfo.GetNamedRelationalExpr());
        m_colInfo.GetNamedRelationalExpr()->RegisterColumn(this);
    }

    AEColumn::~AEColumn()
    {
        // The flag decides, not the pointer: with the relation gone there is nothing to unregister
        // from.
        if (m_hasNamedRelation)
        {
            m_colInfo.GetNamedRelationalExpr()->UnregisterColumn(this);
        }
    }

    void AEColumn::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitColumn(this);
    }

    AENode* AEColumn::Clone() const
    {
        return new AEColumn(*this);
    }

    kelvo_wstring AEColumn::GetLogString() const
    {
        std::u16string text;
        if (m_hasNamedRelation)
        {
            const AENamedRelationalExpr& relation = *GetNamedRelationalExpr();
            kelvo_wstring part;
            relation.GetCatalogName(part);
            // Steps 0, 1 and 2 handle catalog, schema and table. An empty part is left out
            // together with its dot: no catalog, schema S, table T and column C give "S"."T"."C".
            for (int step = 0; step < 3; ++step)
            {
                if (1 == step)
                {
                    relation.GetSchemaName(part);
                }
                else if (2 == step)
                {
                    relation.GetTableName(part);
                }
                if (0 < part.GetLength())
                {
                    AppendQuoted(text, part);
                    text += u".";
                }
            }
        }
        AppendQuoted(text, ValueColumn()->GetName());
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_COLUMN)) + kelvo_wstring(text);
    }

    bool AEColumn::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (AE_NT_VX_COLUMN != in_another->GetNodeType())
        {
            return false;
        }
        const AEColumn& other = *in_another->GetAsValueExpr()->GetAsColumn();
        // Relations are compared by identity, and scope and outer-reference mark are ignored. Two
        // references to column 2 of one relation differ while just one of them has been
        // materialized.
        return (m_colInfo.GetColumnNumberInNamedRelationalExpr() == other.m_colInfo.GetColumnNumberInNamedRelationalExpr()) &&
               (m_colInfo.GetNamedRelationalExpr() == other.m_colInfo.GetNamedRelationalExpr()) &&
               (m_colInfo.GetMaterializedRelation() == other.m_colInfo.GetMaterializedRelation()) &&
               (m_colInfo.GetMaterializedColumnNumber() == other.m_colInfo.GetMaterializedColumnNumber());
    }

    void AEColumn::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        if (m_hasNamedRelation)
        {
            io_dependencies.push_back(m_colInfo.GetNamedRelationalExpr());
        }
    }

    void AEColumn::SetNamedRelationalExpr(AENamedRelationalExpr* in_relation)
    {
        KELVO_ASSERT(in_relation);
        if (m_hasNamedRelation)
        {
            // Must precede the new pointer, since the old relation is reached through the stored
            // one. The column number and the materialized position stay as they were, so the
            // number has to fit the new relation.
            m_colInfo.GetNamedRelationalExpr()->UnregisterColumn(this);
        }
        m_colInfo.SetNamedRelationalExpr(in_relation);
        m_hasNamedRelation = true;
        in_relation->RegisterColumn(this);
    }

    std::uint16_t AEColumn::GetColumnNum() const
    {
        return (nullptr != m_colInfo.GetMaterializedRelation()) ? m_colInfo.GetMaterializedColumnNumber()
                                                                : m_colInfo.GetColumnNumberInNamedRelationalExpr();
    }

    void AEColumn::SetColumnNum(std::uint16_t in_column)
    {
        // The materialized relation has to be set first for the number to land there. The number
        // in the named relation then stays untouched, and NamingColumn goes on using it.
        if (nullptr != m_colInfo.GetMaterializedRelation())
        {
            m_colInfo.SetMaterializedColumnNumber(in_column);
        }
        else
        {
            m_colInfo.SetColumnNumberInNamedRelationalExpr(in_column);
        }
    }

    Support::SharedPtr<AEQueryScope> AEColumn::GetQueryScopeResolved() const
    {
        KELVO_ASSERT(!m_colInfo.GetQueryScopeResolved().IsNull());
        return m_colInfo.GetQueryScopeResolved();
    }

    DSI::IColumn* AEColumn::ValueColumn() const
    {
        // Asked before the relation check, so a delivered column stays readable after its named
        // relation is gone.
        if (IsValuePassedThrough())
        {
            return m_colInfo.GetMaterializedRelation()->GetColumn(m_colInfo.GetMaterializedColumnNumber());
        }
        if (!m_hasNamedRelation)
        {
            // The relation is gone and nothing delivers the column any more.
            ThrowRelationGone();
        }
        // The relation's column, as the names' (one copy of reading it).
        return NamingColumn();
    }

    const kelvo_wstring* AEColumn::GetKeptName() const
    {
        // The same as the forwarding one's, with the naming column asked for directly.
        return AEKeptColumnName(NamingColumn());
    }

    DSI::IColumn* AEColumn::GetAnsweringColumn() const
    {
        // Null tells the caller that names and value may come from different columns and must be
        // asked for separately.
        return (m_hasNamedRelation && !IsValuePassedThrough()) ? NamingColumn() : nullptr;
    }

    bool AEColumn::IsValuePassedThrough() const
    {
        const AEMaterializedRelation* const materialized = m_colInfo.GetMaterializedRelation();
        // Until the materialized number is set, the value is still read from the named relation,
        // even with a materialized relation in place.
        return (nullptr != materialized) && materialized->PassesColumnsThrough() &&
               (SE_INVALID_COLUMN_NUMBER != m_colInfo.GetMaterializedColumnNumber());
    }

    DSI::IColumn* AEColumn::NamingColumn() const
    {
        if (m_hasNamedRelation)
        {
            return m_colInfo.GetNamedRelationalExpr()->ReadColumn(m_colInfo.GetColumnNumberInNamedRelationalExpr());
        }
        // ValueColumn calls back here only while the relation exists, and this line is reached
        // only when it does not, so the two cannot recurse endlessly.
        return ValueColumn();
    }
}
