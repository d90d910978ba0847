#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENode.h"

namespace Kelvo::Support
{
    class kelvo_wstring;
}

namespace Kelvo::SQLEngine
{
    class AETable;
    class AEValueExpr;
}

namespace Kelvo::SQLizer
{
    class SQLizerClauseStack;
    class SQLizerOptions;
    class SQLizerQueryScope;
    class SQLizerQueryScopeManager;

    /// Makes and records the names a generated statement needs that the application's text
    /// did not have: correlation names of tables and derived tables, column aliases.
    class SQLizerAliasManager
    {
    public:
        SQLizerAliasManager(SQLizerClauseStack* in_clauses, SQLizerQueryScopeManager* in_scopeManager, SQLizerOptions* in_options);

        ~SQLizerAliasManager();

        SQLizerAliasManager(const SQLizerAliasManager&) = delete;
        SQLizerAliasManager& operator=(const SQLizerAliasManager&) = delete;

        /// "C_" and the hexadecimal digits of the base's bytes; while that is taken, the base,
        /// "_" and the next value of a counter shared by every base. The name is kept as used.
        void MakeUniqueName(std::string_view in_base, std::string& out_name);

        /// The correlation name of a synthetic query scope.
        void MakeScopeName(std::string& out_name);

        /// Names the select-list expressions of the current scope, in their order (see the
        /// options).
        void AssignColumnAliases(const std::vector<SQLEngine::AEValueExpr*>& in_items);

        /// The name AssignColumnAliases gives the select item (no proxy) in its turn when every
        /// item is named and no set operation names a column: a rename's alias made unique, or
        /// else the next item name. Recorded in no level, for a list written without its levels
        /// built; valid until the next name is made.
        std::string_view TakeItemAlias(const SQLEngine::AENode* in_item);

        /// Gives the expression a generated alias in the scope.
        void AssignGeneratedColumnAlias(SQLizerQueryScope* in_scope, SQLEngine::AENode* in_node);

        /// Names a table or a derived table of the current scope.
        void AssignCorrelationName(SQLEngine::AENode* in_relation);

        /// Appends the name recorded for the node in the current scope.
        bool FindAlias(const SQLEngine::AENode* in_node, std::string& io_text) const;

        /// The name recorded for the node in the current scope; null when none. The name
        /// lives as long as the generation that made it.
        const std::string* FindAliasName(const SQLEngine::AENode* in_node) const;

        /// FindAliasName for a value the caller knows is no proxy (a column): the value is
        /// its own key, and its kind is not asked again.
        const std::string* FindOwnValueAliasName(const SQLEngine::AENode* in_value) const;

        /// Appends the name under which a node of a nested level is seen in in_scope.
        bool FindAliasInScopes(const SQLEngine::AENode* in_node, const SQLizerQueryScope* in_scope, std::string& io_text) const;

        /// The name under which a node of a nested level is seen in in_scope; null (never
        /// empty) when none. It lives as long as the generation that made it.
        const std::string* FindNameInScopes(const SQLEngine::AENode* in_node, const SQLizerQueryScope* in_scope) const;

        /// Appends the name by which the current scope refers to the node.
        bool FindReferenceName(const SQLEngine::AENode* in_node, std::string& io_text) const;

        /// Out of line: both a release and a write start reset, through the same code.
        [[gnu::noinline]] void Reset();

        /// Reset, for the generator to be bound to another statement: false when the name set
        /// grew too large to be kept (the generator is then deleted, not bound again).
        bool ReleaseStatement();

        /// The node a value stands for once its proxies are looked through. Asked for most
        /// values written, which are no proxies: those are answered here.
        static const SQLEngine::AENode* StripProxy(const SQLEngine::AENode* in_node)
        {
            return ((nullptr == in_node) || (SQLEngine::AE_NT_VX_PROXY_COLUMN != in_node->GetNodeType())) ? in_node
                                                                                                         : StripProxies(in_node);
        }

    private:
        /// The scope manager keeps the emptied name set with its own tables.
        friend class SQLizerQueryScopeManager;

        /// The name the level records for the key (a value that stands for itself, or a
        /// relation); null when none.
        const std::string* FindNameIn(const SQLizerQueryScope& in_scope, const SQLEngine::AENode* in_key) const;

        /// StripProxy for a proxy.
        static const SQLEngine::AENode* StripProxies(const SQLEngine::AENode* in_node);

        /// The options that decide how a level's select items are named.
        struct ItemNaming
        {
            bool m_aliasEveryItem;
            /// The option, and the statement has set operation column classes.
            bool m_setOperationClassAlias;
        };

        /// AssignColumnAliases' common list (every item named, no set operation naming a
        /// column, a current level): the runs of items that take the next counted name are
        /// named with the counter and the set's bits held here, not stored and read again at
        /// every item.
        [[gnu::always_inline]] void NameItems(const std::vector<SQLEngine::AEValueExpr*>& in_items, const ItemNaming& in_naming, SQLizerQueryScope* in_scope);

        /// TakeItemName from the number on (the first try, already counted), for a number
        /// whose bit is past the set's words or whose name is not ready made.
        [[gnu::noinline]] std::string_view TakeItemNameFrom(std::uint32_t in_number);

        /// Names one select-list expression of the current scope (in_scope, null when none).
        void AssignColumnAlias(SQLEngine::AENode* in_node, const ItemNaming& in_naming, SQLizerQueryScope* in_scope);

        /// The names given so far, by text: a name per select item and relation is looked
        /// for and kept, with no tree node per name.
        class NameSet
        {
            /// A select list's run of items takes their counted names with the set's words
            /// of bits read once for the run (see NameItems).
            friend class SQLizerAliasManager;

        public:
            /// The name as the set keeps it (valid until the next Insert); a view with no data
            /// when it is there already.
            std::string_view Insert(std::string_view in_name);

            /// Insert of the item base's counted name with the number ("C_" and its digits),
            /// the name nearly every select item gets: kept as a bit by its number, not as a
            /// text, whichever of the two gives it. False when the name is taken; out_name is
            /// valid until the next Insert.
            [[gnu::always_inline]] bool InsertItemNumber(std::uint32_t in_number, std::string_view& out_name);

            void Clear();

            std::size_t GetSlotCount() const
            {
                return m_slots.size();
            }

        private:
            /// The slot of the name in the table (m_hashed only).
            std::size_t SlotOf(std::string_view in_name) const;

            void Grow();

            /// Whether the name is in the set.
            bool Contains(std::string_view in_name) const;

            /// Whether the name is among m_names, looked for one by one (while not m_hashed).
            /// In line in Insert: a statement's few names take that road.
            [[gnu::always_inline]] bool IsAmongFewNames(std::string_view in_name) const;

            /// Adds the name (not in the set) after the others.
            [[gnu::always_inline]] void AddName(std::string_view in_name);

            /// Insert's road once the names are looked up through the table: false when the
            /// name is there already. Out of line: most statements never have that many names.
            [[gnu::noinline]] bool InsertHashed(std::string_view in_name);

            /// Puts every name in the table, from now on the set's look-up.
            void Hash();

            /// The names a set holds before it looks them up through the table: a statement's
            /// names are mostly a table's and a few select items', and comparing those costs
            /// less than hashing them and filling and emptying a table.
            static constexpr std::size_t FEW_NAMES = 8;

            /// Whether the name is the item base's counted name of a number (the digits a
            /// counter's number is written with), and which.
            [[gnu::always_inline]] static bool IsItemNumberName(std::string_view in_name, std::uint32_t& out_number);

            static bool HasBit(const std::vector<std::uint64_t>& in_bits, std::uint32_t in_number)
            {
                const std::size_t word = in_number / 64;
                return (word < in_bits.size()) && (0 != (in_bits[word] & (std::uint64_t{1} << (in_number % 64))));
            }

            static void SetBit(std::vector<std::uint64_t>& io_bits, std::uint32_t in_number)
            {
                const std::size_t word = in_number / 64;
                if (word >= io_bits.size())
                {
                    GrowBits(io_bits, word + 1);
                }
                io_bits[word] |= std::uint64_t{1} << (in_number % 64);
            }

            /// Takes every bit away.
            static void ClearBits(std::vector<std::uint64_t>& io_bits);

            [[gnu::noinline]] static void GrowBits(std::vector<std::uint64_t>& io_bits, std::size_t in_words);

            /// The counted item names of the numbers below it are kept as bits only, never in
            /// m_names (a name made from bytes whose digits are all decimal is such a name):
            /// a larger number's name given as a text would grow the bits past its worth.
            static constexpr std::uint32_t NUMBER_BITS_LIMIT = std::uint32_t{1} << 16;

            /// The names given, the first m_nameCount (the texts past it are room kept from an
            /// earlier statement).
            std::vector<std::string> m_names;
            std::size_t m_nameCount = 0;
            /// The texts a set keeps for the next statement: those of most statements.
            static constexpr std::size_t MAX_KEPT_NAMES = 256;
            /// Nothing was inserted since the set was made or emptied.
            bool m_isEmpty = true;
            /// Open addressing over positions plus one in m_names; zero is empty. Used (and
            /// filled) only while m_hashed; otherwise it is room kept from an earlier statement.
            std::vector<std::uint32_t> m_slots;
            bool m_hashed = false;
            /// Bit n: the item base's counted name of n was given (and is not in m_names): by
            /// InsertItemNumber, or as a text when n is below NUMBER_BITS_LIMIT. The counter's
            /// numbers are dense, so the bits are as many as the names tried.
            std::vector<std::uint64_t> m_itemNumbers;
            /// The largest number, from NUMBER_BITS_LIMIT on, whose counted item name is in
            /// m_names: a larger number's name is free without a look.
            std::uint32_t m_largestNumberInNames = 0;
            bool m_hasLargeNumberInNames = false;
            /// InsertItemNumber's name of a number past the ready ones: the base and its "_"
            /// stay, the digits are written after them.
            char m_itemName[16] = {'C', '_'};
        };

        /// The room of the buffer a short name is tried in before it is given.
        static constexpr std::size_t NAME_BUFFER_ROOM = 64;

        /// The name's UTF-8 bytes, from which generated names are made.
        static std::string BytesOf(const Support::kelvo_wstring& in_name);

        /// AssignCorrelationName's name of a table with no correlation name, read from its
        /// catalog, schema and table names (null when it is given none); kept as
        /// TakeUniqueName's.
        std::string_view TakeBaseTableCorrelationName(const SQLEngine::AETable& in_table);

        /// MakeUniqueName's name, as the set keeps it: valid until the next name is made.
        std::string_view TakeUniqueName(std::string_view in_base);

        /// TakeUniqueName of the name's UTF-8 bytes; a short ASCII name (most are) is spelled
        /// from its units into a buffer on the stack, with no text or copy of its bytes made
        /// for it. In line in its two callers (a select item's alias, a table's name).
        [[gnu::always_inline]] std::string_view TakeUniqueNameOf(const Support::kelvo_wstring& in_name);

        /// The base, "_" and the counter's next values until a name not taken (kept as
        /// TakeUniqueName's).
        std::string_view TakeCountedName(std::string_view in_base);

        /// TakeUniqueName("C"): the name of a select item with no name of its own. In line: a
        /// select list takes one per item.
        [[gnu::always_inline]] std::string_view TakeItemName();

        /// TakeCountedName("C"): the counted names of the item base, each a number. In line:
        /// a select list takes one per item.
        [[gnu::always_inline]] std::string_view TakeItemNumberName();

        /// Held apart: the generator is made per statement and stays a small block. Taken from
        /// the scope manager's kept tables and given back emptied (a generator is made per
        /// statement, and its names would otherwise be given room again every time).
        std::unique_ptr<NameSet> m_usedNames;
        std::map<const void*, std::string> m_classAliases;
        SQLizerClauseStack* m_clauses;
        SQLizerQueryScopeManager* m_scopeManager;
        SQLizerOptions* m_options;
        std::uint32_t m_counter = 0;
        /// "C_43" (MakeItemName's first try) is taken: a statement asks for it once per item.
        bool m_itemBaseTaken = false;
    };
}
