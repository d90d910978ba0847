/*
 * Keeps a result set's columns as raw pointers in one vector, with a flag fixed at construction
 * that decides whether the list must delete them. Each way of adding checks the count first, then
 * stores the pointer, and gives up the smart pointer last. Look-ups by name search for a position,
 * and look-ups by position are range-checked. The getters lend their pointers: in an owning list
 * these die with Clear or the destructor, unless RemoveColumn has handed the column over.
 */
#include "DSI/DSIResultSetColumns.h"

#include "DSI/BadColumnException.h"
#include "DSI/IColumn.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        [[noreturn]] void ThrowInvalidColumnName(const kelvo_wstring& in_name)
        {
            KELVO_THROW(BadColumnException(kelvo_wstring(Support::MessageKeys::InvalidColumnName), {in_name}));
        }
    }

    DSIResultSetColumns::DSIResultSetColumns(bool in_ownsColumns) : m_ownsColumns(in_ownsColumns)
    {
        // Sets capacity only: the list starts empty and grows past ten columns by reallocating.
        m_columns.reserve(10);
    }

    DSIResultSetColumns::~DSIResultSetColumns()
    {
        Clear();
    }

    void DSIResultSetColumns::AddColumn(IColumn* in_newColumn)
    {
        KELVO_ASSERT(in_newColumn);
        // An owning list took the column over, also when it refuses it.
        std::unique_ptr<IColumn> owner(m_ownsColumns ? in_newColumn : nullptr);
        CheckedColumnCount(m_columns.size() + 1);
        m_columns.push_back(in_newColumn);
        // The vector now holds the pointer, so the guard must let go or it would delete a listed
        // column. For a non-owning list the guard is null and this does nothing.
        owner.release();
    }

    void DSIResultSetColumns::AddColumn(std::unique_ptr<IColumn> in_newColumn)
    {
        KELVO_ASSERT(m_ownsColumns);
        KELVO_ASSERT_MSG(nullptr != in_newColumn, "%s", "in_newColumn.Get()");
        CheckedColumnCount(m_columns.size() + 1);
        m_columns.push_back(in_newColumn.get());
        in_newColumn.release();
    }

    void DSIResultSetColumns::InsertColumn(std::unique_ptr<IColumn> in_newColumn, std::uint16_t in_position)
    {
        // A failure on the way leaves the column in the pointer, which deletes it.
        KELVO_ASSERT(m_ownsColumns);
        KELVO_ASSERT(in_newColumn);
        CheckedColumnCount(m_columns.size() + 1);
        // With three columns, position 1 inserts before the second one, while positions 3 and 9
        // both append.
        const auto where = (in_position < m_columns.size()) ? (m_columns.begin() + in_position) : m_columns.end();
        m_columns.insert(where, in_newColumn.get());
        in_newColumn.release();
    }

    IColumn* DSIResultSetColumns::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= m_columns.size())
        {
            KELVO_THROW(BadColumnException(kelvo_wstring(Support::MessageKeys::InvalidColumnNum),
                                           {Support::NumberConverter::ConvertInt32ToWString(in_column)}));
        }
        return m_columns[in_column];
    }

    std::uint16_t DSIResultSetColumns::GetColumnCount() const
    {
        // Adding refuses a column beyond the count's range.
        return static_cast<std::uint16_t>(m_columns.size());
    }

    void DSIResultSetColumns::LogColumns(Support::ILogger* in_log) const
    {
        KELVO_ASSERT(in_log);
        KELVO_LOG_FUNCTION_ENTRANCE(in_log, "Kelvo::DSI", "DSIResultSetColumns");
        for (const IColumn* column : m_columns)
        {
            column->LogColumn(in_log);
        }
    }

    IColumn* DSIResultSetColumns::GetColumn(const kelvo_wstring& in_uniqueName) const
    {
        return m_columns[GetColumnIndex(in_uniqueName)];
    }

    IColumn* DSIResultSetColumns::GetColumn(const kelvo_string& in_uniqueName) const
    {
        return GetColumn(kelvo_wstring(in_uniqueName));
    }

    std::uint16_t DSIResultSetColumns::GetColumnIndex(const kelvo_wstring& in_uniqueName) const
    {
        // A linear search from the front, so of several columns with the same label the lowest
        // position wins. An empty list goes straight to the throw.
        for (std::size_t index = 0; index < m_columns.size(); ++index)
        {
            if (m_columns[index]->GetLabel() == in_uniqueName)
            {
                return static_cast<std::uint16_t>(index);
            }
        }
        ThrowInvalidColumnName(in_uniqueName);
    }

    std::uint16_t DSIResultSetColumns::GetColumnIndex(const kelvo_string& in_uniqueName) const
    {
        return GetColumnIndex(kelvo_wstring(in_uniqueName));
    }

    void DSIResultSetColumns::Clear()
    {
        if (m_ownsColumns)
        {
            // Deletes once per entry, so an owning list must hold each column only once.
            for (IColumn* column : m_columns)
            {
                delete column;
            }
        }
        m_columns.clear();
    }

    std::unique_ptr<IColumn> DSIResultSetColumns::RemoveColumn(std::uint16_t in_column)
    {
        IColumn* const column = GetColumn(in_column);
        KELVO_ASSERT(m_ownsColumns);
        // Erasing drops only the raw pointer, not the column. Later columns move down by one:
        // after removing position 1 of three, the former position 2 is found at 1.
        m_columns.erase(m_columns.begin() + in_column);
        return std::unique_ptr<IColumn>(column);
    }
}
