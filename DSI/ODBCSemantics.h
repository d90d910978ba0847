#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class AttributeData;
    class SqlCData;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class IConnection;
    class IStatement;

    /// The ODBC layer's policy object: the ODBC layer asks the driver for one
    /// (IDriver::CreateODBCSemantics), owns it, and consults it where drivers differ. Every
    /// operation has the plain answer a driver without special needs gives; a driver
    /// overrides the ones it answers differently.
    class ODBCSemantics
    {
    public:
        /// The second pair of GetIgnoreEmptyCredentials: whether an empty user name and an
        /// empty password count as not given.
        struct IgnoreEmptyCredentials
        {
            bool m_ignoreEmptyUser = false;
            bool m_ignoreEmptyPassword = false;
        };

        /// Which ODBC function a connect is made through (OnConnectFunction).
        enum ConnectFunction : std::int32_t
        {
            CONNECT_FUNCTION_BROWSE = 0,
            CONNECT_FUNCTION_CONNECT = 1,
            CONNECT_FUNCTION_DRIVER_CONNECT = 2
        };

        ODBCSemantics();
        virtual ~ODBCSemantics();

        ODBCSemantics(const ODBCSemantics&) = delete;
        ODBCSemantics& operator=(const ODBCSemantics&) = delete;

        /// The catalog a catalog function uses when the application passes none: the current
        /// catalog of the statement's connection (DSI_CONN_CURRENT_CATALOG), copied. The
        /// function id is the ODBC layer's number of the catalog function.
        virtual Support::kelvo_wstring GetCatalogName(std::int32_t in_catalogFunctionId, IStatement* in_statement);

        /// Told which function a connect runs through; nothing by default.
        virtual void OnConnectFunction(ConnectFunction in_function);

        /// Whether the connection's transaction requests are ignored; false by default (a
        /// driver answers from its own connection setting).
        virtual bool IsTransactionsIgnored(IConnection* in_connection);

        /// Whether a statement property may change while the statement has an open cursor;
        /// true by default.
        virtual bool CanBeChangedWhileCursorOpened(
            IStatement* in_statement,
            std::int32_t in_propertyKey,
            const Support::AttributeData* in_value);

        /// Whether SQL_ATTR_ENABLE_AUTO_IPD may be turned on; true by default.
        virtual bool CanEnableAutoIPD(IConnection* in_connection);

        /// The case comparison mode of setting keys (a kelvo_wstring CaseCompareMode): 1 when
        /// the default locale's language is Turkish or Azerbaijani, whose dotted and dotless
        /// i would otherwise make keys differ, else 0.
        virtual std::int32_t GetKeyComparisonMode(IConnection* in_connection);

        /// Both false by default.
        virtual IgnoreEmptyCredentials GetIgnoreEmptyCredentials();

        /// May rewrite a sensitive value read from a DSN before it joins the settings;
        /// nothing by default.
        virtual void HandleSensitiveSetting(
            IConnection* in_connection,
            const Support::kelvo_wstring& in_key,
            Support::kelvo_wstring& io_value);

        /// SQLDescribeParam found a parameter size of 0; nothing by default.
        virtual void OnZeroParameterSize(IStatement* in_statement);

        /// May adjust what SQLDescribeParam reports; nothing by default.
        virtual void AdjustParameterDescription(
            IStatement* in_statement,
            std::uint16_t in_parameterNumber,
            std::int16_t& io_dataType,
            std::uint64_t& io_parameterSize,
            std::int16_t& io_decimalDigits,
            std::int16_t& io_nullable,
            const Support::SqlTypeMetadata* in_typeMetadata);

        /// May adjust the arguments of SQLBindParameter before they are applied; nothing by
        /// default.
        virtual void AdjustBindParameter(
            IStatement* in_statement,
            std::uint16_t& io_parameterNumber,
            std::int16_t& io_inputOutputType,
            std::int16_t& io_valueType,
            std::int16_t& io_parameterType,
            std::uint64_t& io_columnSize,
            std::int16_t& io_decimalDigits,
            void*& io_parameterValue,
            std::int64_t& io_bufferLength,
            std::int64_t*& io_lengthOrIndicator);

        /// A parameter was bound; nothing by default.
        virtual void OnParameterBound(IStatement* in_statement, std::uint16_t in_parameterNumber);

        /// May adjust a numeric column attribute before it is returned; nothing by default.
        virtual void AdjustColumnAttribute(
            IStatement* in_statement,
            std::uint16_t in_columnNumber,
            std::uint16_t in_fieldIdentifier,
            std::int64_t& io_numericAttribute);

        /// Where a value is written out (RequiresTotalLength).
        enum OutputContext : std::int32_t
        {
            OUTPUT_CONTEXT_COLUMN = 0,
            OUTPUT_CONTEXT_PARAMETER = 1
        };

        /// Whether a truncated character or binary value reports its whole length,
        /// measured by reading ahead, rather than SQL_NO_TOTAL; true by default.
        virtual bool RequiresTotalLength(OutputContext in_context, const Support::SqlTypeMetadata* in_metadata);

        /// Whether forward-only cursors take only SQL_FETCH_NEXT; true by default.
        virtual bool RequiresFetchNext(IConnection* in_connection);

        /// A row limit of the driver's own for the statement (0: none, the default); a
        /// driver that gives one overrides OnRowLimitReached too.
        virtual std::uint64_t GetRowLimit(IStatement* in_statement);

        /// The cursor stopped at the limit GetRowLimit gave; nothing by default.
        virtual void OnRowLimitReached(IStatement* in_statement);

        /// Called before SQLGetData converts a column into in_target; nothing by default.
        virtual void BeforeGetDataConversion(
            IStatement* in_statement,
            std::int16_t in_cType,
            const Support::SqlTypeMetadata* in_columnMetadata,
            Support::SqlCData* in_target);
    };
}
