#include "SQLEngine/DSIExt/DSIExtTypeInfoMetadataSource.h"

#include <sqlext.h>

#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/SingletonWrapperT.h"
#include "Support/Exceptions/SupportError.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::int64_t TYPE_INFO_INT32_MAX = 2147483647;

        std::vector<std::int16_t> MakeTypeInfoSqlTypes(bool in_isODBC3)
        {
            return {
                SQL_CHAR, SQL_BIGINT, SQL_BINARY, SQL_BIT, SQL_DECIMAL, SQL_DOUBLE, SQL_FLOAT, SQL_GUID, SQL_INTEGER,
                SQL_INTERVAL_DAY, SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_DAY_TO_MINUTE, SQL_INTERVAL_DAY_TO_SECOND,
                SQL_INTERVAL_HOUR, SQL_INTERVAL_HOUR_TO_MINUTE, SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE,
                SQL_INTERVAL_MINUTE_TO_SECOND, SQL_INTERVAL_MONTH, SQL_INTERVAL_SECOND, SQL_INTERVAL_YEAR,
                SQL_INTERVAL_YEAR_TO_MONTH, SQL_LONGVARCHAR, SQL_LONGVARBINARY, SQL_NUMERIC, SQL_REAL, SQL_SMALLINT,
                SQL_TINYINT, in_isODBC3 ? std::int16_t{SQL_TYPE_DATE} : std::int16_t{SQL_DATE},
                in_isODBC3 ? std::int16_t{SQL_TYPE_TIME} : std::int16_t{SQL_TIME},
                in_isODBC3 ? std::int16_t{SQL_TYPE_TIMESTAMP} : std::int16_t{SQL_TIMESTAMP}, SQL_VARBINARY, SQL_VARCHAR,
                SQL_WCHAR, SQL_WLONGVARCHAR, SQL_WVARCHAR,
            };
        }

        Support::SqlDataTypeUtilities& TypeInfoTypeUtilities()
        {
            return *Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance();
        }

        bool IsTypeInfoNumeric(std::int16_t in_sqlType)
        {
            Support::SqlDataTypeUtilities& utilities = TypeInfoTypeUtilities();
            return utilities.IsApproximateNumericType(in_sqlType) || utilities.IsExactNumericType(in_sqlType) ||
                   utilities.IsIntegerType(in_sqlType);
        }

        void SetTypeInfoText(TypeInfoRow& io_row, const char16_t* in_prefix, const char16_t* in_suffix, const char16_t* in_createParams)
        {
            auto text = [](const char16_t* in_text) {
                return (nullptr == in_text) ? Support::kelvo_wstring() : Support::kelvo_wstring(in_text);
            };
            io_row.m_literalPrefix = text(in_prefix);
            io_row.m_literalSuffix = text(in_suffix);
            io_row.m_createParams = text(in_createParams);
        }
    }

    DSIExtTypeInfoMetadataSource::DSIExtTypeInfoMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        bool in_isODBC3) :
        DSIMetadataSource(in_restrictions, nullptr),
        m_sqlTypes(MakeTypeInfoSqlTypes(in_isODBC3))
    {
    }

    DSIExtTypeInfoMetadataSource::~DSIExtTypeInfoMetadataSource() = default;

    void DSIExtTypeInfoMetadataSource::CloseCursor()
    {
        m_sqlTypePosition = m_sqlTypes.size();
        m_userDataTypePosition = m_userDataTypes.size();
    }

    void DSIExtTypeInfoMetadataSource::InitializeUserDataType(std::int16_t, TypeInfoRow&)
    {
        KELVO_THROW(Support::InvalidOperationException(
            Support::SupportError(Support::KV_ERR_INVALID_OPR),
            SEMakeOperationParams("InitializeUserDataType", __FILE__, __LINE__)));
    }

    void DSIExtTypeInfoMetadataSource::InitializeSqlType(std::int16_t in_sqlType, TypeInfoRow& io_row)
    {
        io_row = TypeInfoRow();
        io_row.m_dataType = in_sqlType;
        const std::unique_ptr<Support::SqlTypeMetadata> type =
            Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(in_sqlType, false);
        io_row.m_unsigned = type->IsUnsigned();
        io_row.m_fixedPrecScale = type->IsFixedPrecisionScale();
        io_row.m_localTypeName = type->GetLocalTypeName();
        io_row.m_typeName = type->GetTypeName();
        io_row.m_userDataType = type->GetCustomTypeFlag();
        io_row.m_numPrecRadix = type->GetNumPrecRadix();
        if (type->IsApproximateNumericType())
        {
            io_row.m_columnSize = type->GetPrecision();
        }
        else
        {
            const std::int64_t size = type->GetColumnSize();
            io_row.m_columnSize = ((size >= 0) && (size <= TYPE_INFO_INT32_MAX)) ? static_cast<std::int32_t>(size) : SQL_NO_TOTAL;
        }
        if (type->IsIntervalType())
        {
            io_row.m_intervalPrecision = static_cast<std::int16_t>(type->GetIntervalPrecision());
        }
        switch (in_sqlType)
        {
            case SQL_CHAR:
            case SQL_WCHAR:
                io_row.m_columnSize = 255;
                SetTypeInfoText(io_row, u"'", u"'", u"LENGTH");
                io_row.m_caseSensitive = true;
                break;
            case SQL_VARCHAR:
            case SQL_WVARCHAR:
                io_row.m_columnSize = 510;
                SetTypeInfoText(io_row, u"'", u"'", u"max length");
                io_row.m_caseSensitive = true;
                break;
            case SQL_LONGVARCHAR:
            case SQL_WLONGVARCHAR:
                io_row.m_columnSize = 65500;
                SetTypeInfoText(io_row, u"'", u"'", u"LENGTH");
                io_row.m_caseSensitive = true;
                break;
            case SQL_BINARY:
                io_row.m_columnSize = 512;
                SetTypeInfoText(io_row, u"0x", nullptr, u"LENGTH");
                io_row.m_searchable = 0;
                break;
            case SQL_VARBINARY:
                io_row.m_columnSize = 32767;
                SetTypeInfoText(io_row, u"0x", nullptr, u"max length");
                io_row.m_searchable = 0;
                break;
            case SQL_LONGVARBINARY:
                io_row.m_columnSize = 2147483647;
                SetTypeInfoText(io_row, u"0x", nullptr, u"LENGTH");
                io_row.m_searchable = 0;
                break;
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                SetTypeInfoText(io_row, nullptr, nullptr, u"precision,scale");
                io_row.m_searchable = 2;
                io_row.m_maximumScale = type->GetPrecision();
                break;
            case SQL_INTEGER:
            case SQL_SMALLINT:
            case SQL_FLOAT:
            case SQL_REAL:
            case SQL_DOUBLE:
            case SQL_BIT:
            case SQL_TINYINT:
            case SQL_BIGINT:
            case SQL_GUID:
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_YEAR_TO_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
            case SQL_INTERVAL_SECOND:
            case SQL_INTERVAL_DAY_TO_HOUR:
            case SQL_INTERVAL_DAY_TO_MINUTE:
            case SQL_INTERVAL_DAY_TO_SECOND:
            case SQL_INTERVAL_HOUR_TO_MINUTE:
            case SQL_INTERVAL_HOUR_TO_SECOND:
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                io_row.m_searchable = 2;
                break;
            case SQL_DATE:
            case SQL_TIME:
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIME:
                SetTypeInfoText(io_row, u"'", u"'", nullptr);
                break;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                io_row.m_columnSize = 29;
                SetTypeInfoText(io_row, u"'", u"'", nullptr);
                break;
            default:
                SETHROW_INVALID_ARG();
        }
    }

    bool DSIExtTypeInfoMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        if (!m_isStarted)
        {
            m_isStarted = true;
            m_sqlTypePosition = 0;
            m_userDataTypePosition = 0;
        }
        if (m_sqlTypePosition >= m_sqlTypes.size())
        {
            if (m_userDataTypePosition >= m_userDataTypes.size())
            {
                return false;
            }
            InitializeUserDataType(m_userDataTypes[m_userDataTypePosition++], m_row);
            return true;
        }
        if (!m_isSameType)
        {
            InitializeSqlType(m_sqlTypes[m_sqlTypePosition], m_row);
        }
        std::int32_t answer = PrepareType(m_row);
        while (0 == answer)
        {
            m_isSameType = false;
            if (++m_sqlTypePosition >= m_sqlTypes.size())
            {
                return false;
            }
            InitializeSqlType(m_sqlTypes[m_sqlTypePosition], m_row);
            answer = PrepareType(m_row);
        }
        if (1 == answer)
        {
            ++m_sqlTypePosition;
            m_isSameType = false;
        }
        else
        {
            m_isSameType = true;
        }
        return true;
    }

    bool DSIExtTypeInfoMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        Support::SqlDataTypeUtilities& utilities = TypeInfoTypeUtilities();
        const std::int16_t type = m_row.m_dataType;
        switch (in_columnTag)
        {
            case 15:
                return OutputMetadataInt16(type, io_data);
            case 16:
                return OutputMetadataString(m_row.m_typeName, io_data, in_offset, in_maxSize);
            case 17:
                return OutputMetadataInt32(m_row.m_columnSize, io_data);
            case 20:
                return (0 == m_row.m_numPrecRadix) ? OutputMetadataNull(io_data) : OutputMetadataInt32(m_row.m_numPrecRadix, io_data);
            case 21:
                return OutputMetadataInt16(m_row.m_nullable, io_data);
            case 23:
                return OutputMetadataInt16(Support::SqlDataTypeUtilities::GetVerboseType(type), io_data);
            case 24:
            {
                const std::int16_t code = Support::SqlDataTypeUtilities::GetDatetimeIntervalCode(type);
                return (0 == code) ? OutputMetadataNull(io_data) : OutputMetadataInt16(code, io_data);
            }
            case 53:
                return OutputMetadataString(m_row.m_literalPrefix, io_data, in_offset, in_maxSize);
            case 54:
                return OutputMetadataString(m_row.m_literalSuffix, io_data, in_offset, in_maxSize);
            case 55:
                return OutputMetadataString(m_row.m_createParams, io_data, in_offset, in_maxSize);
            case 56:
                return OutputMetadataInt16(
                    (utilities.IsAnyCharacterType(type) && m_row.m_caseSensitive) ? 1 : 0, io_data);
            case 57:
                return OutputMetadataInt16(m_row.m_searchable, io_data);
            case 58:
                return IsTypeInfoNumeric(type) ? OutputMetadataInt16(m_row.m_unsigned ? 1 : 0, io_data) : OutputMetadataNull(io_data);
            case 59:
                return OutputMetadataInt16(m_row.m_fixedPrecScale ? 1 : 0, io_data);
            case 60:
                return (IsTypeInfoNumeric(type) && (-1 != m_row.m_autoUnique)) ? OutputMetadataInt16(m_row.m_autoUnique, io_data)
                                                                              : OutputMetadataNull(io_data);
            case 61:
                return OutputMetadataString(m_row.m_localTypeName, io_data, in_offset, in_maxSize);
            case 62:
            case 63:
            {
                const bool hasScale = utilities.IsExactNumericType(type) || utilities.IsIntegerType(type) || (SQL_BIT == type) ||
                                      (SQL_TIME == type) || (SQL_TIMESTAMP == type) || (SQL_TYPE_TIME == type) ||
                                      (SQL_TYPE_TIMESTAMP == type);
                if (!hasScale)
                {
                    return OutputMetadataNull(io_data);
                }
                return OutputMetadataInt16((62 == in_columnTag) ? m_row.m_minimumScale : m_row.m_maximumScale, io_data);
            }
            case 64:
                return utilities.IsIntervalType(type) ? OutputMetadataInt16(m_row.m_intervalPrecision, io_data) : OutputMetadataNull(io_data);
            case 72:
                return OutputMetadataInt16(m_row.m_userDataType, io_data);
            case 94:
                return OutputMetadataBoolean(m_row.m_bestMatch, io_data);
            case 93:
            case 95:
            case 98:
            case 102:
            case 103:
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }
}
