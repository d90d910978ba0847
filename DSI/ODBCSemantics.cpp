/*
 * Supplies the answers the ODBC layer gets when a driver overrides nothing. The class keeps no
 * state of its own, so calls may come in any order. Two methods look something up: the catalog
 * comes from the statement's connection and the key comparison mode from the platform's language.
 * The others return a constant or have an empty body, which leaves arguments passed by reference
 * as the caller set them.
 */
#include "DSI/ODBCSemantics.h"

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/Platform.h"

namespace Kelvo::DSI
{
    ODBCSemantics::ODBCSemantics() = default;

    ODBCSemantics::~ODBCSemantics() = default;

    Support::kelvo_wstring ODBCSemantics::GetCatalogName(std::int32_t /* in_catalogFunctionId */, IStatement* in_statement)
    {
        // The statement is the only way to the connection here, so it must not be null; the
        // connection argument of the other methods is ignored.
        KELVO_ASSERT(in_statement);
        return in_statement->GetParentConnection()->GetProperty(DSI_CONN_CURRENT_CATALOG)->GetWStringValue();
    }

    void ODBCSemantics::OnConnectFunction(ConnectFunction /* in_function */)
    {
    }

    bool ODBCSemantics::IsTransactionsIgnored(IConnection* /* in_connection */)
    {
        return false;
    }

    bool ODBCSemantics::CanBeChangedWhileCursorOpened(
        IStatement* /* in_statement */,
        std::int32_t /* in_propertyKey */,
        const Support::AttributeData* /* in_value */)
    {
        return true;
    }

    bool ODBCSemantics::CanEnableAutoIPD(IConnection* /* in_connection */)
    {
        return true;
    }

    std::int32_t ODBCSemantics::GetKeyComparisonMode(IConnection* /* in_connection */)
    {
        // The language is asked for on each call and not cached, so an answer follows what the
        // platform reports at that moment.
        const Support::kelvo_wstring language = Support::Platform::GetDefaultLanguage();
        // The match is exact and case-sensitive: "tr" or "az" selects CASE_COMPARE_FOLDED, while
        // "en", or a longer text that merely starts with "tr", selects CASE_COMPARE_LOCALE.
        const bool turkicCasing = (language == Support::kelvo_wstring(u"tr")) || (language == Support::kelvo_wstring(u"az"));
        return turkicCasing ? Support::CASE_COMPARE_FOLDED : Support::CASE_COMPARE_LOCALE;
    }

    ODBCSemantics::IgnoreEmptyCredentials ODBCSemantics::GetIgnoreEmptyCredentials()
    {
        // The empty braces take the member initialisers of the struct, so a field added there
        // needs its own initialiser to get a defined default of its choice.
        return IgnoreEmptyCredentials{};
    }

    void ODBCSemantics::HandleSensitiveSetting(
        IConnection* /* in_connection */,
        const Support::kelvo_wstring& /* in_key */,
        Support::kelvo_wstring& /* io_value */)
    {
    }

    void ODBCSemantics::OnZeroParameterSize(IStatement* /* in_statement */)
    {
    }

    void ODBCSemantics::AdjustParameterDescription(
        IStatement* /* in_statement */,
        std::uint16_t /* in_parameterNumber */,
        std::int16_t& /* io_dataType */,
        std::uint64_t& /* io_parameterSize */,
        std::int16_t& /* io_decimalDigits */,
        std::int16_t& /* io_nullable */,
        const Support::SqlTypeMetadata* /* in_typeMetadata */)
    {
    }

    // Every argument but the statement is a reference, even the two pointers, so an override can
    // redirect the value or length buffer itself and not just change what it points to.
    void ODBCSemantics::AdjustBindParameter(
        IStatement* /* in_statement */,
        std::uint16_t& /* io_parameterNumber */,
        std::int16_t& /* io_inputOutputType */,
        std::int16_t& /* io_valueType */,
        std::int16_t& /* io_parameterType */,
        std::uint64_t& /* io_columnSize */,
        std::int16_t& /* io_decimalDigits */,
        void*& /* io_parameterValue */,
        std::int64_t& /* io_bufferLength */,
        std::int64_t*& /* io_lengthOrIndicator */)
    {
    }

    void ODBCSemantics::OnParameterBound(IStatement* /* in_statement */, std::uint16_t /* in_parameterNumber */)
    {
    }

    void ODBCSemantics::AdjustColumnAttribute(
        IStatement* /* in_statement */,
        std::uint16_t /* in_columnNumber */,
        std::uint16_t /* in_fieldIdentifier */,
        std::int64_t& /* io_numericAttribute */)
    {
    }

    bool ODBCSemantics::RequiresTotalLength(OutputContext /* in_context */, const Support::SqlTypeMetadata* /* in_metadata */)
    {
        // Neither argument is looked at, so columns and output parameters get the same answer.
        return true;
    }

    bool ODBCSemantics::RequiresFetchNext(IConnection* /* in_connection */)
    {
        return true;
    }

    std::uint64_t ODBCSemantics::GetRowLimit(IStatement* /* in_statement */)
    {
        // Zero stands for "no limit", not for "no rows"; an override must not return it to mean an
        // empty result.
        return 0;
    }

    void ODBCSemantics::OnRowLimitReached(IStatement* /* in_statement */)
    {
    }

    void ODBCSemantics::BeforeGetDataConversion(
        IStatement* /* in_statement */,
        std::int16_t /* in_cType */,
        const Support::SqlTypeMetadata* /* in_columnMetadata */,
        Support::SqlCData* /* in_target */)
    {
    }
}
