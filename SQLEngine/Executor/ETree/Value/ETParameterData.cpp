/*
 * Keeps a private copy of one parameter's input and passes change notices on to the listeners
 * registered with it.
 */
#include "SQLEngine/Executor/ETree/Value/ETParameterData.h"

#include <cstring>

namespace Kelvo::SQLEngine
{
    ETParameterData::ETParameterData(
        const void* in_inputData,
        std::uint32_t in_length,
        bool in_useDefaultValue,
        Support::SqlTypeMetadata* in_metadata) :
        m_length(in_length),
        m_isNull(nullptr == in_inputData),
        m_metadata(in_metadata),
        m_useDefaultValue(in_useDefaultValue ? 1 : 0)
    {
        if (nullptr != in_inputData)
        {
            // A non-null input of length 0 still gets an array, so an empty value stays distinct
            // from NULL.
            m_data = std::make_unique<std::uint8_t[]>(in_length);
            if (0 != in_length)
            {
                std::memcpy(m_data.get(), in_inputData, in_length);
            }
        }
    }

    ETParameterData::~ETParameterData() = default;

    void ETParameterData::RegisterCacheInvalidationListener(ETCacheInvalidationListener* in_listener)
    {
        m_listeners.push_back(in_listener);
    }

    void ETParameterData::InvalidateListeners()
    {
        // Runs in registration order; a listener registered twice is told twice.
        for (ETCacheInvalidationListener* listener : m_listeners)
        {
            listener->OnCacheInvalidation();
        }
    }
}
