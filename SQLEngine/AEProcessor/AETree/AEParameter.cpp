/*
 * Holds one parameter's description and makes its type only when it is first asked for.
 */
#include "SQLEngine/AEProcessor/AETree/AEParameter.h"

#include <sql.h>

#include <utility>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    AEParameter::AEParameter(
        std::uint16_t in_paramNumber,
        std::int32_t in_inputOutputType,
        Support::SqlTypeMetadataFactory* in_factory) :
        m_paramNumber(in_paramNumber),
        m_inputOutputType(in_inputOutputType),
        m_factory(in_factory)
    {
    }

    // Defined here because the unique_ptr member needs the complete SqlTypeMetadata to delete it;
    // the header only declares that class.
    AEParameter::~AEParameter() = default;

    Support::SqlTypeMetadata* AEParameter::GetMetadata()
    {
        if (!m_metadata)
        {
            KELVO_ASSERT(m_factory);
            m_metadata = m_factory->CreateNewSqlTypeMetadata(SQL_VARCHAR);
        }
        return m_metadata.get();
    }

    void AEParameter::SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata)
    {
        // The former metadata is destroyed, so pointers GetMetadata returned earlier dangle.
        // Setting null makes the next GetMetadata create the VARCHAR default again.
        m_metadata = std::move(in_metadata);
    }
}
