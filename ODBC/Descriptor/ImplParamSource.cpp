#include "ODBC/Descriptor/ImplParamSource.h"

namespace Kelvo::ODBC
{
    ImplParamSource::ImplParamSource(ImplParamDescriptorRecord& in_record, bool in_copy)
        : m_ownedRecord(in_copy ? std::make_unique<ImplParamDescriptorRecord>(in_record) : nullptr),
          m_record(in_copy ? m_ownedRecord.get() : &in_record)
    {
    }

    ImplParamSource::~ImplParamSource() = default;
}
