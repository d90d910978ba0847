/*
 * Keeps copies of tables' column definitions under a key of names, so that a later lookup can
 * share them. Copy clones a definition, Keep files it and FindByNames hands it out as a shared
 * pointer that stays valid after the store lets go of it. FindOpened adds a shorter path from a
 * reference's own wide names, held in a small ring that KeepOpened fills. One mutex guards the
 * maps and the ring; a generation number ties a lookup to a later Keep, and a change count tells
 * readers that entries were replaced or cleared. Each kept entry also builds its name index and
 * quoted item names once, on first request.
 */
#include "DataEngine/TolvaTableColumnsStore.h"

#include <cctype>
#include <cstring>
#include <memory>

#include <unicode/unistr.h>

#include "DataEngine/SQLizer/TolvaPlainName.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEKeptColumnName.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The first words of statements that read rows or change rows only.
        constexpr const char* COLUMNS_STORE_KEEPING_WORDS[] = {"SELECT", "WITH",     "VALUES", "INSERT", "UPDATE", "DELETE",
                                                               "MERGE",  "SHOW",     "DESCRIBE", "DESC", "EXPLAIN"};
    }

    // Item i is the bytes of m_text from m_starts[i] up to m_starts[i + 1]. If the first and third
    // columns give quoted texts of 3 and 4 bytes and the second gives none, the starts are 0, 3,
    // 3, 7, and the empty range marks the column whose name has to be written another way.
    TolvaKeptColumnItemNames::TolvaKeptColumnItemNames(const DSI::IColumns& in_columns)
    {
        // The name a select item reads for the column (the one its reference keeps), quoted
        // as the generator quotes a plain one; no room is given up here that the generator's
        // item has (the generator checks the room of each item).
        constexpr std::size_t ROOM = 256;
        const std::uint16_t count = in_columns.GetColumnCount();
        // One more start than columns, so the last item has an end too.
        m_starts.reserve(std::size_t{count} + 1);
        m_starts.push_back(0);
        for (std::uint16_t i = 0; i < count; ++i)
        {
            const Support::kelvo_wstring* const name = SQLEngine::AEKeptColumnName(in_columns.GetColumn(i));
            const icu::UnicodeString* const units = (nullptr == name) ? nullptr : name->GetICUString();
            char quoted[ROOM];
            const char* const end =
                (nullptr == units) ? nullptr
                                   : WriteIfPlainName(units->getBuffer(), static_cast<std::size_t>(units->length()), quoted, quoted + ROOM);
            if (nullptr != end)
            {
                m_text.append(quoted, static_cast<std::size_t>(end - quoted));
            }
            // Pushed for a skipped column as well; otherwise the later starts would no longer line
            // up with the column numbers.
            m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        }
        // Added after the last start is recorded, so the zeros belong to no item. They let a
        // reader load READABLE_AFTER_START bytes from any start without running past the text.
        m_text.append(READABLE_AFTER_START, '\0');
    }

    TolvaKeptTableColumns::TolvaKeptTableColumns() = default;

    TolvaKeptTableColumns::~TolvaKeptTableColumns() = default;

    // The index is built by the first caller and lives as long as this entry. Later callers take
    // the pointer without the lock.
    const SQLEngine::AEColumnNameIndex& TolvaKeptTableColumns::GetColumnNameIndex() const
    {
        // The acquire pairs with the release store below: a thread that sees the pointer also sees
        // the finished index.
        if (const SQLEngine::AEColumnNameIndex* const made = m_index.load(std::memory_order_acquire))
        {
            return *made;
        }
        std::lock_guard<std::mutex> lock(m_indexMutex);
        // Looked at again under the lock, since another thread may have built the index between
        // the load above and the lock. Building a second one would free the first while callers
        // still hold references to it.
        if (!m_madeIndex)
        {
            m_madeIndex = std::make_unique<SQLEngine::AEColumnNameIndex>(*m_columns);
            m_index.store(m_madeIndex.get(), std::memory_order_release);
        }
        return *m_madeIndex;
    }

    // Works as GetColumnNameIndex does and shares its mutex, so neither may be called while that
    // mutex is held.
    const TolvaKeptColumnItemNames& TolvaKeptTableColumns::GetItemNames() const
    {
        if (const TolvaKeptColumnItemNames* const made = m_itemNames.load(std::memory_order_acquire))
        {
            return *made;
        }
        std::lock_guard<std::mutex> lock(m_indexMutex);
        if (!m_madeItemNames)
        {
            m_madeItemNames = std::make_unique<TolvaKeptColumnItemNames>(*m_columns);
            m_itemNames.store(m_madeItemNames.get(), std::memory_order_release);
        }
        return *m_madeItemNames;
    }

    namespace
    {
        /// Whether two names are written alike, unit for unit (NULL only as NULL): one routine
        /// for the three names of a reference.
        [[gnu::noinline]] bool ColumnsStoreIsSameText(const Support::kelvo_wstring& in_left, const Support::kelvo_wstring& in_right)
        {
            // Lengths count UTF-16 units, so 5 units compare 10 bytes. The comparison is exact:
            // "T1" and "t1" differ.
            const std::int32_t length = in_left.GetLength();
            // NULL has no units to compare (nor has an empty name, perhaps).
            return (in_left.IsNull() == in_right.IsNull()) && (length == in_right.GetLength()) &&
                   ((0 == length) || (0 == std::memcmp(in_left.GetConstBuffer(), in_right.GetConstBuffer(),
                                                       static_cast<std::size_t>(length) * sizeof(char16_t))));
        }
    }

    // A reference matches only if its names, flags, current schema, current catalog and settings
    // text are all the same, because each of them may lead to another table or other columns. A
    // miss returns an empty pointer.
    TolvaTableColumnsStore::OpenedEntry TolvaTableColumnsStore::FindOpened(const Support::kelvo_wstring& in_catalog,
                                                                           const Support::kelvo_wstring& in_schema,
                                                                           const Support::kelvo_wstring& in_table,
                                                                           const OpenedState& in_state) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const OpenedEntry& opened : m_opened)
        {
            if (opened && ColumnsStoreIsSameText(opened->m_givenTable, in_table) &&
                ColumnsStoreIsSameText(opened->m_givenSchema, in_schema) &&
                ColumnsStoreIsSameText(opened->m_givenCatalog, in_catalog) && (opened->m_flags == in_state.m_flags) &&
                (opened->m_key.m_currentSchema == in_state.m_currentSchema) &&
                (opened->m_key.m_currentCatalog == in_state.m_currentCatalog) &&
                (opened->m_settingsText == in_state.m_settingsText))
            {
                return opened;
            }
        }
        return OpenedEntry();
    }

    void TolvaTableColumnsStore::KeepOpened(std::shared_ptr<Opened> in_opened)
    {
        // A replaced reference is freed after the lock is given back.
        OpenedEntry replaced;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_tables.find(in_opened->m_key.View());
        if (found == m_tables.end())
        {
            return;
        }
        // The entry the key finds now (the statement may hold one the store replaced since):
        // whatever replaces it later drops the reference.
        in_opened->m_kept = found->second;
        // The ring overwrites its oldest slot: with 4 slots the positions run 0, 1, 2, 3, 0.
        // m_kept has to be set before this, as FindOpened can return the reference once the lock
        // is released.
        replaced.swap(m_opened[m_nextOpened]);
        m_opened[m_nextOpened] = std::move(in_opened);
        m_nextOpened = (m_nextOpened + 1) % OPENED_COUNT;
    }

    TolvaTableColumnsStore::Entry TolvaTableColumnsStore::Find(const Key& in_key) const
    {
        return FindByNames(in_key.View());
    }

    // The generation is read under the same lock as the lookup, and on a miss too, so that a
    // caller can read the columns itself and pass the number to Keep.
    TolvaTableColumnsStore::Entry TolvaTableColumnsStore::FindByNames(const KeyView& in_key, std::uint64_t* out_generation) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (nullptr != out_generation)
        {
            *out_generation = m_generation;
        }
        // Repeated lookups of one table skip the map search. Keep replaces an entry within its
        // slot, so this iterator then yields the new columns.
        if ((m_lastFound != m_tables.end()) && KeyView::IsSame(m_lastFound->first.View(), in_key))
        {
            return m_lastFound->second;
        }
        const auto found = m_tables.find(in_key);
        if (found == m_tables.end())
        {
            return Entry();
        }
        m_lastFound = found;
        return found->second;
    }

    std::uint64_t TolvaTableColumnsStore::GetGeneration() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_generation;
    }

    // Null entries and ones without columns are ignored, so a found entry has at least one column.
    void TolvaTableColumnsStore::Keep(const Key& in_key, Entry in_columns, std::uint64_t in_generation)
    {
        if (!in_columns || (0 == in_columns->m_columns->GetColumnCount()))
        {
            return;
        }
        // A replaced entry, and the references to it, are freed after the lock is given back.
        Entry replaced;
        std::array<OpenedEntry, OPENED_COUNT> opened;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Columns read before a Clear may be out of date. If they were looked up at generation 5
        // and a Clear has made it 6, they are dropped here.
        if (in_generation != m_generation)
        {
            return;
        }
        Entry& slot = m_tables[in_key];
        replaced.swap(slot);
        slot = std::move(in_columns);
        // A first insertion changes nothing anyone holds, so it isn't counted. A replacement drops
        // all the opened references, not only those to this entry, since each holds the entry it
        // was opened with.
        if (replaced)
        {
            opened.swap(m_opened);
            // A separate load and store lose no increment because both run under m_mutex; the
            // release is for GetChangeCount, which reads without the lock.
            m_changes.store(m_changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
    }

    std::uint64_t TolvaTableColumnsStore::GetChangeCount() const
    {
        return m_changes.load(std::memory_order_acquire);
    }

    void TolvaTableColumnsStore::Clear()
    {
        Tables dropped;
        std::array<OpenedEntry, OPENED_COUNT> opened;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raised even when the store is empty: a statement may be reading columns now that it will
        // offer to Keep later.
        ++m_generation;
        m_changes.store(m_changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        // Freed after the lock is given back.
        dropped.swap(m_tables);
        opened.swap(m_opened);
        // The old iterator would point into the map about to be freed.
        m_lastFound = m_tables.end();
    }

    bool TolvaTableColumnsStore::MayChangeDefinitions(const std::string& in_text)
    {
        // Read in place: only the first word counts, and statements may be megabytes long.
        std::size_t start = 0;
        while (start < in_text.size())
        {
            if (('(' == in_text[start]) || std::isspace(static_cast<unsigned char>(in_text[start])))
            {
                ++start;
            }
            else if (0 == in_text.compare(start, 2, "--"))
            {
                const std::size_t end = in_text.find('\n', start);
                start = (std::string::npos == end) ? in_text.size() : end + 1;
            }
            else if (0 == in_text.compare(start, 2, "/*"))
            {
                const std::size_t end = in_text.find("*/", start + 2);
                start = (std::string::npos == end) ? in_text.size() : end + 2;
            }
            else
            {
                break;
            }
        }
        std::size_t end = start;
        while ((end < in_text.size()) && std::isalpha(static_cast<unsigned char>(in_text[end])))
        {
            ++end;
        }
        for (const char* keeping : COLUMNS_STORE_KEEPING_WORDS)
        {
            // The whole word has to match, so "SELECTED" isn't taken for SELECT.
            if (Support::EqualsNoCase(in_text.data() + start, end - start, keeping, std::strlen(keeping)))
            {
                return false;
            }
        }
        return true;
    }

    // Clones each column's metadata in the source's order, so column numbers stay the same and the
    // copy doesn't depend on the source's column objects.
    TolvaTableColumnsStore::Entry TolvaTableColumnsStore::Copy(const TolvaTableColumnsMetadata& in_source)
    {
        auto copy = std::make_shared<TolvaKeptTableColumns>();
        const DSI::DSIResultSetColumns& columns = *in_source.m_columns;
        for (std::uint16_t index = 0; index < columns.GetColumnCount(); ++index)
        {
            const DSI::IColumn* const column = columns.GetColumn(index);
            copy->m_columns->AddColumn(
                std::make_unique<DSI::DSIResultSetColumn>(column->GetMetadata()->Clone(), column->GetColumnMetadata()->Clone()));
        }
        copy->m_columnRemarks = in_source.m_columnRemarks;
        return copy;
    }
}
