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

    /// A set of options: the generator's own (below 64) as bits, a dialect's others in a set.
    /// Options are asked for every name and relation written, so the common ones cost a test.
    class SQLizerOptionSet
    {
    public:
        void Enable(std::int32_t in_option)
        {
            if (IsBit(in_option))
            {
                m_bits |= Bit(in_option);
                return;
            }
            m_others.insert(in_option);
        }

        void Disable(std::int32_t in_option)
        {
            if (IsBit(in_option))
            {
                m_bits &= ~Bit(in_option);
                return;
            }
            m_others.erase(in_option);
        }

        void Clear()
        {
            m_bits = 0;
            // Options past the bits are rare: an empty set is not walked to be emptied.
            if (!m_others.empty())
            {
                m_others.clear();
            }
        }

        bool IsEnabled(std::int32_t in_option) const
        {
            return IsBit(in_option) ? (0 != (m_bits & Bit(in_option))) : (0 != m_others.count(in_option));
        }

    private:
        static bool IsBit(std::int32_t in_option)
        {
            return (0 <= in_option) && (in_option < 64);
        }

        static std::uint64_t Bit(std::int32_t in_option)
        {
            return std::uint64_t{1} << in_option;
        }

        std::uint64_t m_bits = 0;
        std::set<std::int32_t> m_others;
    };

    /// The options enabled for the generator, asked after the current query scope's own.
    class SQLizerOptions
    {
    public:
        explicit SQLizerOptions(SQLizerQueryScopeManager* in_scopeManager);

        /// Inlined, as Disable is: a generator sets its dialect's options as it is made, one
        /// statement at a time, and each is a single bit once the option is known.
        void Enable(std::int32_t in_option)
        {
            m_options.Enable(in_option);
        }

        void Disable(std::int32_t in_option)
        {
            m_options.Disable(in_option);
        }

        /// Enables the option for the current query scope only; ignored without a scope.
        void EnableInCurrentScope(std::int32_t in_option);

        bool IsEnabled(std::int32_t in_option) const;

    private:
        SQLizerOptionSet m_options;
        SQLizerQueryScopeManager* m_scopeManager;
    };
}
