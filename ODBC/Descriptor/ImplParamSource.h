#pragma once

#include <memory>

#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"

namespace Kelvo::ODBC
{
    /// A parameter seen through its IPD record: the record itself, or a copy the source
    /// owns, so that an execution keeps the description it started with while the
    /// application changes the descriptor.
    class ImplParamSource
    {
    public:
        /// With in_copy the source works on its own copy of the record.
        ImplParamSource(ImplParamDescriptorRecord& in_record, bool in_copy);
        virtual ~ImplParamSource();

        ImplParamSource(const ImplParamSource&) = delete;
        ImplParamSource& operator=(const ImplParamSource&) = delete;

        /// The record worked on (the copy when there is one).
        ImplParamDescriptorRecord& GetRecord()
        {
            return *m_record;
        }

        bool OwnsRecordCopy() const
        {
            return nullptr != m_ownedRecord;
        }

    private:
        std::unique_ptr<ImplParamDescriptorRecord> m_ownedRecord;
        ImplParamDescriptorRecord* m_record;
    };
}
