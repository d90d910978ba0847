#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IColumns.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// The column list that drivers and the SQL engine fill for a result set, usually with
    /// DSIResultSetColumn objects. An owning list deletes its columns on Clear and when it
    /// is destroyed; a non-owning list only forgets them. Whether it owns is fixed at
    /// construction.
    class DSIResultSetColumns : public IColumns
    {
    public:
        explicit DSIResultSetColumns(bool in_ownsColumns = true);

        ~DSIResultSetColumns() override;

        DSIResultSetColumns(const DSIResultSetColumns&) = delete;
        DSIResultSetColumns& operator=(const DSIResultSetColumns&) = delete;

        /// Appends the column; an owning list takes it over. Null is an assertion failure. A
        /// list that holds MAX_COLUMN_COUNT columns refuses it (CheckedColumnCount); an
        /// owning list then deletes it.
        void AddColumn(IColumn* in_newColumn);

        /// Appends the column and takes it over. Only for an owning list (assertion
        /// "m_ownsColumns"); null is an assertion failure; refused as above.
        void AddColumn(std::unique_ptr<IColumn> in_newColumn);

        /// Inserts the column before the position, or appends it when the position lies
        /// beyond the list, and takes it over. Only for an owning list (assertion
        /// "m_ownsColumns"); refused as above; on any failure the column is deleted.
        void InsertColumn(std::unique_ptr<IColumn> in_newColumn, std::uint16_t in_position);

        IColumn* GetColumn(std::uint16_t in_column) const override;

        std::uint16_t GetColumnCount() const override;

        void LogColumns(Support::ILogger* in_log) const override;

        /// The first column whose unique name (its label) equals the name exactly, code unit
        /// by code unit (two NULL names are equal). No match throws BadColumnException
        /// "InvalidColumnName" with the name.
        IColumn* GetColumn(const Support::kelvo_wstring& in_uniqueName) const;

        /// The same for a name in the application's ANSI encoding.
        IColumn* GetColumn(const kelvo_string& in_uniqueName) const;

        /// The position of that first match.
        std::uint16_t GetColumnIndex(const Support::kelvo_wstring& in_uniqueName) const;
        std::uint16_t GetColumnIndex(const kelvo_string& in_uniqueName) const;

        /// Deletes the columns of an owning list; empties the list.
        void Clear();

        /// Takes the column at the position out of the list, keeping the order of the
        /// others, and hands it to the caller. A bad position throws as GetColumn does. Only
        /// an owning list can hand a column over (assertion "m_ownsColumns"); the list is
        /// unchanged after a failure.
        std::unique_ptr<IColumn> RemoveColumn(std::uint16_t in_column);

        bool OwnsColumns() const
        {
            return m_ownsColumns;
        }

    private:
        std::vector<IColumn*> m_columns;
        const bool m_ownsColumns;
    };
}
