#include "DataEngine/TolvaTypeInfoMetadataSource.h"

#include <sql.h>
#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* TYPE_INFO_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TYPE_INFO_CLASS = "QOTypeInfoMetadataSource";
        // What the server's type-support level (from its version) first offers.
        constexpr std::int32_t TYPE_INFO_LEVEL_BINARY_TIMESTAMP = 1;
        constexpr std::int32_t TYPE_INFO_LEVEL_DECIMAL = 2;
        constexpr std::int32_t TYPE_INFO_LEVEL_DATE_VARCHAR = 3;
        constexpr std::int32_t TYPE_INFO_LEVEL_CHAR = 4;
        constexpr std::int32_t TYPE_INFO_DROP = 0;
        constexpr std::int32_t TYPE_INFO_REPORT = 1;
        constexpr std::int32_t TYPE_INFO_REPORT_AGAIN = 2;

        void TypeInfoSetName(SQLEngine::TypeInfoRow& io_row, const char16_t* in_name)
        {
            io_row.m_typeName = kelvo_wstring(in_name);
            io_row.m_localTypeName = kelvo_wstring(in_name);
        }
    }

    TolvaTypeInfoMetadataSource::TolvaTypeInfoMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions,
                                                             Support::ILogger* in_logger,
                                                             const TolvaSettings* in_settings,
                                                             bool in_isODBC3)
        : SQLEngine::DSIExtTypeInfoMetadataSource(in_restrictions, in_isODBC3),
          m_logger(in_logger),
          m_settings(in_settings),
          m_isVoidRowPending(in_settings->m_isServerProtocolV1OrLater),
          m_isTimestampNtzRowPending(in_settings->m_isTimestampNTZAsNative),
          m_isVarcharRowPending(in_settings->m_hiveVersionLevel >= TYPE_INFO_LEVEL_DATE_VARCHAR)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TYPE_INFO_NAMESPACE, TYPE_INFO_CLASS);
    }

    TolvaTypeInfoMetadataSource::~TolvaTypeInfoMetadataSource()
    {
        KELVO_LOG_TRACE(m_logger, TYPE_INFO_NAMESPACE, TYPE_INFO_CLASS, "%s", "~QOTypeInfoMetadataSource");
    }

    bool TolvaTypeInfoMetadataSource::IsReportedCharacterVariant(std::int16_t in_sqlType,
                                                                 std::int16_t in_narrow,
                                                                 std::int16_t in_wide) const
    {
        return in_sqlType == (m_settings->m_useUnicodeSqlCharacterTypes ? in_wide : in_narrow);
    }

    std::int32_t TolvaTypeInfoMetadataSource::PrepareStringRow(SQLEngine::TypeInfoRow& io_row)
    {
        if (m_isVarcharRowPending)
        {
            TypeInfoSetName(io_row, u"VARCHAR");
            io_row.m_columnSize = m_settings->m_defaultStringColumnLength;
            io_row.m_userDataType = 1;
            m_isVarcharRowPending = false;
            return TYPE_INFO_REPORT_AGAIN;
        }
        if (m_isVoidRowPending)
        {
            TypeInfoSetName(io_row, u"VOID");
            io_row.m_columnSize = 0;
            io_row.m_createParams = kelvo_wstring(u"");
            io_row.m_caseSensitive = false;
            m_isVoidRowPending = false;
            return TYPE_INFO_REPORT_AGAIN;
        }
        TypeInfoSetName(io_row, u"STRING");
        io_row.m_columnSize = m_settings->m_defaultStringColumnLength;
        io_row.m_userDataType = 0;
        io_row.m_createParams = kelvo_wstring(u"max length");
        io_row.m_caseSensitive = true;
        return TYPE_INFO_REPORT;
    }

    std::int32_t TolvaTypeInfoMetadataSource::PrepareType(SQLEngine::TypeInfoRow& io_row)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TYPE_INFO_NAMESPACE, TYPE_INFO_CLASS);
        const std::int32_t level = m_settings->m_hiveVersionLevel;
        switch (io_row.m_dataType)
        {
            case SQL_CHAR:
            case SQL_WCHAR:
                if (!IsReportedCharacterVariant(io_row.m_dataType, SQL_CHAR, SQL_WCHAR) || (level < TYPE_INFO_LEVEL_CHAR))
                {
                    return TYPE_INFO_DROP;
                }
                TypeInfoSetName(io_row, u"CHAR");
                return TYPE_INFO_REPORT;
            case SQL_DECIMAL:
                if (level < TYPE_INFO_LEVEL_DECIMAL)
                {
                    return TYPE_INFO_DROP;
                }
                TypeInfoSetName(io_row, u"DECIMAL");
                return TYPE_INFO_REPORT;
            case SQL_INTEGER:
                TypeInfoSetName(io_row, u"INT");
                return TYPE_INFO_REPORT;
            case SQL_SMALLINT:
                TypeInfoSetName(io_row, u"SMALLINT");
                return TYPE_INFO_REPORT;
            case SQL_REAL:
                TypeInfoSetName(io_row, u"FLOAT");
                return TYPE_INFO_REPORT;
            case SQL_DOUBLE:
                TypeInfoSetName(io_row, u"DOUBLE");
                return TYPE_INFO_REPORT;
            case SQL_DATE:
            case SQL_TYPE_DATE:
                if (level < TYPE_INFO_LEVEL_DATE_VARCHAR)
                {
                    return TYPE_INFO_DROP;
                }
                TypeInfoSetName(io_row, u"DATE");
                return TYPE_INFO_REPORT;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                if (level < TYPE_INFO_LEVEL_BINARY_TIMESTAMP)
                {
                    return TYPE_INFO_DROP;
                }
                if (m_isTimestampNtzRowPending)
                {
                    TypeInfoSetName(io_row, u"TIMESTAMP_NTZ");
                    m_isTimestampNtzRowPending = false;
                    return TYPE_INFO_REPORT_AGAIN;
                }
                TypeInfoSetName(io_row, u"TIMESTAMP");
                return TYPE_INFO_REPORT;
            case SQL_VARCHAR:
            case SQL_WVARCHAR:
                if (!IsReportedCharacterVariant(io_row.m_dataType, SQL_VARCHAR, SQL_WVARCHAR))
                {
                    return TYPE_INFO_DROP;
                }
                return PrepareStringRow(io_row);
            case SQL_BIT:
                TypeInfoSetName(io_row, u"BOOLEAN");
                return TYPE_INFO_REPORT;
            case SQL_TINYINT:
                TypeInfoSetName(io_row, u"TINYINT");
                return TYPE_INFO_REPORT;
            case SQL_BIGINT:
                TypeInfoSetName(io_row, u"BIGINT");
                return TYPE_INFO_REPORT;
            case SQL_VARBINARY:
                if (level < TYPE_INFO_LEVEL_BINARY_TIMESTAMP)
                {
                    return TYPE_INFO_DROP;
                }
                TypeInfoSetName(io_row, u"BINARY");
                io_row.m_columnSize = m_settings->m_binaryColumnLength;
                return TYPE_INFO_REPORT;
            default:
                return TYPE_INFO_DROP;
        }
    }
}
