/*
 * Sets up the state that derived adaptors share while they read one value.
 */
#include "ODBC/Output/OutputDataAdaptor.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::ODBC
{
    OutputDataAdaptor::OutputDataAdaptor(Support::SqlData* in_data, std::uint16_t in_number)
        : m_data(in_data), m_metadata(nullptr), m_number(in_number)
    {
        // Must precede the metadata read, which dereferences the holder.
        KELVO_ASSERT_MSG(nullptr != in_data, "%s", "in_data");
        m_metadata = in_data->GetMetadata();
    }

    OutputDataAdaptor::~OutputDataAdaptor() = default;
}
