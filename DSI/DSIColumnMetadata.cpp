/*
 * Builds, copies and compares the record of a column's names, attributes and collation. The
 * constructor and SetCollation both put the default collation in place of a null one. Equality is
 * layered: operator== adds the label and the unnamed flag to what IsEqualButLabel compares. A
 * class derived from this one needs its own GetType and Clone, since the versions here know only
 * this class.
 */
#include "DSI/DSIColumnMetadata.h"

#include "DSI/DSIDefaultCollation.h"
#include "DSI/ICollation.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    DSIColumnMetadata::DSIColumnMetadata(const Support::SharedPtr<ICollation>& in_collation) :
        m_name(u""),
        m_tableName(u""),
        m_schemaName(u""),
        m_catalogName(u""),
        m_collation(in_collation.IsNull() ? DSIDefaultCollation::Get() : in_collation)
    {
    }

    DSIColumnMetadata::DSIColumnMetadata(const DSIColumnMetadata& in_other) = default;

    DSIColumnMetadata& DSIColumnMetadata::operator=(const DSIColumnMetadata& in_other) = default;

    DSIColumnMetadata::~DSIColumnMetadata() = default;

    std::unique_ptr<DSIColumnMetadata> DSIColumnMetadata::Clone() const
    {
        // Makes exactly this class: called on a derived record without its own Clone, it would
        // drop the derived fields.
        return std::make_unique<DSIColumnMetadata>(*this);
    }

    bool DSIColumnMetadata::operator==(const DSIColumnMetadata& in_metadata) const
    {
        return IsEqualButLabel(in_metadata) && (m_label == in_metadata.m_label) && (m_unnamed == in_metadata.m_unnamed);
    }

    bool DSIColumnMetadata::IsEqualButLabel(const DSIColumnMetadata& in_metadata) const
    {
        // The bound is inclusive, so type 1024 passes and 1025 fails; a record type numbered above
        // it cannot be compared here.
        KELVO_ASSERT_MSG(
            (GetType() >= 0) && (GetType() <= KELVO_RESERVED_TYPE_UPPER) && (in_metadata.GetType() >= 0) &&
                (in_metadata.GetType() <= KELVO_RESERVED_TYPE_UPPER),
            "%s",
            "GetType() >= 0 && GetType() <= KELVO_RESERVED_TYPE_UPPER && in_metadata.GetType() >= 0 && "
            "in_metadata.GetType() <= KELVO_RESERVED_TYPE_UPPER");

        if (GetType() != in_metadata.GetType())
        {
            return false;
        }
        // Two null collations count as equal and the comparison goes on to the fields; one null
        // and one set are unequal. When both are set, the same object is recognised by its address
        // first, which spares the call of IsEqual.
        if (m_collation.IsNull() || in_metadata.m_collation.IsNull())
        {
            if (m_collation.IsNull() != in_metadata.m_collation.IsNull())
            {
                return false;
            }
        }
        else if ((m_collation.Get() != in_metadata.m_collation.Get()) && !m_collation->IsEqual(*in_metadata.m_collation))
        {
            return false;
        }
        return (m_baseColumnName == in_metadata.m_baseColumnName) && (m_name == in_metadata.m_name) &&
               (m_baseTableName == in_metadata.m_baseTableName) && (m_tableName == in_metadata.m_tableName) &&
               (m_schemaName == in_metadata.m_schemaName) && (m_catalogName == in_metadata.m_catalogName) &&
               (m_nullable == in_metadata.m_nullable) && (m_searchable == in_metadata.m_searchable) &&
               (m_updatable == in_metadata.m_updatable) &&
               (m_collatingCoercibility == in_metadata.m_collatingCoercibility) &&
               (m_autoUnique == in_metadata.m_autoUnique) && (m_caseSensitive == in_metadata.m_caseSensitive) &&
               (m_sortable == in_metadata.m_sortable);
    }

    std::unique_ptr<DSIColumnMetadata> DSIColumnMetadata::CopyWithoutColumnNames() const
    {
        auto copy = std::make_unique<DSIColumnMetadata>(m_collation);
        copy->m_tableName = m_tableName;
        copy->m_schemaName = m_schemaName;
        copy->m_catalogName = m_catalogName;
        copy->m_nullable = m_nullable;
        copy->m_searchable = m_searchable;
        copy->m_updatable = m_updatable;
        copy->m_collatingCoercibility = m_collatingCoercibility;
        copy->m_autoUnique = m_autoUnique;
        copy->m_caseSensitive = m_caseSensitive;
        // Copied as it stands although the new record's name is empty, so a caller that sets a
        // name has to settle this flag as well.
        copy->m_unnamed = m_unnamed;
        copy->m_sortable = m_sortable;
        return copy;
    }

    void DSIColumnMetadata::SetCollation(const Support::SharedPtr<ICollation>& in_collation)
    {
        m_collation = in_collation.IsNull() ? DSIDefaultCollation::Get() : in_collation;
    }

    std::int32_t DSIColumnMetadata::GetType() const
    {
        return 0;
    }
}
