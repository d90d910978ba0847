#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DSI/IParameterManager.h"
#include "ODBC/Descriptor/Descriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"

namespace Kelvo::DSI
{
    class IQueryExecutor;
}

namespace Kelvo::ODBC
{
    class AutoPopulateParamSource;
    class ExecuteParamSource;

    /// The implementation parameter descriptor: the SQL-side description of each parameter
    /// marker. Record 0 does not exist (there is no bookmark parameter).
    class ImplParamDescriptor : public Descriptor, public DSI::IParameterManager
    {
    public:
        ImplParamDescriptor(
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            Support::ILogger* in_log,
            Support::CriticalSection& in_lock,
            IConnectionContext& in_connection);

        ~ImplParamDescriptor() override;

        KELVO_DESCRIPTOR_RECORD_OPERATIONS;
        void DropRecord(SQLUSMALLINT in_recNumber) override;
        void SetDescField(
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER in_value,
            SQLINTEGER in_bufferLength) override;

        /// The record, the default record for an unbound number within the list;
        /// NoDataException "InvalidDescIndex" (SQL_NO_DATA) beyond it.
        ImplParamDescriptorRecord& GetRecordOrDefault(SQLUSMALLINT in_recNumber);

        /// The record, created (and SQL_DESC_COUNT raised to its number) when missing.
        ImplParamDescriptorRecord& GetOrCreateRecord(SQLUSMALLINT in_recNumber);

        /// Every record goes; what a new prepare starts from.
        void ClearRecords();

        /// 07002 "DescRecNotSeq" unless SQL_DESC_COUNT reaches in_count and records 1 to
        /// in_count exist; then each must be consistent.
        void CheckBoundRecords(SQLUSMALLINT in_count);

        /// After prepare: lets the executor register and describe every parameter; then each
        /// must have been registered (CallbackException "NotAllParamsPopulated") and every
        /// record must be consistent.
        void PopulateParameters(DSI::IQueryExecutor& in_executor);

        /// The prepared statement's description of its parameters (after a prepare with
        /// automatic population, or when a description is first asked for): the records the
        /// application bound stay as they are; every other record is made afresh from what
        /// the executor registers and describes (as PopulateParameters).
        void RepopulateParameters(DSI::IQueryExecutor& in_executor);

        /// Before an execution: when any of records 1 to in_numParams was changed, lets the
        /// executor revise the records it asks for; those must be consistent afterwards.
        void UpdateParameters(DSI::IQueryExecutor& in_executor, SQLUSMALLINT in_numParams);

        /// Only during PopulateParameters (BadStateException "ParamRegistNotPermit"); 0 or a
        /// number beyond the parameters: CallbackException "InvalidParamRegistIndex".
        DSI::IParameterSource* RegisterParameter(std::uint16_t in_paramNumber) override;

        /// Only during UpdateParameters (BadStateException "ParamUpdatingNotPermit"); 0:
        /// CallbackException "InvalidParamUpdateIndex"; beyond the parameters: null.
        DSI::IParameterSource* GetParameter(std::uint16_t in_paramNumber) override;

        /// A new execution source over record in_recNumber, which must exist.
        std::unique_ptr<ExecuteParamSource> MakeNewExecuteParamSource(SQLUSMALLINT in_recNumber, bool in_isInput);

    private:
        enum CallbackState
        {
            NOT_IN_POPULATE_OR_UPDATE_PARAMETERS,
            IN_POPULATE_PARAMETERS,
            IN_UPDATE_PARAMETERS
        };

        /// The registration entry of the parameter, made over its record when empty.
        AutoPopulateParamSource* GetOrMakeRegistration(std::uint16_t in_paramNumber);

        /// Back to no callback, with an empty registration list.
        void EndCallbacks();

        /// Runs the data source's registrations or revisions in state in_state for
        /// in_numParams parameters; the state always ends with them.
        void RunParameterCallbacks(CallbackState in_state, std::uint16_t in_numParams, const std::function<void()>& in_callbacks);

        /// The record a registration described must be consistent.
        void CheckRegisteredRecord(std::uint16_t in_paramNumber);

        void RefuseParamBookmarkRecord(SQLUSMALLINT in_recNumber) const;

        // Records are held by pointer: sources handed out over a record stay valid while
        // the list grows.
        std::vector<std::unique_ptr<ImplParamDescriptorRecord>> m_records;
        ImplParamDescriptorRecord m_defaultRecord;
        DSI::IConnection& m_dsiConnection;

        // One entry per parameter while the executor registers or revises them; held by
        // pointer so that the sources handed out stay where they are.
        std::vector<std::unique_ptr<AutoPopulateParamSource>> m_registrations;
        CallbackState m_callbackState = NOT_IN_POPULATE_OR_UPDATE_PARAMETERS;
        std::uint16_t m_numParameters = 0;
    };
}
