/*
 * Describes the result columns of the catalog tables: which columns a table has, in which order,
 * and the name, SQL type and source tag of each. The constant tables hold what is fixed: the type
 * and default name per tag, and the ordered tags per table id. GetColumns walks the list of one
 * table and has DescribeColumn join each entry with its type, its final name and the tag its value
 * comes from. Ids and tags are checked before they index anything, and bad ones end in a
 * DSIException. Nothing is changed at run time, so calls are independent of each other.
 */
#include "DSI/Client/DSICatalogColumnSchema.h"

#include <array>
#include <span>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/DSIException.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::NumberConverter;

    namespace
    {
        // What a tag's column is in every table that has it; names that vary by table or
        // ODBC version are chosen in ColumnName.
        struct TagType
        {
            std::int16_t m_sqlType; // 0: the tag names no column
            // Holds for the tag in every table; a column that needs different nullability in some
            // table needs a tag of its own.
            bool m_isNullable;
            // Only the integer helpers can set this; the others leave it false.
            bool m_isUnsigned;
            // Null for a tag without a column, otherwise a string literal that lives as long as
            // the program.
            const char16_t* m_name;
        };

        // ODBC uses 0 for SQL_UNKNOWN_TYPE, so it cannot collide with the type of a real column.
        constexpr std::int16_t NO_COLUMN = 0;

        // Nullable unless the row says otherwise, so that NOT_NULL stands out in the table.
        constexpr TagType WVarChar(const char16_t* in_name, bool in_isNullable = true)
        {
            return TagType{SQL_WVARCHAR, in_isNullable, false, in_name};
        }

        // The fixed-length counterpart of WVarChar. IsStringType must know both types.
        constexpr TagType WChar(const char16_t* in_name, bool in_isNullable = true)
        {
            return TagType{SQL_WCHAR, in_isNullable, false, in_name};
        }

        // Unsigned comes last, so an unsigned column has to state its nullability as well, even
        // when it is the default.
        constexpr TagType Small(const char16_t* in_name, bool in_isNullable = true, bool in_isUnsigned = false)
        {
            return TagType{SQL_SMALLINT, in_isNullable, in_isUnsigned, in_name};
        }

        // A 32-bit column. The width belongs to the tag: DATA_TYPE is a Small under tag 15 and an
        // Integer under tag 119, which is why one name can need two tags.
        constexpr TagType Integer(const char16_t* in_name, bool in_isNullable = true, bool in_isUnsigned = false)
        {
            return TagType{SQL_INTEGER, in_isNullable, in_isUnsigned, in_name};
        }

        // Tag 110 shows the use of a second tag with the same name: IS_NULLABLE is a bit there and
        // a string under tag 27.
        constexpr TagType Bit(const char16_t* in_name, bool in_isNullable = true)
        {
            return TagType{SQL_BIT, in_isNullable, false, in_name};
        }

        // Takes no nullability: GUID columns are never null.
        constexpr TagType Guid(const char16_t* in_name)
        {
            return TagType{SQL_GUID, false, false, in_name};
        }

        // Always nullable. SQL_TYPE_TIMESTAMP is the ODBC 3 type code, and it is reported whatever
        // version the application uses.
        constexpr TagType Timestamp(const char16_t* in_name)
        {
            return TagType{SQL_TYPE_TIMESTAMP, true, false, in_name};
        }

        // Fills a gap in the numbering so that later rows keep their index. DescribeColumn rejects
        // such a tag before its null name can be used.
        constexpr TagType None()
        {
            return TagType{NO_COLUMN, false, false, nullptr};
        }

        // Names for the flags in the rows below. NOT_NULL is false because the helpers ask whether
        // the column is nullable.
        constexpr bool NOT_NULL = false;
        constexpr bool NULLABLE = true;
        constexpr bool UNSIGNED = true;

        // Indexed by tag; the default (ODBC 3) names.
        constexpr std::array<TagType, DSI_MAX_COLUMN_TAG + 1> TAG_TYPES = {
            WVarChar(u"TABLE_CAT"),                                  // 0
            WVarChar(u"TABLE_SCHEM"),                                // 1
            WVarChar(u"TABLE_NAME"),                                 // 2
            WVarChar(u"TABLE_TYPE"),                                 // 3
            WVarChar(u"REMARKS"),                                    // 4
            WVarChar(u"PROCEDURE_NAME", NOT_NULL),                   // 5
            Integer(u"NUM_INPUT_PARAMS"),                            // 6
            Integer(u"NUM_OUTPUT_PARAMS"),                           // 7
            Integer(u"NUM_RESULT_SETS"),                             // 8
            Small(u"PROCEDURE_TYPE"),                                // 9
            WVarChar(u"COLUMN_NAME", NOT_NULL),                      // 10
            WVarChar(u"GRANTOR"),                                    // 11
            WVarChar(u"GRANTEE", NOT_NULL),                          // 12
            WVarChar(u"PRIVILEGE", NOT_NULL),                        // 13
            WVarChar(u"IS_GRANTABLE"),                               // 14
            Small(u"DATA_TYPE", NOT_NULL),                           // 15
            WVarChar(u"TYPE_NAME", NOT_NULL),                        // 16
            Integer(u"COLUMN_SIZE"),                                 // 17
            Integer(u"BUFFER_LENGTH"),                               // 18
            Small(u"DECIMAL_DIGITS"),                                // 19
            Integer(u"NUM_PREC_RADIX"),                              // 20
            Small(u"NULLABLE", NOT_NULL),                            // 21
            WVarChar(u"COLUMN_DEF"),                                 // 22
            Small(u"SQL_DATA_TYPE", NOT_NULL),                       // 23
            Small(u"SQL_DATETIME_SUB"),                              // 24
            Integer(u"CHAR_OCTET_LENGTH"),                           // 25
            Integer(u"ORDINAL_POSITION", NOT_NULL),                  // 26
            WVarChar(u"IS_NULLABLE"),                                // 27
            Small(u"COLUMN_TYPE", NOT_NULL),                         // 28
            WVarChar(u"PKTABLE_CAT"),                                // 29
            WVarChar(u"PKTABLE_SCHEM"),                              // 30
            WVarChar(u"PKTABLE_NAME", NOT_NULL),                     // 31
            WVarChar(u"PKCOLUMN_NAME", NOT_NULL),                    // 32
            WVarChar(u"PK_NAME"),                                    // 33
            WVarChar(u"FKTABLE_CAT"),                                // 34
            WVarChar(u"FKTABLE_SCHEM"),                              // 35
            WVarChar(u"FKTABLE_NAME", NOT_NULL),                     // 36
            WVarChar(u"FKCOLUMN_NAME", NOT_NULL),                    // 37
            Small(u"KEY_SEQ", NOT_NULL),                             // 38
            Small(u"UPDATE_RULE"),                                   // 39
            Small(u"DELETE_RULE"),                                   // 40
            WVarChar(u"FK_NAME"),                                    // 41
            Small(u"DEFERRABILITY"),                                 // 42
            Small(u"NON_UNIQUE"),                                    // 43
            WVarChar(u"INDEX_QUALIFIER"),                            // 44
            WVarChar(u"INDEX_NAME"),                                 // 45
            Small(u"TYPE", NOT_NULL),                                // 46
            WChar(u"ASC_OR_DESC"),                                   // 47
            Integer(u"CARDINALITY"),                                 // 48
            Integer(u"PAGES"),                                       // 49
            WVarChar(u"FILTER_CONDITION"),                           // 50
            None(),                                                  // 51
            None(),                                                  // 52
            WVarChar(u"LITERAL_PREFIX"),                             // 53
            WVarChar(u"LITERAL_SUFFIX"),                             // 54
            WVarChar(u"CREATE_PARAMS"),                              // 55
            Small(u"CASE_SENSITIVE", NOT_NULL),                      // 56
            Small(u"SEARCHABLE", NOT_NULL),                          // 57
            Small(u"UNSIGNED_ATTRIBUTE"),                            // 58
            Small(u"FIXED_PREC_SCALE", NOT_NULL),                    // 59
            Small(u"AUTO_UNIQUE_VALUE"),                             // 60
            WVarChar(u"LOCAL_TYPE_NAME"),                            // 61
            Small(u"MINIMUM_SCALE"),                                 // 62
            Small(u"MAXIMUM_SCALE"),                                 // 63
            Small(u"INTERVAL_PRECISION"),                            // 64
            Small(u"SCOPE"),                                         // 65
            Small(u"PSEUDO_COLUMN"),                                 // 66
            None(),                                                  // 67: restriction only
            None(),                                                  // 68: restriction only
            None(),                                                  // 69: restriction only
            None(),                                                  // 70: restriction only
            Small(u"IS RESULT SET COLUMN", NOT_NULL, UNSIGNED),      // 71
            Small(u"USER_DATA_TYPE", NOT_NULL, UNSIGNED),            // 72
            WVarChar(u"SPECIFIC_NAME"),                              // 73
            None(),                                                  // 74
            Timestamp(u"DATE_CREATED"),                              // 75
            Timestamp(u"DATE_MODIFIED"),                             // 76
            Bit(u"COLUMN_HASDEFAULT", NOT_NULL),                     // 77
            Integer(u"COLUMN_FLAGS", NOT_NULL, UNSIGNED),            // 78
            Integer(u"NUMERIC_PRECISION"),                           // 79
            Small(u"NUMERIC_SCALE"),                                 // 80
            Integer(u"DATETIME_PRECISION", NULLABLE, UNSIGNED),      // 81
            WVarChar(u"CHARACTER_SET_CATALOG"),                      // 82
            WVarChar(u"CHARACTER_SET_SCHEMA"),                       // 83
            WVarChar(u"COLLATION_CATALOG"),                          // 84
            WVarChar(u"COLLATION_SCHEMA"),                           // 85
            WVarChar(u"COLLATION_NAME"),                             // 86
            WVarChar(u"DOMAIN_CATALOG"),                             // 87
            WVarChar(u"DOMAIN_SCHEMA"),                              // 88
            WVarChar(u"DOMAIN_NAME"),                                // 89
            WVarChar(u"CHARACTER_SET_NAME"),                         // 90
            WVarChar(u"PROCEDURE_DEFINITION", NOT_NULL),             // 91
            WVarChar(u"SCHEMA_OWNER", NOT_NULL),                     // 92
            Bit(u"IS_LONG", NOT_NULL),                               // 93
            Bit(u"BEST_MATCH", NOT_NULL),                            // 94
            Bit(u"IS_FIXEDLENGTH", NOT_NULL),                        // 95
            Guid(u"PK_COLUMN_GUID"),                                 // 96
            Guid(u"FK_COLUMN_GUID"),                                 // 97
            Guid(u"TABLE_GUID"),                                     // 98
            Guid(u"TYPE_GUID"),                                      // 99
            Integer(u"COLUMN_PROPID", NOT_NULL, UNSIGNED),           // 100
            Integer(u"ROWSET_NUMBER", NOT_NULL, UNSIGNED),           // 101
            WChar(u"TYPELIB", NOT_NULL),                             // 102
            WChar(u"VERSION", NOT_NULL),                             // 103
            WChar(u"DEFAULT_CHARACTER_SET_CATALOG", NOT_NULL),       // 104
            WChar(u"DEFAULT_CHARACTER_SET_SCHEMA", NOT_NULL),        // 105
            WChar(u"DEFAULT_CHARACTER_SET_NAME", NOT_NULL),          // 106
            Integer(u"CHARACTER_MAXIMUM_LENGTH", NULLABLE, UNSIGNED), // 107
            Integer(u"PK_COLUMN_PROPID", NOT_NULL, UNSIGNED),        // 108
            Integer(u"FK_COLUMN_PROPID", NOT_NULL, UNSIGNED),        // 109
            Bit(u"IS_NULLABLE"),                                     // 110
            WVarChar(u"COLUMN_USAGE", NOT_NULL),                     // 111
            WVarChar(u"SUPERTABLE_NAME", NOT_NULL),                  // 112
            WVarChar(u"TYPE_CAT"),                                   // 113
            WVarChar(u"TYPE_SCHEM"),                                 // 114
            WVarChar(u"TYPE_NAME"),                                  // 115
            WVarChar(u"SUPERTYPE_CAT"),                              // 116
            WVarChar(u"SUPERTYPE_SCHEM"),                            // 117
            WVarChar(u"SUPERTYPE_NAME"),                             // 118
            Integer(u"DATA_TYPE", NOT_NULL),                         // 119
            WVarChar(u"CLASS_NAME"),                                 // 120
            Small(u"BASE_TYPE", NOT_NULL, UNSIGNED),                 // 121
            WVarChar(u"ATTR_NAME"),                                  // 122
            WVarChar(u"ATTR_TYPE_NAME"),                             // 123
            Integer(u"ATTR_SIZE"),                                   // 124
            WVarChar(u"ATTR_DEF"),                                   // 125
            WVarChar(u"SCOPE_CATALOG"),                              // 126
            WVarChar(u"SCOPE_SCHEMA"),                               // 127
            WVarChar(u"SCOPE_TABLE"),                                // 128
            Small(u"SOURCE_DATA_TYPE"),                              // 129
        };

        // One entry of a column list: a tag, negative for a derived (always NULL) column.
        using ListEntry = std::int32_t;

        // Tag 0 exists and has no negative, hence the shift by one: Derived(0) is -1 and
        // Derived(4) is -5. Applying the same formula again gives the tag back. Derive only
        // nullable tags, as the lists below do with 0 to 4, since the column holds NULL in every
        // row.
        constexpr ListEntry Derived(std::int32_t in_tag)
        {
            return -1 - in_tag;
        }

        // The column lists of the ODBC client kinds.
        constexpr ListEntry LIST_TABLES[] = {0, 1, 2, 3, 4};
        // The same five columns as LIST_TABLES, so the result keeps the shape of SQLTables while
        // only the catalog is asked of the source. ODBC wants the other columns NULL when an
        // application enumerates catalogs.
        constexpr ListEntry LIST_CATALOGS_ONLY[] = {0, Derived(1), Derived(2), Derived(3), Derived(4)};
        // The schema enumeration of SQLTables: only TABLE_SCHEM carries values.
        constexpr ListEntry LIST_SCHEMAS_ONLY[] = {Derived(0), 1, Derived(2), Derived(3), Derived(4)};
        // The table type enumeration of SQLTables: only TABLE_TYPE carries values.
        constexpr ListEntry LIST_TABLE_TYPES_ONLY[] = {Derived(0), Derived(1), Derived(2), 3, Derived(4)};
        // The order in a list is the order of the result columns, and applications bind by
        // position, so entries must not be sorted by tag.
        constexpr ListEntry LIST_TABLE_PRIVILEGES[] = {0, 1, 2, 11, 12, 13, 14};
        // The 18 columns that ODBC defines for SQLColumns, in its order: REMARKS (4) stands
        // between NULLABLE (21) and COLUMN_DEF (22). USER_DATA_TYPE (72) is an addition, and
        // additions belong at the end so that the standard positions stay put.
        constexpr ListEntry LIST_COLUMNS[] = {0, 1, 2, 10, 15, 16, 17, 18, 19, 20, 21, 4, 22, 23, 24, 25, 26, 27, 72};
        // The table privilege columns with COLUMN_NAME (10) inserted after the table name.
        constexpr ListEntry LIST_COLUMN_PRIVILEGES[] = {0, 1, 2, 10, 11, 12, 13, 14};
        // FK_NAME (41) precedes PK_NAME (33), as ODBC lays out SQLForeignKeys, although the tags
        // suggest the reverse.
        constexpr ListEntry LIST_FOREIGN_KEYS[] = {29, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41, 33, 42};
        // Shares the primary key tags with the foreign key list. Their default names begin with
        // PK, so ColumnName gives them the plain TABLE_ and COLUMN_ names for this table.
        constexpr ListEntry LIST_PRIMARY_KEYS[] = {29, 30, 31, 32, 38, 33};
        // SCOPE (65) comes first and PSEUDO_COLUMN (66) last, around the ordinary column
        // description.
        constexpr ListEntry LIST_SPECIAL_COLUMNS[] = {65, 10, 15, 16, 17, 18, 19, 66};
        // ORDINAL_POSITION (26) is here the position within the index and stands before
        // COLUMN_NAME (10). ODBC 2 applications see it under another name.
        constexpr ListEntry LIST_STATISTICS[] = {0, 1, 2, 43, 44, 45, 46, 26, 10, 47, 48, 49, 50};
        // Catalog and schema use the general tags 0 and 1, which ColumnName turns into PROCEDURE_
        // names.
        constexpr ListEntry LIST_PROCEDURES[] = {0, 1, 5, 6, 7, 8, 4, 9};
        // The 19 columns of SQLProcedureColumns, followed by the two additions 71 and 72.
        constexpr ListEntry LIST_PROCEDURE_COLUMNS[] = {0, 1, 5, 10, 28, 15, 16, 17, 18, 19, 20, 21, 4, 22, 23, 24, 25, 26, 27, 71, 72};
        // TYPE_NAME (16) comes before DATA_TYPE (15) here, the other way round than in
        // LIST_COLUMNS. The 19 columns of SQLGetTypeInfo are followed by the addition 72.
        constexpr ListEntry LIST_TYPE_INFO[] = {16, 15, 17, 53, 54, 55, 21, 56, 57, 58, 59, 60, 61, 62, 63, 23, 24, 20, 64, 72};
        // Catalog and schema pairs in the five-column shape of LIST_TABLES, with the rest NULL.
        constexpr ListEntry LIST_CATALOG_SCHEMAS[] = {0, 1, Derived(2), Derived(3), Derived(4)};
        // Reuses the procedure name tag (5); ColumnName makes FUNCTION_NAME of it for the function
        // tables.
        constexpr ListEntry LIST_FUNCTIONS[] = {0, 1, 5, 4, 9, 73};
        // Shares its tags with the procedure columns, but size, digits and radix appear under
        // their short names PRECISION, SCALE and RADIX.
        constexpr ListEntry LIST_FUNCTION_COLUMNS[] = {0, 1, 5, 10, 28, 15, 17, 18, 19, 20, 21, 4, 25, 26, 27, 73, 72};
        // COLUMN_USAGE (111) is used by this list alone.
        constexpr ListEntry LIST_PSEUDO_COLUMNS[] = {0, 1, 2, 10, 15, 17, 19, 20, 111, 4, 25, 27};
        // Tags 119 and 124 have their own type and name here but take their values from the
        // ordinary data type and size; see ValueTag.
        constexpr ListEntry LIST_ATTRIBUTES[] = {113, 114, 115, 122, 119, 123, 124, 19, 20, 21, 4, 125, 23, 24, 25, 26, 27, 126, 127, 128, 129};
        constexpr ListEntry LIST_SUPER_TABLES[] = {0, 1, 2, 112};
        // Type and supertype are each named by catalog, schema and name: 113 to 115 and 116 to
        // 118.
        constexpr ListEntry LIST_SUPER_TYPES[] = {113, 114, 115, 116, 117, 118};
        // Here 115 supplies TYPE_NAME as a nullable column, unlike tag 16 in the column lists,
        // which is NOT_NULL.
        constexpr ListEntry LIST_USER_DEFINED_TYPES[] = {113, 114, 115, 120, 119, 4, 121};

        // Indexed by table id.
        constexpr std::span<const ListEntry> COLUMN_LISTS[METADATA_TABLE_COUNT] = {
            LIST_TABLES,
            LIST_CATALOGS_ONLY,
            LIST_SCHEMAS_ONLY,
            LIST_TABLE_TYPES_ONLY,
            LIST_TABLE_PRIVILEGES,
            LIST_COLUMNS,
            LIST_COLUMN_PRIVILEGES,
            LIST_FOREIGN_KEYS,
            LIST_PRIMARY_KEYS,
            LIST_SPECIAL_COLUMNS,
            LIST_STATISTICS,
            LIST_PROCEDURES,
            LIST_PROCEDURE_COLUMNS,
            LIST_TYPE_INFO,
            LIST_CATALOG_SCHEMAS,
            LIST_FUNCTIONS,
            LIST_FUNCTION_COLUMNS,
            LIST_PSEUDO_COLUMNS,
            LIST_ATTRIBUTES,
            LIST_SUPER_TABLES,
            LIST_SUPER_TYPES,
            LIST_USER_DEFINED_TYPES,
        };

        bool IsProcedureTable(std::int32_t in_tableId)
        {
            // The two tables are renamed together, so that a procedure and its columns show the
            // same catalog and schema headings.
            return (METADATA_PROCEDURES == in_tableId) || (METADATA_PROCEDURE_COLUMNS == in_tableId);
        }

        bool IsFunctionTable(std::int32_t in_tableId)
        {
            // The counterpart for functions, which share tags 0, 1 and 5 with the procedures.
            return (METADATA_FUNCTIONS == in_tableId) || (METADATA_FUNCTION_COLUMNS == in_tableId);
        }

        // The name of the tag's column in the table; ODBC 2 names apply to ODBC 2
        // applications whatever the client kind.
        const char16_t* ColumnName(std::int32_t in_tableId, std::int32_t in_tag, bool in_isODBC3, bool in_isClientKind1)
        {
            const bool isODBC2 = !in_isODBC3;
            // Only tags whose name varies have a case; a new tag with one fixed name needs just
            // its row in TAG_TYPES. The tag must already be checked, since the default case uses
            // it as an index.
            switch (in_tag)
            {
                case DSI_CATALOG_NAME_COLUMN_TAG:
                    if (IsProcedureTable(in_tableId))
                    {
                        return isODBC2 ? u"PROCEDURE_QUALIFIER" : u"PROCEDURE_CAT";
                    }
                    // Asked after the procedure tables, which have ODBC 2 names of their own, and
                    // before the function tables, so an ODBC 2 application gets TABLE_QUALIFIER
                    // for functions as well.
                    if (isODBC2)
                    {
                        return u"TABLE_QUALIFIER";
                    }
                    return IsFunctionTable(in_tableId) ? u"FUNCTION_CAT" : u"TABLE_CAT";
                case DSI_SCHEMA_NAME_COLUMN_TAG:
                    if (IsProcedureTable(in_tableId))
                    {
                        return isODBC2 ? u"PROCEDURE_OWNER" : u"PROCEDURE_SCHEM";
                    }
                    // Same order of tests as for the catalog, so that the two headings always
                    // belong together.
                    if (isODBC2)
                    {
                        return u"TABLE_OWNER";
                    }
                    return IsFunctionTable(in_tableId) ? u"FUNCTION_SCHEM" : u"TABLE_SCHEM";
                case DSI_PROCEDURE_NAME_COLUMN_TAG:
                    // ODBC 2 and 3 agree on this name, so only the table matters.
                    return IsFunctionTable(in_tableId) ? u"FUNCTION_NAME" : u"PROCEDURE_NAME";
                case DSI_COLUMN_SIZE_COLUMN_TAG:
                    // Three separate reasons lead to PRECISION: the ODBC version, the function
                    // columns table, or type info for client kind 1. An ODBC 3 application reading
                    // METADATA_COLUMNS meets none of them and gets COLUMN_SIZE.
                    if (isODBC2 || (METADATA_FUNCTION_COLUMNS == in_tableId) ||
                        (in_isClientKind1 && (METADATA_TYPE_INFO == in_tableId)))
                    {
                        return u"PRECISION";
                    }
                    return u"COLUMN_SIZE";
                case DSI_BUFFER_LENGTH_COLUMN_TAG:
                    return isODBC2 ? u"LENGTH" : u"BUFFER_LENGTH";
                case DSI_DECIMAL_DIGITS_COLUMN_TAG:
                    // Unlike the column size, digits and radix do not depend on the client kind.
                    return (isODBC2 || (METADATA_FUNCTION_COLUMNS == in_tableId)) ? u"SCALE" : u"DECIMAL_DIGITS";
                case DSI_NUM_PREC_RADIX_COLUMN_TAG:
                    return (isODBC2 || (METADATA_FUNCTION_COLUMNS == in_tableId)) ? u"RADIX" : u"NUM_PREC_RADIX";
                case DSI_ORDINAL_POSITION_COLUMN_TAG:
                    // Only the index statistics have an older name; in the other tables the
                    // position is ORDINAL_POSITION for both versions.
                    return (isODBC2 && (METADATA_STATISTICS == in_tableId)) ? u"SEQ_IN_INDEX" : u"ORDINAL_POSITION";
                case DSI_PK_CATALOG_NAME_COLUMN_TAG:
                    // The primary key table speaks of one table only, so the PK prefix that tells
                    // two tables apart in the foreign key result is dropped.
                    if (METADATA_PRIMARY_KEYS == in_tableId)
                    {
                        return isODBC2 ? u"TABLE_QUALIFIER" : u"TABLE_CAT";
                    }
                    return isODBC2 ? u"PKTABLE_QUALIFIER" : u"PKTABLE_CAT";
                case DSI_PK_SCHEMA_NAME_COLUMN_TAG:
                    if (METADATA_PRIMARY_KEYS == in_tableId)
                    {
                        return isODBC2 ? u"TABLE_OWNER" : u"TABLE_SCHEM";
                    }
                    return isODBC2 ? u"PKTABLE_OWNER" : u"PKTABLE_SCHEM";
                case DSI_PK_TABLE_NAME_COLUMN_TAG:
                    // No version test is needed: TABLE_NAME and PKTABLE_NAME are the same in ODBC
                    // 2 and 3.
                    return (METADATA_PRIMARY_KEYS == in_tableId) ? u"TABLE_NAME" : u"PKTABLE_NAME";
                case DSI_PK_COLUMN_NAME_COLUMN_TAG:
                    return (METADATA_PRIMARY_KEYS == in_tableId) ? u"COLUMN_NAME" : u"PKCOLUMN_NAME";
                case DSI_FK_CATALOG_NAME_COLUMN_TAG:
                    // The foreign key tags occur in LIST_FOREIGN_KEYS alone, so the table need not
                    // be looked at.
                    return isODBC2 ? u"FKTABLE_QUALIFIER" : u"FKTABLE_CAT";
                case DSI_FK_SCHEMA_NAME_COLUMN_TAG:
                    return isODBC2 ? u"FKTABLE_OWNER" : u"FKTABLE_SCHEM";
                case DSI_ASC_OR_DESC_COLUMN_TAG:
                    return isODBC2 ? u"COLLATION" : u"ASC_OR_DESC";
                case DSI_FIXED_PREC_SCALE_COLUMN_TAG:
                    return isODBC2 ? u"MONEY" : u"FIXED_PREC_SCALE";
                case DSI_AUTO_UNIQUE_VALUE_COLUMN_TAG:
                    // Client kind 1 gets the older name even when the application is ODBC 3.
                    return (isODBC2 || in_isClientKind1) ? u"AUTO_INCREMENT" : u"AUTO_UNIQUE_VALUE";
                case DSI_COLUMN_PROPID_COLUMN_TAG:
                    // No column list contains this tag; it is reached by calling DescribeColumn
                    // directly.
                    return (METADATA_TABLES == in_tableId) ? u"TABLE_PROPID" : u"COLUMN_PROPID";
                default:
                    // The table holds the ODBC 3 names, so a tag without a case has the same name
                    // for both versions.
                    return TAG_TYPES[static_cast<std::size_t>(in_tag)].m_name;
            }
        }

        // The tag the source is asked for: the user-defined type columns share the source
        // values of the ordinary data type and size.
        std::int32_t ValueTag(std::int32_t in_tag)
        {
            // Only the tag used for fetching changes. The description keeps the type and name of
            // the original tag, so the data type of a user-defined type is still reported as
            // SQL_INTEGER.
            switch (in_tag)
            {
                case DSI_UDT_DATA_TYPE_COLUMN_TAG:
                    return DSI_DATA_TYPE_COLUMN_TAG;
                case DSI_ATTR_SIZE_COLUMN_TAG:
                    return DSI_COLUMN_SIZE_COLUMN_TAG;
                default:
                    return in_tag;
            }
        }

        void CheckTableId(std::int32_t in_tableId)
        {
            // Has to run before COLUMN_LISTS is indexed, because the span array does no bounds
            // check of its own.
            if (!IsValidMetadataTableId(in_tableId))
            {
                KELVO_THROW(DSIException(
                    kelvo_wstring(Support::MessageKeys::InvalidMetadataTableID), {NumberConverter::ConvertInt32ToWString(in_tableId)}));
            }
        }
    }

    // Describes any tag that names a column, without asking whether the table's list contains it.
    // The kind is passed through unchanged.
    DSICatalogColumnDescription DSICatalogColumnSchema::DescribeColumn(
        std::int32_t in_tableId,
        std::int32_t in_tag,
        std::int32_t in_kind,
        bool in_isODBC3,
        bool in_isClientKind1)
    {
        CheckTableId(in_tableId);
        // The range tests come first, so the array is read only with a valid index. Tags such as
        // 51 or 67 are in range but have no column and are refused too. If DSI_MAX_COLUMN_TAG
        // grows without a new row, the added element is zero-filled and is refused in the same
        // way.
        if ((in_tag < 0) || (in_tag > DSI_MAX_COLUMN_TAG) ||
            (NO_COLUMN == TAG_TYPES[static_cast<std::size_t>(in_tag)].m_sqlType))
        {
            KELVO_THROW(
                DSIException(kelvo_wstring(Support::MessageKeys::InvalidColumnTag), {NumberConverter::ConvertInt32ToWString(in_tag)}));
        }
        const TagType& type = TAG_TYPES[static_cast<std::size_t>(in_tag)];
        // The fields are filled by position, and here unsigned comes before nullable, the reverse
        // of TagType. Both are bool, so swapping them would compile without complaint.
        return DSICatalogColumnDescription{in_tag,
                                           in_kind,
                                           ValueTag(in_tag),
                                           type.m_sqlType,
                                           type.m_isUnsigned,
                                           type.m_isNullable,
                                           ColumnName(in_tableId, in_tag, in_isODBC3, in_isClientKind1)};
    }

    std::vector<DSICatalogColumnDescription> DSICatalogColumnSchema::GetColumns(
        std::int32_t in_tableId,
        bool in_isODBC3,
        bool in_isClientKind1)
    {
        // DescribeColumn checks the id again, but that would be too late for the lookup on the
        // next line.
        CheckTableId(in_tableId);
        // Views the constant list without copying it. A table id without a row would have an empty
        // span and so give no columns.
        const std::span<const ListEntry> list = COLUMN_LISTS[in_tableId];
        std::vector<DSICatalogColumnDescription> columns;
        columns.reserve(list.size());
        for (const ListEntry entry : list)
        {
            // Undoes Derived: the entry -5 is the derived column of tag 4, while 0 is the source
            // column of tag 0.
            const bool isDerived = entry < 0;
            const std::int32_t tag = isDerived ? (-1 - entry) : entry;
            // A derived column keeps the name and type it has as a source column, so the
            // application sees the same layout; only the kind tells that no value is to be
            // fetched.
            columns.push_back(DescribeColumn(
                in_tableId,
                tag,
                isDerived ? DSI_METADATA_DERIVED_COLUMN : DSI_METADATA_SOURCE_COLUMN,
                in_isODBC3,
                in_isClientKind1));
        }
        return columns;
    }

    bool DSICatalogColumnSchema::IsStringType(std::int16_t in_sqlType)
    {
        // Covers the types that WVarChar and WChar produce. A helper for another character type
        // must be added here as well, or its columns would not count as strings.
        return (SQL_WVARCHAR == in_sqlType) || (SQL_WCHAR == in_sqlType);
    }
}
