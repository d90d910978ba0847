/*
 * Creates and resets SqlTypeMetadata records from one constant table of the standard SQL types. A
 * type code finds its table row through an index computed at compile time; the row supplies the
 * attributes and also selects the shared texts and the slot of a kept record.
 * CreateNewSqlTypeMetadata asks the custom hook first, then copies the kept record of the type,
 * which is set up on first use. SetTypeDefaults runs the same setup on an existing record and puts
 * some of its old values back. The setup ends in SetSignedness, which turns integers, listed as
 * unsigned, into signed ones where asked.
 */
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/SharedText.h"
#include "Support/SingletonWrapperT.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The fixed attributes of one standard SQL type (the ones that do not depend on the
        /// factory's encodings or the caller's arguments).
        struct StandardType
        {
            // Has to be unique and lie between LOWEST_STANDARD_CODE and HIGHEST_STANDARD_CODE,
            // because it becomes a subscript of the index.
            std::int16_t m_sqlType;
            // Integers: the unsigned variant. Two codes may share an index, as 9 and 91 do for
            // dates.
            TDWType m_tdwType;
            const char* m_typeName;      ///< With the "SQL_" prefix, removed at the end.
            const char* m_localTypeName; ///< Integers: the unsigned variant.
            // Left out where GetColumnSize computes the size, as for characters, exact numerics
            // and intervals.
            std::int64_t m_columnSize;   ///< -1: not set by the standard setup.
            std::int64_t m_displaySize;  ///< -1: not set.
            // Left out for exact numerics, whose octet length SetPrecision derives.
            std::int64_t m_octetLength;  ///< -1: not set.
            const char* m_literalPrefix;
            const char* m_literalSuffix;
            // Not used for integers, which follow the caller's argument.
            bool m_isUnsigned;
            // Counted in digits of m_radix for numbers with a radix: 53 bits for DOUBLE, 38
            // decimal digits for NUMERIC. For timestamps and intervals it is the number of
            // fractional-second digits.
            std::int16_t m_precision;
            std::int64_t m_length;       ///< -1: not set.
            std::int32_t m_radix;
            // Digits of the leading field: 2 in the interval rows, 0 in the others.
            std::int32_t m_intervalPrecision;
            // True in the character and binary rows. Other types get TDW_BUFFER_OWNED whatever the
            // caller passes, so they need no separate kept record for attached buffers.
            bool m_usesCallerOwnership;
            // Selects the factory's wide encoding and sets the wide-character marker along with
            // it.
            bool m_usesWideEncoding;
        };

        constexpr const char* QUOTE = "'";
        constexpr const char* NONE = "";

        // The order of the rows is free, but a row's position also numbers its texts and its kept
        // records. A new row needs its class in SetTypeClassFlags and a case in
        // SetStandardTypeDefaults, which throws for codes it does not list.
        constexpr StandardType STANDARD_TYPES[] = {
            // type, index, type name, local name, col, disp, octet, prefix, suffix, unsigned,
            // precision, length, radix, interval precision, caller's ownership, wide encoding
            {0, TDW_SQL_NOTYPE, "", "", -1, -1, -1, NONE, NONE, true, 1, 1, 0, 0, false, false},
            {1, TDW_SQL_CHAR, "SQL_CHAR", "CHAR", -1, -1, -1, QUOTE, QUOTE, true, 0, 1, 0, 0, true, false},
            {12, TDW_SQL_VARCHAR, "SQL_VARCHAR", "VARCHAR", -1, -1, -1, QUOTE, QUOTE, true, 0, 1, 0, 0, true, false},
            {-1, TDW_SQL_LONGVARCHAR, "SQL_LONGVARCHAR", "LONGVARCHAR", -1, -1, -1, QUOTE, QUOTE, true, 0, 1, 0, 0, true, false},
            {-8, TDW_SQL_WCHAR, "SQL_WCHAR", "WCHAR", -1, -1, -1, QUOTE, QUOTE, true, 0, 1, 0, 0, true, true},
            {-9, TDW_SQL_WVARCHAR, "SQL_WVARCHAR", "WVARCHAR", -1, -1, -1, QUOTE, QUOTE, true, 0, 1, 0, 0, true, true},
            {-10, TDW_SQL_WLONGVARCHAR, "SQL_WLONGVARCHAR", "WLONGVARCHAR", -1, -1, -1, QUOTE, QUOTE, true, 0, 1, 0, 0, true, true},
            {-7, TDW_SQL_BIT, "SQL_BIT", "BIT", 1, 1, 1, NONE, NONE, true, 1, -1, 0, 0, false, false},
            {-2, TDW_SQL_BINARY, "SQL_BINARY", "BINARY", -1, -1, -1, "0x", NONE, true, 0, 1, 0, 0, true, false},
            {-3, TDW_SQL_VARBINARY, "SQL_VARBINARY", "VARBINARY", -1, -1, -1, "0x", NONE, true, 0, 1, 0, 0, true, false},
            {-4, TDW_SQL_LONGVARBINARY, "SQL_LONGVARBINARY", "LONGVARBINARY", -1, -1, -1, "0x", NONE, true, 0, 1, 0, 0, true, false},
            {2, TDW_SQL_NUMERIC, "SQL_NUMERIC", "NUMERIC", -1, -1, -1, NONE, NONE, false, 38, -1, 10, 0, false, false},
            {3, TDW_SQL_DECIMAL, "SQL_DECIMAL", "DECIMAL", -1, -1, -1, NONE, NONE, false, 38, -1, 10, 0, false, false},
            {-6, TDW_SQL_UTINYINT, "SQL_TINYINT", "UTINYINT", 3, 3, 1, NONE, NONE, true, 3, -1, 10, 0, false, false},
            {5, TDW_SQL_USMALLINT, "SQL_SMALLINT", "USMALLINT", 5, 5, 2, NONE, NONE, true, 5, -1, 10, 0, false, false},
            {4, TDW_SQL_UINTEGER, "SQL_INTEGER", "UINTEGER", 10, 10, 4, NONE, NONE, true, 10, -1, 10, 0, false, false},
            {-5, TDW_SQL_UBIGINT, "SQL_BIGINT", "UBIGINT", 20, 20, 20, NONE, NONE, true, 20, 19, 10, 0, false, false},
            {7, TDW_SQL_REAL, "SQL_REAL", "REAL", 7, 14, 4, NONE, NONE, false, 24, -1, 2, 0, false, false},
            {6, TDW_SQL_FLOAT, "SQL_FLOAT", "FLOAT", 15, 24, 8, NONE, NONE, false, 53, -1, 2, 0, false, false},
            {8, TDW_SQL_DOUBLE, "SQL_DOUBLE", "DOUBLE", 15, 24, 8, NONE, NONE, false, 53, -1, 2, 0, false, false},
            {91, TDW_SQL_TYPE_DATE, "SQL_TYPE_DATE", "TYPE_DATE", 10, 10, 6, QUOTE, QUOTE, true, 0, -1, 0, 0, false, false},
            {9, TDW_SQL_TYPE_DATE, "SQL_DATE", "DATE", 10, 10, 6, QUOTE, QUOTE, true, 0, -1, 0, 0, false, false},
            {92, TDW_SQL_TYPE_TIME, "SQL_TYPE_TIME", "TYPE_TIME", 8, 8, 6, QUOTE, QUOTE, true, 0, -1, 0, 0, false, false},
            {10, TDW_SQL_TYPE_TIME, "SQL_TIME", "TIME", 8, 8, 6, QUOTE, QUOTE, true, 0, -1, 0, 0, false, false},
            {93, TDW_SQL_TYPE_TIMESTAMP, "SQL_TYPE_TIMESTAMP", "TYPE_TIMESTAMP", 26, 26, 16, QUOTE, QUOTE, true, 6, -1, 0, 0, false, false},
            {11, TDW_SQL_TYPE_TIMESTAMP, "SQL_TIMESTAMP", "TIMESTAMP", 26, 26, 16, QUOTE, QUOTE, true, 6, -1, 0, 0, false, false},
            {-11, TDW_SQL_GUID, "SQL_GUID", "GUID", 36, 36, 16, NONE, NONE, true, 0, -1, 0, 0, false, false},
            {101, TDW_SQL_INTERVAL_YEAR, "SQL_INTERVAL_YEAR", "INTERVAL_YEAR", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {102, TDW_SQL_INTERVAL_MONTH, "SQL_INTERVAL_MONTH", "INTERVAL_MONTH", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {103, TDW_SQL_INTERVAL_DAY, "SQL_INTERVAL_DAY", "INTERVAL_DAY", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {104, TDW_SQL_INTERVAL_HOUR, "SQL_INTERVAL_HOUR", "INTERVAL_HOUR", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {105, TDW_SQL_INTERVAL_MINUTE, "SQL_INTERVAL_MINUTE", "INTERVAL_MINUTE", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {106, TDW_SQL_INTERVAL_SECOND, "SQL_INTERVAL_SECOND", "INTERVAL_SECOND", -1, -1, 34, NONE, NONE, true, 6, -1, 0, 2, false, false},
            {107, TDW_SQL_INTERVAL_YEAR_TO_MONTH, "SQL_INTERVAL_YEAR_TO_MONTH", "INTERVAL_YEAR_TO_MONTH", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {108, TDW_SQL_INTERVAL_DAY_TO_HOUR, "SQL_INTERVAL_DAY_TO_HOUR", "INTERVAL_DAY_TO_HOUR", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {109, TDW_SQL_INTERVAL_DAY_TO_MINUTE, "SQL_INTERVAL_DAY_TO_MINUTE", "INTERVAL_DAY_TO_MINUTE", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {110, TDW_SQL_INTERVAL_DAY_TO_SECOND, "SQL_INTERVAL_DAY_TO_SECOND", "INTERVAL_DAY_TO_SECOND", -1, -1, 34, NONE, NONE, true, 6, -1, 0, 2, false, false},
            {111, TDW_SQL_INTERVAL_HOUR_TO_MINUTE, "SQL_INTERVAL_HOUR_TO_MINUTE", "INTERVAL_HOUR_TO_MINUTE", -1, -1, 34, NONE, NONE, true, 0, -1, 0, 2, false, false},
            {112, TDW_SQL_INTERVAL_HOUR_TO_SECOND, "SQL_INTERVAL_HOUR_TO_SECOND", "INTERVAL_HOUR_TO_SECOND", -1, -1, 34, NONE, NONE, true, 6, -1, 0, 2, false, false},
            {113, TDW_SQL_INTERVAL_MINUTE_TO_SECOND, "SQL_INTERVAL_MINUTE_TO_SECOND", "INTERVAL_MINUTE_TO_SECOND", -1, -1, 34, NONE, NONE, true, 6, -1, 0, 2, false, false}};

        constexpr std::size_t STANDARD_TYPE_COUNT = sizeof(STANDARD_TYPES) / sizeof(STANDARD_TYPES[0]);

        /// The codes the table covers, lowest and highest.
        constexpr std::int16_t LOWEST_STANDARD_CODE = -11;
        // The two bounds must enclose the codes of the table. A row outside them would be written
        // beyond the index array, which stops the build because the index is a constant
        // expression. They span 113 + 11 + 1 = 125 entries.
        constexpr std::int16_t HIGHEST_STANDARD_CODE = 113;

        /// The table's entry of each code from the lowest to the highest, -1 for none: every
        /// record made looks its type up.
        struct StandardTypeIndex
        {
            // An int8 can number rows up to 127; the table has 40.
            std::int8_t m_entry[HIGHEST_STANDARD_CODE - LOWEST_STANDARD_CODE + 1];
        };

        constexpr StandardTypeIndex MakeStandardTypeIndex()
        {
            StandardTypeIndex index{};
            for (std::int8_t& entry : index.m_entry)
            {
                // 0 is a valid row number, so an entry left at zero would pass for the first row.
                entry = -1;
            }
            for (std::size_t i = 0; i < STANDARD_TYPE_COUNT; ++i)
            {
                // Code 5 goes to entry 5 + 11 = 16, which then holds row 14. If a code were listed
                // twice, the later row would win.
                index.m_entry[STANDARD_TYPES[i].m_sqlType - LOWEST_STANDARD_CODE] = static_cast<std::int8_t>(i);
            }
            return index;
        }

        constexpr StandardTypeIndex STANDARD_TYPE_INDEX = MakeStandardTypeIndex();

        const StandardType* FindStandardType(std::int16_t in_sqlType)
        {
            // Tested before the code is used as a subscript; -12 and 114 end here.
            if ((in_sqlType < LOWEST_STANDARD_CODE) || (in_sqlType > HIGHEST_STANDARD_CODE))
            {
                return nullptr;
            }
            const std::int8_t entry = STANDARD_TYPE_INDEX.m_entry[in_sqlType - LOWEST_STANDARD_CODE];
            // A code within the bounds but without a row, such as 50, gives null too. The pointer
            // leads into STANDARD_TYPES itself, which TextsOf and the slot arithmetic of
            // CreateNewSqlTypeMetadata rely on.
            return (entry < 0) ? nullptr : &STANDARD_TYPES[entry];
        }

        // Has to name the same codes as the integer cases of SetTypeClassFlags. If one were
        // missing here, its signed and unsigned records would share a slot, and the first one made
        // would decide the signedness of later copies.
        bool IsIntegerCode(std::int16_t in_sqlType)
        {
            return (-6 == in_sqlType) || (5 == in_sqlType) || (4 == in_sqlType) || (-5 == in_sqlType);
        }

        /// The kinds of standard record per type: signed or unsigned (integers only; the
        /// others are what their type is), owned or attached buffer (types with the caller's
        /// ownership only).
        constexpr std::size_t KINDS_PER_TYPE = 4;

        /// Sets the type-class flags of the standard type.
        void SetTypeClassFlags(SqlTypeMetadata& io_metadata, std::int16_t in_sqlType)
        {
            // Apart from the GUID case, flags are only raised here, so the caller has to clear
            // those of an earlier type first. The size rules and SetPrecision branch on these
            // flags.
            switch (in_sqlType)
            {
                case 1:
                case 12:
                    io_metadata.SetCharacterType(true);
                    break;
                case -1:
                    io_metadata.SetCharacterType(true);
                    io_metadata.SetLOBType(true);
                    break;
                case -8:
                case -9:
                    // Wide types go through their own setter and not through SetCharacterType as
                    // well.
                    io_metadata.SetWideCharacterType(true);
                    break;
                case -10:
                    io_metadata.SetWideCharacterType(true);
                    io_metadata.SetLOBType(true);
                    break;
                case -2:
                case -3:
                    io_metadata.SetBinaryType(true);
                    break;
                case -4:
                    io_metadata.SetBinaryType(true);
                    io_metadata.SetLOBType(true);
                    break;
                case 2:
                case 3:
                    io_metadata.SetExactNumericType(true);
                    break;
                case -6:
                case 5:
                case 4:
                case -5:
                    io_metadata.SetIntegerType(true);
                    break;
                case 7:
                case 6:
                case 8:
                    io_metadata.SetApproximateNumericType(true);
                    break;
                case 9:
                case 91:
                    // Dates raise no time component, unlike the times and timestamps below.
                    io_metadata.SetDateTimeType(true);
                    break;
                case 10:
                case 11:
                case 92:
                case 93:
                    io_metadata.SetDateTimeType(true);
                    io_metadata.SetHasTimeComponent(true);
                    break;
                case -11:
                    io_metadata.SetLOBType(false);
                    io_metadata.SetBinaryType(false);
                    break;
                default:
                    // BIT (-7) and code 0 also arrive here and are given no type class.
                    if ((in_sqlType >= 101) && (in_sqlType <= 113))
                    {
                        io_metadata.SetIntervalType(true);
                    }
                    break;
            }
        }

        /// The type name without its "SQL_" prefix.
        kelvo_wstring RemoveSqlPrefix(const char* in_typeName)
        {
            const std::string name(in_typeName);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: SQL_BIT becomes BIT, and a name without the prefix is returned unchanged.
            return kelvo_wstring((0 == name.rfind("SQL_", 0)) ? name.substr(4) : name);
        }

        /// The texts of a standard type as the metadata holds them.
        struct StandardTexts
        {
            // In the record only while the setup runs; its last step puts m_typeName in its place.
            kelvo_wstring m_prefixedTypeName;
            kelvo_wstring m_typeName;
            kelvo_wstring m_localTypeName;
            kelvo_wstring m_literalPrefix;
            kelvo_wstring m_literalSuffix;
        };

        /// The texts of the table's entry, decoded once: every value and column of every
        /// statement is set up from the table.
        const StandardTexts& TextsOf(const StandardType& in_type)
        {
            // Filled on the first call. C++ lets one thread run the initialiser while others wait,
            // so no lock is needed here.
            static const std::vector<StandardTexts> s_texts = [] {
                std::vector<StandardTexts> texts;
                // Goes in table order, so that entry i holds the texts of row i.
                for (const StandardType& type : STANDARD_TYPES)
                {
                    // Shared: the metadata of every value keeps these texts without a copy.
                    texts.push_back({SharedText(kelvo_wstring(type.m_typeName)), SharedText(RemoveSqlPrefix(type.m_typeName)),
                                     SharedText(kelvo_wstring(type.m_localTypeName)), SharedText(kelvo_wstring(type.m_literalPrefix)),
                                     SharedText(kelvo_wstring(type.m_literalSuffix))});
                }
                return texts;
            }();
            // The distance from the start of the table is the row number. in_type therefore has to
            // be a row of STANDARD_TYPES itself; a copy of one would give a meaningless subscript.
            return s_texts[static_cast<std::size_t>(&in_type - STANDARD_TYPES)];
        }

        /// The integer types by width, as IntegerLocalName knows them.
        enum IntegerWidth : std::size_t
        {
            // The values are subscripts of the name pairs in IntegerLocalName, so both must keep
            // the same order.
            INTEGER_TINY = 0,
            INTEGER_SMALL = 1,
            INTEGER_INT = 2,
            INTEGER_BIG = 3
        };

        /// The local name of an integer type's signed or unsigned variant, decoded once and
        /// shared like the standard texts: every INTEGER column of every result switches its
        /// name when it turns signed.
        const kelvo_wstring& IntegerLocalName(IntegerWidth in_width, bool in_isUnsigned)
        {
            struct IntegerNames
            {
                kelvo_wstring m_unsigned;
                kelvo_wstring m_signed;
            };
            // One pair per IntegerWidth value: INTEGER_INT (2) picks UINTEGER or SINTEGER.
            static const IntegerNames s_names[] = {
                {SharedText(kelvo_wstring("UTINYINT")), SharedText(kelvo_wstring("STINYINT"))},
                {SharedText(kelvo_wstring("USMALLINT")), SharedText(kelvo_wstring("SSMALLINT"))},
                {SharedText(kelvo_wstring("UINTEGER")), SharedText(kelvo_wstring("SINTEGER"))},
                {SharedText(kelvo_wstring("UBIGINT")), SharedText(kelvo_wstring("SBIGINT"))}};
            return in_isUnsigned ? s_names[in_width].m_unsigned : s_names[in_width].m_signed;
        }
    }

    // Passing no utilities makes GetSqlDataTypeUtilities fall back to the shared instance.
    SqlTypeMetadataFactory::SqlTypeMetadataFactory(EncodingType in_charEncoding, EncodingType in_wideCharEncoding) :
        SqlTypeMetadataFactory(nullptr, in_charEncoding, in_wideCharEncoding)
    {
    }

    // The () after the new array sets the slots to null, which CreateNewSqlTypeMetadata reads as
    // not made yet. With 40 rows of 4 kinds there are 160 slots, each filled only when its kind is
    // first asked for.
    SqlTypeMetadataFactory::SqlTypeMetadataFactory(
        SqlDataTypeUtilities* in_utilities,
        EncodingType in_charEncoding,
        EncodingType in_wideCharEncoding) :
        m_utilities(in_utilities),
        m_charEncoding(in_charEncoding),
        m_wideCharEncoding(in_wideCharEncoding),
        m_standardRecords(new std::atomic<SqlTypeMetadata*>[STANDARD_TYPE_COUNT * KINDS_PER_TYPE]())
    {
    }

    // Frees the kept records, which belong to the factory; a slot that was not filled is null, and
    // deleting null does nothing. Records handed out are copies and stay alive, but they still
    // point to this factory.
    SqlTypeMetadataFactory::~SqlTypeMetadataFactory()
    {
        for (std::size_t i = 0; i < STANDARD_TYPE_COUNT * KINDS_PER_TYPE; ++i)
        {
            delete m_standardRecords[i].load(std::memory_order_acquire);
        }
    }

    std::unique_ptr<SqlTypeMetadata> SqlTypeMetadataFactory::CreateNewCustomSqlTypeMetadata(
        std::int16_t /* in_sqlType */,
        bool /* in_isUnsigned */,
        TDWBufferOwnership /* in_ownership */)
    {
        // Null sends the caller on to the standard types. A record returned instead would be
        // handed out as it is, neither kept nor passed through the standard setup.
        return nullptr;
    }

    bool SqlTypeMetadataFactory::SetCustomTypeDefaults(std::int16_t /* in_sqlType */, SqlTypeMetadata& /* io_metadata */)
    {
        // False makes SetTypeDefaults apply the standard defaults.
        return false;
    }

    bool SqlTypeMetadataFactory::SetCustomSignedness(SqlTypeMetadata& /* io_metadata */, bool /* in_isUnsigned */)
    {
        // False leaves the change to SetStandardSignedness.
        return false;
    }

    bool SqlTypeMetadataFactory::GetStandardSignednessDefaults(std::int16_t in_sqlType)
    {
        // TINYINT alone defaults to unsigned. For types other than integers the answer has no
        // effect, because the setup takes their signedness from the table.
        return -6 == in_sqlType;
    }

    std::unique_ptr<SqlTypeMetadata> SqlTypeMetadataFactory::CreateNewSqlTypeMetadata(
        std::int16_t in_sqlType,
        bool in_isUnsigned,
        TDWBufferOwnership in_ownership)
    {
        // The hook comes first, so it can also replace the record of a standard code.
        std::unique_ptr<SqlTypeMetadata> metadata = CreateNewCustomSqlTypeMetadata(in_sqlType, in_isUnsigned, in_ownership);
        if (metadata)
        {
            return metadata;
        }
        // The standard records of a kind are all alike: the first one set up is kept and
        // copied for the next.
        const StandardType* type = FindStandardType(in_sqlType);
        // Just these two ownerships have a kind number. Any other value, and any code without a
        // row, takes the path at the end that keeps nothing.
        if ((nullptr != type) && ((TDW_BUFFER_OWNED == in_ownership) || (TDW_BUFFER_ATTACHED == in_ownership)))
        {
            // Arguments that do not change the result are left out, so that equal records share a
            // slot. An unsigned INTEGER is kind 2 for either ownership, an attached VARCHAR is
            // kind 1 for either signedness.
            const std::size_t kind = ((IsIntegerCode(in_sqlType) && in_isUnsigned) ? 2 : 0) +
                ((type->m_usesCallerOwnership && (TDW_BUFFER_ATTACHED == in_ownership)) ? 1 : 0);
            // Each row has four neighbouring slots: an attached VARCHAR, row 2, uses slot 2 * 4 +
            // 1 = 9.
            std::atomic<SqlTypeMetadata*>& slot =
                m_standardRecords[static_cast<std::size_t>(type - STANDARD_TYPES) * KINDS_PER_TYPE + kind];
            // The acquire pairs with the release of the exchange below, so a thread that sees the
            // pointer also sees the fields written before it was published.
            const SqlTypeMetadata* kept = slot.load(std::memory_order_acquire);
            if (nullptr == kept)
            {
                // Filled completely before it is published. If the setup throws, the unique_ptr
                // frees the record and the slot stays null for the next try. The record keeps the
                // encodings the factory has at this moment.
                std::unique_ptr<SqlTypeMetadata> made = std::make_unique<SqlTypeMetadata>(this);
                SetupStandardMetadata(*made, in_sqlType, in_isUnsigned, in_ownership);
                // Threads of a connection may make the first record of a kind at once: one
                // keeps its record, the others use it and drop theirs.
                SqlTypeMetadata* expected = nullptr;
                // Succeeds only while the slot is still null. On failure the exchange writes the
                // other thread's pointer into expected.
                if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
                {
                    // The slot owns the record from here on, and the factory's destructor deletes
                    // it.
                    kept = made.release();
                }
                else
                {
                    // The record made here is freed at the end of the block, as made still owns
                    // it.
                    kept = expected;
                }
            }
            // The caller may change its copy freely, since the kept record is only read after it
            // has been published. std::make_unique has no access to the protected copy
            // constructor, but this class does as a friend.
            return std::unique_ptr<SqlTypeMetadata>(new SqlTypeMetadata(*kept));
        }
        // For a code without a row the setup throws, and the unique_ptr frees the new record.
        metadata = std::make_unique<SqlTypeMetadata>(this);
        SetupStandardMetadata(*metadata, in_sqlType, in_isUnsigned, in_ownership);
        return metadata;
    }

    // Writes the table's values into a new or an already used record. The order matters: SQL type
    // and class flags come before the precision, and signedness comes after the values it may
    // replace.
    void SqlTypeMetadataFactory::SetupStandardMetadata(
        SqlTypeMetadata& io_metadata,
        std::int16_t in_sqlType,
        bool in_isUnsigned,
        TDWBufferOwnership in_ownership)
    {
        // Looked up before the first write, so an unknown code leaves the record unchanged.
        const StandardType* type = FindStandardType(in_sqlType);
        if (nullptr == type)
        {
            std::vector<LocalizableString> parameters;
            // The message takes the text for the code first, then the code itself.
            parameters.emplace_back(kelvo_wstring(GetSqlDataTypeUtilities().GetStringForSqlType(in_sqlType)));
            parameters.emplace_back(NumberConverter::ConvertInt16ToWString(in_sqlType));
            ThrowSupportError(KV_ERR_INVALID_SQL_TYPE, std::move(parameters));
        }

        io_metadata.SetSqlType(in_sqlType);
        // SetPrecision reads this flag below: with 0, a DECIMAL gets the standard octet length.
        io_metadata.SetCustomTypeFlag(0);
        io_metadata.SetVerboseType(SqlDataTypeUtilities::GetVerboseType(in_sqlType));
        io_metadata.SetDatetimeIntervalCode(SqlDataTypeUtilities::GetDatetimeIntervalCode(in_sqlType));
        // A reused record may still carry the flags of its former type, and SetTypeClassFlags does
        // not lower them in general.
        io_metadata.ClearTypeClassFlags();
        // Stores the flag alone, to match the unsigned variant the integer rows describe. The
        // SetUnsigned call below then sees a difference exactly when a signed type is wanted, and
        // does the switch.
        io_metadata.StoreUnsigned(true);
        io_metadata.SetFixedPrecisionScale(false);
        io_metadata.SetScale(0);

        io_metadata.SetTDWType(type->m_tdwType);
        io_metadata.SetEncoding(type->m_usesWideEncoding ? m_wideCharEncoding : m_charEncoding);
        io_metadata.SetWideCharMarker(type->m_usesWideEncoding);
        // An INTEGER asked for with an attached buffer still ends up as TDW_BUFFER_OWNED.
        io_metadata.SetBufferOwnership(type->m_usesCallerOwnership ? in_ownership : TDW_BUFFER_OWNED);
        const StandardTexts& texts = TextsOf(*type);
        // Holds until the last line of the setup; a custom signedness hook called in between sees
        // the name with its prefix.
        io_metadata.SetTypeName(texts.m_prefixedTypeName);
        io_metadata.SetLocalTypeName(texts.m_localTypeName);
        io_metadata.SetLiteralPrefix(texts.m_literalPrefix);
        io_metadata.SetLiteralSuffix(texts.m_literalSuffix);
        io_metadata.SetNumPrecRadix(type->m_radix);
        io_metadata.SetIntervalPrecision(type->m_intervalPrecision);
        // -1 skips the setter here and in the three tests below. A new record then keeps its
        // defaults, while a reused one keeps the value of its former type.
        if (type->m_length >= 0)
        {
            io_metadata.SetLength(type->m_length);
        }
        if (type->m_columnSize >= 0)
        {
            io_metadata.SetColumnSize(type->m_columnSize);
        }
        if (type->m_displaySize >= 0)
        {
            io_metadata.SetDisplaySize(type->m_displaySize);
        }
        if (type->m_octetLength >= 0)
        {
            io_metadata.SetOctetLength(type->m_octetLength);
        }

        // The class flags come before the precision: it depends on them (exact numerics
        // derive their octet length from it).
        SetTypeClassFlags(io_metadata, in_sqlType);
        // With 38 a NUMERIC also gets a stored octet length of 40 and a DECIMAL one of 136. For an
        // INTERVAL_SECOND the 6 is the number of fractional digits.
        io_metadata.SetPrecision(type->m_precision);

        // Integers were set up as their unsigned variant and follow the argument (turning
        // signed switches them to their signed variant); other types are what they are.
        io_metadata.SetUnsigned(io_metadata.IsIntegerType() ? in_isUnsigned : type->m_isUnsigned);

        // Comes last and replaces the prefixed name set above, for instance SQL_INTEGER by
        // INTEGER.
        io_metadata.SetTypeName(texts.m_typeName);
    }

    void SqlTypeMetadataFactory::SetTypeDefaults(std::int16_t in_sqlType, SqlTypeMetadata& io_metadata)
    {
        // A hook that returns true has done the whole job; the standard defaults are then skipped.
        if (!SetCustomTypeDefaults(in_sqlType, io_metadata))
        {
            SetStandardTypeDefaults(in_sqlType, io_metadata);
        }
    }

    void SqlTypeMetadataFactory::SetStandardTypeDefaults(std::int16_t in_sqlType, SqlTypeMetadata& io_metadata)
    {
        // Read before the setup, which overwrites scale and precision and, for many types, the
        // length. The switch below decides which of them return.
        const std::int64_t length = io_metadata.GetLength();
        const std::int16_t scale = io_metadata.GetScale();
        const std::int16_t precision = io_metadata.GetPrecision();

        // Passing the record's own ownership lets character and binary types keep it; the other
        // types change to TDW_BUFFER_OWNED.
        SetupStandardMetadata(io_metadata, in_sqlType, GetStandardSignednessDefaults(in_sqlType), io_metadata.GetBufferOwnership());

        switch (in_sqlType)
        {
            case -10:
            case -9:
            case -8:
            case -7:
            case -6:
            case -5:
            case -1:
            case 4:
            case 5:
                // Wide characters, LONGVARCHAR, BIT and the integers get all three values back. A
                // WVARCHAR of length 20 stays at 20 instead of the table's 1, and a BIGINT loses
                // the precision 19 that the setup gave it.
                io_metadata.SetLength(length);
                io_metadata.SetPrecision(precision);
                io_metadata.SetScale(scale);
                return;

            case -11:
            case -4:
            case -3:
            case -2:
            case 1:
            case 6:
            case 7:
            case 8:
            case 12:
                // Only the scale returns. Characters and binaries of this group start again at
                // length 1, approximate numerics at the table's precision.
                io_metadata.SetScale(scale);
                return;

            case 2:
            case 3:
                // Nothing returns: a NUMERIC(10,2) comes out with precision 38 and scale 0.
                return;

            case 9:
            case 10:
            case 11:
            case 91:
            case 92:
            case 93:
                // Precision and scale stay at the table's values, so a timestamp with 3 fractional
                // digits goes to 6.
                io_metadata.SetLength(length);
                return;

            default:
                if ((in_sqlType >= 101) && (in_sqlType <= 113))
                {
                    // Both interval precisions stay at the table's values: 2 leading digits, and 6
                    // fractional ones if the type has seconds, else 0.
                    io_metadata.SetScale(scale);
                    return;
                }
                // Of the codes with a table row only 0 gets this far; codes without a row have
                // already thrown in the setup.
                std::vector<LocalizableString> parameters;
                parameters.emplace_back(kelvo_wstring(GetSqlDataTypeUtilities().GetStringForSqlType(in_sqlType)));
                parameters.emplace_back(NumberConverter::ConvertInt16ToWString(in_sqlType));
                ThrowSupportError(KV_ERR_INVALID_SQL_TYPE, std::move(parameters));
        }
    }

    void SqlTypeMetadataFactory::SetSignedness(SqlTypeMetadata& io_metadata, bool in_isUnsigned)
    {
        // Asking for the present state changes nothing, so the sizes and names of an integer that
        // is already right are left alone.
        if (io_metadata.IsUnsigned() == in_isUnsigned)
        {
            return;
        }
        // The hook goes first. If it returns true, the standard step is skipped, including the
        // storing of the flag.
        if (!SetCustomSignedness(io_metadata, in_isUnsigned))
        {
            SetStandardSignedness(io_metadata, in_isUnsigned);
        }
    }

    void SqlTypeMetadataFactory::SetStandardSignedness(SqlTypeMetadata& io_metadata, bool in_isUnsigned)
    {
        // The flag is stored for any type; only the four integer codes below have more to change.
        io_metadata.StoreUnsigned(in_isUnsigned);
        switch (io_metadata.GetSqlType())
        {
            case -6:
                io_metadata.SetTDWType(in_isUnsigned ? TDW_SQL_UTINYINT : TDW_SQL_STINYINT);
                io_metadata.SetLocalTypeName(IntegerLocalName(INTEGER_TINY, in_isUnsigned));
                // The sign takes a place: 255 needs 3 characters, -128 needs 4. The column size
                // stays, as both variants have up to 3 digits.
                io_metadata.SetDisplaySize(in_isUnsigned ? 3 : 4);
                break;
            case 5:
                io_metadata.SetTDWType(in_isUnsigned ? TDW_SQL_USMALLINT : TDW_SQL_SSMALLINT);
                io_metadata.SetLocalTypeName(IntegerLocalName(INTEGER_SMALL, in_isUnsigned));
                // 65535 needs 5 characters, -32768 needs 6.
                io_metadata.SetDisplaySize(in_isUnsigned ? 5 : 6);
                break;
            case 4:
                io_metadata.SetTDWType(in_isUnsigned ? TDW_SQL_UINTEGER : TDW_SQL_SINTEGER);
                io_metadata.SetLocalTypeName(IntegerLocalName(INTEGER_INT, in_isUnsigned));
                // 4294967295 needs 10 characters, -2147483648 needs 11.
                io_metadata.SetDisplaySize(in_isUnsigned ? 10 : 11);
                break;
            case -5:
                io_metadata.SetTDWType(in_isUnsigned ? TDW_SQL_UBIGINT : TDW_SQL_SBIGINT);
                io_metadata.SetLocalTypeName(IntegerLocalName(INTEGER_BIG, in_isUnsigned));
                // Both variants need 20: the largest unsigned value has 20 digits, the smallest
                // signed one 19 digits and a sign.
                io_metadata.SetDisplaySize(20);
                // The one integer width whose digit count depends on the sign, so column size and
                // precision change too.
                io_metadata.SetColumnSize(in_isUnsigned ? 20 : 19);
                io_metadata.SetPrecision(in_isUnsigned ? 20 : 19);
                break;
            default:
                break;
        }
    }

    SqlDataTypeUtilities& SqlTypeMetadataFactory::GetSqlDataTypeUtilities() const
    {
        // A factory without utilities uses the common instance, so the reference is valid for both
        // constructors.
        return (nullptr != m_utilities) ? *m_utilities : *SingletonWrapperT<SqlDataTypeUtilities>::GetInstance();
    }
}
