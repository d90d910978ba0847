#pragma once

#include <cstdint>
#include <memory>

#include "DSI/ICollation.h"
#include "Support/SharedPtr.h"
#include "Support/ThreadBlockPool.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{

    /// The highest type number reserved for the column metadata classes of this layer; a
    /// class derived elsewhere numbers itself above it.
    inline constexpr std::int32_t KELVO_RESERVED_TYPE_UPPER = 1024;

    /// The names and attributes of a column that the ODBC layer reports through the
    /// implementation row descriptor, with the column's collation.
    ///
    /// A record belongs to its column and is used by one thread at a time; only the
    /// collation, which is immutable and reference-counted, is shared.
    class DSIColumnMetadata
    {
    public:
        // Each column and many expressions of a statement have one.
        KELVO_THREAD_POOLED_ALLOCATION

        /// Takes a reference to the collation, or to the default collation when none is
        /// given; every other field takes its default.
        explicit DSIColumnMetadata(const Support::SharedPtr<ICollation>& in_collation = Support::SharedPtr<ICollation>());

        DSIColumnMetadata(const DSIColumnMetadata& in_other);
        DSIColumnMetadata& operator=(const DSIColumnMetadata& in_other);

        virtual ~DSIColumnMetadata();

        /// A new record with every field copied and the collation shared.
        virtual std::unique_ptr<DSIColumnMetadata> Clone() const;

        /// Field by field: the types, the collations (IsEqual), the names by exact code units
        /// (two NULLs are equal), the numbers, the flags. Both types must lie in 0 to
        /// KELVO_RESERVED_TYPE_UPPER (assertion).
        virtual bool operator==(const DSIColumnMetadata& in_metadata) const;

        bool operator!=(const DSIColumnMetadata& in_metadata) const
        {
            return !(*this == in_metadata);
        }

        /// As operator== for every field but the label and the unnamed flag (what a rename
        /// of the column sets).
        bool IsEqualButLabel(const DSIColumnMetadata& in_metadata) const;

        /// A record with this one's collation, table, schema and catalog names, numbers and
        /// flags; its label, name and base names are left as a new record has them (for a
        /// caller that sets the column's own names: no text of them copied to be replaced).
        std::unique_ptr<DSIColumnMetadata> CopyWithoutColumnNames() const;

        /// 0 for this class.
        virtual std::int32_t GetType() const;

        /// The collation with one more reference for the caller.
        Support::SharedPtr<ICollation> GetCollation() const
        {
            return m_collation;
        }

        /// The record's own reference to its collation, without one for the caller: for a
        /// caller that only compares or copies it while the record keeps it.
        const Support::SharedPtr<ICollation>& ReadCollation() const
        {
            return m_collation;
        }

        /// Null stands for the default collation, so a record always has one.
        void SetCollation(const Support::SharedPtr<ICollation>& in_collation);

        // The label, the name and the flags lie side by side: a result's description reads a
        // column's label, name and unnamed flag together, from a record it has not touched
        // for a while.
        /// SQL_DESC_LABEL; NULL by default.
        Support::kelvo_wstring m_label;
        /// SQL_DESC_NAME; empty by default.
        Support::kelvo_wstring m_name;
        /// SQL_DESC_AUTO_UNIQUE_VALUE.
        bool m_autoUnique = false;
        /// SQL_DESC_CASE_SENSITIVE.
        bool m_caseSensitive = true;
        /// SQL_DESC_UNNAMED (with an empty SQL_DESC_NAME).
        bool m_unnamed = true;
        /// Whether the column may serve as a sort key.
        bool m_sortable = true;
        /// SQL_DESC_NULLABLE: 0 no nulls, 1 nullable, 2 (default) unknown.
        std::int32_t m_nullable = 2;
        /// SQL_DESC_BASE_COLUMN_NAME; NULL (the name stands for it) by default.
        Support::kelvo_wstring m_baseColumnName;
        /// SQL_DESC_BASE_TABLE_NAME; NULL (the table name stands for it) by default.
        Support::kelvo_wstring m_baseTableName;
        /// SQL_DESC_TABLE_NAME; empty by default.
        Support::kelvo_wstring m_tableName;
        /// SQL_DESC_SCHEMA_NAME; empty by default.
        Support::kelvo_wstring m_schemaName;
        /// SQL_DESC_CATALOG_NAME; empty by default.
        Support::kelvo_wstring m_catalogName;
        /// SQL_DESC_SEARCHABLE; 3 (SQL_PRED_SEARCHABLE) by default.
        std::int32_t m_searchable = 3;
        /// SQL_DESC_UPDATABLE; 0 (SQL_ATTR_READONLY) by default.
        std::int32_t m_updatable = 0;
        /// 0 coercible, 1 explicit, 2 (default) implicit, 3 no collation.
        std::int32_t m_collatingCoercibility = 2;

        // A field added here is compared in IsEqualButLabel and copied in
        // CopyWithoutColumnNames (or left there on purpose) too.

    private:
        /// Never null in practice: the constructor falls back to the default collation.
        Support::SharedPtr<ICollation> m_collation;
    };
}
