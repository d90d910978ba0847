/*
 * Carries the ODBC descriptor calls from the C-style arguments to the virtual operations of the
 * concrete descriptor kinds. Each call clears the old diagnostics and then runs its body through
 * RunDescriptorCall, which takes the locks and turns exceptions into diagnostic records and return
 * codes. Bodies refuse negative record numbers, repack the arguments and call GetField, GetRecord,
 * SetRecord, CopyDesc or, by way of SetDescField, SetField. The internal accessors near the end
 * skip that wrapper, so their exceptions reach the caller. The base also supplies refusals for
 * operations that a kind does not override.
 */
#include "ODBC/Descriptor/Descriptor.h"

#include <cstring>
#include <functional>
#include <utility>
#include <new>
#include <optional>

#include "DSI/DSIMessageSource.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/Common/OutputLength.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* DESCRIPTOR_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* DESCRIPTOR_CLASS = "Descriptor";

        // Has to run before the record number is cast to SQLUSMALLINT: a -1 would otherwise become
        // 65535 and pass for a very high record. Zero is let through, since header fields are
        // addressed with record 0.
        void RefuseNegativeDescriptorRecord(SQLSMALLINT in_recNumber)
        {
            if (in_recNumber < 0)
            {
                throw Support::ErrorException(
                    Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidDescIndex));
            }
        }
    }

    // The lock and the connection are kept as references and the log as a plain pointer, so none
    // of them is owned here and all must outlive the descriptor.
    Descriptor::Descriptor(
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        Support::ILogger* in_log,
        Support::CriticalSection& in_lock,
        IConnectionContext& in_connection,
        SQLSMALLINT in_allocType)
        : m_header(in_allocType),
          m_diagManager(std::move(in_messageSource)),
          m_log(in_log),
          m_lock(in_lock),
          m_connection(in_connection)
    {
    }

    Descriptor::~Descriptor() = default;

    // The frame around every ODBC call that does work on the descriptor. in_sourceLock is null
    // except for a copy, and in_isRead decides whether a missing record is an ordinary result or
    // an error. The caller clears the diagnostics beforehand, because the return code is worked
    // out from what they hold after the body. in_method is used only for the log.
    template <typename TBody>
    SQLRETURN Descriptor::RunDescriptorCall(
        const char* in_method,
        bool in_isRead,
        Support::CriticalSection* in_sourceLock,
        TBody&& in_body)
    {
        try
        {
            // A copy holds both descriptors' locks. Two copies running in opposite
            // directions on two threads would each hold one lock and wait for the other,
            // so the two are always taken in one order, by address.
            Support::CriticalSection* first = &m_lock;
            Support::CriticalSection* second = in_sourceLock;
            // std::less is used because the built-in < on pointers to unrelated objects gives no
            // guaranteed order. With locks at 0x1000 and 0x2000, a copy in either direction takes
            // 0x1000 first. When source and target share one lock nothing is swapped, and the
            // re-entrant lock is simply entered twice.
            if ((nullptr != second) && (std::less<Support::CriticalSection*>()(second, first)))
            {
                std::swap(first, second);
            }
            Support::CriticalSectionLock lock(*first);
            // Declared outside the if so that the second lock is held until the body has finished.
            // Being declared after the first lock, it is released before it.
            std::optional<Support::CriticalSectionLock> sourceLock;
            if (nullptr != second)
            {
                sourceLock.emplace(*second);
            }
            in_body();
            // A body can succeed and still leave a warning, such as a truncated name, which it
            // posts without throwing. That is the only way to SQL_SUCCESS_WITH_INFO.
            return m_diagManager.HasWarning() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        }
        catch (const NoDataException&)
        {
            // Reading past the last record is how an application finds the end of the list, so it
            // gets SQL_NO_DATA and no diagnostic record is posted here.
            if (in_isRead)
            {
                return SQL_NO_DATA;
            }
            // A write never asks for a record beyond the list; should one do so, the
            // application still learns of it.
            m_diagManager.PostCurrentException();
        }
        catch (const Support::ErrorException& e)
        {
            m_diagManager.PostError(e);
            KELVO_LOG_ERROR(
                m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS, "%s: %s", in_method, e.GetMessageText().GetAsUTF8().c_str());
        }
        catch (...)
        {
            // Posting the record or building the message can itself throw, for instance when
            // memory is short. The inner try keeps such an exception from escaping through the
            // ODBC call.
            try
            {
                m_diagManager.PostCurrentException();
                KELVO_LOG_ERROR(
                    m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS, "%s: %s", in_method,
                    Support::GetCurrentExceptionMessage().GetAsUTF8().c_str());
            }
            catch (...)
            {
                // The record was posted or could not be; either way only this log line is left.
                KELVO_LOG_ERROR(m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS, "Exception thrown during Descriptor::%s", in_method);
            }
        }
        // Every handler ends here except the one for a read that found no record.
        return SQL_ERROR;
    }

    void Descriptor::LogFieldIdentifier(SQLSMALLINT in_fieldIdent)
    {
        // The lookup gives null for an identifier it does not know. The fallback text matters
        // because a null pointer must not be formatted with %s; the number is logged either way.
        const char* const name = DescriptorHelper::GetFieldName(in_fieldIdent);
        KELVO_LOG_INFO(
            m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS, "FieldIdentifier: %s (%d)",
            (nullptr == name) ? "Unknown FieldIdentifier" : name, static_cast<int>(in_fieldIdent));
    }

    // Diagnostics of a copy are cleared and posted on this descriptor, the target, and the
    // source's lock is passed along so that both sides are held while copying.
    SQLRETURN Descriptor::SQLCopyDesc(Descriptor& in_source)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS);
        m_diagManager.Clear();
        return RunDescriptorCall("SQLCopyDesc", false, &in_source.m_lock, [&]() {
            // Copying a descriptor onto itself changes nothing and succeeds, so CopyDesc can count
            // on two distinct objects when called from here.
            if (&in_source != this)
            {
                CopyDesc(in_source);
            }
        });
    }

    SQLRETURN Descriptor::SQLCopyDesc(ICallFrameDescriptor& in_source)
    {
        // The interface may be implemented by something other than Descriptor, in which case there
        // is no lock or record list to reach. This path never enters RunDescriptorCall, so it
        // clears and posts the diagnostics itself.
        Descriptor* const source = dynamic_cast<Descriptor*>(&in_source);
        if (nullptr == source)
        {
            m_diagManager.Clear();
            m_diagManager.PostError(ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidAppDesc)));
            return SQL_ERROR;
        }
        return SQLCopyDesc(*source);
    }

    Connection* Descriptor::GetOwnerConnection()
    {
        // The cast yields null when the context is some other implementation of
        // IConnectionContext, so callers must check the result.
        return dynamic_cast<Connection*>(&m_connection);
    }

    bool Descriptor::IsStringField(SQLSMALLINT in_fieldIdentifier)
    {
        return DescriptorHelper::IsStringField(in_fieldIdentifier);
    }

    SQLRETURN Descriptor::SQLGetDescFieldW(
        SQLSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS);
        m_diagManager.Clear();
        LogFieldIdentifier(in_fieldIdent);
        return RunDescriptorCall("SQLGetDescFieldW", true, nullptr, [&]() {
            RefuseNegativeDescriptorRecord(in_recNumber);
            // The final false asks for text lengths in bytes, which is how ODBC counts them for
            // this call. The name read by SQLGetDescRecW is counted in characters instead.
            GetField(
                &m_diagManager, static_cast<SQLUSMALLINT>(in_recNumber), in_fieldIdent, out_value, in_bufferLength,
                out_length, false);
        });
    }

    SQLRETURN Descriptor::SQLGetDescRecW(
        SQLSMALLINT in_recNumber,
        SQLWCHAR* out_name,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_nameLength,
        SQLSMALLINT* out_type,
        SQLSMALLINT* out_subType,
        SQLLEN* out_length,
        SQLSMALLINT* out_precision,
        SQLSMALLINT* out_scale,
        SQLSMALLINT* out_nullable)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS);
        m_diagManager.Clear();
        return RunDescriptorCall("SQLGetDescRecW", true, nullptr, [&]() {
            RefuseNegativeDescriptorRecord(in_recNumber);
            // The braces fill DescriptorRecordOutputs by position. Several neighbouring members
            // have the same pointer type, so reordering the struct or this list would still
            // compile and send values to the wrong outputs.
            GetRecord(
                &m_diagManager, static_cast<SQLUSMALLINT>(in_recNumber),
                {out_name, in_bufferLength, out_nameLength, out_type, out_subType, out_length, out_precision, out_scale,
                 out_nullable});
        });
    }

    SQLRETURN Descriptor::SQLSetDescFieldW(
        SQLSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER in_value,
        SQLINTEGER in_bufferLength)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS);
        m_diagManager.Clear();
        LogFieldIdentifier(in_fieldIdent);
        return RunDescriptorCall("SQLSetDescFieldW", false, nullptr, [&]() {
            RefuseNegativeDescriptorRecord(in_recNumber);
            // The buffer length of an integer field means nothing; the value is the argument.
            const SQLINTEGER bufferLength = (SQL_DESC_BIND_TYPE == in_fieldIdent) ? SQLINTEGER{4} : in_bufferLength;
            SetDescField(static_cast<SQLUSMALLINT>(in_recNumber), in_fieldIdent, in_value, bufferLength);
        });
    }

    SQLRETURN Descriptor::SQLSetDescRec(
        SQLSMALLINT in_recNumber,
        SQLSMALLINT in_type,
        SQLSMALLINT in_subType,
        SQLLEN in_length,
        SQLSMALLINT in_precision,
        SQLSMALLINT in_scale,
        SQLPOINTER in_data,
        SQLLEN* in_stringLength,
        SQLLEN* in_indicator)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, DESCRIPTOR_NAMESPACE, DESCRIPTOR_CLASS);
        m_diagManager.Clear();
        return RunDescriptorCall("SQLSetDescRec", false, nullptr, [&]() {
            RefuseNegativeDescriptorRecord(in_recNumber);
            // DescriptorRecordValues is filled by position as well, so this list must follow the
            // member order of the struct.
            SetRecord(
                static_cast<SQLUSMALLINT>(in_recNumber),
                {in_type, in_subType, in_length, in_precision, in_scale, in_data, in_stringLength, in_indicator});
        });
    }

    // A verbose type names only a family, and the subcode picks the member: in ODBC, SQL_DATETIME
    // with SQL_CODE_DATE stands for SQL_TYPE_DATE. On false out_conciseType is left as it was, and
    // m_type is to be used as it is.
    bool DescriptorRecordValues::GetConciseTypeOfVerboseType(SQLSMALLINT& out_conciseType) const
    {
        if (SQL_DATETIME == m_type)
        {
            out_conciseType = DescriptorHelper::GetConciseTypeFromDatetimeSubcode(m_subType);
            return true;
        }
        if (SQL_INTERVAL == m_type)
        {
            out_conciseType = DescriptorHelper::GetConciseTypeFromIntervalSubcode(m_subType);
            return true;
        }
        return false;
    }

    // Header fields that ODBC defines only for application descriptors, such as
    // SQL_DESC_ARRAY_SIZE and SQL_DESC_BIND_TYPE, fall to the default and give false.
    bool Descriptor::IsImplementationHeaderField(SQLSMALLINT in_fieldIdent)
    {
        switch (in_fieldIdent)
        {
            case SQL_DESC_ALLOC_TYPE:
            case SQL_DESC_ARRAY_STATUS_PTR:
            case SQL_DESC_COUNT:
            case SQL_DESC_ROWS_PROCESSED_PTR:
                return true;
            default:
                return false;
        }
    }

    void Descriptor::ReadRecordOutputs(
        DiagManager* in_diagnostics,
        const DescriptorRecordOutputs& in_outputs,
        const RecordFieldReader& in_reader)
    {
        // The name is read even if only its length is wanted, so an application can ask for the
        // size first. The reader reports a 32-bit length, hence the local variable, while the
        // application's output is a SQLSMALLINT.
        if ((nullptr != in_outputs.m_name) || (nullptr != in_outputs.m_nameLength))
        {
            SQLINTEGER nameLength = 0;
            in_reader(in_diagnostics, SQL_DESC_NAME, in_outputs.m_name, in_outputs.m_bufferLength, &nameLength, true);
            if (nullptr != in_outputs.m_nameLength)
            {
                *in_outputs.m_nameLength =
                    ODBCUtilities::GetTextOutputLength(nameLength, in_outputs.m_name, in_outputs.m_bufferLength, false);
            }
        }
        // The remaining fields have a fixed size and cannot be truncated, so they get no
        // diagnostics, buffer length or length output. Their pointers are passed on even when
        // null, which the reader has to accept.
        in_reader(nullptr, SQL_DESC_TYPE, in_outputs.m_type, 0, nullptr, false);
        in_reader(nullptr, SQL_DESC_DATETIME_INTERVAL_CODE, in_outputs.m_subType, 0, nullptr, false);
        in_reader(nullptr, SQL_DESC_OCTET_LENGTH, in_outputs.m_length, 0, nullptr, false);
        in_reader(nullptr, SQL_DESC_PRECISION, in_outputs.m_precision, 0, nullptr, false);
        in_reader(nullptr, SQL_DESC_SCALE, in_outputs.m_scale, 0, nullptr, false);
        in_reader(nullptr, SQL_DESC_NULLABLE, in_outputs.m_nullable, 0, nullptr, false);
    }

    // Refuses unless a kind overrides it. The exception is thrown to the internal caller, and
    // nothing is posted on this descriptor here.
    void Descriptor::RegisterListener(IDescriptorListener&)
    {
        throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::CannotAssocNonExpDescWithDeleteListener));
    }

    void Descriptor::UnregisterListener(IDescriptorListener&)
    {
        throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::CannotAssocNonExpDescWithDeleteListener));
    }

    void Descriptor::DropRecord(SQLUSMALLINT)
    {
        throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::CannotDropRecOfImplRowDesc));
    }

    // The read-only check comes first, so a refused field is turned down before its value is
    // interpreted. The integer cases then pass the address of a local variable, which is valid
    // only during the call: SetField must read the value and not keep the pointer.
    void Descriptor::SetDescField(
        SQLUSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER in_value,
        SQLINTEGER in_bufferLength)
    {
        RejectReadOnlyField(in_fieldIdent);
        // Integers arrive in the pointer argument; the kind's SetField reads them typed.
        const auto raw = reinterpret_cast<std::uintptr_t>(in_value);
        switch (DescriptorHelper::MapToDescFieldType(in_fieldIdent))
        {
            // Here the argument already is the value, or points at the text, so it goes on
            // unchanged; taking its address would add one level of indirection too many.
            case DESC_FIELD_POINTER:
            case DESC_FIELD_STRING:
                return SetField(in_recNumber, in_fieldIdent, in_value, in_bufferLength);
            case DESC_FIELD_INT16:
            case DESC_FIELD_UINT16:
            {
                // Narrowing keeps the low 16 bits, so one case serves both signs: -1 passed in the
                // pointer argument becomes 0xFFFF, which a reader of a signed 16-bit field sees as
                // -1 again. The narrow local also puts those bytes at the address passed on,
                // whatever the byte order.
                auto value = static_cast<std::uint16_t>(raw);
                return SetField(in_recNumber, in_fieldIdent, &value, in_bufferLength);
            }
            case DESC_FIELD_INT32:
            case DESC_FIELD_UINT32:
            {
                auto value = static_cast<std::uint32_t>(raw);
                return SetField(in_recNumber, in_fieldIdent, &value, in_bufferLength);
            }
            case DESC_FIELD_LEN:
            case DESC_FIELD_ULEN:
            {
                // SQLULEN is as wide as a length field on the platform, so nothing is cut off
                // where lengths are 64 bits.
                auto value = static_cast<SQLULEN>(raw);
                return SetField(in_recNumber, in_fieldIdent, &value, in_bufferLength);
            }
        }
        // Reached when the field maps to a kind that none of the cases handles.
        throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldType));
    }

    // Header fields belong to no record, so record 0 is passed. No lock is taken here, unlike in
    // GetNonStringField.
    void Descriptor::GetHeaderField(SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER* out_length)
    {
        if (!IsHeaderField(in_fieldIdent))
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::DescFieldNotSupported));
        }
        GetField(nullptr, 0, in_fieldIdent, out_value, 0, out_length, false);
    }

    // Goes straight to SetField, past SetDescField. So in_value must already point at the typed
    // value (or be the value of a pointer field), and RejectReadOnlyField is not asked.
    void Descriptor::SetHeaderField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value)
    {
        if (!IsHeaderField(in_fieldIdent))
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
        SetField(0, in_fieldIdent, in_value, 0);
    }

    // Takes the lock itself because it does not run inside RunDescriptorCall; a caller already
    // holding it just enters it again. Text fields are refused because there is no buffer size or
    // length output to read them with: GetField gets 0 and null for these.
    void Descriptor::GetNonStringField(SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent, SQLPOINTER out_value)
    {
        Support::CriticalSectionLock lock(m_lock);
        if (nullptr == out_value)
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidOutputBuff));
        }
        if (DescriptorHelper::IsStringField(in_fieldIdent))
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::CannotGetStrDescFieldInNonStrMethod));
        }
        GetField(nullptr, in_recNumber, in_fieldIdent, out_value, 0, nullptr, false);
    }

    void Descriptor::SetODBCVersion(std::int32_t in_version)
    {
        m_diagManager.SetODBCVersion(in_version);
    }
}
