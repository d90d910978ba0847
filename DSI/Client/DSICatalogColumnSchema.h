#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::DSI
{
    /// One column of a catalog result as the catalog schemas fix it: what the column
    /// factory needs besides the string length and the collation, which come from the
    /// catalog-function helper.
    struct DSICatalogColumnDescription
    {
        std::int32_t m_tag;
        /// DSIOutputMetadataColumnKind: from the source, or always NULL.
        std::int32_t m_kind;
        /// The tag whose value the metadata source is asked for.
        std::int32_t m_valueTag;
        std::int16_t m_sqlType;
        bool m_isUnsigned;
        bool m_isNullable;
        /// The column name and label.
        const char16_t* m_name;
    };

    /// The fixed column lists of the catalog results with their names, SQL types and
    /// nullability, for ODBC 3 and ODBC 2 applications. The names of an ODBC 2 application
    /// are the ones its catalog functions returned before ODBC 3 (TABLE_QUALIFIER,
    /// PRECISION ...); client kind 1 renames two columns of the type information.
    ///
    /// Only the ODBC client kinds are described: schema rowsets of other front ends have
    /// no client on this platform.
    class DSICatalogColumnSchema
    {
    public:
        /// The columns of the table, in result order. A table id outside 0 to 21 raises
        /// DSIException "InvalidMetadataTableID" with the id.
        static std::vector<DSICatalogColumnDescription> GetColumns(
            std::int32_t in_tableId,
            bool in_isODBC3,
            bool in_isClientKind1);

        /// The description of one tag in one table; "InvalidColumnTag" for a tag that names
        /// no column, "InvalidMetadataTableID" for a bad table.
        static DSICatalogColumnDescription DescribeColumn(
            std::int32_t in_tableId,
            std::int32_t in_tag,
            std::int32_t in_kind,
            bool in_isODBC3,
            bool in_isClientKind1);

        /// True for the character types, whose length the helper fixes.
        static bool IsStringType(std::int16_t in_sqlType);
    };
}
