#pragma once

#include <cstdint>

#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    class AEColumnInfo;
    struct AEQColumnName;
    class DSIExtDataEngineContext;

    /// The clause a query scope is building.
    enum AEQueryScopeClause : std::int32_t
    {
        AE_QS_NONE = 0,
        AE_QS_FROM = 1,
        AE_QS_UNPIVOT = 2,
        AE_QS_WHERE = 3,
        AE_QS_GROUP_BY = 4,
        AE_QS_HAVING = 5,
        AE_QS_PIVOT = 6,
        AE_QS_SELECT_LIST = 7,
        AE_QS_ORDER_BY = 8
    };

    /// The name scope of one query specification, compared by identity: the clause being
    /// built, the kind code a derived table copies, and the data engine it resolves against.
    /// The builder's scope takes its place with name resolution; until then ResolveColumn
    /// refuses.
    class AEQueryScope : public Support::UnsafeSharedObject
    {
    public:
        explicit AEQueryScope(DSIExtDataEngineContext* in_context = nullptr, std::int32_t in_scopeKind = 0)
            : m_context(in_context), m_scopeKind(in_scopeKind)
        {
        }

        virtual ~AEQueryScope() = default;

        std::int32_t GetCurrentClause() const
        {
            return m_currentClause;
        }

        void SetCurrentClause(std::int32_t in_clause)
        {
            m_currentClause = in_clause;
        }

        std::int32_t GetScopeKind() const
        {
            return m_scopeKind;
        }

        DSIExtDataEngineContext* GetDataEngineContext() const
        {
            return m_context;
        }

        /// Binds a column reference; SEInvalidOperationException ("ResolveColumn") here.
        virtual void ResolveColumn(const AEQColumnName& in_name, AEColumnInfo& io_columnInfo);

    private:
        DSIExtDataEngineContext* m_context;
        std::int32_t m_scopeKind;
        std::int32_t m_currentClause = AE_QS_NONE;
    };
}
