/*
 * Lets a value expression answer as a result column, be matched against written names, and be
 * linked to its execution node. Column attributes come from the expression's own column record, or
 * from shared defaults while it has none, so these reads make no record; asking for the record or
 * naming the expression does. The type record has no such fallback and must be set before it is
 * asked for. Execution links sit in one process-wide table behind a lock, and a flag in each
 * expression tells whether it has an entry there.
 */
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

#include <unordered_map>

#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/ILogger.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* VALUE_EXPR_UNIT = "AEValueExpr";

        /// The execution node of each value expression that has one, by expression. Statements
        /// are materialized on their own threads at once; an expression's entry goes with the
        /// expression.
        class ExecutionLinks
        {
        public:
            /// Never destroyed: nodes may outlive the statics of the process at exit.
            static ExecutionLinks& Get()
            {
                static ExecutionLinks* const s_links = new ExecutionLinks();
                return *s_links;
            }

            ETValueExpr* Find(const AEValueExpr* in_expr)
            {
                // The lock covers the map and not the node: the returned pointer is used after the
                // lock is released.
                Support::CriticalSectionLock lock(m_lock);
                const auto found = m_links.find(in_expr);
                return (m_links.end() == found) ? nullptr : found->second;
            }

            void Set(const AEValueExpr* in_expr, ETValueExpr* in_node)
            {
                Support::CriticalSectionLock lock(m_lock);
                m_links[in_expr] = in_node;
            }

            void Erase(const AEValueExpr* in_expr)
            {
                Support::CriticalSectionLock lock(m_lock);
                m_links.erase(in_expr);
            }

        private:
            Support::CriticalSection m_lock;
            // Keyed by address and owning neither side. The expression's destructor erases its
            // entry; without that, keys of dead expressions would pile up for the life of the
            // process.
            std::unordered_map<const AEValueExpr*, ETValueExpr*> m_links;
        };

        /// An empty written part matches anything, without the expression's part being asked
        /// for (a copy).
        bool PartMatches(const kelvo_wstring& in_written,
                         bool in_isDelimited,
                         const AEValueExpr& in_expr,
                         kelvo_wstring (AEValueExpr::*in_part)() const,
                         bool in_plain,
                         bool in_quoted)
        {
            return (0 == in_written.GetLength()) ||
                   AEUtils::NamesEqual(in_written, (in_expr.*in_part)(), in_isDelimited ? in_quoted : in_plain);
        }
    }

// Both forms of each cast fail here, so a class that can answer one has to override it. The bodies
// return nothing and rely on AEThrowFailedCast not returning. The whole family expands at one
// place and shares one __LINE__, which leaves the text to tell the casts apart:
// GetAsBooleanValueExpr reports "GetAsBooleanValue".
#define AE_VALUE_THROWING_CAST(in_name, in_text)                                                 \
    const AE##in_name* AEValueExpr::GetAs##in_name() const                                      \
    {                                                                                            \
        AEThrowFailedCast(in_text, VALUE_EXPR_UNIT, __LINE__);                                   \
    }                                                                                            \
    AE##in_name* AEValueExpr::GetAs##in_name()                                                   \
    {                                                                                            \
        AEThrowFailedCast(in_text, VALUE_EXPR_UNIT, __LINE__);                                   \
    }
    AE_VALUE_CASTS(AE_VALUE_THROWING_CAST)
#undef AE_VALUE_THROWING_CAST

    void AEValueExpr::MakeColumnRecord()
    {
        // Runs during the base constructor, when a virtual call to DefaultColumnMetadata could not
        // reach a derived class yet, so the record starts as a plain default one.
        m_colMetadata = std::make_unique<DSI::DSIColumnMetadata>();
    }

    const DSI::DSIColumnMetadata& AEValueExpr::DefaultColumnMetadata() const
    {
        // Never destroyed: nodes may outlive the statics of the process at exit.
        static const DSI::DSIColumnMetadata* const s_default = new DSI::DSIColumnMetadata();
        return *s_default;
    }

    // m_hasExecutionNode is not copied and starts false: links are found by address, and the new
    // address has no entry. A column record not yet made stays null along with its on-demand flag,
    // so the copy makes its own when asked.
    AEValueExpr::AEValueExpr(const AEValueExpr& in_other)
        : AENode(in_other),
          DSI::IColumn(in_other),
          AESharedCountT<AEValueExpr>(in_other),
          m_typeMetadata(in_other.m_typeMetadata ? in_other.m_typeMetadata->Clone() : nullptr),
          m_colMetadata(in_other.m_colMetadata ? in_other.m_colMetadata->Clone() : nullptr),
          m_hasParameter(in_other.m_hasParameter),
          m_isNullValue(in_other.m_isNullValue),
          m_isColumnRecordOnDemand(in_other.m_isColumnRecordOnDemand)
    {
    }

    ETValueExpr* AEValueExpr::GetExecutionNode() const
    {
        // The flag is tested first, so an expression without a node takes no lock.
        return m_hasExecutionNode ? ExecutionLinks::Get().Find(this) : nullptr;
    }

    void AEValueExpr::SetExecutionNode(ETValueExpr* in_node)
    {
        if (nullptr != in_node)
        {
            // The entry is stored before the flag is raised: if the insertion throws, a flag that
            // was false stays so and promises no entry. A second node for the same expression
            // replaces the first.
            ExecutionLinks::Get().Set(this, in_node);
            m_hasExecutionNode = true;
        }
        else if (m_hasExecutionNode)
        {
            ExecutionLinks::Get().Erase(this);
            m_hasExecutionNode = false;
        }
    }

    std::int32_t AEValueExpr::GetSearchable() const
    {
        // ColumnAttributes looks at this object's own record and does not go through the virtual
        // GetColumnMetadata. A class that forwards to another expression's record therefore has to
        // override these getters too.
        return ColumnAttributes().m_searchable;
    }

    kelvo_wstring AEValueExpr::GetLabel() const
    {
        return ColumnAttributes().m_label;
    }

    kelvo_wstring AEValueExpr::GetBaseColumnName() const
    {
        // Falls back for a NULL base name, not for one that is merely empty. GetName is virtual,
        // so a derived class's name is the one used.
        return ColumnAttributes().m_baseColumnName.IsNull() ? GetName() : ColumnAttributes().m_baseColumnName;
    }

    kelvo_wstring AEValueExpr::GetName() const
    {
        return ColumnAttributes().m_name;
    }

    const kelvo_wstring* AEValueExpr::GetKeptName() const
    {
        // Points into the own record or the shared defaults. MatchName prefers this pointer to
        // GetName, so a class that overrides GetName must keep this in step or it is matched under
        // the record's name.
        return &ColumnAttributes().m_name;
    }

    kelvo_wstring AEValueExpr::GetBaseTableName() const
    {
        return ColumnAttributes().m_baseTableName.IsNull() ? GetTableName() : ColumnAttributes().m_baseTableName;
    }

    kelvo_wstring AEValueExpr::GetTableName() const
    {
        return ColumnAttributes().m_tableName;
    }

    kelvo_wstring AEValueExpr::GetCatalogName() const
    {
        return ColumnAttributes().m_catalogName;
    }

    kelvo_wstring AEValueExpr::GetSchemaName() const
    {
        return ColumnAttributes().m_schemaName;
    }

    Support::SqlTypeMetadata* AEValueExpr::GetMetadata() const
    {
        // Unlike the column record, a type cannot be made up from defaults, so asking too early is
        // an error.
        if (!m_typeMetadata)
        {
            PS_THROW_INVALID_OPR("GetMetadata", VALUE_EXPR_UNIT);
        }
        return m_typeMetadata.get();
    }

    bool AEValueExpr::IsIntervalValue() const
    {
        return GetMetadata()->IsIntervalType();
    }

    DSI::DSIColumnMetadata* AEValueExpr::GetColumnMetadata() const
    {
        // An expression built with ColumnRecord::MADE has its record from construction; a missing
        // one is legitimate just for the on-demand kind.
        if (!m_colMetadata)
        {
            if (!m_isColumnRecordOnDemand)
            {
                PS_THROW_INVALID_OPR("GetColumnMetadata", VALUE_EXPR_UNIT);
            }
            // A const call fills the mutable member here, without a lock. References to the
            // defaults taken earlier keep pointing at the defaults and do not see later changes to
            // this record.
            m_colMetadata = DefaultColumnMetadata().Clone();
        }
        return m_colMetadata.get();
    }

    const DSI::DSIColumnMetadata& AEValueExpr::ReadColumnMetadata() const
    {
        // A column or a rename answers another expression's record: only a class that makes
        // its own record from its defaults may answer them instead.
        return *GetColumnMetadata();
    }

    std::int32_t AEValueExpr::GetUpdatable() const
    {
        return ColumnAttributes().m_updatable;
    }

    void AEValueExpr::LogColumn(Support::ILogger* in_log) const
    {
        KELVO_ASSERT(in_log);
        const std::string name = "\tName: " + GetName().GetAsAnsiString();
        in_log->LogTrace("Kelvo::DSI", "DSIColumn", "LogColumn", "Column name: %s", name.c_str());
        // GetMetadata throws while the type is unknown, and the name has been logged by then.
        const std::string type = "\tType: " + GetMetadata()->GetTypeName().GetAsAnsiString();
        in_log->LogTrace("Kelvo::DSI", "DSIColumn", "LogColumn", "Column type: %s", type.c_str());
    }

    bool AEValueExpr::IsAutoUnique() const
    {
        return ColumnAttributes().m_autoUnique;
    }

    bool AEValueExpr::IsCaseSensitive() const
    {
        return ColumnAttributes().m_caseSensitive;
    }

    std::int32_t AEValueExpr::IsNullable() const
    {
        return ColumnAttributes().m_nullable;
    }

    bool AEValueExpr::IsUnnamed() const
    {
        return ColumnAttributes().m_unnamed;
    }

    bool AEValueExpr::IsSortable() const
    {
        return ColumnAttributes().m_sortable;
    }

    std::int32_t AEValueExpr::GetCollatingCoercibility() const
    {
        return ColumnAttributes().m_collatingCoercibility;
    }

    Support::SharedPtr<DSI::ICollation> AEValueExpr::GetCollation() const
    {
        return ColumnAttributes().GetCollation();
    }

    void AEValueExpr::SetName(const kelvo_wstring& in_name)
    {
        // The virtual call lets a derived class make its record its own way. If m_colMetadata is
        // still null afterwards, the call answered with a record held elsewhere, and writing to
        // that one would rename the other expression.
        GetColumnMetadata();
        if (!m_colMetadata)
        {
            // A forwarding column answers with another's record: its own is made here.
            AEValueExpr::GetColumnMetadata();
        }
        // An expression is named once: m_unnamed is cleared below, so a second call trips this
        // assertion.
        KELVO_ASSERT(m_colMetadata->m_unnamed);
        m_colMetadata->m_name = in_name;
        // Reset to NULL so that GetBaseColumnName falls back to the name. After SetName("total"),
        // the base versions of GetName, GetLabel and GetBaseColumnName all answer "total".
        m_colMetadata->m_baseColumnName = kelvo_wstring();
        m_colMetadata->m_label = in_name;
        m_colMetadata->m_unnamed = false;
    }

    bool AEValueExpr::MatchName(const AEQColumnName& in_qColName, bool in_plainCaseSensitive, bool in_quotedCaseSensitive) const
    {
        KELVO_ASSERT(in_qColName.m_column.GetLength() > 0);
        // The name is read in place where possible. Otherwise it is copied into a local declared
        // outside the branch, so that the reference bound below stays valid to the end.
        const kelvo_wstring* const kept = GetKeptName();
        kelvo_wstring copy;
        if (nullptr == kept)
        {
            copy = GetName();
        }
        const kelvo_wstring& name = (nullptr != kept) ? *kept : copy;
        // An expression without a name is not matched by any written name.
        if (0 == name.GetLength())
        {
            return false;
        }
        const bool plain = in_plainCaseSensitive;
        const bool quoted = in_quotedCaseSensitive;
        // The column is compared first, as it rules out most candidates before any qualifier is
        // fetched. Each part picks its mode by its own quoting: for t."Col" with plain false and
        // quoted true, t is compared ignoring case and Col exactly; the unwritten schema and
        // catalog match anything.
        return AEUtils::NamesEqual(in_qColName.m_column, name, in_qColName.m_isColumnDelimited ? quoted : plain) &&
               PartMatches(in_qColName.m_table, in_qColName.m_isTableDelimited, *this, &AEValueExpr::GetTableName, plain, quoted) &&
               PartMatches(in_qColName.m_schema, in_qColName.m_isSchemaDelimited, *this, &AEValueExpr::GetSchemaName, plain, quoted) &&
               PartMatches(in_qColName.m_catalog, in_qColName.m_isCatalogDelimited, *this, &AEValueExpr::GetCatalogName, plain, quoted);
    }

    void AEValueExpr::GetQualifiedName(AEQColumnName& out_name) const
    {
        // Writes the names alone: the four delimited flags keep what the caller had in them.
        out_name.m_column = GetName();
        out_name.m_table = GetTableName();
        out_name.m_schema = GetSchemaName();
        out_name.m_catalog = GetCatalogName();
    }
}
