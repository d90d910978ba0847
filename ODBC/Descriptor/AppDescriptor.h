#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/Descriptor.h"

namespace Kelvo::ODBC
{
    /// The application rows of the parameter sets being executed, one at a time.
    class IApplicationRowIterator
    {
    public:
        virtual ~IApplicationRowIterator() = default;

        /// The current application row, 1-based.
        virtual SQLULEN GetCurrentRow() = 0;

        /// Moves to the next application row; false when the rows end.
        virtual bool MoveToNextRow() = 0;
    };

    /// An application row or parameter descriptor: what the application bound for each
    /// column (ARD) or parameter (APD). Record 0 is the bookmark record, present in the
    /// ARD and in application-allocated descriptors only.
    class AppDescriptor : public Descriptor
    {
    public:
        AppDescriptor(
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            Support::ILogger* in_log,
            bool in_hasBookmarkRecord,
            Support::CriticalSection& in_lock,
            IConnectionContext& in_connection,
            SQLSMALLINT in_allocType = SQL_DESC_ALLOC_AUTO);

        ~AppDescriptor() override;

        KELVO_DESCRIPTOR_RECORD_OPERATIONS;
        void DropRecord(SQLUSMALLINT in_recNumber) override;
        void SetDescField(
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER in_value,
            SQLINTEGER in_bufferLength) override;

        /// The record, the default record for an unbound number within the list; beyond
        /// the list NoDataException "InvalidDescIndex" (SQL_NO_DATA to the application).
        AppDescriptorRecord& GetRecordOrDefault(SQLUSMALLINT in_recNumber);

        /// The existing record in_recNumber (its absence is a broken contract).
        AppDescriptorRecord& GetRecord(SQLUSMALLINT in_recNumber);

        /// The record, created (and SQL_DESC_COUNT raised to its number) when missing.
        AppDescriptorRecord& GetOrCreateRecord(SQLUSMALLINT in_recNumber);

        /// The ARD part of SQLBindCol with a data pointer.
        void BindColumn(
            SQLUSMALLINT in_column,
            SQLSMALLINT in_cType,
            SQLLEN in_bufferLength,
            SQLPOINTER in_data,
            SQLLEN* in_length,
            SQLLEN* in_indicator);

        /// The largest n such that records 1 to n are all bound.
        SQLUSMALLINT GetBoundRecordCount();

        /// 07002 "DescRecNotSeq" unless SQL_DESC_COUNT reaches in_count and records 1 to
        /// in_count are all bound.
        void CheckBoundRecords(SQLUSMALLINT in_count);

        /// Whether parameter in_param needs data at execution in the iterator's current row
        /// or a later one; the iterator stops on that row. The record must exist.
        bool SeekDataAtExecRow(IApplicationRowIterator& io_rows, SQLUSMALLINT in_param);

        /// The change count of a record number (0 for one never touched) and the total.
        std::uint64_t GetChangeCount(SQLUSMALLINT in_recNumber) const;

        std::uint64_t GetTotalChangeCount() const
        {
            return m_totalChangeCount;
        }

        /// The bind offset in force for the current execution (set by the statement).
        std::ptrdiff_t GetCurrentBindOffset() const
        {
            return m_currentBindOffset;
        }

        void SetCurrentBindOffset(std::ptrdiff_t in_offset)
        {
            m_currentBindOffset = in_offset;
        }

        /// Reads the value at SQL_DESC_BIND_OFFSET_PTR (0 when it is null) as the current
        /// bind offset; what a statement does when an execution starts.
        void TakeBindOffset();

        bool HasBookmarkRecord() const
        {
            return m_hasBookmarkRecord;
        }

        /// A 16-byte identity, so that a cursor can tell the descriptor it prepared for.
        const std::array<std::uint8_t, 16>& GetIdentity() const
        {
            return m_identity;
        }

        /// A record changed a type-related value.
        void OnRecordChanged(SQLUSMALLINT in_recNumber);

    private:
        void RefuseBookmarkRecord(SQLUSMALLINT in_recNumber) const;
        void ResizeRecords(SQLSMALLINT in_count);
        void GrowChangeCounts(std::size_t in_size);
        void CountChange(SQLUSMALLINT in_recNumber);

        std::vector<std::unique_ptr<AppDescriptorRecord>> m_records;
        AppDescriptorRecord m_defaultRecord;
        bool m_hasBookmarkRecord;
        DSI::IConnection& m_dsiConnection;
        std::ptrdiff_t m_currentBindOffset = 0;
        std::vector<std::uint64_t> m_changeCounts;
        std::uint64_t m_totalChangeCount = 0;
        std::array<std::uint8_t, 16> m_identity{};
    };
}
