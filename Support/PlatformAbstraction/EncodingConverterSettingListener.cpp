/*
 * Turns a change of a boolean setting into a call on the platform's converter factory, which it
 * reaches through a function pointer held in one process-wide atomic.
 */
#include "Support/PlatformAbstraction/EncodingConverterSettingListener.h"

#include <atomic>

#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/Variant.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        std::atomic<EncodingConverterSettingListener::FactoryAccessor> s_factoryAccessor{nullptr};
    }

    void EncodingConverterSettingListener::SetFactoryAccessor(FactoryAccessor in_accessor) noexcept
    {
        s_factoryAccessor.store(in_accessor, std::memory_order_release);
    }

    void EncodingConverterSettingListener::OnSettingChanged(
        const kelvo_string& in_key,
        const kelvo_string& /* in_oldValue */,
        const kelvo_string& in_newValue)
    {
        const bool disable = Variant::StringToBool(in_newValue);
        // The accessor is loaded and called anew on a change, so this class keeps no factory
        // pointer that could outlive the platform object.
        const FactoryAccessor accessor = s_factoryAccessor.load(std::memory_order_acquire);
        WideStreamConverterFactory* factory = (nullptr != accessor) ? accessor() : nullptr;
        if (nullptr == factory)
        {
            KELVO_TRACE(2, "%s=\"%s\": no converter factory to switch", in_key.c_str(), in_newValue.c_str());
            return;
        }
        // The setting disables while the factory call enables, hence the negation: a true value
        // gives SetUseSiconv(false).
        factory->SetUseSiconv(!disable);
    }
}
