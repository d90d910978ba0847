/*
 * Holds a statement's properties as a map from key to shared value and checks new values against
 * limits kept in that same map. SetProperty stores whatever it is given without consulting the
 * limits, so a caller first asks IsValueSupported and, on refusal, GetSubstituteValue for the
 * nearest limit. Look-ups go through FindStored, which takes the lock briefly and returns a shared
 * value that stays valid after a replacement. Custom properties, cursor names and cancelling have
 * only base behaviour here, for a driver to override.
 */
#include "DSI/DSIStatement.h"

#include <utility>

#include "DSI/DSIException.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IConnection.h"
#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::AttributeData;
    using Support::kelvo_wstring;

    namespace
    {
        kelvo_wstring KeyText(std::int32_t in_key)
        {
            return Support::NumberConverter::ConvertInt32ToWString(in_key);
        }
    }

    DSIStatement::DSIStatement(IConnection* in_parentConnection, bool in_loadDefaults) :
        m_parentConnection(in_parentConnection)
    {
        // Checked once here because the message source and log getters use the connection without
        // a test of their own.
        KELVO_ASSERT(in_parentConnection);
        // Without the defaults the store starts empty, and GetProperty throws for each key until
        // SetProperty has stored it.
        if (in_loadDefaults)
        {
            // The defaults are never changed, so every statement shares them until it stores
            // a value of its own.
            m_properties = DSIStmtProperties::GetDefaultProperties();
        }
    }

    DSIStatement::~DSIStatement() = default;

    Support::SharedPtr<DSIMessageSource> DSIStatement::GetMessageSource()
    {
        return m_parentConnection->GetMessageSource();
    }

    Support::IWarningListener* DSIStatement::GetWarningListener()
    {
        return m_warningListener;
    }

    void DSIStatement::RegisterWarningListener(Support::IWarningListener* in_listener)
    {
        m_warningListener = in_listener;
    }

    void DSIStatement::CopyProperties(std::map<std::int32_t, std::unique_ptr<AttributeData>>& out_properties)
    {
        out_properties.clear();
        // Held over the whole loop, so the copy shows the store at one moment and no replacement
        // falls between two entries. The clones belong to the caller and share nothing with the
        // store.
        const std::lock_guard<std::mutex> lock(m_propertyLock);
        for (const auto& [key, value] : m_properties)
        {
            out_properties.emplace(key, value->Clone());
        }
    }

    const AttributeData* DSIStatement::GetCustomProperty(std::int32_t in_key)
    {
        KELVO_THROW(DSIException(Support::DIAG_INVALID_ATTR_OPT_IDENT, kelvo_wstring(Support::MessageKeys::CustomPropNotFound), {KeyText(in_key)}));
    }

    Support::AttributeType DSIStatement::GetCustomPropertyType(std::int32_t in_key)
    {
        // A virtual call: a driver that overrides GetCustomProperty gets the matching type from
        // here. Its override must not return null, since the result is dereferenced.
        return GetCustomProperty(in_key)->GetAttributeType();
    }

    Support::ILogger* DSIStatement::GetLog()
    {
        return m_parentConnection->GetLog();
    }

    Support::SharedAttributeData DSIStatement::FindStored(std::int32_t in_key) const
    {
        const std::lock_guard<std::mutex> lock(m_propertyLock);
        const auto found = m_properties.find(in_key);
        // The returned shared value is copied before the lock is released, so a replacement on
        // another thread cannot destroy it under the reader.
        return (m_properties.end() == found) ? nullptr : found->second;
    }

    bool DSIStatement::FindLimits(
        std::int32_t in_key,
        Support::SharedAttributeData& out_maximum,
        Support::SharedAttributeData& out_minimum) const
    {
        std::int32_t maxKey = 0;
        std::int32_t minKey = 0;
        // The limits are themselves properties, so this yields the keys under which they are
        // stored. The lock must not be held here, because FindStored takes it for each limit and a
        // std::mutex cannot be locked twice by one thread.
        if (!DSIStmtProperties::FindLimitProperties(in_key, maxKey, minKey))
        {
            return false;
        }
        // A maximum of 0 means "no maximum"; a minimum of 0 is a real bound.
        out_maximum = FindStored(maxKey);
        if ((nullptr != out_maximum) && (0 == out_maximum->GetUIntNativeValue()))
        {
            out_maximum = nullptr;
        }
        out_minimum = FindStored(minKey);
        // True means that the property has limit keys, not that limits are stored; both outputs
        // may still be null, which callers treat as unbounded.
        return true;
    }

    std::unique_ptr<AttributeData> DSIStatement::GetSubstituteValue(std::int32_t in_key, const AttributeData& in_value)
    {
        Support::SharedAttributeData maximum;
        Support::SharedAttributeData minimum;
        if (!FindLimits(in_key, maximum, minimum))
        {
            return nullptr;
        }
        if ((nullptr != maximum) && (nullptr != minimum) &&
            (maximum->GetUIntNativeValue() == minimum->GetUIntNativeValue()))
        {
            // A fixed value: nothing nearer replaces another value.
            return nullptr;
        }

        // With a minimum of 10 and a maximum of 100, the value 500 gives a copy of 100, 5 gives a
        // copy of 10, and 50 gives null because it needs no replacement.
        const std::uintptr_t value = in_value.GetUIntNativeValue();
        if ((nullptr != maximum) && (value > maximum->GetUIntNativeValue()))
        {
            return maximum->Clone();
        }
        if ((nullptr != minimum) && (value < minimum->GetUIntNativeValue()))
        {
            return minimum->Clone();
        }
        return nullptr;
    }

    IConnection* DSIStatement::GetParentConnection()
    {
        return m_parentConnection;
    }

    Support::SharedAttributeData DSIStatement::GetProperty(std::int32_t in_key) const
    {
        Support::SharedAttributeData value = FindStored(in_key);
        if (nullptr == value)
        {
            KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::DSIStmtPropNotFound), {KeyText(in_key)}));
        }
        return value;
    }

    bool DSIStatement::IsCustomProperty(std::int32_t /* in_key */)
    {
        return false;
    }

    bool DSIStatement::IsValueSupported(std::int32_t in_attribute, const AttributeData& in_value)
    {
        const std::uintptr_t value = in_value.GetUIntNativeValue();
        // These two are on/off switches without limit properties, so they must be answered before
        // the limit look-up, which throws for a property that has none.
        if ((DSI_STMT_RETRIEVE_DATA == in_attribute) || (DSI_STMT_NOSCAN == in_attribute))
        {
            return (0 == value) || (1 == value);
        }

        Support::SharedAttributeData maximum;
        Support::SharedAttributeData minimum;
        if (!FindLimits(in_attribute, maximum, minimum))
        {
            KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::DSIStmtPropLimitNotFound), {KeyText(in_attribute)}));
        }
        // Both bounds are inclusive, and a missing one accepts everything on its side. When the
        // maximum equals the minimum, only that one value passes, and GetSubstituteValue offers
        // nothing for the others.
        return ((nullptr == maximum) || (value <= maximum->GetUIntNativeValue())) &&
               ((nullptr == minimum) || (value >= minimum->GetUIntNativeValue()));
    }

    void DSIStatement::SetCursorName(const kelvo_wstring& /* in_cursorName */)
    {
    }

    void DSIStatement::SetCustomProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        in_value.reset();
        KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::CustomPropNotFound), {KeyText(in_key)}));
    }

    void DSIStatement::SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        KELVO_ASSERT(in_value);
        // Made shared before the lock; the swap leaves the replaced value here, let go after
        // the lock is released: a reader holding it keeps it, the last holder deletes it.
        Support::SharedAttributeData value(std::move(in_value));
        const std::lock_guard<std::mutex> lock(m_propertyLock);
        // For a new key the index operator first creates an empty entry. The swap fills it under
        // the same lock, so no reader meets the null.
        m_properties[in_key].swap(value);
    }

    void DSIStatement::Cancel()
    {
    }

    void DSIStatement::ClearCancel()
    {
    }
}
