/*
 * Keeps an environment's properties in a locked map and mirrors those with ids 0 to 15 into an
 * array of atomic pointers. SetProperty writes both under the lock, while GetProperty takes small
 * ids from the array alone and other ids from the map. The constructor stores the defaults through
 * SetProperty, so they are published before it returns. Message source and log are asked of the
 * parent driver on each request.
 */
#include "DSI/DSIEnvironment.h"

#include "DSI/DSIAttributeValue.h"
#include "DSI/DSIException.h"
#include "DSI/IDriver.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/MessageComponents.h"
#include "Support/SQLState.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::AttributeData;

    DSIEnvironment::DSIEnvironment(IDriver* in_driver) : m_warningListener(nullptr), m_driver(in_driver)
    {
        KELVO_ASSERT(in_driver);
        // A virtual call made in a constructor reaches this class's SetProperty, not a derived
        // override. Property 1 has no stored value yet, so this first store passes the check that
        // blocks later changes.
        SetProperty(DSI_ENV_OUTPUT_NTS, AttributeData::MakeNewUInt32AttributeData(1));
        SetProperty(2, AttributeData::MakeNewUInt16AttributeData(0));
        SetProperty(DSI_ENV_ODBC_VERSION, AttributeData::MakeNewInt32AttributeData(3));
        SetProperty(5, AttributeData::MakeNewWStringAttributeData(kelvo_wstring::GetEmptyString()));
        SetProperty(6, AttributeData::MakeNewWStringAttributeData(kelvo_wstring::GetEmptyString()));
    }

    DSIEnvironment::~DSIEnvironment() = default;

    Support::SharedPtr<DSIMessageSource> DSIEnvironment::GetMessageSource()
    {
        return m_driver->GetMessageSource();
    }

    Support::IWarningListener* DSIEnvironment::GetWarningListener()
    {
        return m_warningListener;
    }

    void DSIEnvironment::RegisterWarningListener(Support::IWarningListener* in_listener)
    {
        m_warningListener = in_listener;
    }

    std::unique_ptr<IConnection> DSIEnvironment::CreateConnection(Support::ICredentials* /* in_credentials */)
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    Support::ILogger* DSIEnvironment::GetLog()
    {
        return GetParentDriver()->GetDriverLog();
    }

    IDriver* DSIEnvironment::GetParentDriver()
    {
        return m_driver;
    }

    Support::SharedAttributeData DSIEnvironment::GetProperty(std::int32_t in_key)
    {
        if ((0 <= in_key) && (in_key < PUBLISHED_PROPERTIES))
        {
            // The acquire load pairs with the release store in SetProperty, so a non-null pointer
            // leads to a fully built value. A null one ends in the exception below without a look
            // at the map: id 4 throws until it is first set.
            const Support::SharedAttributeData* const published = m_published[in_key].load(std::memory_order_acquire);
            if (nullptr != published)
            {
                return *published;
            }
        }
        else
        {
            Support::CriticalSectionLock lock(m_lock);
            const auto found = m_properties.find(in_key);
            if (m_properties.end() != found)
            {
                return found->second;
            }
        }
        KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::DSIEnvPropNotFound),
                                 {Support::NumberConverter::ConvertInt32ToWString(in_key)}));
    }

    void DSIEnvironment::SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        KELVO_ASSERT(in_value);
        // Made shared before the lock; the swap leaves the replaced value here, let go after
        // the lock is released: a reader holding it keeps it, the last holder deletes it.
        Support::SharedAttributeData value(std::move(in_value));
        // Declared after value and so destroyed before it; swapping the two declarations would
        // delete values under the lock.
        Support::CriticalSectionLock lock(m_lock);
        // A new id gets an empty entry here, which is how the test below tells a first store from
        // a replacement.
        Support::SharedAttributeData& stored = m_properties[in_key];
        if (stored && (DSI_ENV_OUTPUT_NTS == in_key))
        {
            if (0 == ReadAttributeAsInt32(*value))
            {
                KELVO_THROW(Support::ErrorException(Support::SQLState("HYC00"), Support::DSI_ERROR,
                                                    kelvo_wstring(Support::MessageKeys::EnvAttrOutputNtsNotSupported), -1, -1));
            }
            // NUL termination stays on; the new value is dropped.
            return;
        }
        stored.swap(value);
        if ((0 <= in_key) && (in_key < PUBLISHED_PROPERTIES))
        {
            // Each holder is its own heap allocation, so growth of the vector does not move what
            // published pointers refer to.
            m_publishedValues.push_back(std::make_unique<const Support::SharedAttributeData>(stored));
            m_published[in_key].store(m_publishedValues.back().get(), std::memory_order_release);
        }
    }
}
