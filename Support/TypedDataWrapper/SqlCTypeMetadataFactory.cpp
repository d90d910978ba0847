/*
 * Builds the metadata of an ODBC C type code by copying a row of a constant table into a new or
 * reused metadata object. Creation first sets custom codes apart, then makes the object and runs
 * the same reset that a reused object goes through, so both end up with the same standard
 * attributes. The reset clears the class flags, offers the object to a virtual hook, and uses the
 * table only if the hook declines. Custom codes are recognised through the utilities object,
 * either a borrowed one or the process-wide one.
 */
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/SingletonWrapperT.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        // The element sizes below are those of the driver manager's structures on this
        // platform; a different layout would corrupt application buffers.
        static_assert(sizeof(SQLCHAR) == 1);
        static_assert(sizeof(SQLSCHAR) == 1);
        static_assert(sizeof(SQLSMALLINT) == 2);
        static_assert(sizeof(SQLUSMALLINT) == 2);
        static_assert(sizeof(SQLINTEGER) == 4, "SQL_C_SLONG is 4 bytes, never a C long");
        static_assert(sizeof(SQLUINTEGER) == 4);
        static_assert(sizeof(SQLBIGINT) == 8);
        static_assert(sizeof(SQLUBIGINT) == 8);
        static_assert(sizeof(SQLREAL) == 4);
        static_assert(sizeof(SQLDOUBLE) == 8);
        // Three single-byte fields plus a 16-byte value make 19, so the structure has no padding.
        static_assert(sizeof(SQL_NUMERIC_STRUCT) == 19);
        static_assert(sizeof(SQL_DATE_STRUCT) == 6);
        static_assert(sizeof(SQL_TIME_STRUCT) == 6);
        static_assert(sizeof(SQL_TIMESTAMP_STRUCT) == 16);
        static_assert(sizeof(SQLGUID) == 16);
        // A 4-byte type, a 2-byte sign with 2 bytes of padding, and a union whose largest member
        // holds five 4-byte fields make 28.
        static_assert(sizeof(SQL_INTERVAL_STRUCT) == 28);
        static_assert(sizeof(SQLLEN) == 8, "64-bit ODBC");
        static_assert(sizeof(SQLWCHAR) == 2, "SQLWCHAR is UTF-16");

        // One row of standard attributes. SetupStandardTypeDefaults copies every column except the
        // code into the metadata, so a new column also needs a setter call there.
        struct StandardCType
        {
            std::int16_t m_cType;
            TDWType m_tdwType;
            bool m_isFixedLength;
            std::int32_t m_elementSize;
            std::int64_t m_length;
            std::int16_t m_precision;
            std::int16_t m_scale;
            std::int32_t m_radix;
            std::int32_t m_intervalPrecision;
        };

        // Every interval code shares one structure, so the element size is the same for a single
        // field and for a range such as day to second.
        constexpr std::int32_t INTERVAL_SIZE = sizeof(SQL_INTERVAL_STRUCT);

        // Several codes can share one type index: SQL_C_DATE and SQL_C_TYPE_DATE both get
        // TDW_C_TYPE_DATE, and SQL_C_LONG gets TDW_C_SLONG, so the converter tables see one index
        // for both spellings. Precision counts in units of the radix: 38 decimal digits for
        // SQL_C_NUMERIC, 53 binary digits for SQL_C_DOUBLE. Types without a fixed size have
        // element size 0, and their capacity then comes from the bound buffer length.
        constexpr StandardCType STANDARD_C_TYPES[] = {
            // code, index, fixed, element size, length, precision, scale, radix, interval precision
            {SQL_C_CHAR, TDW_C_CHAR, false, 0, 1, 1, 0, 0, 0},
            {SQL_C_WCHAR, TDW_C_WCHAR, false, 0, 0, 0, 0, 0, 0},
            {SQL_C_BINARY, TDW_C_BINARY, false, 0, 1, 1, 0, 0, 0},
            {SQL_C_BIT, TDW_C_BIT, true, sizeof(SQLCHAR), 0, 0, 0, 0, 0},
            {SQL_C_NUMERIC, TDW_C_NUMERIC, true, sizeof(SQL_NUMERIC_STRUCT), 38, 38, 0, 10, 0},
            {SQL_C_STINYINT, TDW_C_STINYINT, true, sizeof(SQLSCHAR), 0, 0, 0, 0, 0},
            {SQL_C_TINYINT, TDW_C_STINYINT, true, sizeof(SQLSCHAR), 0, 0, 0, 0, 0},
            {SQL_C_UTINYINT, TDW_C_UTINYINT, true, sizeof(SQLCHAR), 0, 0, 0, 0, 0},
            {SQL_C_SBIGINT, TDW_C_SBIGINT, true, sizeof(SQLBIGINT), 0, 0, 0, 0, 0},
            {SQL_C_UBIGINT, TDW_C_UBIGINT, true, sizeof(SQLUBIGINT), 0, 0, 0, 0, 0},
            {SQL_C_SSHORT, TDW_C_SSHORT, true, sizeof(SQLSMALLINT), 0, 0, 0, 0, 0},
            {SQL_C_SHORT, TDW_C_SSHORT, true, sizeof(SQLSMALLINT), 0, 0, 0, 0, 0},
            {SQL_C_USHORT, TDW_C_USHORT, true, sizeof(SQLUSMALLINT), 0, 0, 0, 0, 0},
            {SQL_C_SLONG, TDW_C_SLONG, true, sizeof(SQLINTEGER), 0, 0, 0, 0, 0},
            {SQL_C_LONG, TDW_C_SLONG, true, sizeof(SQLINTEGER), 0, 0, 0, 0, 0},
            {SQL_C_ULONG, TDW_C_ULONG, true, sizeof(SQLUINTEGER), 0, 0, 0, 0, 0},
            {SQL_C_FLOAT, TDW_C_FLOAT, true, sizeof(SQLREAL), 24, 24, 0, 2, 0},
            {SQL_C_DOUBLE, TDW_C_DOUBLE, true, sizeof(SQLDOUBLE), 53, 53, 0, 2, 0},
            {SQL_C_TYPE_DATE, TDW_C_TYPE_DATE, true, sizeof(SQL_DATE_STRUCT), 0, 0, 0, 0, 0},
            {SQL_C_DATE, TDW_C_TYPE_DATE, true, sizeof(SQL_DATE_STRUCT), 0, 0, 0, 0, 0},
            {SQL_C_TYPE_TIME, TDW_C_TYPE_TIME, true, sizeof(SQL_TIME_STRUCT), 0, 0, 0, 0, 0},
            {SQL_C_TIME, TDW_C_TYPE_TIME, true, sizeof(SQL_TIME_STRUCT), 0, 0, 0, 0, 0},
            {SQL_C_TYPE_TIMESTAMP, TDW_C_TYPE_TIMESTAMP, true, sizeof(SQL_TIMESTAMP_STRUCT), 0, 6, 6, 0, 0},
            {SQL_C_TIMESTAMP, TDW_C_TYPE_TIMESTAMP, true, sizeof(SQL_TIMESTAMP_STRUCT), 0, 6, 6, 0, 0},
            {SQL_C_GUID, TDW_C_GUID, true, sizeof(SQLGUID), 16, 16, 0, 0, 0},
            {SQL_C_DEFAULT, TDW_C_DEFAULT, false, 0, 0, 0, 0, 0, 0},
            {SQL_C_INTERVAL_YEAR, TDW_C_INTERVAL_YEAR, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_MONTH, TDW_C_INTERVAL_MONTH, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_DAY, TDW_C_INTERVAL_DAY, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_HOUR, TDW_C_INTERVAL_HOUR, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_MINUTE, TDW_C_INTERVAL_MINUTE, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_YEAR_TO_MONTH, TDW_C_INTERVAL_YEAR_TO_MONTH, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_DAY_TO_HOUR, TDW_C_INTERVAL_DAY_TO_HOUR, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_DAY_TO_MINUTE, TDW_C_INTERVAL_DAY_TO_MINUTE, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_HOUR_TO_MINUTE, TDW_C_INTERVAL_HOUR_TO_MINUTE, true, INTERVAL_SIZE, 0, 0, 0, 0, 2},
            {SQL_C_INTERVAL_SECOND, TDW_C_INTERVAL_SECOND, true, INTERVAL_SIZE, 0, 6, 6, 0, 2},
            {SQL_C_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_DAY_TO_SECOND, true, INTERVAL_SIZE, 0, 6, 6, 0, 2},
            {SQL_C_INTERVAL_HOUR_TO_SECOND, TDW_C_INTERVAL_HOUR_TO_SECOND, true, INTERVAL_SIZE, 0, 6, 6, 0, 2},
            {SQL_C_INTERVAL_MINUTE_TO_SECOND, TDW_C_INTERVAL_MINUTE_TO_SECOND, true, INTERVAL_SIZE, 0, 6, 6, 0, 2}};

        // Returns a pointer into the constant table, which stays valid for the life of the
        // program, or null for a code without a row.
        const StandardCType* FindStandardCType(std::int16_t in_cType)
        {
            for (const StandardCType& type : STANDARD_C_TYPES)
            {
                if (type.m_cType == in_cType)
                {
                    return &type;
                }
            }
            return nullptr;
        }

        // Only switches flags on. The caller has to clear them first, or an object whose C type
        // was changed would keep the class of its old type as well.
        void SetCTypeClassFlags(SqlCTypeMetadata& io_metadata, std::int16_t in_cType)
        {
            switch (in_cType)
            {
                case SQL_C_CHAR:
                    io_metadata.SetCharacterType(true);
                    break;
                case SQL_C_WCHAR:
                    io_metadata.SetWideCharacterType(true);
                    break;
                case SQL_C_BINARY:
                    io_metadata.SetBinaryType(true);
                    break;
                case SQL_C_NUMERIC:
                    io_metadata.SetExactNumericType(true);
                    break;
                case SQL_C_FLOAT:
                case SQL_C_DOUBLE:
                    io_metadata.SetApproximateNumericType(true);
                    break;
                case SQL_C_TYPE_DATE:
                case SQL_C_DATE:
                    io_metadata.SetDateTimeType(true);
                    break;
                case SQL_C_TYPE_TIME:
                case SQL_C_TIME:
                case SQL_C_TYPE_TIMESTAMP:
                case SQL_C_TIMESTAMP:
                    // Time and timestamp codes carry two flags; the date codes above get only the
                    // first, which is what tells them apart.
                    io_metadata.SetDateTimeType(true);
                    io_metadata.SetHasTimeComponent(true);
                    break;
                case SQL_C_STINYINT:
                case SQL_C_TINYINT:
                case SQL_C_UTINYINT:
                case SQL_C_SBIGINT:
                case SQL_C_UBIGINT:
                case SQL_C_SSHORT:
                case SQL_C_SHORT:
                case SQL_C_USHORT:
                case SQL_C_SLONG:
                case SQL_C_LONG:
                case SQL_C_ULONG:
                    io_metadata.SetIntegerType(true);
                    break;
                default:
                    // The interval codes run without gaps from 101 to 113, so a range test covers
                    // them all. SQL_C_BIT, SQL_C_GUID and SQL_C_DEFAULT also arrive here and leave
                    // with no class flag.
                    if ((in_cType >= SQL_C_INTERVAL_YEAR) && (in_cType <= SQL_C_INTERVAL_MINUTE_TO_SECOND))
                    {
                        io_metadata.SetIntervalType(true);
                    }
                    break;
            }
        }
    }

    // The application encoding is read once, here. If it changes later, this factory keeps the old
    // value until SetCharEncoding is called.
    SqlCTypeMetadataFactory::SqlCTypeMetadataFactory() :
        SqlCTypeMetadataFactory(nullptr, kelvo_wstring::GetAppCharEncoding())
    {
    }

    // The utilities pointer is stored without taking ownership, so the object behind it has to
    // outlive its use by this factory.
    SqlCTypeMetadataFactory::SqlCTypeMetadataFactory(SqlCDataTypeUtilities* in_utilities, EncodingType in_charEncoding) :
        m_charEncoding(in_charEncoding), m_utilities(in_utilities)
    {
    }

    SqlCTypeMetadataFactory::~SqlCTypeMetadataFactory() = default;

    bool SqlCTypeMetadataFactory::IsCustomCType(std::int16_t in_cType) const
    {
        // The range test comes first, so the utilities are not consulted for standard codes. With
        // the base utilities the answer is false for every code.
        return (in_cType >= 16384) && GetSqlCDataTypeUtilities().IsSupportedCustomCType(in_cType);
    }

    bool SqlCTypeMetadataFactory::SetupCustomTypeDefaults(SqlCTypeMetadata& /* io_metadata */)
    {
        return false;
    }

    // A derived class whose utilities accept custom codes has to override this too, as
    // CreateNewSqlCTypeMetadata sends every such code here.
    std::unique_ptr<SqlCTypeMetadata> SqlCTypeMetadataFactory::CreateNewCustomSqlCTypeMetadata(std::int16_t /* in_cType */)
    {
        ThrowInvalidOperation("SqlCTypeMetadataFactory::CreateNewCustomSqlCTypeMetadata", __FILE__, __LINE__);
    }

    std::unique_ptr<SqlCTypeMetadata> SqlCTypeMetadataFactory::CreateNewSqlCTypeMetadata(std::int16_t in_cType)
    {
        // A code from 16384 up that the utilities do not support is not custom. It goes on to the
        // standard path and fails there, unless the SetupCustomTypeDefaults hook takes it.
        if (IsCustomCType(in_cType))
        {
            return CreateNewCustomSqlCTypeMetadata(in_cType);
        }
        auto metadata = std::make_unique<SqlCTypeMetadata>(in_cType);
        // If this throws, the unique pointer frees the half-built object.
        ResetToDefaults(*metadata);
        return metadata;
    }

    void SqlCTypeMetadataFactory::ResetToDefaults(SqlCTypeMetadata& io_metadata)
    {
        // Cleared before the hook runs, so a hook that sets its own flags starts from none.
        io_metadata.ClearTypeClassFlags();
        // The hook is asked for standard codes too, so a derived class can replace the defaults of
        // a standard type. When it returns true, nothing from the table is applied, and the hook
        // must have set everything itself.
        if (!SetupCustomTypeDefaults(io_metadata))
        {
            SetupStandardTypeDefaults(io_metadata);
        }
    }

    void SqlCTypeMetadataFactory::SetupStandardTypeDefaults(SqlCTypeMetadata& io_metadata)
    {
        // The C type code already in the metadata selects the row, so SetCType has to come before
        // this call when the type changes.
        const StandardCType* type = FindStandardCType(io_metadata.GetCType());
        if (nullptr == type)
        {
            ThrowInvalidArgumentParam("io_typeMetadata", __FILE__, __LINE__);
        }
        // The bound octet length is not among the attributes written here; a caller that needs
        // another one sets it through SetBufferLength.
        io_metadata.SetTDWType(type->m_tdwType);
        io_metadata.SetFixedLength(type->m_isFixedLength);
        io_metadata.SetElementSize(type->m_elementSize);
        io_metadata.SetLength(type->m_length);
        io_metadata.SetPrecision(type->m_precision);
        io_metadata.SetScale(type->m_scale);
        io_metadata.SetNumPrecRadix(type->m_radix);
        io_metadata.SetIntervalPrecision(type->m_intervalPrecision);
        // Needed although ResetToDefaults clears the flags too: this method is public and can be
        // called directly.
        io_metadata.ClearTypeClassFlags();
        SetCTypeClassFlags(io_metadata, type->m_cType);
        // Only SQL_C_CHAR follows the encoding chosen for this factory. Every other type,
        // SQL_C_WCHAR included, gets the driver manager's encoding.
        io_metadata.SetEncoding(
            (SQL_C_CHAR == type->m_cType) ? m_charEncoding : kelvo_wstring::GetDriverManagerEncoding());
    }

    // Resolved on each call, so a pointer set later through SetSqlCDataTypeUtilities takes effect
    // at the next question.
    SqlCDataTypeUtilities& SqlCTypeMetadataFactory::GetSqlCDataTypeUtilities() const
    {
        return (nullptr != m_utilities) ? *m_utilities : *SingletonWrapperT<SqlCDataTypeUtilities>::GetInstance();
    }
}
