#include "SQLEngine/AEProcessor/AEBuilder/Relational/AESortSpecListBuilder.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "DSI/IColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* SORT_SPEC_UNIT = "AESortSpecListBuilder.cpp";

        char16_t LowerAscii(char16_t in_unit)
        {
            return ((u'A' <= in_unit) && (in_unit <= u'Z')) ? static_cast<char16_t>(in_unit + (u'a' - u'A')) : in_unit;
        }

        /// Whether every unit is ASCII. Two such names are equal with case folded exactly when
        /// they are with ASCII letters lowered, so names of two lengths never are.
        template <typename TUnit>
        bool IsAscii(const TUnit* in_units, std::size_t in_length)
        {
            for (std::size_t index = 0; index < in_length; ++index)
            {
                if (0x80 <= static_cast<char16_t>(static_cast<std::make_unsigned_t<TUnit>>(in_units[index])))
                {
                    return false;
                }
            }
            return true;
        }

        /// Whether the units of an ASCII name equal the ASCII bytes of a lexed name of the same
        /// length, as the name comparison would find: unit for unit, or with case folded.
        bool AsciiUnitsEqual(const char16_t* in_units, std::string_view in_lexed, bool in_caseSensitive)
        {
            for (std::size_t index = 0; index < in_lexed.size(); ++index)
            {
                const auto lexed = static_cast<char16_t>(in_lexed[index]);
                if ((in_units[index] != lexed) && (in_caseSensitive || (LowerAscii(in_units[index]) != LowerAscii(lexed))))
                {
                    return false;
                }
            }
            return true;
        }

        /// A hash of an ASCII name with its letters lowered: equal for names equal as the
        /// lowered ASCII compare.
        template <typename TUnit>
        std::uint64_t LoweredAsciiHash(const TUnit* in_units, std::size_t in_length)
        {
            std::uint64_t hash = 14695981039346656037ull;
            for (std::size_t index = 0; index < in_length; ++index)
            {
                hash = (hash ^ LowerAscii(static_cast<char16_t>(static_cast<std::make_unsigned_t<TUnit>>(in_units[index])))) * 1099511628211ull;
            }
            return hash;
        }

        /// Whether every sort specification of the list is a column reference and its
        /// direction: then no parameter marker can stand in it.
        bool SortsByColumnsAlone(const PSNonTerminalParseNode& in_list)
        {
            // The list and its specifications are non-terminals: read in place.
            for (std::uint32_t i = 0; i < in_list.GetChildCount(); ++i)
            {
                const PSParseNode* spec = in_list.GetChildren()[i];
                if ((nullptr == spec) || !spec->IsInterior())
                {
                    return false;
                }
                PSParseNode* const* const parts = static_cast<const PSNonTerminalParseNode*>(spec)->GetChildren();
                if ((2 != static_cast<const PSNonTerminalParseNode*>(spec)->GetChildCount()) || (nullptr == parts[0]) ||
                    !IsParentOfKind(*parts[0], PS_NT_COLUMN_REFERENCE))
                {
                    return false;
                }
                const PSParseNode* direction = parts[1];
                if ((nullptr == direction) || ((PS_DT_NULL != direction->GetDataType()) && (PS_DT_FLAG != direction->GetDataType())))
                {
                    return false;
                }
            }
            return true;
        }
    }

    AESortSpecListBuilder::AESortSpecListBuilder(
        const SharedPtr<AEQueryScope>& in_scope,
        const AEValueList& in_selectList,
        std::optional<const AENamedRelationalExpr*> in_tableOfEveryItem)
        : m_scope(in_scope),
          m_selectList(in_selectList),
          m_itemsTable(in_tableOfEveryItem.value_or(nullptr)),
          m_itemsTableCount(in_tableOfEveryItem ? in_selectList.GetSize() : SIZE_MAX)
    {
        if (m_scope.IsNull())
        {
            PS_THROW_INVALID_ARG(SORT_SPEC_UNIT);
        }
    }

    std::vector<AEUnresolvedSortKey> AESortSpecListBuilder::Build(PSParseNode* in_node, std::vector<AESortSpec>& out_specs)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(SORT_SPEC_UNIT);
        }
        if (!IsParentOfKind(*in_node, PS_NT_SORT_SPECIFICATION_LIST) || (0 == ChildCountOf(*in_node)))
        {
            PS_THROW_INVALID_PT(SORT_SPEC_UNIT);
        }
        // The list and its specifications are non-terminals: their parts are read in place.
        const auto& list = static_cast<const PSNonTerminalParseNode&>(*in_node);
        const std::uint32_t count = list.GetChildCount();
        if (!SortsByColumnsAlone(list))
        {
            // Searched for parameter markers only where one may stand: walking the keys'
            // trees cost more than building a key that names a column.
            static const kelvo_wstring s_clause(u"ORDER BY");
            AESemantics::RejectDynParamsInList(in_node, s_clause);
        }
        std::vector<AEUnresolvedSortKey> unresolved;
        std::vector<AESortSpec>& specs = out_specs;
        specs.clear();
        specs.reserve(count);
        // Made by the first key that is no select-list column, which most lists lack.
        std::optional<AEValueExprBuilder> builder;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            PSParseNode* spec = list.GetChildren()[i];
            if ((nullptr == spec) || !spec->IsInterior() || (2 != static_cast<const PSNonTerminalParseNode*>(spec)->GetChildCount()))
            {
                PS_THROW_INVALID_PT(SORT_SPEC_UNIT);
            }
            PSParseNode* const* const parts = static_cast<const PSNonTerminalParseNode*>(spec)->GetChildren();
            if (nullptr == parts[0])
            {
                PS_THROW_INVALID_PT(SORT_SPEC_UNIT);
            }
            PSParseNode* key = parts[0];
            std::uint16_t column = SE_INVALID_COLUMN_NUMBER;
            AEValueExprPtr expression;
            if (IsParentOfKind(*key, PS_NT_COLUMN_REFERENCE) && FindColumnInSelList(*key, column)) [[likely]]
            {
                // A named select-list column is sorted by its position. A plain column was
                // checked when it was found (its sortability is all a sort key of a column is
                // checked for): it needs no key of its own.
                if (AE_NT_VX_COLUMN != m_selectList.GetElement(column)->GetNodeType()) [[unlikely]]
                {
                    expression = CheckedPositionKey(column);
                }
            }
            else
            {
                expression = BuildCheckedKey(*key, builder, column);
            }
            // Most keys give no direction: ascending, told from the placeholder.
            specs.push_back(AESortSpec{column, IsNull(parts[1]) || IsOrderSpecAscending(parts[1])});
            if (SE_INVALID_COLUMN_NUMBER == column) [[unlikely]]
            {
                KeepUnresolved(unresolved, i, count, std::move(expression));
            }
        }
        return unresolved;
    }

    namespace
    {
        /// The first select item that is the column, for a list of plain columns of one table;
        /// SIZE_MAX when none is.
        std::size_t FirstItemOfColumn(const AEValueList& in_selectList, std::uint16_t in_column)
        {
            for (std::size_t i = 0; i < in_selectList.GetSize(); ++i)
            {
                if (in_column == static_cast<const AEColumn*>(in_selectList.GetElement(i))->GetColumnInfo().GetColumnNumberInNamedRelationalExpr())
                {
                    return i;
                }
            }
            return SIZE_MAX;
        }
    }

    bool AESortSpecListBuilder::BuildOverPlainItems(
        const PSParseNode& in_node,
        const AEQueryScope& in_scope,
        const AEValueList& in_selectList,
        const AENamedRelationalExpr* in_itemsTable,
        std::vector<AESortSpec>& out_specs)
    {
        KELVO_ASSERT(nullptr != in_itemsTable);
        if (!IsParentOfKind(in_node, PS_NT_SORT_SPECIFICATION_LIST))
        {
            return false;
        }
        // The list and its specifications are non-terminals: their parts are read in place.
        const auto& list = static_cast<const PSNonTerminalParseNode&>(in_node);
        const std::uint32_t count = list.GetChildCount();
        // Each key scans the items: past a few keys Build's chains answer instead.
        constexpr std::uint32_t SCANNED_KEYS = 4;
        if ((0 == count) || (SCANNED_KEYS < count))
        {
            return false;
        }
        out_specs.clear();
        out_specs.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const PSParseNode* const spec = list.GetChildren()[i];
            if ((nullptr == spec) || !spec->IsInterior() || (2 != static_cast<const PSNonTerminalParseNode*>(spec)->GetChildCount()))
            {
                return false;
            }
            PSParseNode* const* const parts = static_cast<const PSNonTerminalParseNode*>(spec)->GetChildren();
            const PSParseNode* const key = parts[0];
            const PSParseNode* const direction = parts[1];
            if ((nullptr == key) || !IsParentOfKind(*key, PS_NT_COLUMN_REFERENCE) || (nullptr == direction))
            {
                return false;
            }
            const std::int32_t directionType = direction->GetDataType();
            if ((PS_DT_NULL != directionType) && (PS_DT_FLAG != directionType))
            {
                return false;
            }
            bool delimited = false;
            const std::string_view plain = AEColumnBuilder::ReadPlainNameOf(static_cast<const PSNonTerminalParseNode&>(*key), delimited);
            if (plain.empty())
            {
                return false;
            }
            AENamedRelationalExpr* table = nullptr;
            std::uint16_t column = 0;
            try
            {
                if (!in_scope.FindOwnColumn(plain, delimited, table, column) || (table != in_itemsTable))
                {
                    return false;
                }
            }
            catch (const SESqlErrorException&)
            {
                // Two columns of the table have the name: Build tells what that makes.
                return false;
            }
            // The items of the column are one value of one sortability: the first stands for
            // them all.
            const std::size_t position = FirstItemOfColumn(in_selectList, column);
            if ((SIZE_MAX == position) || !in_selectList.GetElement(position)->GetColumnMetadata()->m_sortable)
            {
                return false;
            }
            out_specs.push_back(
                AESortSpec{static_cast<std::uint16_t>(position), (PS_DT_NULL == directionType) || (PS_FLAG_ASC == direction->GetFlagValue())});
        }
        return true;
    }

    AEValueExprPtr AESortSpecListBuilder::CheckedPositionKey(std::uint16_t in_column) const
    {
        char digits[8];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), in_column + 1);
        AEValueExprPtr expression(new AELiteral(
            PS_LITERAL_USINT, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)), false, true));
        CheckKey(expression);
        return expression;
    }

    AEValueExprPtr AESortSpecListBuilder::BuildCheckedKey(
        PSParseNode& in_key,
        std::optional<AEValueExprBuilder>& io_builder,
        std::uint16_t& out_column) const
    {
        if (!io_builder)
        {
            io_builder.emplace(m_scope);
        }
        AEValueExprPtr expression = io_builder->Build(&in_key);
        if (AE_NT_VX_LITERAL == expression->GetNodeType())
        {
            out_column = DecodeColumnNumber(*expression);
        }
        CheckKey(expression);
        return expression;
    }

    void AESortSpecListBuilder::CheckKey(const AEValueExprPtr& in_expression) const
    {
        AESemantics::CheckSortKey(m_selectList, in_expression);
        AESemantics::RejectLongVarBinInValExpr(in_expression.Get());
    }

    void AESortSpecListBuilder::KeepUnresolved(
        std::vector<AEUnresolvedSortKey>& io_unresolved,
        std::uint32_t in_index,
        std::uint32_t in_count,
        AEValueExprPtr in_expression)
    {
        KELVO_ASSERT(!in_expression.IsNull());
        if (io_unresolved.empty())
        {
            io_unresolved.reserve(in_count - in_index);
        }
        io_unresolved.push_back(AEUnresolvedSortKey{in_index, std::move(in_expression)});
    }

    bool AESortSpecListBuilder::FindColumnInSelList(const PSParseNode& in_node, std::uint16_t& out_position) const
    {
        // Mostly a plain name over a select list of plain columns of one table: told by the
        // table's index and the items' column numbers, without the items' names.
        if (const std::optional<bool> asColumn = FindAsTableColumn(in_node, out_position))
        {
            return *asColumn;
        }
        const bool plain = m_scope->IsIdentifierCaseSensitive();
        const bool quoted = m_scope->IsQuotedIdentifierCaseSensitive();
        std::pmr::vector<ItemName>& itemNames = ItemNames();
        if (itemNames.size() != m_selectList.GetSize())
        {
            if (m_indexes)
            {
                m_indexes->m_names.reset();
            }
            itemNames.clear();
            itemNames.reserve(m_selectList.GetSize());
            for (std::size_t i = 0; i < m_selectList.GetSize(); ++i)
            {
                const kelvo_wstring* const kept = m_selectList.GetElement(i)->GetKeptName();
                ItemName item{kept, nullptr, 0, false};
                if (nullptr != kept)
                {
                    item.m_units = kept->GetConstBuffer();
                    item.m_length = static_cast<std::size_t>(kept->GetLength());
                    item.m_isAscii = IsAscii(item.m_units, item.m_length);
                }
                itemNames.push_back(item);
            }
        }
        // A plain ASCII name, the usual key, is compared as lexed (its bytes are its units).
        // Any other is read in full, its catalog and schema fitted to the connection as the
        // select list's own columns are; so is a plain one where an item's name or an error
        // needs it.
        bool delimited = false;
        std::string_view lexed = AEColumnBuilder::ReadPlainName(in_node, delimited);
        if (!IsAscii(lexed.data(), lexed.size()))
        {
            lexed = std::string_view();
        }
        AEQColumnName* written = nullptr;
        const auto name = [&]() -> const AEQColumnName& {
            if (nullptr == written)
            {
                written = &m_scope->GetReadColumnName();
                AEColumnBuilder::ReadQualifiedColumnName(m_scope->GetDataEngineContext(), in_node, *written);
            }
            return *written;
        };
        bool unqualified = true;
        bool wantedAscii = true;
        std::size_t wantedLength = lexed.size();
        if (lexed.empty())
        {
            const AEQColumnName& full = name();
            delimited = full.m_isColumnDelimited;
            unqualified = (0 == full.m_table.GetLength()) && (0 == full.m_schema.GetLength()) && (0 == full.m_catalog.GetLength());
            wantedLength = static_cast<std::size_t>(full.m_column.GetLength());
            wantedAscii = IsAscii(full.m_column.GetConstBuffer(), wantedLength);
        }
        const bool columnCaseSensitive = delimited ? quoted : plain;
        bool found = false;
        const auto consider = [&](std::size_t i) {
            // An item whose kept name differs from the column part cannot match; the others
            // are matched in full, qualifiers included.
            const ItemName& item = itemNames[i];
            if (nullptr != item.m_name)
            {
                if (wantedAscii && item.m_isAscii && (wantedLength != item.m_length))
                {
                    return;
                }
                const bool equal = (!lexed.empty() && item.m_isAscii)
                                       ? AsciiUnitsEqual(item.m_units, lexed, columnCaseSensitive)
                                       : AEUtils::NamesEqual(name().m_column, *item.m_name, columnCaseSensitive);
                if (!equal)
                {
                    return;
                }
            }
            // Without qualifiers the kept name just compared is all the name match compares.
            if (!(unqualified && (nullptr != item.m_name)) && !m_selectList.GetElement(i)->MatchName(name(), plain, quoted))
            {
                return;
            }
            TakeMatch(in_node, i, found, out_position);
        };
        constexpr std::size_t SCANNED_KEYS = 4;
        if (!wantedAscii || (++m_nameLookups <= SCANNED_KEYS))
        {
            // A key that is not ASCII may equal a name of any length with case folded.
            for (std::size_t i = 0; i < m_selectList.GetSize(); ++i)
            {
                consider(i);
            }
        }
        else
        {
            // The items of the key's lowered name and those without an ASCII name, in list
            // order: the others differ from the key.
            const NameIndex& index = IndexOfNames();
            const std::uint64_t hash = lexed.empty() ? LoweredAsciiHash(name().m_column.GetConstBuffer(), wantedLength)
                                                     : LoweredAsciiHash(lexed.data(), lexed.size());
            const auto chain = index.m_chains.find(hash);
            std::uint32_t named = (index.m_chains.end() == chain) ? NO_ITEM : chain->second.first;
            std::size_t unhashed = 0;
            while ((NO_ITEM != named) || (unhashed < index.m_unhashed.size()))
            {
                if ((unhashed < index.m_unhashed.size()) && ((NO_ITEM == named) || (index.m_unhashed[unhashed] < named)))
                {
                    consider(index.m_unhashed[unhashed++]);
                }
                else
                {
                    consider(named);
                    named = index.m_nextOfName[named];
                }
            }
        }
        KELVO_ASSERT(!found || (SE_INVALID_COLUMN_NUMBER != out_position));
        return found;
    }

    const AESortSpecListBuilder::NameIndex& AESortSpecListBuilder::IndexOfNames() const
    {
        std::optional<NameIndex>& names = Indexes().m_names;
        if (!names)
        {
            const std::pmr::vector<ItemName>& itemNames = ItemNames();
            NameIndex& index = names.emplace();
            index.m_nextOfName.assign(itemNames.size(), NO_ITEM);
            for (std::size_t i = 0; i < itemNames.size(); ++i)
            {
                const ItemName& item = itemNames[i];
                if ((nullptr == item.m_name) || !item.m_isAscii)
                {
                    index.m_unhashed.push_back(static_cast<std::uint32_t>(i));
                    continue;
                }
                const auto [chain, added] = index.m_chains.try_emplace(
                    LoweredAsciiHash(item.m_units, item.m_length), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
                if (!added)
                {
                    index.m_nextOfName[chain->second.second] = static_cast<std::uint32_t>(i);
                    chain->second.second = static_cast<std::uint32_t>(i);
                }
            }
        }
        return *names;
    }

    AESortSpecListBuilder::KeyIndexes& AESortSpecListBuilder::Indexes() const
    {
        if (!m_indexes)
        {
            m_indexes.reset(new KeyIndexes());
        }
        return *m_indexes;
    }

    void AESortSpecListBuilder::KeyIndexesDeleter::operator()(KeyIndexes* in_indexes) const
    {
        delete in_indexes;
    }

    void AESortSpecListBuilder::TakeMatch(const PSParseNode& in_key, std::size_t in_index, bool& io_found, std::uint16_t& io_position) const
    {
        const AEValueExpr* entry = m_selectList.GetElement(in_index);
        if (!entry->GetColumnMetadata()->m_sortable)
        {
            AEQColumnName entryName;
            entry->GetQualifiedName(entryName);
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ORDER_BY_COLUMN), AEMakeTextParams({AEUtils::GetQColString(entryName)}));
        }
        if (!io_found)
        {
            io_found = true;
            io_position = static_cast<std::uint16_t>(in_index);
        }
        else if (!m_selectList.GetElement(io_position)->IsEquivalent(entry))
        {
            // SELECT t.a, u.a ... ORDER BY a: the name does not say which one.
            AEQColumnName& name = m_scope->GetReadColumnName();
            AEColumnBuilder::ReadQualifiedColumnName(m_scope->GetDataEngineContext(), in_key, name);
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_NON_UNIQUE_COL_REF), AEMakeTextParams({AEUtils::GetQColString(name)}));
        }
    }

    const AENamedRelationalExpr* AESortSpecListBuilder::TableOfEveryItem() const
    {
        if (m_itemsTableCount != m_selectList.GetSize())
        {
            // Items appended behind the ones already told are the only ones to ask: a list
            // that had no one table keeps having none.
            std::size_t first = 0;
            if ((m_itemsTableCount < m_selectList.GetSize()) && (0 != m_itemsTableCount))
            {
                first = (nullptr == m_itemsTable) ? m_selectList.GetSize() : m_itemsTableCount;
            }
            else
            {
                m_itemsTable = nullptr;
            }
            m_itemsTableCount = m_selectList.GetSize();
            for (std::size_t i = first; i < m_selectList.GetSize(); ++i)
            {
                const AEValueExpr* const item = m_selectList.GetElement(i);
                if (AE_NT_VX_COLUMN != item->GetNodeType())
                {
                    m_itemsTable = nullptr;
                    break;
                }
                const AENamedRelationalExpr* const table = static_cast<const AEColumn*>(item)->GetNamedRelationalExpr();
                if ((nullptr == table) || ((0 != i) && (table != m_itemsTable)))
                {
                    m_itemsTable = nullptr;
                    break;
                }
                m_itemsTable = table;
            }
        }
        return m_itemsTable;
    }

    std::optional<bool> AESortSpecListBuilder::FindAsTableColumn(const PSParseNode& in_node, std::uint16_t& out_position) const
    {
        // Told without the call while no item was appended since it was last told.
        const AENamedRelationalExpr* const itemsTable =
            (m_itemsTableCount == m_selectList.GetSize()) ? m_itemsTable : TableOfEveryItem();
        if (nullptr == itemsTable)
        {
            return std::nullopt;
        }
        bool delimited = false;
        const std::string_view plain =
            in_node.IsInterior() ? AEColumnBuilder::ReadPlainNameOf(static_cast<const PSNonTerminalParseNode&>(in_node), delimited)
                                 : std::string_view();
        if (plain.empty())
        {
            return std::nullopt;
        }
        // The items' names are the names their table gives its columns, and the table's index
        // matches a name exactly as the item names are compared: the items the key names are
        // those of the one column of the table it names.
        AENamedRelationalExpr* table = nullptr;
        std::uint16_t column = 0;
        try
        {
            if (!m_scope->FindOwnColumn(plain, delimited, table, column) || (table != itemsTable))
            {
                return std::nullopt;
            }
        }
        catch (const SESqlErrorException&)
        {
            // Two columns of the table have the name: the items' own names tell whether the key
            // is ambiguous among them.
            return std::nullopt;
        }
        constexpr std::size_t SCANNED_KEYS = 4;
        if (SCANNED_KEYS < ++m_columnLookups)
        {
            const std::uint32_t position = FindItemsOfColumn(in_node, column);
            if (NO_ITEM == position)
            {
                return false;
            }
            out_position = static_cast<std::uint16_t>(position);
            return true;
        }
        bool found = false;
        for (std::size_t i = 0; i < m_selectList.GetSize(); ++i)
        {
            const auto* const item = static_cast<const AEColumn*>(m_selectList.GetElement(i));
            if (column == item->GetColumnInfo().GetColumnNumberInNamedRelationalExpr())
            {
                TakeMatch(in_node, i, found, out_position);
            }
        }
        return found;
    }

    std::uint32_t AESortSpecListBuilder::FindItemsOfColumn(const PSParseNode& in_key, std::uint16_t in_column) const
    {
        bool found = false;
        std::uint16_t position = SE_INVALID_COLUMN_NUMBER;
        std::vector<ColumnItems>& columnItems = Indexes().m_columnItems;
        std::vector<std::uint32_t>& nextOfItem = m_indexes->m_nextOfItem;
        if (nextOfItem.size() > m_selectList.GetSize())
        {
            nextOfItem.clear();
            columnItems.clear();
        }
        // Items appended since the chains were made join their column's chain, and that
        // column's match is taken again.
        for (std::size_t i = nextOfItem.size(); i < m_selectList.GetSize(); ++i)
        {
            const auto* const item = static_cast<const AEColumn*>(m_selectList.GetElement(i));
            const std::uint16_t column = item->GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
            if (columnItems.size() <= column)
            {
                columnItems.resize(static_cast<std::size_t>(column) + 1);
            }
            ColumnItems& items = columnItems[column];
            nextOfItem.push_back(NO_ITEM);
            (NO_ITEM == items.m_last ? items.m_first : nextOfItem[items.m_last]) = static_cast<std::uint32_t>(i);
            items.m_last = static_cast<std::uint32_t>(i);
            items.m_position = NO_ITEM;
        }
        if (columnItems.size() <= in_column)
        {
            return NO_ITEM;
        }
        ColumnItems& items = columnItems[in_column];
        if (NO_ITEM == items.m_position)
        {
            // What the match makes of the items depends on them alone (a refusal ends the
            // statement): a second key of the column takes the same position.
            for (std::uint32_t i = items.m_first; NO_ITEM != i; i = nextOfItem[i])
            {
                TakeMatch(in_key, i, found, position);
            }
            if (found)
            {
                items.m_position = position;
            }
            return found ? position : NO_ITEM;
        }
        return items.m_position;
    }

    std::uint16_t AESortSpecListBuilder::DecodeColumnNumber(const AEValueExpr& in_valueExpr)
    {
        KELVO_ASSERT(AE_NT_VX_LITERAL == in_valueExpr.GetNodeType());
        const AELiteral& literal = *const_cast<AEValueExpr&>(in_valueExpr).GetAsLiteral();
        if (PS_LITERAL_USINT != literal.GetLiteralType())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ORDER_BY_EXPR));
        }
        // Digits only: count up and stop at the first value past a column position.
        const std::string digits = literal.GetLiteralValue().GetAsUTF8();
        std::uint32_t position = 0;
        for (char digit : digits)
        {
            if ((digit < '0') || (digit > '9'))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ORDER_BY_EXPR));
            }
            position = (position * 10) + static_cast<std::uint32_t>(digit - '0');
            if (position > 0xFFFF)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_POS_NUM_OUT_OF_RANGE));
            }
        }
        if ((0 == position) || digits.empty())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_POS_NUM_OUT_OF_RANGE));
        }
        return static_cast<std::uint16_t>(position - 1);
    }

    bool AESortSpecListBuilder::IsOrderSpecAscending(const PSParseNode* in_orderSpec)
    {
        KELVO_ASSERT(in_orderSpec);
        if (IsNull(in_orderSpec))
        {
            return true;
        }
        if (PS_DT_FLAG != in_orderSpec->GetDataType())
        {
            PS_THROW_INVALID_PT(SORT_SPEC_UNIT);
        }
        return PS_FLAG_ASC == in_orderSpec->GetFlagValue();
    }
}
