/*
 * Keeps a map of attribute values and a list of listeners for the derived sets, and converts
 * values between ODBC's untyped arguments and typed AttributeData. MakeNewAttrData handles the way
 * in and ExtractAttrData the way out; both choose by the same eight kinds, so a new kind needs a
 * case in each. The listener methods take m_lock themselves. StoreValue and FindValue do not, so
 * their callers must hold it once several threads use the set.
 */
#include "ODBC/Attributes/Attributes.h"

#include <algorithm>
#include <cstdint>

#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "ODBC/Common/DescriptorValues.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::AttributeData;

    Attributes::Attributes(DiagManager* in_diagnostics) : m_diagnostics(in_diagnostics)
    {
    }

    Attributes::~Attributes() = default;

    void Attributes::RemoveListener(Attributes* in_listener)
    {
        Support::CriticalSectionLock lock(m_lock);
        // The list does not own its entries, so a listener has to be removed before it is
        // destroyed, or the next notification would call through a dangling pointer.
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), in_listener), m_listeners.end());
    }

    void Attributes::AddListener(Attributes* in_listener)
    {
        Support::CriticalSectionLock lock(m_lock);
        if (std::find(m_listeners.begin(), m_listeners.end(), in_listener) == m_listeners.end())
        {
            m_listeners.push_back(in_listener);
        }
    }

    void Attributes::NotifyAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        Support::CriticalSectionLock lock(m_lock);
        // The lock is held through the callbacks. A listener must not add or remove listeners of
        // this set from inside one, since that would alter the vector being walked. An exception
        // from one listener ends the loop, and those after it are not told.
        for (Attributes* const listener : m_listeners)
        {
            listener->OnAttributeChanged(in_attribute, in_value, in_length);
        }
    }

    void Attributes::StoreValue(SQLINTEGER in_attribute, std::unique_ptr<AttributeData> in_value)
    {
        // Replacing the entry drops only the map's share, so a reader that got the former value
        // from FindValue can go on using it.
        m_values[in_attribute] = std::move(in_value);
    }

    Support::SharedAttributeData Attributes::FindValue(SQLINTEGER in_attribute) const
    {
        // Looked up with find, as operator[] would insert a null entry for an attribute that was
        // never set.
        const auto found = m_values.find(in_attribute);
        return (found == m_values.end()) ? nullptr : found->second;
    }

    std::unique_ptr<AttributeData> Attributes::MakeNewAttrData(
        SQLPOINTER in_value,
        Support::AttributeType in_kind,
        SQLINTEGER in_length)
    {
        // ODBC passes integer attributes inside the pointer argument itself, so for the integer
        // kinds the pointer's bits are the number and are not dereferenced.
        const auto integer = reinterpret_cast<std::uintptr_t>(in_value);
        switch (in_kind)
        {
            case Support::ATTR_POINTER:
                return AttributeData::MakeNewPointerAttributeData(in_value);
            case Support::ATTR_WSTRING:
            {
                Support::kelvo_wstring text;
                ODBCUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(
                    in_value, in_length, true, text, false);
                return AttributeData::MakeNewWStringAttributeData(std::move(text));
            }
            case Support::ATTR_INT32:
                // Cut to 32 bits first and then read as signed: 0xFFFFFFFF becomes -1.
                return AttributeData::MakeNewInt32AttributeData(static_cast<std::int32_t>(static_cast<std::uint32_t>(integer)));
            case Support::ATTR_UINT32:
                return AttributeData::MakeNewUInt32AttributeData(static_cast<std::uint32_t>(integer));
            case Support::ATTR_INT16:
                // The same in 16 bits: 0x18000 is cut to 0x8000 and gives -32768.
                return AttributeData::MakeNewInt16AttributeData(static_cast<std::int16_t>(static_cast<std::uint16_t>(integer)));
            case Support::ATTR_UINT16:
                // Higher bits are dropped without an error: 65537 gives 1.
                return AttributeData::MakeNewUInt16AttributeData(static_cast<std::uint16_t>(integer));
            case Support::ATTR_INT_NATIVE:
                return AttributeData::MakeNewIntNativeAttributeData(static_cast<std::intptr_t>(integer));
            case Support::ATTR_UINT_NATIVE:
                return AttributeData::MakeNewUIntNativeAttributeData(integer);
            default:
                throw Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::AttrTypeNotSupported));
        }
    }

    void Attributes::ExtractAttrData(
        DiagManager* in_diagnostics,
        const AttributeData* in_value,
        SQLINTEGER in_bufferLength,
        SQLPOINTER out_buffer,
        SQLINTEGER* out_length)
    {
        KELVO_ASSERT_MSG(nullptr != in_value, "%s", "in_value");
        // The kind comes from the value, not from the caller. in_bufferLength is used for strings
        // alone; for the other kinds the application's buffer must have room for the whole value.
        switch (in_value->GetAttributeType())
        {
            case Support::ATTR_POINTER:
                WriteDescriptorValue<SQLPOINTER>(in_value->GetPointerValue(), out_buffer, out_length);
                return;
            case Support::ATTR_WSTRING:
                KelvoWStringHelper::DoExtract<SQLINTEGER>(
                    in_value->GetWStringValue(), false, out_buffer, in_bufferLength, out_length, in_diagnostics, nullptr);
                return;
            case Support::ATTR_INT32:
                WriteDescriptorValue<SQLINTEGER>(in_value->GetInt32Value(), out_buffer, out_length);
                return;
            case Support::ATTR_UINT32:
                WriteDescriptorValue<SQLUINTEGER>(in_value->GetUInt32Value(), out_buffer, out_length);
                return;
            case Support::ATTR_INT16:
                WriteDescriptorValue<SQLSMALLINT>(in_value->GetInt16Value(), out_buffer, out_length);
                return;
            case Support::ATTR_UINT16:
                WriteDescriptorValue<SQLUSMALLINT>(in_value->GetUInt16Value(), out_buffer, out_length);
                return;
            case Support::ATTR_INT_NATIVE:
                WriteDescriptorValue<SQLLEN>(static_cast<SQLLEN>(in_value->GetIntNativeValue()), out_buffer, out_length);
                return;
            case Support::ATTR_UINT_NATIVE:
                WriteDescriptorValue<SQLULEN>(static_cast<SQLULEN>(in_value->GetUIntNativeValue()), out_buffer, out_length);
                return;
            default:
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::AttrDataTypeNotRecog));
        }
    }
}
