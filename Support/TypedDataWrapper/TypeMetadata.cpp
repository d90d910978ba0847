#include "Support/TypedDataWrapper/TypeMetadata.h"

#include "Support/TypedDataWrapper/TypedDataErrors.h"

namespace Kelvo::Support
{
    TypeMetadata::~TypeMetadata() = default;

    void TypeMetadata::SetField(std::int32_t /* in_fieldId */, AttributeData* /* in_value */)
    {
        ThrowInvalidOperation("TypeMetadata::SetField", __FILE__, __LINE__);
    }

    AttributeData* TypeMetadata::GetField(std::int32_t /* in_fieldId */) const
    {
        ThrowInvalidOperation("TypeMetadata::GetField", __FILE__, __LINE__);
    }

    const TypeMetadata::ExtensionFieldTable& TypeMetadata::GetExtensionFields() const
    {
        // Never destroyed: metadata may be read while the process exits.
        static const ExtensionFieldTable* const s_emptyTable = new ExtensionFieldTable();
        return *s_emptyTable;
    }

    void TypeMetadata::ClearTypeClassFlags()
    {
        m_isApproximateNumeric = false;
        m_isBinary = false;
        m_isCharacter = false;
        m_isDateTime = false;
        m_isExactNumeric = false;
        m_isInteger = false;
        m_isInterval = false;
        m_isLOB = false;
        m_hasTimeComponent = false;
        m_isWideCharacter = false;
    }
}
