#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/UnsafeSharedObject.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// Told when a parameter's value changes, so that cached results over it are dropped.
    class ETCacheInvalidationListener
    {
    public:
        virtual ~ETCacheInvalidationListener() = default;

        virtual void OnCacheInvalidation() = 0;
    };

    /// The value of one dynamic parameter for one execution: a copy of the input bytes (none
    /// for NULL), the parameter's type and whether its default is used.
    class ETParameterData : public Support::UnsafeSharedObject
    {
    public:
        /// Copies in_length bytes of the input; a null input is NULL and copies nothing. The
        /// metadata (not owned) outlives the value.
        ETParameterData(
            const void* in_inputData,
            std::uint32_t in_length,
            bool in_useDefaultValue,
            Support::SqlTypeMetadata* in_metadata);

        std::uint32_t GetLength() const
        {
            return m_length;
        }

        const std::uint8_t* GetData() const
        {
            return m_data.get();
        }

        bool IsNull() const
        {
            return m_isNull;
        }

        bool UseDefaultValue() const
        {
            return 0 != m_useDefaultValue;
        }

        Support::SqlTypeMetadata* GetMetadata() const
        {
            return m_metadata;
        }

        /// Registers a listener (not owned) of value changes.
        void RegisterCacheInvalidationListener(ETCacheInvalidationListener* in_listener);

        /// Tells every registered listener.
        void InvalidateListeners();

    protected:
        ~ETParameterData() override;

    private:
        std::uint32_t m_length;
        std::unique_ptr<std::uint8_t[]> m_data;
        bool m_isNull;
        Support::SqlTypeMetadata* m_metadata;
        std::uint8_t m_useDefaultValue;
        std::vector<ETCacheInvalidationListener*> m_listeners;
    };
}
