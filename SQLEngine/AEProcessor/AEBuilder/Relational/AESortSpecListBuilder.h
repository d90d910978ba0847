#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AENamedRelationalExpr;
    class AEQueryScope;
    class AEValueExprBuilder;
    class PSParseNode;

    /// An ORDER BY key no select-list position was found for: the index of its sort
    /// specification and the key built.
    struct AEUnresolvedSortKey
    {
        std::size_t m_index;
        AEValueExprPtr m_key;
    };

    /// Builds an ORDER BY list into its keys and one sort specification per key. A key that
    /// names a select-list entry (by its name or alias) or gives its 1-based position becomes
    /// that position; any other key is built as an expression and left unresolved
    /// (SE_INVALID_COLUMN_NUMBER) for the query specification to match or append. One object
    /// serves one Build.
    class AESortSpecListBuilder
    {
    public:
        /// A null scope is SEInvalidArgumentException. in_tableOfEveryItem, when the list's
        /// builder told it, is the relation every item of the list as it stands is a plain
        /// column of (null when there is none); otherwise the items are asked. The scope is
        /// held as the caller holds it, which outlives the builder.
        AESortSpecListBuilder(
            const Support::SharedPtr<AEQueryScope>& in_scope,
            const AEValueList& in_selectList,
            std::optional<const AENamedRelationalExpr*> in_tableOfEveryItem = std::nullopt);

        /// The sort specifications in ORDER BY order into out_specs (emptied first), and the
        /// keys left unresolved (SE_INVALID_COLUMN_NUMBER) in that order with their
        /// expressions, for the caller to match or append: a key that names a select-list
        /// entry or gives a position is resolved, and the common list of such keys builds
        /// no list of keys at all. A parameter key is DynParamNotAllowed; position 0 or past
        /// 65535 OrderByPositionNumberOutOfRange; any other literal InvalidOrderByExpression;
        /// a name matching two different entries NonUniqueColRef.
        std::vector<AEUnresolvedSortKey> Build(PSParseNode* in_node, std::vector<AESortSpec>& out_specs);

        /// Build's sort specifications for the usual list over a select list of plain columns
        /// of one table (in_itemsTable), into out_specs: every key a plain name of a column of
        /// that table some item is, with no direction or a direction flag, each one the first
        /// item of its column. False, out_specs then left unfinished, when any key is another,
        /// the item found cannot be sorted on or the list is longer than a few keys: Build is
        /// to make of the list what it makes, its errors included.
        static bool BuildOverPlainItems(
            const PSParseNode& in_node,
            const AEQueryScope& in_scope,
            const AEValueList& in_selectList,
            const AENamedRelationalExpr* in_itemsTable,
            std::vector<AESortSpec>& out_specs);

    private:
        /// Whether the column reference names a select-list entry, and its position.
        bool FindColumnInSelList(const PSParseNode& in_node, std::uint16_t& out_position) const;

        /// FindColumnInSelList's answer for a plain name when every item is a plain column of
        /// one table the key names a column of; none when the items' names are to be compared.
        std::optional<bool> FindAsTableColumn(const PSParseNode& in_node, std::uint16_t& out_position) const;

        /// The table every select item is a plain column of; null when the items are anything
        /// else.
        const AENamedRelationalExpr* TableOfEveryItem() const;

        /// Takes the entry at the index the key names: one that cannot be sorted on is
        /// InvalidOrderByColumn; a second one that is another value than the first
        /// NonUniqueColRef (the key's written name).
        void TakeMatch(const PSParseNode& in_key, std::size_t in_index, bool& io_found, std::uint16_t& io_position) const;

        // The keys other than a plain select-list column are made out of Build's lines, which
        // then run through the usual key without passing over the others' code.

        /// The key a select-list position stands for, checked as a sort key: for an entry
        /// that is no plain column.
        [[gnu::noinline]] AEValueExprPtr CheckedPositionKey(std::uint16_t in_column) const;

        /// A key that names no select-list column, built by the list's value builder (made
        /// on first use) and checked; out_column the position an unsigned integer gives.
        [[gnu::noinline]] AEValueExprPtr BuildCheckedKey(
            PSParseNode& in_key,
            std::optional<AEValueExprBuilder>& io_builder,
            std::uint16_t& out_column) const;

        /// The checks of a sort key's own expression.
        void CheckKey(const AEValueExprPtr& in_expression) const;

        /// The key at in_index of in_count is left for the caller to resolve.
        [[gnu::noinline]] static void KeepUnresolved(
            std::vector<AEUnresolvedSortKey>& io_unresolved,
            std::uint32_t in_index,
            std::uint32_t in_count,
            AEValueExprPtr in_expression);

        /// The 0-based position an unsigned integer key gives.
        static std::uint16_t DecodeColumnNumber(const AEValueExpr& in_valueExpr);

        static bool IsOrderSpecAscending(const PSParseNode* in_orderSpec);

        // Held by the caller while the builder serves its one Build.
        const Support::SharedPtr<AEQueryScope>& m_scope;
        const AEValueList& m_selectList;

        /// A select item's kept name (null where the item keeps none), its units and whether
        /// they are all ASCII: an ASCII name of another length than an ASCII key is sorted out
        /// before it is compared.
        struct ItemName
        {
            const Support::kelvo_wstring* m_name;
            const char16_t* m_units;
            std::size_t m_length;
            bool m_isAscii;
        };

        /// Room for the names of a select list of a few dozen items, made by the first key
        /// whose items' names are compared and kept while the builder lives: a longer list's
        /// names take a block. A list of plain columns of one table never makes it.
        struct ItemNameRoom
        {
            alignas(std::max_align_t) std::array<std::byte, 1024> m_room;
            std::pmr::monotonic_buffer_resource m_arena{m_room.data(), m_room.size()};
            /// The select items' names, read once for every key of the list: asking each item
            /// for its name and comparing it again per key cost more than the rest of the
            /// look-up.
            std::pmr::vector<ItemName> m_names{&m_arena};
        };
        mutable std::optional<ItemNameRoom> m_itemNameRoom;

        /// The names read so far, in the room made on first use.
        std::pmr::vector<ItemName>& ItemNames() const
        {
            if (!m_itemNameRoom)
            {
                m_itemNameRoom.emplace();
            }
            return m_itemNameRoom->m_names;
        }

        /// TableOfEveryItem's answer for the list's first m_itemsTableCount items.
        mutable const AENamedRelationalExpr* m_itemsTable;
        mutable std::size_t m_itemsTableCount;

        /// The items of one column of the one table, in list order (a chain through
        /// m_nextOfItem), and the position a key of that column was found to be.
        struct ColumnItems
        {
            std::uint32_t m_first = NO_ITEM;
            std::uint32_t m_last = NO_ITEM;
            std::uint32_t m_position = NO_ITEM;
        };
        static constexpr std::uint32_t NO_ITEM = UINT32_MAX;

        /// The match the items of the column a key names make, found by the column's chain
        /// (NO_ITEM: none). A long ORDER BY over a long list of one table's columns looked at
        /// every item per key; its first few keys still do, which costs less than the chains.
        std::uint32_t FindItemsOfColumn(const PSParseNode& in_key, std::uint16_t in_column) const;

        /// The items whose kept names are ASCII, by the hash of the name with its letters
        /// lowered (in list order, a chain through m_nextOfName), and the items without such a
        /// name, which every key is compared with: an ASCII key can equal an ASCII name, with
        /// case folded or not, only where the lowered names are the same.
        struct NameIndex
        {
            std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> m_chains;
            std::vector<std::uint32_t> m_nextOfName;
            std::vector<std::uint32_t> m_unhashed;
        };

        /// The index of the names in m_itemNames, made when a key past the first few looks
        /// for a name.
        const NameIndex& IndexOfNames() const;

        /// Made by a long ORDER BY alone: a short one neither makes nor frees them.
        struct KeyIndexes
        {
            std::optional<NameIndex> m_names;
            std::vector<ColumnItems> m_columnItems;
            std::vector<std::uint32_t> m_nextOfItem;
        };

        /// Frees them out of line: the builder's own teardown stays small enough to be inlined.
        struct KeyIndexesDeleter
        {
            void operator()(KeyIndexes* in_indexes) const;
        };

        KeyIndexes& Indexes() const;

        mutable std::unique_ptr<KeyIndexes, KeyIndexesDeleter> m_indexes;
        mutable std::size_t m_nameLookups = 0;
        mutable std::size_t m_columnLookups = 0;
    };
}
