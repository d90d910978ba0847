#include "SQLizer/SQLizerAliasManager.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include <unicode/unistr.h>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLizer/SQLizerBase.h"
#include "SQLizer/SQLizerClause.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    namespace
    {
        /// The base of the names of select items with no name of their own.
        constexpr std::string_view ITEM_BASE = "C";

        /// The number whose counted item name ("C_" and its decimal digits) is the item base's
        /// unique name ("C_" and the hexadecimal digits of its byte): the first name a select
        /// item is offered. Both digits of the byte are decimal ones.
        constexpr std::uint32_t ITEM_BASE_NUMBER =
            10 * (static_cast<std::uint8_t>(ITEM_BASE[0]) >> 4) + (static_cast<std::uint8_t>(ITEM_BASE[0]) & 0x0F);
        static_assert((1 == ITEM_BASE.size()) && ((static_cast<std::uint8_t>(ITEM_BASE[0]) >> 4) < 10) &&
                          ((static_cast<std::uint8_t>(ITEM_BASE[0]) & 0x0F) < 10),
                      "the item base's unique name is the counted name of a number");

        /// The counted item names of the first numbers, ready made: a select list takes one
        /// after another, and writing each number's digits cost more than the rest of its name.
        class ItemNumberNames
        {
        public:
            static constexpr std::uint32_t COUNT = 1000;

            constexpr ItemNumberNames() : m_entries()
            {
                for (std::uint32_t number = 0; number < COUNT; ++number)
                {
                    char* const entry = m_entries[number];
                    entry[0] = ITEM_BASE[0];
                    entry[1] = '_';
                    char digits[3] = {};
                    std::size_t count = 0;
                    for (std::uint32_t rest = number;; rest /= 10)
                    {
                        digits[count++] = static_cast<char>('0' + rest % 10);
                        if (rest < 10)
                        {
                            break;
                        }
                    }
                    for (std::size_t i = 0; i < count; ++i)
                    {
                        entry[2 + i] = digits[count - 1 - i];
                    }
                    entry[LENGTH_AT] = static_cast<char>(2 + count);
                }
            }

            /// The name of a number below COUNT.
            std::string_view Get(std::uint32_t in_number) const
            {
                const char* const entry = m_entries[in_number];
                return std::string_view(entry, static_cast<std::size_t>(entry[LENGTH_AT]));
            }

            /// Whether the text's bytes are one of the ready names': they never change.
            bool Holds(const char* in_text) const
            {
                const auto at = reinterpret_cast<std::uintptr_t>(in_text);
                const auto first = reinterpret_cast<std::uintptr_t>(&m_entries[0][0]);
                return (at - first) < sizeof(m_entries);
            }

        private:
            /// An entry: the name's bytes (at most "C_999"), its length in the last byte.
            static constexpr std::size_t ENTRY_ROOM = 8;
            static constexpr std::size_t LENGTH_AT = ENTRY_ROOM - 1;
            char m_entries[COUNT][ENTRY_ROOM];
        };

        constexpr ItemNumberNames ITEM_NUMBER_NAMES;

        /// The two hexadecimal digits of every byte, ready made: a generated name spells each
        /// byte of its base, two stores for one look-up instead of a look-up per digit.
        struct HexPairs
        {
            constexpr HexPairs() : m_pairs()
            {
                constexpr char DIGITS[] = "0123456789abcdef";
                for (std::size_t byte = 0; byte < 256; ++byte)
                {
                    m_pairs[byte][0] = DIGITS[byte >> 4];
                    m_pairs[byte][1] = DIGITS[byte & 0x0F];
                }
            }

            char m_pairs[256][2];
        };

        constexpr HexPairs HEX_PAIRS;

        /// Writes the name a base is first offered: "C_" and the two hexadecimal digits of
        /// each of its bytes (2 + 2 * in_count bytes). Units of more than a byte (a name's
        /// UTF-16 ones) must be ASCII: false, with the name unfinished, at the first that
        /// is not.
        template <typename TUnit>
        [[gnu::always_inline]] inline bool SpellUniqueName(const TUnit* in_units, std::size_t in_count, char* out_name)
        {
            out_name[0] = 'C';
            out_name[1] = '_';
            for (std::size_t i = 0; i < in_count; ++i)
            {
                if constexpr (sizeof(TUnit) > 1)
                {
                    if (__builtin_expect(in_units[i] >= 0x80, 0))
                    {
                        return false;
                    }
                }
                std::memcpy(out_name + 2 + 2 * i, HEX_PAIRS.m_pairs[static_cast<std::uint8_t>(in_units[i])], 2);
            }
            return true;
        }
    }

    SQLizerAliasManager::SQLizerAliasManager(
        SQLizerClauseStack* in_clauses,
        SQLizerQueryScopeManager* in_scopeManager,
        SQLizerOptions* in_options) :
        m_clauses(in_clauses),
        m_scopeManager(in_scopeManager),
        m_options(in_options)
    {
        // The set comes with the scope manager's tables, which its thread keeps: one hand-over
        // for both when a generator is made and dropped.
        if (nullptr != m_scopeManager)
        {
            m_usedNames = m_scopeManager->TakeKeptNames();
        }
        if (!m_usedNames)
        {
            m_usedNames = std::make_unique<NameSet>();
        }
    }

    namespace
    {
        /// A set grown by one huge statement is not kept for the life of the thread.
        constexpr std::size_t MAX_KEPT_NAME_SLOTS = std::size_t{1} << 16;
    }

    SQLizerAliasManager::~SQLizerAliasManager()
    {
        if ((nullptr != m_scopeManager) && (m_usedNames->GetSlotCount() <= MAX_KEPT_NAME_SLOTS))
        {
            m_usedNames->Clear();
            m_scopeManager->KeepNames(std::move(m_usedNames));
        }
    }

    std::string SQLizerAliasManager::BytesOf(const Support::kelvo_wstring& in_name)
    {
        // An ASCII name (most are) without the general converter, which allocates per call.
        std::string bytes;
        if (!SQLizerBase::AppendIfASCII(in_name, bytes))
        {
            bytes = in_name.GetAsUTF8();
        }
        return bytes;
    }

    void SQLizerAliasManager::MakeUniqueName(std::string_view in_base, std::string& out_name)
    {
        out_name = TakeUniqueName(in_base);
    }

    std::string_view SQLizerAliasManager::TakeUniqueName(std::string_view in_base)
    {
        // Tried in a buffer, and kept in the set once it is free: a name per select item and
        // relation, so no temporary texts. A long base is put together in a text of its own.
        char buffer[NAME_BUFFER_ROOM];
        std::string longName;
        const std::size_t length = 2 + 2 * in_base.size();
        char* name = buffer;
        if (length > sizeof(buffer))
        {
            longName.resize(length);
            name = longName.data();
        }
        SpellUniqueName(in_base.data(), in_base.size(), name);
        const std::string_view taken = m_usedNames->Insert(std::string_view(name, length));
        return (nullptr != taken.data()) ? taken : TakeCountedName(in_base);
    }

    inline std::string_view SQLizerAliasManager::TakeUniqueNameOf(const Support::kelvo_wstring& in_name)
    {
        // The units of an ASCII name are its bytes: TakeUniqueName's name is spelled from
        // them at once. A name taken already goes on with the counted names of its bytes.
        const icu::UnicodeString* const text = in_name.GetICUString();
        const std::size_t count = (nullptr == text) ? 0 : static_cast<std::size_t>(text->length());
        char name[NAME_BUFFER_ROOM];
        if (__builtin_expect((2 + 2 * count <= sizeof(name)) && SpellUniqueName((0 == count) ? u"" : text->getBuffer(), count, name), 1))
        {
            const std::string_view taken = m_usedNames->Insert(std::string_view(name, 2 + 2 * count));
            return __builtin_expect(nullptr != taken.data(), 1) ? taken : TakeCountedName(BytesOf(in_name));
        }
        char bytes[NAME_BUFFER_ROOM];
        const std::size_t length = SQLizerBase::CopyIfShortASCII(in_name, bytes, sizeof(bytes));
        if ((SQLizerBase::NOT_ASCII != length) && (SQLizerBase::TOO_LONG != length))
        {
            return TakeUniqueName(std::string_view(bytes, length));
        }
        return TakeUniqueName(BytesOf(in_name));
    }

    std::string_view SQLizerAliasManager::TakeCountedName(std::string_view in_base)
    {
        if (ITEM_BASE == in_base)
        {
            return TakeItemNumberName();
        }
        // A short base (all the generator's own) is put together with its number in a
        // buffer; a long one in a text of its own.
        char buffer[NAME_BUFFER_ROOM];
        constexpr std::size_t DIGITS_ROOM = 11;
        const bool fits = in_base.size() + 1 + DIGITS_ROOM <= sizeof(buffer);
        if (fits)
        {
            in_base.copy(buffer, in_base.size());
            buffer[in_base.size()] = '_';
        }
        std::string longName;
        for (;;)
        {
            char digits[16];
            const auto written = std::to_chars(digits, digits + sizeof(digits), m_counter);
            ++m_counter;
            std::string_view name;
            if (fits)
            {
                char* const end = std::copy(digits, written.ptr, buffer + in_base.size() + 1);
                name = std::string_view(buffer, static_cast<std::size_t>(end - buffer));
            }
            else
            {
                longName.assign(in_base);
                longName += '_';
                longName.append(digits, written.ptr);
                name = longName;
            }
            const std::string_view taken = m_usedNames->Insert(name);
            if (nullptr != taken.data())
            {
                return taken;
            }
        }
    }

    inline std::string_view SQLizerAliasManager::TakeItemName()
    {
        // The item base's unique name is a counted one, kept by its number: asked for without
        // its text made and read back. Once asked for, the first try is in the set until
        // Reset: later tries go straight to the counted names, as TakeUniqueName's would
        // after its first try failed. Every try is made at one place, so that the set's
        // insert is made in line once.
        std::uint32_t number = m_itemBaseTaken ? m_counter++ : ITEM_BASE_NUMBER;
        m_itemBaseTaken = true;
        std::string_view name;
        while (!m_usedNames->InsertItemNumber(number, name))
        {
            number = m_counter++;
        }
        return name;
    }

    inline std::string_view SQLizerAliasManager::TakeItemNumberName()
    {
        // The names of a long select list: each a number, with no text looked for.
        std::string_view name;
        while (!m_usedNames->InsertItemNumber(m_counter++, name))
        {
        }
        return name;
    }

    inline bool SQLizerAliasManager::NameSet::IsItemNumberName(std::string_view in_name, std::uint32_t& out_number)
    {
        // "C_", then the digits std::to_chars writes for a 32-bit number: no sign, no leading
        // zero but in "0" itself.
        constexpr std::size_t MAX_DIGITS = 10;
        if ((in_name.size() < 3) || (in_name.size() > 2 + MAX_DIGITS) || (ITEM_BASE[0] != in_name[0]) || ('_' != in_name[1]) ||
            (('0' == in_name[2]) && (3 != in_name.size())))
        {
            return false;
        }
        const char* const end = in_name.data() + in_name.size();
        const auto read = std::from_chars(in_name.data() + 2, end, out_number);
        return (std::errc() == read.ec) && (end == read.ptr);
    }

    inline bool SQLizerAliasManager::NameSet::InsertItemNumber(std::uint32_t in_number, std::string_view& out_name)
    {
        // Taken by the number's own bit (whichever road gave the name), or, for a number past
        // the bits' limit, by a name of the same text in the set.
        m_isEmpty = false;
        if (HasBit(m_itemNumbers, in_number))
        {
            return false;
        }
        std::string_view name;
        if (in_number < ItemNumberNames::COUNT)
        {
            name = ITEM_NUMBER_NAMES.Get(in_number);
        }
        else
        {
            constexpr std::size_t PREFIX_LENGTH = ITEM_BASE.size() + 1;
            static_assert(PREFIX_LENGTH == 2, "the name's room starts with the base and its \"_\"");
            const auto written = std::to_chars(m_itemName + PREFIX_LENGTH, m_itemName + sizeof(m_itemName), in_number);
            name = std::string_view(m_itemName, static_cast<std::size_t>(written.ptr - m_itemName));
            if ((in_number >= NUMBER_BITS_LIMIT) && m_hasLargeNumberInNames && (in_number <= m_largestNumberInNames) && Contains(name))
            {
                return false;
            }
        }
        SetBit(m_itemNumbers, in_number);
        out_name = name;
        return true;
    }

    void SQLizerAliasManager::NameSet::ClearBits(std::vector<std::uint64_t>& io_bits)
    {
        // The words of most statements' numbers are zeroed and kept: grown again, they would
        // be filled for every statement. Those of a long list go.
        constexpr std::size_t MAX_KEPT_WORDS = 16;
        if (io_bits.size() > MAX_KEPT_WORDS)
        {
            io_bits.clear();
        }
        else
        {
            std::fill(io_bits.begin(), io_bits.end(), 0);
        }
    }

    void SQLizerAliasManager::NameSet::GrowBits(std::vector<std::uint64_t>& io_bits, std::size_t in_words)
    {
        io_bits.resize(in_words, 0);
    }

    std::string_view SQLizerAliasManager::NameSet::Insert(std::string_view in_name)
    {
        m_isEmpty = false;
        std::uint32_t number = 0;
        const bool isItemNumber = IsItemNumberName(in_name, number);
        if (isItemNumber && (number < NUMBER_BITS_LIMIT))
        {
            // The counted name of a number below the limit is kept as the number's bit, as
            // InsertItemNumber keeps it, never as a text: one record of it whichever road
            // gives it.
            std::string_view name;
            return InsertItemNumber(number, name) ? name : std::string_view();
        }
        if (isItemNumber && HasBit(m_itemNumbers, number))
        {
            return std::string_view();
        }
        if (m_hashed)
        {
            if (!InsertHashed(in_name))
            {
                return std::string_view();
            }
        }
        else
        {
            if (IsAmongFewNames(in_name))
            {
                return std::string_view();
            }
            if (m_names.empty())
            {
                m_names.reserve(16);
            }
            AddName(in_name);
            if (m_nameCount > FEW_NAMES)
            {
                Hash();
            }
        }
        if (isItemNumber && (!m_hasLargeNumberInNames || (number > m_largestNumberInNames)))
        {
            m_hasLargeNumberInNames = true;
            m_largestNumberInNames = number;
        }
        return m_names[m_nameCount - 1];
    }

    bool SQLizerAliasManager::NameSet::InsertHashed(std::string_view in_name)
    {
        // At most half full, so a probe ends soon at an empty slot.
        if (2 * (m_nameCount + 1) > m_slots.size())
        {
            Grow();
        }
        const std::size_t slot = SlotOf(in_name);
        if (0 != m_slots[slot])
        {
            return false;
        }
        AddName(in_name);
        m_slots[slot] = static_cast<std::uint32_t>(m_nameCount);
        return true;
    }

    inline void SQLizerAliasManager::NameSet::AddName(std::string_view in_name)
    {
        if (m_nameCount < m_names.size())
        {
            // A text an earlier statement left, with its room (a table's name is mostly too
            // long to be held in place, and would be allocated and freed for every statement),
            // and mostly the same text: a statement written again gives the same names.
            std::string& name = m_names[m_nameCount];
            if (std::string_view(name) != in_name)
            {
                name.assign(in_name.data(), in_name.size());
            }
        }
        else
        {
            m_names.emplace_back(in_name);
        }
        ++m_nameCount;
    }

    inline bool SQLizerAliasManager::NameSet::IsAmongFewNames(std::string_view in_name) const
    {
        for (std::size_t i = 0; i < m_nameCount; ++i)
        {
            if (m_names[i] == in_name)
            {
                return true;
            }
        }
        return false;
    }

    bool SQLizerAliasManager::NameSet::Contains(std::string_view in_name) const
    {
        return m_hashed ? (0 != m_slots[SlotOf(in_name)]) : IsAmongFewNames(in_name);
    }

    std::size_t SQLizerAliasManager::NameSet::SlotOf(std::string_view in_name) const
    {
        // The slot that holds the name, or the empty one where it would go.
        const std::size_t mask = m_slots.size() - 1;
        // FNV-1a: the names are a few bytes, where a general string hash costs more than
        // the probe.
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (const char character : in_name)
        {
            hash = (hash ^ static_cast<std::uint8_t>(character)) * 0x100000001b3ULL;
        }
        hash ^= hash >> 29;
        for (std::size_t index = static_cast<std::size_t>(hash) & mask;; index = (index + 1) & mask)
        {
            const std::uint32_t position = m_slots[index];
            if ((0 == position) || (m_names[position - 1] == in_name))
            {
                return index;
            }
        }
    }

    void SQLizerAliasManager::NameSet::Hash()
    {
        // The table a kept set has from an earlier statement is used at its size.
        m_slots.assign(m_slots.empty() ? 64 : m_slots.size(), 0);
        m_hashed = true;
        if (2 * (m_nameCount + 1) > m_slots.size())
        {
            Grow();
            return;
        }
        for (std::size_t i = 0; i < m_nameCount; ++i)
        {
            m_slots[SlotOf(m_names[i])] = static_cast<std::uint32_t>(i + 1);
        }
    }

    void SQLizerAliasManager::NameSet::Grow()
    {
        m_slots.assign(m_slots.empty() ? 64 : 2 * m_slots.size(), 0);
        for (std::size_t i = 0; i < m_nameCount; ++i)
        {
            m_slots[SlotOf(m_names[i])] = static_cast<std::uint32_t>(i + 1);
        }
    }

    void SQLizerAliasManager::NameSet::Clear()
    {
        // A set is emptied when its generator is dropped and again when the next one starts
        // writing: the second time there is nothing to do.
        if (m_isEmpty)
        {
            return;
        }
        m_isEmpty = true;
        // The table is filled again only once a statement has more than a few names: most
        // have a few, found among the names themselves.
        ClearBits(m_itemNumbers);
        m_hasLargeNumberInNames = false;
        m_largestNumberInNames = 0;
        // The texts stay for the next statement's names (past the count none is read), unless
        // a statement with many names left them.
        if (m_names.size() > MAX_KEPT_NAMES)
        {
            m_names.clear();
        }
        m_nameCount = 0;
        m_hashed = false;
    }

    void SQLizerAliasManager::MakeScopeName(std::string& out_name)
    {
        MakeUniqueName("S", out_name);
    }

    void SQLizerAliasManager::AssignColumnAliases(const std::vector<AEValueExpr*>& in_items)
    {
        // The options are the current level's, the same for all its items, and so is the
        // level: read once. A statement with no set operation has no column classes, and
        // its items are not looked up in them one by one.
        const ItemNaming naming{m_options->IsEnabled(SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM),
                                m_options->IsEnabled(SQLIZER_OPT_SET_OPERATION_CLASS_ALIAS) &&
                                    !m_scopeManager->GetSetOperationColumnClasses().empty()};
        SQLizerQueryScope* const scope = m_scopeManager->GetCurrentScope();
        if (naming.m_aliasEveryItem && !naming.m_setOperationClassAlias && (nullptr != scope))
        {
            NameItems(in_items, naming, scope);
            return;
        }
        for (AEValueExpr* item : in_items)
        {
            AssignColumnAlias(item, naming, scope);
        }
    }

    inline void SQLizerAliasManager::NameItems(const std::vector<AEValueExpr*>& in_items, const ItemNaming& in_naming, SQLizerQueryScope* in_scope)
    {
        // The common list: every item gets the item base's name in its order, and only a
        // rename (named after its alias) or a proxy (named for what it stands for) asks for
        // more than the next counted name. Every item of the list is given a name.
        if (in_items.empty())
        {
            return;
        }
        if (nullptr == in_scope->GetManager()) [[unlikely]]
        {
            // A level no manager made: its records are looked through at every name.
            for (AEValueExpr* item : in_items)
            {
                AssignColumnAlias(item, in_naming, in_scope);
            }
            return;
        }
        NameSet& names = *m_usedNames;
        names.m_isEmpty = false;
        AEValueExpr* const* at = in_items.data();
        AEValueExpr* const* const end = at + in_items.size();
        while (at != end)
        {
            // The run's state, stored back at its end: the items between runs take their
            // names through the counter and the set's bits as they are.
            std::uint32_t counter = m_counter;
            bool baseTaken = m_itemBaseTaken;
            std::uint64_t* words = names.m_itemNumbers.data();
            std::size_t wordCount = names.m_itemNumbers.size();
            at = in_scope->SetNamesOfRun(at, end, [&](const AENode* in_item, std::string_view& out_name, bool& out_isReady) -> bool {
                const AENodeType kind = in_item->GetNodeType();
                if ((AE_NT_VX_RENAME == kind) || (AE_NT_VX_PROXY_COLUMN == kind))
                {
                    return false;
                }
                // TakeItemName's tries: the first is the item base's unique name, until it
                // was asked for once.
                std::uint32_t number = baseTaken ? counter : ITEM_BASE_NUMBER;
                counter += baseTaken ? 1 : 0;
                baseTaken = true;
                for (;;)
                {
                    const std::size_t word = number / 64;
                    if ((number >= ItemNumberNames::COUNT) || (word >= wordCount)) [[unlikely]]
                    {
                        m_counter = counter;
                        m_itemBaseTaken = true;
                        out_name = TakeItemNameFrom(number);
                        out_isReady = ITEM_NUMBER_NAMES.Holds(out_name.data());
                        counter = m_counter;
                        words = names.m_itemNumbers.data();
                        wordCount = names.m_itemNumbers.size();
                        return true;
                    }
                    const std::uint64_t bit = std::uint64_t{1} << (number % 64);
                    if (0 == (words[word] & bit)) [[likely]]
                    {
                        words[word] |= bit;
                        out_name = ITEM_NUMBER_NAMES.Get(number);
                        out_isReady = true;
                        return true;
                    }
                    number = counter++;
                }
            });
            m_counter = counter;
            m_itemBaseTaken = baseTaken;
            if (at != end)
            {
                AssignColumnAlias(*at, in_naming, in_scope);
                ++at;
            }
        }
    }

    std::string_view SQLizerAliasManager::TakeItemNameFrom(std::uint32_t in_number)
    {
        std::uint32_t number = in_number;
        std::string_view name;
        while (!m_usedNames->InsertItemNumber(number, name))
        {
            number = m_counter++;
        }
        return name;
    }

    void SQLizerAliasManager::AssignColumnAlias(AENode* in_node, const ItemNaming& in_naming, SQLizerQueryScope* in_scope)
    {
        // The name as the set keeps it: copied once, into the level's record.
        // The kind asked once: a rename is named after its alias, and only a proxy stands for
        // another node.
        const AENodeType kind = in_node->GetNodeType();
        if ((AE_NT_VX_RENAME != kind) && !in_naming.m_aliasEveryItem)
        {
            return;
        }
        std::string_view name = TakeItemAlias(in_node);
        if (in_naming.m_setOperationClassAlias)
        {
            const void* columnClass = m_scopeManager->GetSetOperationColumnClass(in_node);
            if (nullptr != columnClass)
            {
                const auto found = m_classAliases.find(columnClass);
                if (m_classAliases.end() != found)
                {
                    name = found->second;
                }
                else
                {
                    std::string& alias = m_classAliases[columnClass];
                    alias = TakeItemName();
                    name = alias;
                }
            }
        }
        if (nullptr != in_scope)
        {
            in_scope->SetName((AE_NT_VX_PROXY_COLUMN == kind) ? StripProxies(in_node) : in_node, name);
        }
    }

    std::string_view SQLizerAliasManager::TakeItemAlias(const AENode* in_item)
    {
        // A rename's alias is read in place (a rename keeps its label), and an ASCII one
        // without the general converter.
        if (AE_NT_VX_RENAME == in_item->GetNodeType())
        {
            return TakeUniqueNameOf(*static_cast<const AERename*>(in_item)->GetKeptName());
        }
        return TakeItemName();
    }

    void SQLizerAliasManager::AssignGeneratedColumnAlias(SQLizerQueryScope* in_scope, AENode* in_node)
    {
        in_scope->SetName(StripProxy(in_node), TakeItemName());
    }

    void SQLizerAliasManager::AssignCorrelationName(AENode* in_relation)
    {
        // Null: the relation is given no name.
        std::string_view name;
        if (AE_NT_RX_TABLE == in_relation->GetNodeType())
        {
            const auto* table = static_cast<const AETable*>(in_relation);
            // A table with a correlation name (the builder gives most one) answers no
            // catalog or schema and the correlation name as its table name: the name is read
            // in place, with no copy of the three made.
            const Support::kelvo_wstring& correlation = table->GetCorrelationName();
            if (0 < correlation.GetLength())
            {
                name = TakeUniqueNameOf(correlation);
            }
            else
            {
                name = TakeBaseTableCorrelationName(*table);
            }
        }
        else if (AE_NT_RX_SUBQUERY == in_relation->GetNodeType())
        {
            name = TakeUniqueName(static_cast<const AESubQuery*>(in_relation)->GetCorrelationName().GetAsUTF8());
        }
        SQLizerQueryScope* scope = m_scopeManager->GetCurrentScope();
        if ((nullptr != name.data()) && (nullptr != scope))
        {
            scope->SetName(in_relation, name);
        }
    }

    std::string_view SQLizerAliasManager::TakeBaseTableCorrelationName(const AETable& in_table)
    {
        Support::kelvo_wstring catalog;
        Support::kelvo_wstring schema;
        Support::kelvo_wstring tableName;
        in_table.GetCatalogName(catalog);
        in_table.GetSchemaName(schema);
        in_table.GetTableName(tableName);
        if ((0 == catalog.GetLength()) && (0 == schema.GetLength()))
        {
            return TakeUniqueNameOf(tableName);
        }
        if (m_options->IsEnabled(SQLIZER_OPT_SCHEMA_TABLE_CORRELATION))
        {
            return TakeUniqueName(BytesOf(schema) + "_" + BytesOf(tableName));
        }
        // Null: the table is given no name.
        return {};
    }

    bool SQLizerAliasManager::FindAlias(const AENode* in_node, std::string& io_text) const
    {
        const std::string* name = FindAliasName(in_node);
        if (nullptr == name)
        {
            return false;
        }
        io_text += *name;
        return true;
    }

    const std::string* SQLizerAliasManager::FindAliasName(const AENode* in_node) const
    {
        const SQLizerQueryScope* scope = m_scopeManager->GetCurrentScope();
        // Only a value, or a table or derived table that is a relation of its scope, is named
        // (the node's kind of expression asked once).
        const bool isValue = in_node->IsValueExpr();
        if ((!isValue && !m_scopeManager->IsRelationOfItsScope(in_node)) || (nullptr == scope))
        {
            return nullptr;
        }
        return FindNameIn(*scope, isValue ? StripProxy(in_node) : in_node);
    }

    const std::string* SQLizerAliasManager::FindOwnValueAliasName(const AENode* in_value) const
    {
        const SQLizerQueryScope* scope = m_scopeManager->GetCurrentScope();
        return (nullptr == scope) ? nullptr : FindNameIn(*scope, in_value);
    }

    const std::string* SQLizerAliasManager::FindNameIn(const SQLizerQueryScope& in_scope, const AENode* in_key) const
    {
        // The level's guess first: a select list's aliases are asked for in their order.
        if (const std::string* guessed = in_scope.FindGuessedName(in_key))
        {
            return guessed;
        }
        if (!m_scopeManager->HasName(in_key))
        {
            return nullptr;
        }
        return in_scope.FindName(in_key);
    }

    bool SQLizerAliasManager::FindAliasInScopes(const AENode* in_node, const SQLizerQueryScope* in_scope, std::string& io_text) const
    {
        const std::string* name = FindNameInScopes(in_node, in_scope);
        if (nullptr == name)
        {
            return false;
        }
        io_text += *name;
        return true;
    }

    const std::string* SQLizerAliasManager::FindNameInScopes(const AENode* in_node, const SQLizerQueryScope* in_scope) const
    {
        const AENode* key = in_node->IsValueExpr() ? StripProxy(in_node) : in_node;
        const SQLizerQueryScope* level = nullptr;
        bool reached = false;
        if (AE_NT_VX_COLUMN == key->GetNodeType())
        {
            const AENode* relation = static_cast<const AEColumn*>(key)->GetNamedRelationalExpr();
            if ((nullptr != relation) && (AE_NT_RX_SUBQUERY == relation->GetNodeType()) &&
                (m_scopeManager->GetScope(relation) == in_scope) && m_scopeManager->IsRelationOfItsScope(relation))
            {
                const SQLizerQueryScope* inner = m_scopeManager->GetOpenedScope(relation);
                const AEValueExpr* item =
                    (nullptr == inner) ? nullptr : inner->FindSelectItemByName(static_cast<const AEValueExpr*>(key));
                if (nullptr != item)
                {
                    key = StripProxy(item);
                    level = inner;
                    reached = true;
                }
            }
        }
        if (!reached)
        {
            // An expression is only ever named by a level's record of it.
            if (key->IsValueExpr() && !m_scopeManager->HasName(key))
            {
                return nullptr;
            }
            level = m_scopeManager->GetScope(key);
        }
        // The name of the last level that names the node, up to in_scope.
        const std::string* name = nullptr;
        const SQLizerQueryScope* previous = nullptr;
        for (; nullptr != level; previous = level, level = level->GetParent())
        {
            const std::string* recorded = level->FindName(key);
            if (nullptr != recorded)
            {
                name = recorded;
            }
            else if (!key->IsValueExpr() && (nullptr != previous) && previous->IsSynthetic())
            {
                name = &static_cast<const SQLizerSyntheticQueryScope*>(previous)->GetName();
            }
            if (level == in_scope)
            {
                reached = true;
                break;
            }
        }
        if (!reached || (nullptr == name) || name->empty())
        {
            return nullptr;
        }
        return name;
    }

    bool SQLizerAliasManager::FindReferenceName(const AENode* in_node, std::string& io_text) const
    {
        const SQLizerQueryScope* current = m_scopeManager->GetCurrentScope();
        if (nullptr == current)
        {
            return false;
        }
        const AENode* key = in_node->IsValueExpr() ? StripProxy(in_node) : in_node;
        if ((!in_node->IsValueExpr() || m_scopeManager->IsCurrentClauseInClauseSet()) && m_scopeManager->HasName(key))
        {
            const std::string* name = current->FindName(key);
            if (nullptr != name)
            {
                io_text += *name;
                return true;
            }
        }
        if (FindAliasInScopes(in_node, current, io_text))
        {
            return true;
        }
        if (!in_node->IsValueExpr())
        {
            const SQLizerQueryScope* own = m_scopeManager->GetScope(in_node);
            for (const SQLizerQueryScope* scope = current; nullptr != scope; scope = scope->GetParent())
            {
                if (scope == own)
                {
                    const std::string* name = own->FindName(in_node);
                    if (nullptr != name)
                    {
                        io_text += *name;
                        return true;
                    }
                    break;
                }
            }
        }
        return false;
    }

    void SQLizerAliasManager::Reset()
    {
        m_usedNames->Clear();
        // Only a statement with set operations names their column classes.
        if (!m_classAliases.empty())
        {
            m_classAliases.clear();
        }
        m_counter = 0;
        m_itemBaseTaken = false;
    }

    bool SQLizerAliasManager::ReleaseStatement()
    {
        Reset();
        return m_usedNames->GetSlotCount() <= MAX_KEPT_NAME_SLOTS;
    }

    const AENode* SQLizerAliasManager::StripProxies(const AENode* in_node)
    {
        const AENode* node = in_node;
        while ((nullptr != node) && (AE_NT_VX_PROXY_COLUMN == node->GetNodeType()))
        {
            const AENode* proxied = static_cast<const AEProxyColumn*>(node)->GetProxiedExpr();
            if (nullptr == proxied)
            {
                break;
            }
            node = proxied;
        }
        return node;
    }
}
