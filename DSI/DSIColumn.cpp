/*
 * Answers questions about a column from two owned records: a type description, and a metadata
 * record with the names and attributes. The constructor refuses a column whose metadata record or
 * collation is missing, so the getters dereference that record without a test. The type
 * description gets no such check and may be null; GetMetadata passes the null on and LogColumn
 * allows for it. The two records are lent as plain pointers that live no longer than the column.
 */
#include "DSI/DSIColumn.h"

#include <string>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/ICollation.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    DSIColumn::DSIColumn(
        std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
        std::unique_ptr<DSIColumnMetadata> in_columnMetadata) :
        m_metadata(std::move(in_metadata)),
        m_dsiColumnMetadata(std::move(in_columnMetadata))
    {
        // Runs after both members have taken ownership, so a throw here frees both records. The
        // record has to be tested before its collation is read.
        if (!m_dsiColumnMetadata || m_dsiColumnMetadata->GetCollation().IsNull())
        {
            KELVO_THROW(Support::InvalidArgumentException(
                Support::SupportError(Support::KV_ERR_INVALID_ARG),
                {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(__LINE__)))}));
        }
    }

    DSIColumn::~DSIColumn() = default;

    std::int32_t DSIColumn::GetSearchable() const
    {
        return m_dsiColumnMetadata->m_searchable;
    }

    kelvo_wstring DSIColumn::GetLabel() const
    {
        return m_dsiColumnMetadata->m_label;
    }

    kelvo_wstring DSIColumn::GetBaseColumnName() const
    {
        // Tests for NULL, not for empty text: with the name ORDER_ID, a NULL base name gives
        // ORDER_ID, but a base name set to empty text is returned empty.
        return m_dsiColumnMetadata->m_baseColumnName.IsNull() ? m_dsiColumnMetadata->m_name
                                                              : m_dsiColumnMetadata->m_baseColumnName;
    }

    kelvo_wstring DSIColumn::GetName() const
    {
        return m_dsiColumnMetadata->m_name;
    }

    kelvo_wstring DSIColumn::GetBaseTableName() const
    {
        // The same NULL test as for the base column name. The table name is itself empty by
        // default, so the fallback can still give empty text.
        return m_dsiColumnMetadata->m_baseTableName.IsNull() ? m_dsiColumnMetadata->m_tableName
                                                             : m_dsiColumnMetadata->m_baseTableName;
    }

    kelvo_wstring DSIColumn::GetTableName() const
    {
        return m_dsiColumnMetadata->m_tableName;
    }

    kelvo_wstring DSIColumn::GetCatalogName() const
    {
        return m_dsiColumnMetadata->m_catalogName;
    }

    kelvo_wstring DSIColumn::GetSchemaName() const
    {
        return m_dsiColumnMetadata->m_schemaName;
    }

    Support::SqlTypeMetadata* DSIColumn::GetMetadata() const
    {
        return m_metadata.get();
    }

    DSIColumnMetadata* DSIColumn::GetColumnMetadata() const
    {
        return m_dsiColumnMetadata.get();
    }

    std::int32_t DSIColumn::GetUpdatable() const
    {
        return m_dsiColumnMetadata->m_updatable;
    }

    void DSIColumn::LogColumn(Support::ILogger* in_log) const
    {
        KELVO_ASSERT(in_log);
        KELVO_LOG_FUNCTION_ENTRANCE(in_log, "Kelvo::DSI", "DSIColumn");
        // The text goes in as an argument of "%s", so a percent sign in a column name is not read
        // as a format.
        KELVO_LOG_TRACE(in_log, "Kelvo::DSI", "DSIColumn", "%s", ("\tName: " + GetName().GetAsUTF8()).c_str());
        // A column made without a type description still logs its name.
        const Support::kelvo_string typeName = m_metadata ? m_metadata->GetTypeName().GetAsUTF8() : Support::kelvo_string();
        KELVO_LOG_TRACE(in_log, "Kelvo::DSI", "DSIColumn", "%s", ("\tType: " + typeName).c_str());
    }

    bool DSIColumn::IsAutoUnique() const
    {
        return m_dsiColumnMetadata->m_autoUnique;
    }

    bool DSIColumn::IsCaseSensitive() const
    {
        return m_dsiColumnMetadata->m_caseSensitive;
    }

    std::int32_t DSIColumn::IsNullable() const
    {
        return m_dsiColumnMetadata->m_nullable;
    }

    bool DSIColumn::IsUnnamed() const
    {
        return m_dsiColumnMetadata->m_unnamed;
    }

    bool DSIColumn::IsSortable() const
    {
        return m_dsiColumnMetadata->m_sortable;
    }

    std::int32_t DSIColumn::GetCollatingCoercibility() const
    {
        return m_dsiColumnMetadata->m_collatingCoercibility;
    }

    Support::SharedPtr<ICollation> DSIColumn::GetCollation() const
    {
        return m_dsiColumnMetadata->GetCollation();
    }
}
