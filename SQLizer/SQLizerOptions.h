#pragma once

#include <cstdint>
#include <set>

namespace Kelvo::SQLizer
{
    class SQLizerQueryScopeManager;

    /// Feature switches of the generator.
    enum SQLizerOption : std::int32_t
    {
        /// "AS " between a base table and its correlation name.
        SQLIZER_OPT_AS_FOR_TABLE = 0,
        /// "AS " between a derived table and its correlation name.
        SQLIZER_OPT_AS_FOR_DERIVED_TABLE = 1,
        /// A table's correlation name is made of its schema and table name.
        SQLIZER_OPT_SCHEMA_TABLE_CORRELATION = 2,
        /// Every select-list expression gets a generated column alias.
        SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM = 3,
        /// DISTINCT is never merged with TOP.
        SQLIZER_OPT_NO_DISTINCT_TOP_MERGE = 4,
        /// All expressions of one set-operation column share one alias.
        SQLIZER_OPT_SET_OPERATION_CLASS_ALIAS = 5,
    };

    /// The options enabled for the generator, asked after the current query scope's own.
    class SQLizerOptions
    {
    public:
        explicit SQLizerOptions(SQLizerQueryScopeManager* in_scopeManager);

        void Enable(std::int32_t in_option);

        void Disable(std::int32_t in_option);

        /// Enables the option for the current query scope only; ignored without a scope.
        void EnableInCurrentScope(std::int32_t in_option);

        bool IsEnabled(std::int32_t in_option) const;

    private:
        std::set<std::int32_t> m_options;
        SQLizerQueryScopeManager* m_scopeManager;
    };
}
