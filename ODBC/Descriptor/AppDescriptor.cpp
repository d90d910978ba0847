/*
 * Holds an application descriptor: a header and a list of records in which record N sits at index
 * N and index 0 is kept for the bookmark. Field calls go to the header or to a record; writes
 * create the record they need, while reads of an empty slot use a shared default record. A change
 * of the header's count through SetField resizes the list. Change counts rise when records are
 * created, dropped or cut off, so a caller can compare them with earlier values. Methods that hold
 * the lock call others that take it again, so it must be re-entrant.
 */
#include "ODBC/Descriptor/AppDescriptor.h"

#include <algorithm>
#include <cstring>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include "DSI/DSIMessageSource.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/Descriptor/DescriptorRecordList.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::ODBC
{
    namespace
    {
        [[noreturn]] void ThrowAppDescriptorInvalidField()
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }

        // Draws a random 16-byte value for each constructed descriptor, so two descriptors can be
        // told apart by value and not just by address.
        std::array<std::uint8_t, 16> MakeAppDescriptorIdentity()
        {
            static_assert(sizeof(boost::uuids::uuid) == 16);
            boost::uuids::random_generator generator;
            const boost::uuids::uuid identity = generator();
            std::array<std::uint8_t, 16> bytes{};
            std::copy(identity.begin(), identity.end(), bytes.begin());
            return bytes;
        }

        // Copies one field between descriptors through a buffer wide enough for any
        // non-text value; both sides use the field's own width.
        void CopyAppDescriptorField(Descriptor& in_source, AppDescriptor& io_target, SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent)
        {
            // Zeroed first because the source may write fewer bytes than an SQLULEN holds. The
            // target reads from the same address, so a two-byte field arrives intact whatever the
            // byte order.
            SQLULEN value = 0;
            in_source.GetNonStringField(in_recNumber, in_fieldIdent, &value);
            const bool isPointer = (DESC_FIELD_POINTER == DescriptorHelper::MapToDescFieldType(in_fieldIdent));
            SQLPOINTER pointer = nullptr;
            if (isPointer)
            {
                std::memcpy(&pointer, &value, sizeof(pointer));
            }
            // SetField takes a pointer field as the pointer itself and other fields by the address
            // of their value.
            io_target.SetField(in_recNumber, in_fieldIdent, isPointer ? pointer : &value, 0);
        }

        // Separates a field that the source descriptor does not have, which CopyDesc tolerates,
        // from other errors, which it passes on.
        bool IsMissingFieldError(const Support::ErrorException& in_error)
        {
            return Support::DIAG_INVALID_DSCPTR_FIELD_IDENT == in_error.GetDiagState();
        }
    }

    AppDescriptor::AppDescriptor(
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        Support::ILogger* in_log,
        bool in_hasBookmarkRecord,
        Support::CriticalSection& in_lock,
        IConnectionContext& in_connection,
        SQLSMALLINT in_allocType)
        : Descriptor(std::move(in_messageSource), in_log, in_lock, in_connection, in_allocType),
          m_defaultRecord(in_connection.GetDSIConnection(), nullptr, 0),
          m_hasBookmarkRecord(in_hasBookmarkRecord),
          m_dsiConnection(in_connection.GetDSIConnection()),
          m_changeCounts(1, 0),
          m_identity(MakeAppDescriptorIdentity())
    {
        // Slot 0 exists even without a bookmark, which keeps record numbers equal to indexes; it
        // then stays null.
        m_records.resize(1);
        if (m_hasBookmarkRecord)
        {
            m_records[0] = std::make_unique<AppDescriptorRecord>(m_dsiConnection, this, 0);
        }
    }

    AppDescriptor::~AppDescriptor() = default;

    bool AppDescriptor::IsHeaderField(SQLSMALLINT in_fieldIdent) const
    {
        switch (in_fieldIdent)
        {
            case SQL_DESC_ALLOC_TYPE:
            case SQL_DESC_ARRAY_SIZE:
            case SQL_DESC_ARRAY_STATUS_PTR:
            case SQL_DESC_BIND_OFFSET_PTR:
            case SQL_DESC_BIND_TYPE:
            case SQL_DESC_COUNT:
                return true;
            default:
                return false;
        }
    }

    // SetDescField runs this check before it passes a write on; SetField does not repeat it.
    void AppDescriptor::RejectReadOnlyField(SQLSMALLINT in_fieldIdent)
    {
        if ((SQL_DESC_ALLOC_TYPE == in_fieldIdent) || (SQL_DESC_NUM_PREC_RADIX == in_fieldIdent))
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::ReadOnlyDescField));
        }
    }

    // Used by the reads and by SetRecord, which report record 0 as an error when there is no
    // bookmark. SetField differs: it silently drops such a write.
    void AppDescriptor::RefuseBookmarkRecord(SQLUSMALLINT in_recNumber) const
    {
        if ((0 == in_recNumber) && !m_hasBookmarkRecord)
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::BookmarkColumnNotSupported));
        }
    }

    // Header fields ignore the record number. For the rest the field is checked before the number,
    // so an unknown field is reported as such even for a record that does not exist.
    void AppDescriptor::GetField(
        DiagManager*,
        SQLUSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER out_value,
        SQLINTEGER,
        SQLINTEGER* out_length,
        bool)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (IsHeaderField(in_fieldIdent))
        {
            m_header.GetField(in_fieldIdent, out_value, out_length);
            return;
        }
        if (!AppDescriptorRecord::IsRecordField(in_fieldIdent))
        {
            // The driver's C types carry no custom fields.
            ThrowAppDescriptorInvalidField();
        }
        RefuseBookmarkRecord(in_recNumber);
        GetRecordOrDefault(in_recNumber).GetField(in_fieldIdent, out_value, out_length);
    }

    void AppDescriptor::SetDescField(
        SQLUSMALLINT in_recNumber,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER in_value,
        SQLINTEGER in_bufferLength)
    {
        RejectReadOnlyField(in_fieldIdent);
        if (!IsHeaderField(in_fieldIdent) && !AppDescriptorRecord::IsRecordField(in_fieldIdent))
        {
            ThrowAppDescriptorInvalidField();
        }
        Descriptor::SetDescField(in_recNumber, in_fieldIdent, in_value, in_bufferLength);
    }

    void AppDescriptor::SetField(SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent, SQLPOINTER in_value, SQLINTEGER)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (IsHeaderField(in_fieldIdent))
        {
            const SQLSMALLINT previousCount = m_header.GetCount();
            m_header.SetField(in_fieldIdent, in_value);
            // Writing the count it already has leaves the records and change counts alone.
            if ((SQL_DESC_COUNT == in_fieldIdent) && (previousCount != m_header.GetCount()))
            {
                ResizeRecords(m_header.GetCount());
            }
            return;
        }
        if (!AppDescriptorRecord::IsRecordField(in_fieldIdent))
        {
            ThrowAppDescriptorInvalidField();
        }
        if ((0 == in_recNumber) && !m_hasBookmarkRecord)
        {
            // A parameter descriptor has no bookmark: the write is accepted and ignored.
            return;
        }
        GetOrCreateRecord(in_recNumber).SetField(in_fieldIdent, in_value);
    }

    // The size is one more than the count because of slot 0. Going from 5 records to 2 leaves 3
    // slots, destroys records 3 to 5 and raises their change counts, which stay in place;
    // references to those records end here. Going from 2 to 5 adds empty slots.
    void AppDescriptor::ResizeRecords(SQLSMALLINT in_count)
    {
        const auto size = static_cast<std::size_t>(in_count) + 1;
        m_records.resize(size);
        GrowChangeCounts(size);
        for (std::size_t recNumber = size; recNumber < m_changeCounts.size(); ++recNumber)
        {
            ++m_changeCounts[recNumber];
        }
        ++m_totalChangeCount;
    }

    // The list of counts only grows. If it shrank with the records, a number that was dropped and
    // created again would restart at 0 and could match a count a caller saw earlier.
    void AppDescriptor::GrowChangeCounts(std::size_t in_size)
    {
        if (m_changeCounts.size() < in_size)
        {
            m_changeCounts.resize(in_size, 0);
        }
    }

    void AppDescriptor::CountChange(SQLUSMALLINT in_recNumber)
    {
        GrowChangeCounts(static_cast<std::size_t>(in_recNumber) + 1);
        ++m_changeCounts[in_recNumber];
        ++m_totalChangeCount;
    }

    void AppDescriptor::OnRecordChanged(SQLUSMALLINT in_recNumber)
    {
        CountChange(in_recNumber);
    }

    // A number that has no entry yet reads as 0, the same as one that has never changed.
    std::uint64_t AppDescriptor::GetChangeCount(SQLUSMALLINT in_recNumber) const
    {
        return (in_recNumber < m_changeCounts.size()) ? m_changeCounts[in_recNumber] : 0;
    }

    bool AppDescriptor::HasRecord(SQLUSMALLINT in_recNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        return DescriptorRecordList<AppDescriptorRecord>::Has(m_records, in_recNumber);
    }

    // A number past the end means no data, while an empty slot inside the list gives the default
    // record. That record is shared by all empty slots, so callers should only read through the
    // result.
    AppDescriptorRecord& AppDescriptor::GetRecordOrDefault(SQLUSMALLINT in_recNumber)
    {
        if (in_recNumber >= m_records.size())
        {
            throw NoDataException(Support::kelvo_wstring(MessageKeys::InvalidDescIndex));
        }
        return (nullptr == m_records[in_recNumber]) ? m_defaultRecord : *m_records[in_recNumber];
    }

    // For callers that know the record exists: a missing one is an assertion failure, not a
    // diagnostic for the application.
    AppDescriptorRecord& AppDescriptor::GetRecord(SQLUSMALLINT in_recNumber)
    {
        KELVO_ASSERT_MSG((in_recNumber < m_records.size()) && m_records[in_recNumber], "m_records[in_recNumber]");
        return *m_records[in_recNumber];
    }

    // The returned reference survives later growth of the list, because the vector moves the
    // owning pointers and not the records. It ends when the record is dropped or cut off by a
    // smaller count.
    AppDescriptorRecord& AppDescriptor::GetOrCreateRecord(SQLUSMALLINT in_recNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        // The slot is indexed directly below, so Reach has to leave the list longer than
        // in_recNumber. It also gets the header, which holds the count.
        DescriptorRecordList<AppDescriptorRecord>::Reach(m_records, m_header, in_recNumber);
        GrowChangeCounts(static_cast<std::size_t>(in_recNumber) + 1);
        std::unique_ptr<AppDescriptorRecord>& record = m_records[in_recNumber];
        if (nullptr == record)
        {
            record = std::make_unique<AppDescriptorRecord>(m_dsiConnection, this, in_recNumber);
            // Creation counts as a change in itself, before any field is set.
            CountChange(in_recNumber);
        }
        return *record;
    }

    void AppDescriptor::DropRecord(SQLUSMALLINT in_recNumber)
    {
        Support::CriticalSectionLock lock(GetLock());
        if (!HasRecord(in_recNumber))
        {
            return;
        }
        DescriptorRecordList<AppDescriptorRecord>::Drop(m_records, m_header, in_recNumber);
        // Counted after the drop, and only if there was a record; dropping an absent one changes
        // nothing.
        CountChange(in_recNumber);
    }

    void AppDescriptor::GetRecord(DiagManager*, SQLUSMALLINT in_recNumber, const DescriptorRecordOutputs& in_outputs)
    {
        Support::CriticalSectionLock lock(GetLock());
        RefuseBookmarkRecord(in_recNumber);
        const AppDescriptorRecord& record = GetRecordOrDefault(in_recNumber);
        record.GetField(SQL_DESC_TYPE, in_outputs.m_type, nullptr);
        record.GetField(SQL_DESC_DATETIME_INTERVAL_CODE, in_outputs.m_subType, nullptr);
        record.GetField(SQL_DESC_OCTET_LENGTH, in_outputs.m_length, nullptr);
        record.GetField(SQL_DESC_PRECISION, in_outputs.m_precision, nullptr);
        record.GetField(SQL_DESC_SCALE, in_outputs.m_scale, nullptr);
    }

    // Record 0 without a bookmark is refused before GetOrCreateRecord runs, so a refused call
    // creates nothing.
    void AppDescriptor::SetRecord(SQLUSMALLINT in_recNumber, const DescriptorRecordValues& in_values)
    {
        Support::CriticalSectionLock lock(GetLock());
        RefuseBookmarkRecord(in_recNumber);
        AppDescriptorRecord& record = GetOrCreateRecord(in_recNumber);
        SQLSMALLINT type = in_values.m_type;
        // The type goes first because in ODBC setting it gives dependent fields such as precision
        // and scale their defaults, which the explicit values below then replace.
        record.SetField(in_values.GetConciseTypeOfVerboseType(type) ? SQL_DESC_CONCISE_TYPE : SQL_DESC_TYPE, &type);
        SQLLEN length = in_values.m_length;
        SQLSMALLINT precision = in_values.m_precision;
        SQLSMALLINT scale = in_values.m_scale;
        record.SetField(SQL_DESC_OCTET_LENGTH, &length);
        record.SetField(SQL_DESC_PRECISION, &precision);
        record.SetField(SQL_DESC_SCALE, &scale);
        record.SetField(SQL_DESC_OCTET_LENGTH_PTR, in_values.m_stringLength);
        record.SetField(SQL_DESC_INDICATOR_PTR, in_values.m_indicator);
        // The data pointer comes last because in ODBC setting a field other than the count or the
        // deferred pointers unbinds the record, which would undo an earlier binding.
        record.SetField(SQL_DESC_DATA_PTR, in_values.m_data);
    }

    void AppDescriptor::BindColumn(
        SQLUSMALLINT in_column,
        SQLSMALLINT in_cType,
        SQLLEN in_bufferLength,
        SQLPOINTER in_data,
        SQLLEN* in_length,
        SQLLEN* in_indicator)
    {
        Support::CriticalSectionLock lock(GetLock());
        AppDescriptorRecord& record = GetOrCreateRecord(in_column);
        record.SetField(SQL_DESC_CONCISE_TYPE, &in_cType);
        record.SetField(SQL_DESC_OCTET_LENGTH, &in_bufferLength);
        // Set after the type and length for the same reason as in SetRecord: either of those could
        // unbind the record again.
        record.SetField(SQL_DESC_DATA_PTR, in_data);
        record.SetField(SQL_DESC_OCTET_LENGTH_PTR, in_length);
        record.SetField(SQL_DESC_INDICATOR_PTR, in_indicator);
    }

    // Counts the unbroken run of records from number 1 and stops at the first empty slot: with
    // records 1, 2 and 4 the result is 2. Record 0 is left out, and data pointers are not looked
    // at.
    SQLUSMALLINT AppDescriptor::GetBoundRecordCount()
    {
        Support::CriticalSectionLock lock(GetLock());
        SQLUSMALLINT count = 0;
        while ((count + 1 < static_cast<int>(m_records.size())) && (nullptr != m_records[count + 1]))
        {
            ++count;
        }
        return count;
    }

    // The header's count alone is not enough, as it may span empty slots. With a count of 4 and
    // records 1, 2 and 4, asking for 3 fails because the unbroken run is only 2.
    void AppDescriptor::CheckBoundRecords(SQLUSMALLINT in_count)
    {
        Support::CriticalSectionLock lock(GetLock());
        if ((m_header.GetCount() < in_count) || (GetBoundRecordCount() < in_count))
        {
            throw Support::ErrorException(
                Support::DIAG_WRONG_COUNT_FIELD, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::DescRecNotSeq));
        }
    }

    // Tests the current row before moving, so a caller that wants the next match must advance
    // io_rows itself first. On success both the iterator and the record's offset stand on the row
    // found.
    bool AppDescriptor::SeekDataAtExecRow(IApplicationRowIterator& io_rows, SQLUSMALLINT in_param)
    {
        AppDescriptorRecord& record = GetRecord(in_param);
        // Data at execution is signalled through the length buffer, so without one no row can ask
        // for it and the iterator is not moved.
        if (nullptr == record.GetOctetLengthPtr())
        {
            return false;
        }
        for (;;)
        {
            record.SetOffset(io_rows.GetCurrentRow());
            if (record.NeedsDataAtExecution())
            {
                return true;
            }
            if (!io_rows.MoveToNextRow())
            {
                return false;
            }
        }
    }

    // Reads the application's offset once and keeps the value, so a later change to the
    // application's variable has no effect until the next call. A null pointer means offset 0.
    void AppDescriptor::TakeBindOffset()
    {
        Support::CriticalSectionLock lock(GetLock());
        const SQLLEN* const offset = m_header.GetBindOffsetPtr();
        m_currentBindOffset = (nullptr == offset) ? 0 : static_cast<std::ptrdiff_t>(*offset);
    }

    // Copies the header first, then clears and resizes the list, then fills the records one by
    // one. An error on the way is passed on with the fields copied so far left in place.
    void AppDescriptor::CopyDesc(Descriptor& in_source)
    {
        Support::CriticalSectionLock lock(GetLock());
        SQLSMALLINT count = 0;
        in_source.GetHeaderField(SQL_DESC_COUNT, &count, nullptr);
        SQLPOINTER arrayStatus = nullptr;
        in_source.GetHeaderField(SQL_DESC_ARRAY_STATUS_PTR, &arrayStatus, nullptr);
        SetField(0, SQL_DESC_ARRAY_STATUS_PTR, arrayStatus, 0);
        try
        {
            // Implementation descriptors have none of these: the first missing one ends
            // the header copy.
            SQLULEN arraySize = 0;
            in_source.GetNonStringField(0, SQL_DESC_ARRAY_SIZE, &arraySize);
            SetField(0, SQL_DESC_ARRAY_SIZE, &arraySize, 0);
            SQLPOINTER bindOffset = nullptr;
            in_source.GetNonStringField(0, SQL_DESC_BIND_OFFSET_PTR, &bindOffset);
            SetField(0, SQL_DESC_BIND_OFFSET_PTR, bindOffset, 0);
            SQLINTEGER bindType = 0;
            in_source.GetNonStringField(0, SQL_DESC_BIND_TYPE, &bindType);
            auto bindTypeValue = static_cast<SQLULEN>(bindType);
            SetField(0, SQL_DESC_BIND_TYPE, &bindTypeValue, 0);
        }
        catch (const Support::ErrorException& e)
        {
            // Header fields not reached when a field is missing keep the values this descriptor
            // had before.
            if (!IsMissingFieldError(e))
            {
                KELVO_LOG_TRACE(GetLog(), "Kelvo::ODBC", "AppDescriptor", "Rethrowing current exception");
                throw;
            }
        }

        // The count goes through 0 to destroy all numbered records. Going straight from 5 to 3
        // would keep records 1 to 3 with their old fields, and those would survive wherever the
        // source has a gap.
        SQLSMALLINT noRecords = 0;
        SetField(0, SQL_DESC_COUNT, &noRecords, 0);
        SetField(0, SQL_DESC_COUNT, &count, 0);

        // Record 0 takes part only if this descriptor has a bookmark, whatever the source has.
        for (SQLSMALLINT recNumber = m_hasBookmarkRecord ? 0 : 1; recNumber <= count; ++recNumber)
        {
            const auto number = static_cast<SQLUSMALLINT>(recNumber);
            // A gap in the source stays an empty slot here.
            if (!in_source.HasRecord(number))
            {
                continue;
            }
            // The type leads the list so that the defaults it brings are overwritten by the copied
            // precision, scale and lengths.
            for (const SQLSMALLINT field :
                 {SQL_DESC_CONCISE_TYPE, SQL_DESC_DATETIME_INTERVAL_CODE, SQL_DESC_DATETIME_INTERVAL_PRECISION,
                  SQL_DESC_PRECISION, SQL_DESC_SCALE, SQL_DESC_LENGTH, SQL_DESC_OCTET_LENGTH})
            {
                CopyAppDescriptorField(in_source, *this, number, field);
            }
            GetOrCreateRecord(number);
            try
            {
                // The pointers follow the descriptive fields, with the data pointer last, so the
                // record becomes bound only when the rest is in place.
                for (const SQLSMALLINT field : {SQL_DESC_INDICATOR_PTR, SQL_DESC_OCTET_LENGTH_PTR, SQL_DESC_DATA_PTR})
                {
                    CopyAppDescriptorField(in_source, *this, number, field);
                }
            }
            catch (const Support::ErrorException& e)
            {
                // A source without these pointers ends only this record's pointer copy; the loop
                // goes on with the next record.
                if (!IsMissingFieldError(e))
                {
                    KELVO_LOG_TRACE(GetLog(), "Kelvo::ODBC", "AppDescriptor", "Rethrowing current exception");
                    throw;
                }
            }
        }
    }
}
