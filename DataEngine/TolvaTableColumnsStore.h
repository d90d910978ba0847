#pragma once
// The columns of the tables a connection's statements have read, kept between statements so
// that a repeated statement, a catalog browse's prepare and its SQLStatistics ask the server
// for a table's columns once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "HiveClient/TolvaCatalogMetadataCache.h"

namespace Kelvo::SQLEngine
{
    class AEColumnNameIndex;
}

namespace Kelvo::DSI
{
    class IColumns;
}

namespace Kelvo::Tolva
{
    /// The names of a kept table's columns as the dialect writes a plain name (between
    /// backquotes), each read and checked once for every statement over the table instead of
    /// at every select item naming the column.
    class TolvaKeptColumnItemNames
    {
    public:
        explicit TolvaKeptColumnItemNames(const DSI::IColumns& in_columns);

        std::uint16_t GetCount() const
        {
            return static_cast<std::uint16_t>(m_starts.size() - 1);
        }

        /// The bytes readable from the start of any name (the text ends in padding), so that a
        /// short name can be copied in one fixed move.
        static constexpr std::size_t READABLE_AFTER_START = 16;

        /// The quoted name; empty when the name is not plain (the general quoting writes it)
        /// or the column keeps no name of its own.
        std::string_view Get(std::uint16_t in_column) const
        {
            return std::string_view(m_text.data() + m_starts[in_column], m_starts[in_column + 1] - m_starts[in_column]);
        }

    private:
        /// The quoted names one after the other; name i runs from m_starts[i] to m_starts[i + 1].
        std::string m_text;
        std::vector<std::uint32_t> m_starts;
    };

    /// A kept table's columns and remarks, and the index of its column names that every
    /// statement over the table would otherwise read anew: made at the first ask, once,
    /// whichever thread asks.
    class TolvaKeptTableColumns : public TolvaTableColumnsMetadata
    {
    public:
        TolvaKeptTableColumns();
        ~TolvaKeptTableColumns();

        TolvaKeptTableColumns(const TolvaKeptTableColumns&) = delete;
        TolvaKeptTableColumns& operator=(const TolvaKeptTableColumns&) = delete;

        /// The entry's columns must be complete (nobody changes a kept entry).
        const SQLEngine::AEColumnNameIndex& GetColumnNameIndex() const;

        /// The index when some statement made it already; null before (nothing is made).
        const SQLEngine::AEColumnNameIndex* FindColumnNameIndex() const
        {
            return m_index.load(std::memory_order_acquire);
        }

        /// The columns' quoted names, as GetColumnNameIndex made at the first ask.
        const TolvaKeptColumnItemNames& GetItemNames() const;

    private:
        // Asked for at every column reference a statement resolves: read without the lock
        // once made.
        mutable std::atomic<const SQLEngine::AEColumnNameIndex*> m_index{nullptr};
        mutable std::mutex m_indexMutex;
        mutable std::unique_ptr<SQLEngine::AEColumnNameIndex> m_madeIndex;
        // Asked for at every statement's select list over the table; made under the same lock.
        mutable std::atomic<const TolvaKeptColumnItemNames*> m_itemNames{nullptr};
        mutable std::unique_ptr<TolvaKeptColumnItemNames> m_madeItemNames;
    };

    /// What the server said about the columns of tables, for every statement of one
    /// connection. Everything is dropped when a statement that may change a table's
    /// definition (anything but a query or a row change) is prepared or run, when the engine
    /// creates or drops a table, and when a statement fails on the server; a table is looked
    /// up again after that. Names are keys as the statements' caches use them, together with
    /// the current catalog and schema they were resolved under.
    ///
    /// Statements of one connection may run on several threads at once: every operation
    /// takes the store's lock, never across a server call. A kept table is never changed:
    /// statements share it read-only, and one handed out stays whole while its statement
    /// holds it, also after the store dropped it.
    class TolvaTableColumnsStore
    {
    public:
        /// A kept table, shared by the statements that read it.
        using Entry = std::shared_ptr<const TolvaKeptTableColumns>;

        /// The names of a kept table, borrowed: a lookup builds no key of its own.
        struct KeyView
        {
            std::string_view m_currentCatalog;
            std::string_view m_currentSchema;
            std::string_view m_catalog;
            std::string_view m_schema;
            std::string_view m_table;

            static constexpr std::size_t NAME_COUNT = 5;

            /// The names in order, each compared once (a store's keys mostly share all but the
            /// table: a pairwise less-than would compare each shared name twice).
            static bool IsLess(const KeyView& in_left, const KeyView& in_right)
            {
                return CompareLeading(in_left, in_right, NAME_COUNT) < 0;
            }

            /// Whether every name is the same (the table's first: it differs most often). One
            /// comparison in a loop rather than five written out: the store is asked for every
            /// table a statement opens.
            static bool IsSame(const KeyView& in_left, const KeyView& in_right)
            {
                for (std::size_t name = NAME_COUNT; name-- > 0;)
                {
                    if ((in_left.*Names()[name]) != (in_right.*Names()[name]))
                    {
                        return false;
                    }
                }
                return true;
            }

            /// The three-way order of the first in_count names in order (the table's last).
            static int CompareLeading(const KeyView& in_left, const KeyView& in_right, std::size_t in_count)
            {
                for (std::size_t name = 0; name < in_count; ++name)
                {
                    if (const int order = (in_left.*Names()[name]).compare(in_right.*Names()[name]); 0 != order)
                    {
                        return order;
                    }
                }
                return 0;
            }

            /// The names in key order.
            static const std::string_view KeyView::* const* Names()
            {
                static constexpr std::string_view KeyView::*NAMES[NAME_COUNT] = {
                    &KeyView::m_currentCatalog, &KeyView::m_currentSchema, &KeyView::m_catalog, &KeyView::m_schema,
                    &KeyView::m_table};
                return NAMES;
            }
        };

        struct Key
        {
            std::string m_currentCatalog;
            std::string m_currentSchema;
            std::string m_catalog;
            std::string m_schema;
            std::string m_table;

            KeyView View() const
            {
                return KeyView{m_currentCatalog, m_currentSchema, m_catalog, m_schema, m_table};
            }

            friend bool operator<(const Key& in_left, const Key& in_right)
            {
                return KeyView::IsLess(in_left.View(), in_right.View());
            }
            friend bool operator<(const Key& in_left, const KeyView& in_right)
            {
                return KeyView::IsLess(in_left.View(), in_right);
            }
            friend bool operator<(const KeyView& in_left, const Key& in_right)
            {
                return KeyView::IsLess(in_left, in_right.View());
            }
        };

        /// The store's own order of keys: the table's name first, as the keys of one
        /// connection mostly differ only there (a lookup then compares one name at most
        /// nodes), then the names in order. Only lookups see it.
        struct TableFirst
        {
            using is_transparent = void;

            static bool IsLess(const KeyView& in_left, const KeyView& in_right)
            {
                if (const int order = in_left.m_table.compare(in_right.m_table); 0 != order)
                {
                    return order < 0;
                }
                // The tables' names are equal: the others in order, the table's not again.
                return KeyView::CompareLeading(in_left, in_right, KeyView::NAME_COUNT - 1) < 0;
            }
            bool operator()(const Key& in_left, const Key& in_right) const
            {
                return IsLess(in_left.View(), in_right.View());
            }
            bool operator()(const Key& in_left, const KeyView& in_right) const
            {
                return IsLess(in_left.View(), in_right);
            }
            bool operator()(const KeyView& in_left, const Key& in_right) const
            {
                return IsLess(in_left, in_right.View());
            }
        };

        /// The state a table reference was decided under besides its names: the current
        /// catalog and schema (those of the key) and what of the opener's settings the
        /// decision read, given as flags and one text.
        struct OpenedState
        {
            std::string_view m_currentCatalog;
            std::string_view m_currentSchema;
            std::string_view m_settingsText;
            std::uint32_t m_flags;
        };

        /// A table reference of a statement, as its names were written (NULL kept apart from
        /// empty), and what it was opened as: its catalog, the key the store keeps it under
        /// and the kept entry. A later statement that writes the names alike, in the same
        /// state, opens the table from it with no decision and no lookup of its own.
        struct Opened
        {
            Support::kelvo_wstring m_givenCatalog;
            Support::kelvo_wstring m_givenSchema;
            Support::kelvo_wstring m_givenTable;
            std::string m_settingsText;
            std::uint32_t m_flags = 0;
            /// The catalog the table is opened with (the key's is the one its columns are
            /// kept under).
            std::string m_tableCatalog;
            /// Whether the table's catalog, schema and name are all ASCII.
            bool m_isAscii = false;
            Key m_key;
            Entry m_kept;
        };
        using OpenedEntry = std::shared_ptr<const Opened>;

        /// The reference remembered for the names as written in the state given; null when
        /// none is (or the store dropped or replaced its entry since).
        OpenedEntry FindOpened(const Support::kelvo_wstring& in_catalog,
                               const Support::kelvo_wstring& in_schema,
                               const Support::kelvo_wstring& in_table,
                               const OpenedState& in_state) const;

        /// Remembers a reference with the entry the store keeps under its key (none when the
        /// store keeps the key no more).
        void KeepOpened(std::shared_ptr<Opened> in_opened);

        /// The kept columns and remarks of the table; null when the table is not kept.
        Entry Find(const Key& in_key) const;
        /// The same, looked up by borrowed names; out_generation (when given) is set to the
        /// count of drops at the lookup, as GetGeneration would give it, under the same lock.
        Entry FindByNames(const KeyView& in_key, std::uint64_t* out_generation = nullptr) const;

        /// The count of drops so far: read it before asking the server, and hand it to Keep.
        std::uint64_t GetGeneration() const;

        /// Keeps the table's columns and remarks, unless the store was dropped since
        /// in_generation was read (the answer may predate a change) or the list is empty (a
        /// table the server does not know). Nobody may change the entry afterwards.
        void Keep(const Key& in_key, Entry in_columns, std::uint64_t in_generation);

        /// Drops every table.
        void Clear();

        /// The count of drops and of replaced entries so far, read without the lock: while it
        /// stays, every table the store kept is still kept with the same columns.
        std::uint64_t GetChangeCount() const;

        /// Whether the statement text may change a table's definition or the names it is
        /// known by: anything that does not begin (after blanks, comments and opening
        /// parentheses) with SELECT, WITH, VALUES, INSERT, UPDATE, DELETE, MERGE, SHOW,
        /// DESCRIBE, DESC or EXPLAIN.
        static bool MayChangeDefinitions(const std::string& in_text);

        /// An entry holding a copy of the columns (types and column records cloned) and remarks.
        static Entry Copy(const TolvaTableColumnsMetadata& in_source);

    private:
        using Tables = std::map<Key, Entry, TableFirst>;

        mutable std::mutex m_mutex;
        std::uint64_t m_generation = 0;
        /// Changed under the lock; read without it (GetChangeCount).
        std::atomic<std::uint64_t> m_changes{0};
        Tables m_tables;
        /// The table the last lookup found, or the end: a connection's statements mostly ask
        /// for the table asked for last, which its names alone then find (a search of the
        /// tables compares them about twice).
        mutable Tables::const_iterator m_lastFound = m_tables.end();
        /// The references remembered last, dropped with any entry (a few: a statement over
        /// several tables finds each).
        static constexpr std::size_t OPENED_COUNT = 4;
        std::array<OpenedEntry, OPENED_COUNT> m_opened;
        std::size_t m_nextOpened = 0;
    };
}
