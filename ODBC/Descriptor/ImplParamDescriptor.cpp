/*
 * Stores the parameter descriptions of a statement in a list indexed by parameter number, with
 * slot 0 empty and SQL_DESC_COUNT kept one below the list's size. Application writes go through
 * SetField or SetRecord, which create the record and mark it as bound by the application. The
 * executor describes parameters through PopulateParameters and UpdateParameters: these set a
 * callback state, call the executor, which fetches sources through RegisterParameter or
 * GetParameter, and then check the records. RepopulateParameters joins both origins and lets the
 * application's records win. Methods that hold the lock call others that take it again, so it must
 * be re-entrant.
 */
#include "ODBC/Descriptor/ImplParamDescriptor.h"

#include <functional>
#include <string>
#include <vector>

#include "DSI/DSIMessageSource.h"
#include "DSI/IQueryExecutor.h"
#include "ODBC/Descriptor/AutoPopulateParamSource.h"
#include "ODBC/Descriptor/ExecuteParamSource.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/Descriptor/DescriptorRecordList.h"
#include "ODBC/Common/DescriptorValues.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/EncodingInfo.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/CallbackException.h"
#include "Support/LocalizableString.h"
#include "tools/kelvo_trace.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    namespace
    {
        using ParamRecordList = DescriptorRecordList<ImplParamDescriptorRecord>;

        [[noreturn]] void ThrowParamDescriptorInvalidField()
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }

        // Copies one non-text field of record in_recNumber from the source.
        void CopyParamDescriptorField(Descriptor& in_source, Descriptor& io_target, SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent)
        {
            // The getter writes the field in its own width at this address and the setter reads it
            // back from the same address, so one variable of the widest type serves short and long
            // fields alike. SetField expects a pointer to the value here, not the value packed
            // into the pointer.
            SQLULEN value = 0;
            in_source.GetNonStringField(in_recNumber, in_fieldIdent, &value);
            io_target.SetField(in_recNumber, in_fieldIdent, &value, 0);
        }
    }

    ImplParamDescriptor::ImplParamDescriptor(
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        Support::ILogger* in_log,
        Support::CriticalSection& in_lock,
        IConnectionContext& in_connection)
        : Descriptor(std::move(in_messageSource), in_log, in_lock, in_connection, SQL_DESC_ALLOC_AUTO),
          m_defaultRecord(in_connection.GetDSIConnection(), 0),
          m_dsiConnection(in_connection.GetDSIConnection())
    {
        // Slot 0 stands for the bookmark record that parameters do not have. Keeping it lets
        // parameter n live at index n without any offset.
        m_records.resize(1);
    }

    // Defined here because the header only forward-declares AutoPopulateParamSource, and
    // destroying the unique_ptr list needs the complete type.
    ImplParamDescriptor::~ImplParamDescriptor() = default;

    bool ImplParamDescriptor::IsHeaderField(SQLSMALLINT in_fieldIdent) const
    {
        return IsImplementationHeaderField(in_fieldIdent);
    }

    void ImplParamDescriptor::RejectReadOnlyField(SQLSMALLINT in_fieldIdent)
    {
        // Fields not listed pass, unknown ones included; SetField refuses those later. SetField
        // does not consult this list itself, which is what lets CopyDesc write SQL_DESC_UNSIGNED
        // and SQL_DESC_CASE_SENSITIVE although they are refused here.
        switch (in_fieldIdent)
        {
            case SQL_DESC_UNSIGNED:
            case SQL_DESC_FIXED_PREC_SCALE:
            case SQL_DESC_CASE_SENSITIVE:
            case SQL_DESC_TYPE_NAME:
            case SQL_DESC_LOCAL_TYPE_NAME:
            case SQL_DESC_NUM_PREC_RADIX:
            case SQL_DESC_NULLABLE:
            case SQL_DESC_ALLOC_TYPE:
                throw Support::ErrorException(
                    Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::ReadOnlyDescField));
            default:
                return;
        }
    }

    void ImplParamDescriptor::RefuseParamBookmarkRecord(SQLUSMALLINT in_recNumber) const
    {
        if (0 == in_recNumber)
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::BookmarkColumnNotSupported));
        }
    }

    void ImplParamDescriptor::GetField(
        DiagManager* in_diagnostics,
        SQLUSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length,
        bool in_lengthsInChars)
    {
        Support::CriticalSectionLock lock(GetLock());
        // Header fields come first because they ignore the record number; a caller may pass 0 for
        // them. For the rest the field is checked before the number, so an unknown field on record
        // 0 is reported as a bad field, not as a bad index.
        if (IsHeaderField(in_fieldIdent))
        {
            m_header.GetField(in_fieldIdent, out_value, out_length);
            return;
        }
        if (!ImplParamDescriptorRecord::IsRecordField(in_fieldIdent))
        {
            ThrowParamDescriptorInvalidField();
        }
        RefuseParamBookmarkRecord(in_recNumber);
        GetRecordOrDefault(in_recNumber)
            .GetField(in_diagnostics, in_fieldIdent, out_value, in_bufferLength, out_length, in_lengthsInChars);
        // The record returns the type as it is stored. The value already written to the caller's
        // buffer is read back, mapped to the application's ODBC version and written again; a null
        // buffer has nothing to map.
        if ((SQL_DESC_CONCISE_TYPE == in_fieldIdent) && (nullptr != out_value))
        {
            auto* const type = static_cast<SQLSMALLINT*>(out_value);
            const SQLSMALLINT adapted =
                DescriptorHelper::AdaptConciseTypeWithOdbcVersion(ReadDescriptorValue<SQLSMALLINT>(type), GetODBCVersion());
            WriteDescriptorValue(adapted, out_value, nullptr);
        }
    }

    void ImplParamDescriptor::SetDescField(
        SQLUSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER in_value,
        SQLINTEGER in_bufferLength)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (SQL_DESC_UNNAMED == in_fieldIdent)
        {
            RefuseParamBookmarkRecord(in_recNumber);
            // At this entry point a small integer arrives inside the pointer argument itself, so
            // it is cast and not dereferenced. SQL_UNNAMED passes on to the general path.
            if (SQL_NAMED == static_cast<SQLSMALLINT>(reinterpret_cast<std::uintptr_t>(in_value)))
            {
                // Only the driver names a parameter, through SQL_DESC_NAME.
                throw Support::ErrorException(
                    Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::DescUnnamedNotAllowed));
            }
        }
        Descriptor::SetDescField(in_recNumber, in_fieldIdent, in_value, in_bufferLength);
    }

    void ImplParamDescriptor::SetField(
        SQLUSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER in_value,
        SQLINTEGER in_bufferLength)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (IsHeaderField(in_fieldIdent))
        {
            m_header.SetField(in_fieldIdent, in_value);
            if (SQL_DESC_COUNT == in_fieldIdent)
            {
                // The list follows the count, plus one for slot 0. Lowering the count from 5 to 3
                // leaves four slots and destroys records 4 and 5; raising it adds empty slots,
                // which read as the default record until something writes to them.
                m_records.resize(static_cast<std::size_t>(m_header.GetCount()) + 1);
            }
            return;
        }
        // The encoding and type metadata fields can be read but not written. SQL_DESC_DATA_PTR is
        // the reverse: it is no readable record field, yet a write is let through because the
        // record answers it with a consistency check.
        const bool isWritable = ImplParamDescriptorRecord::IsRecordField(in_fieldIdent) &&
            (DESC_FIELD_ENCODING != in_fieldIdent) && (DESC_FIELD_TYPE_METADATA != in_fieldIdent);
        if (!isWritable && (SQL_DESC_DATA_PTR != in_fieldIdent))
        {
            ThrowParamDescriptorInvalidField();
        }
        RefuseParamBookmarkRecord(in_recNumber);
        ImplParamDescriptorRecord& record = GetOrCreateRecord(in_recNumber);
        record.SetField(in_fieldIdent, in_value, in_bufferLength);
        // Marked after the write, so a value the record refuses with an exception does not turn it
        // into an application record. RepopulateParameters relies on this mark to decide which
        // records survive a new description.
        record.SetBoundByApplication();
    }

    bool ImplParamDescriptor::HasRecord(SQLUSMALLINT in_recNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        return ParamRecordList::Has(m_records, in_recNumber);
    }

    void ImplParamDescriptor::DropRecord(SQLUSMALLINT in_recNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (ParamRecordList::Has(m_records, in_recNumber))
        {
            ParamRecordList::Drop(m_records, m_header, in_recNumber);
        }
    }

    ImplParamDescriptorRecord& ImplParamDescriptor::GetRecordOrDefault(SQLUSMALLINT in_recNumber)
    {
        if (in_recNumber >= m_records.size())
        {
            // Past the last parameter there is no data, as in every other descriptor.
            throw NoDataException(Support::kelvo_wstring(MessageKeys::InvalidDescIndex));
        }
        // With a count of 3 and only record 2 described, 1 and 3 yield the default record and 4
        // raises the exception above. The default is shared by every empty slot, so use the result
        // for reading; writers go through GetOrCreateRecord.
        return (nullptr == m_records[in_recNumber]) ? m_defaultRecord : *m_records[in_recNumber];
    }

    ImplParamDescriptorRecord& ImplParamDescriptor::GetOrCreateRecord(SQLUSMALLINT in_recNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        // Must come before the reference below is taken: growing the list can move its slots, and
        // a reference to a slot taken earlier would dangle. The records themselves stay put, as
        // the slots hold pointers.
        ParamRecordList::Reach(m_records, m_header, in_recNumber);
        std::unique_ptr<ImplParamDescriptorRecord>& record = m_records[in_recNumber];
        if (nullptr == record)
        {
            record = std::make_unique<ImplParamDescriptorRecord>(m_dsiConnection, in_recNumber);
        }
        return *record;
    }

    void ImplParamDescriptor::ClearRecords()
    {
        Support::CriticalSectionLock lock(GetLock());
        // Destroys the records, so references and sources over them end here. The list goes back
        // to the lone slot 0 and the count to 0 together, which keeps the two in step.
        m_records.clear();
        m_records.resize(1);
        m_header.SetCount(0);
    }

    void ImplParamDescriptor::CheckBoundRecords(SQLUSMALLINT in_count)
    {
        Support::CriticalSectionLock lock(GetLock());
        // A high enough count does not prove that the records exist. With records 1 and 3 and
        // in_count 2, the count of 3 is sufficient, but the loop stops at the missing record 2. An
        // in_count of 0 passes both loops.
        bool complete = m_header.GetCount() >= in_count;
        for (SQLUSMALLINT recNumber = 1; complete && (recNumber <= in_count); ++recNumber)
        {
            complete = ParamRecordList::Has(m_records, recNumber);
        }
        if (!complete)
        {
            throw Support::ErrorException(
                Support::DIAG_WRONG_COUNT_FIELD, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::DescRecNotSeq));
        }
        // A separate pass, because the slots may be dereferenced only once the first loop has
        // found them all filled. A gap is therefore reported ahead of any inconsistent record.
        for (SQLUSMALLINT recNumber = 1; recNumber <= in_count; ++recNumber)
        {
            ImplParamDescriptorRecord& record = *m_records[recNumber];
            record.CheckConsistency(record.GetMetadata().GetSqlType(), record.GetMetadata());
        }
    }

    void ImplParamDescriptor::GetRecord(
        DiagManager* in_diagnostics,
        SQLUSMALLINT in_recNumber,
        const DescriptorRecordOutputs& in_outputs)
    {
        Support::CriticalSectionLock lock(GetLock());
        RefuseParamBookmarkRecord(in_recNumber);
        const ImplParamDescriptorRecord& record = GetRecordOrDefault(in_recNumber);
        ReadRecordOutputs(
            in_diagnostics, in_outputs,
            [&](DiagManager* in_fieldDiagnostics, SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER in_bufferLength,
                SQLINTEGER* out_length, bool in_lengthsInChars) {
                record.GetField(in_fieldDiagnostics, in_fieldIdent, out_value, in_bufferLength, out_length, in_lengthsInChars);
            });
    }

    void ImplParamDescriptor::SetRecord(SQLUSMALLINT in_recNumber, const DescriptorRecordValues& in_values)
    {
        RefuseParamBookmarkRecord(in_recNumber);
        Support::CriticalSectionLock lock(GetLock());
        ImplParamDescriptorRecord& record = GetOrCreateRecord(in_recNumber);
        SQLSMALLINT type = in_values.m_type;
        // The type goes first because setting a concise type also applies that type's defaults to
        // the metadata; a length, precision or scale written earlier could be overwritten by them.
        record.SetField(in_values.GetConciseTypeOfVerboseType(type) ? SQL_DESC_CONCISE_TYPE : SQL_DESC_TYPE, &type, 0);
        SQLLEN length = in_values.m_length;
        SQLSMALLINT precision = in_values.m_precision;
        SQLSMALLINT scale = in_values.m_scale;
        record.SetField(SQL_DESC_OCTET_LENGTH, &length, 0);
        record.SetField(SQL_DESC_PRECISION, &precision, 0);
        record.SetField(SQL_DESC_SCALE, &scale, 0);
        // Written last: for this descriptor it stores no pointer but checks the fields set above
        // against each other. If that check throws, the record is not marked as bound by the
        // application.
        record.SetField(SQL_DESC_DATA_PTR, in_values.m_data, 0);
        record.SetBoundByApplication();
    }

    void ImplParamDescriptor::CopyDesc(Descriptor& in_source)
    {
        Support::CriticalSectionLock lock(GetLock());
        SQLSMALLINT count = 0;
        in_source.GetHeaderField(SQL_DESC_COUNT, &count, nullptr);
        SQLPOINTER arrayStatus = nullptr;
        in_source.GetHeaderField(SQL_DESC_ARRAY_STATUS_PTR, &arrayStatus, nullptr);
        // Pointer-valued header fields are handed over as the value itself, unlike the record
        // fields below, which are passed by address. The 0 is a placeholder, since header fields
        // have no record number.
        SetField(0, SQL_DESC_ARRAY_STATUS_PTR, arrayStatus, 0);
        ClearRecords();
        try
        {
            SQLPOINTER rowsProcessed = nullptr;
            in_source.GetNonStringField(0, SQL_DESC_ROWS_PROCESSED_PTR, &rowsProcessed);
            SetField(0, SQL_DESC_ROWS_PROCESSED_PTR, rowsProcessed, 0);
        }
        catch (const Support::ErrorException&)
        {
            // Application descriptors have no rows-processed pointer.
        }

        // Gaps in the source stay gaps. The count restarts at 0 and rises with each record
        // created, so a source with count 5 and records 1 and 3 gives a count of 3 here, with slot
        // 2 empty. Every copied record is marked as bound by the application, because the writes
        // go through SetField.
        for (SQLSMALLINT recNumber = 1; recNumber <= count; ++recNumber)
        {
            const auto number = static_cast<SQLUSMALLINT>(recNumber);
            if (!in_source.HasRecord(number))
            {
                continue;
            }
            // The concise type leads the list for the same reason as in SetRecord: its defaults
            // must not replace the values copied after it. Failures here are not caught, so a
            // source lacking one of these fields ends the copy.
            for (const SQLSMALLINT field :
                 {SQL_DESC_CONCISE_TYPE, SQL_DESC_DATETIME_INTERVAL_CODE, SQL_DESC_DATETIME_INTERVAL_PRECISION,
                  SQL_DESC_PRECISION, SQL_DESC_SCALE, SQL_DESC_LENGTH, SQL_DESC_OCTET_LENGTH})
            {
                CopyParamDescriptorField(in_source, *this, number, field);
            }
            // Fields an application descriptor does not have keep their defaults.
            for (const SQLSMALLINT field :
                 {SQL_DESC_UNSIGNED, SQL_DESC_PARAMETER_TYPE, SQL_DESC_CASE_SENSITIVE, SQL_DESC_UNNAMED})
            {
                // Caught field by field, so that one the source lacks does not keep the remaining
                // ones from being copied.
                try
                {
                    CopyParamDescriptorField(in_source, *this, number, field);
                }
                catch (const Support::ErrorException&)
                {
                }
            }
            try
            {
                SQLINTEGER nameBytes = 0;
                // The first call has no buffer and asks for the name's length in bytes. The buffer
                // then gets one extra code unit for the terminator: 10 bytes of name in a 2-byte
                // encoding need 12. The name is copied after SQL_DESC_UNNAMED because setting it
                // marks the parameter as named; an empty name is skipped and leaves the copied
                // flag alone.
                in_source.GetField(&GetDiagManager(), number, SQL_DESC_NAME, nullptr, 0, &nameBytes, false);
                if (nameBytes > 0)
                {
                    const std::int32_t unit =
                        Support::EncodingInfo::GetNumBytesInCodeUnit(Support::kelvo_wstring::GetDriverManagerEncoding());
                    std::vector<unsigned char> name(static_cast<std::size_t>(nameBytes + unit), 0);
                    in_source.GetField(
                        &GetDiagManager(), number, SQL_DESC_NAME, name.data(), static_cast<SQLINTEGER>(name.size()),
                        &nameBytes, false);
                    SetField(number, SQL_DESC_NAME, name.data(), nameBytes);
                }
            }
            catch (const Support::ErrorException&)
            {
                // The source has no names (an application descriptor).
            }
        }
    }

    void ImplParamDescriptor::EndCallbacks()
    {
        m_callbackState = NOT_IN_POPULATE_OR_UPDATE_PARAMETERS;
        // Destroys the sources handed to the executor, so it must not keep a pointer from
        // RegisterParameter or GetParameter beyond the callback.
        m_registrations.clear();
    }

    AutoPopulateParamSource* ImplParamDescriptor::GetOrMakeRegistration(std::uint16_t in_paramNumber)
    {
        // Parameter numbers start at 1 and entries at 0, so parameter 1 uses entry 0; callers must
        // have checked the range. Asking twice for one parameter returns the same source.
        std::unique_ptr<AutoPopulateParamSource>& entry = m_registrations[in_paramNumber - 1];
        if (nullptr == entry)
        {
            try
            {
                entry = std::make_unique<AutoPopulateParamSource>(GetOrCreateRecord(in_paramNumber));
            }
            catch (const Support::ErrorException& e)
            {
                // The executor is on the call stack here, so a descriptor error is passed on as a
                // callback error with its diagnostic, row and column kept.
                throw Support::CallbackException(e.GetLocalizableDiagnostic(), e.GetRowNumber(), e.GetColumnNumber());
            }
        }
        return entry.get();
    }

    void ImplParamDescriptor::RunParameterCallbacks(
        CallbackState in_state,
        std::uint16_t in_numParams,
        const std::function<void()>& in_callbacks)
    {
        try
        {
            m_callbackState = in_state;
            m_numParameters = in_numParams;
            m_registrations.clear();
            m_registrations.resize(in_numParams);
            in_callbacks();
            EndCallbacks();
        }
        catch (...)
        {
            // Without this reset a throwing executor would leave the state set, and the next
            // PopulateParameters or UpdateParameters would fail its opening assertion.
            EndCallbacks();
            KELVO_TRACE(1, "%s", "Rethrowing current exception");
            throw;
        }
    }

    void ImplParamDescriptor::CheckRegisteredRecord(std::uint16_t in_paramNumber)
    {
        KELVO_ASSERT_MSG(ParamRecordList::Has(m_records, in_paramNumber), "%s", "m_records[i]");
        ImplParamDescriptorRecord& record = *m_records[in_paramNumber];
        record.CheckConsistency(record.GetMetadata().GetSqlType(), record.GetMetadata());
    }

    void ImplParamDescriptor::PopulateParameters(DSI::IQueryExecutor& in_executor)
    {
        Support::CriticalSectionLock lock(GetLock());
        KELVO_ASSERT_MSG(
            NOT_IN_POPULATE_OR_UPDATE_PARAMETERS == m_callbackState, "%s", "NOT_IN_POPULATE_OR_UPDATE_PARAMETERS == m_callbackState");
        RunParameterCallbacks(IN_POPULATE_PARAMETERS, in_executor.GetNumParams(), [&]() {
            in_executor.PopulateParameters(this);
            // Completeness is tested before consistency, since a registration is what creates the
            // record that CheckRegisteredRecord expects. The message counts from 1: with three
            // parameters and entry 1 empty, it names parameter 2 of 3.
            for (std::uint16_t i = 0; i < m_numParameters; ++i)
            {
                if (nullptr == m_registrations[i])
                {
                    KELVO_THROW(Support::CallbackException(
                        Support::ODBC_ERROR,
                        Support::kelvo_wstring(MessageKeys::NotAllParamsPopulated),
                        {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(i + 1))),
                         Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(m_numParameters)))}));
                }
            }
            for (std::uint16_t i = 1; i <= m_numParameters; ++i)
            {
                CheckRegisteredRecord(i);
            }
        });
    }

    void ImplParamDescriptor::RepopulateParameters(DSI::IQueryExecutor& in_executor)
    {
        Support::CriticalSectionLock lock(GetLock());
        // What the application described stays as it described it; only the other
        // records take what the new statement says of its parameters.
        std::vector<std::unique_ptr<ImplParamDescriptorRecord>> bound;
        // The application's records are moved out before ClearRecords would destroy them. Numbers
        // ascend, so each resize grows the vector, which ends one past the highest bound number.
        for (std::size_t number = 1; number < m_records.size(); ++number)
        {
            if ((nullptr != m_records[number]) && m_records[number]->IsBoundByApplication())
            {
                bound.resize(number + 1);
                bound[number] = std::move(m_records[number]);
            }
        }
        ClearRecords();
        if (0 != in_executor.GetNumParams())
        {
            PopulateParameters(in_executor);
        }
        // The application may have bound more parameters than the executor reports. With record 5
        // bound and three reported, the list grows from 4 to 6 slots and the count to 5, leaving
        // slot 4 empty unless it was bound too.
        if (bound.size() > m_records.size())
        {
            m_records.resize(bound.size());
            m_header.SetCount(static_cast<SQLSMALLINT>(bound.size() - 1));
        }
        for (std::size_t number = 1; number < bound.size(); ++number)
        {
            if (nullptr != bound[number])
            {
                // Replaces the record just made for the same number, so what the executor said
                // about a bound parameter is discarded.
                m_records[number] = std::move(bound[number]);
            }
        }
    }

    void ImplParamDescriptor::UpdateParameters(DSI::IQueryExecutor& in_executor, SQLUSMALLINT in_numParams)
    {
        Support::CriticalSectionLock lock(GetLock());
        KELVO_ASSERT_MSG(
            NOT_IN_POPULATE_OR_UPDATE_PARAMETERS == m_callbackState, "%s", "NOT_IN_POPULATE_OR_UPDATE_PARAMETERS == m_callbackState");
        KELVO_ASSERT_MSG(in_numParams < m_records.size(), "%s", "in_numParams < m_records.size()");
        bool isModified = false;
        // Each record is asserted to exist even after a modified one has been found; only the
        // IsModified call is cut short. With in_numParams 0 nothing counts as modified and the
        // executor is not called.
        for (SQLUSMALLINT i = 1; i <= in_numParams; ++i)
        {
            KELVO_ASSERT_MSG(ParamRecordList::Has(m_records, i), "%s", "m_records[i]");
            isModified = isModified || m_records[i]->IsModified();
        }
        if (!isModified)
        {
            return;
        }
        RunParameterCallbacks(IN_UPDATE_PARAMETERS, in_numParams, [&]() {
            in_executor.UpdateParameters(this);
            for (std::uint16_t i = 0; i < in_numParams; ++i)
            {
                // An update is optional per parameter, so an empty entry means the executor did
                // not ask for that one, and its record is not checked again.
                if (nullptr != m_registrations[i])
                {
                    CheckRegisteredRecord(static_cast<std::uint16_t>(i + 1));
                }
            }
        });
    }

    DSI::IParameterSource* ImplParamDescriptor::RegisterParameter(std::uint16_t in_paramNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (IN_POPULATE_PARAMETERS != m_callbackState)
        {
            KELVO_THROW(Support::BadStateException(Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::ParamRegistNotPermit)));
        }
        if ((0 == in_paramNumber) || (in_paramNumber > m_numParameters))
        {
            KELVO_THROW(Support::CallbackException(Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidParamRegistIndex)));
        }
        return GetOrMakeRegistration(in_paramNumber);
    }

    DSI::IParameterSource* ImplParamDescriptor::GetParameter(std::uint16_t in_paramNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (IN_UPDATE_PARAMETERS != m_callbackState)
        {
            KELVO_THROW(Support::BadStateException(Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::ParamUpdatingNotPermit)));
        }
        if (0 == in_paramNumber)
        {
            KELVO_THROW(Support::CallbackException(Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidParamUpdateIndex)));
        }
        if (in_paramNumber > m_numParameters)
        {
            return nullptr;
        }
        // Registration may create a record, whereas a revision needs one that is there already.
        // UpdateParameters has asserted this for the whole range before the callback starts.
        KELVO_ASSERT_MSG(ParamRecordList::Has(m_records, in_paramNumber), "%s", "HasRecord(in_paramNumber)");
        return GetOrMakeRegistration(in_paramNumber);
    }

    std::unique_ptr<ExecuteParamSource> ImplParamDescriptor::MakeNewExecuteParamSource(SQLUSMALLINT in_recNumber, bool in_isInput)
    {
        Support::CriticalSectionLock lock(GetLock());
        KELVO_ASSERT_MSG(ParamRecordList::Has(m_records, in_recNumber), "%s", "HasRecord(in_recNumber)");
        // The source is built over the listed record itself, so that record must outlive it;
        // ClearRecords and DropRecord end the record.
        return std::make_unique<ExecuteParamSource>(*m_records[in_recNumber], in_isInput, false);
    }
}
