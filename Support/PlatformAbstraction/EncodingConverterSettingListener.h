#pragma once

#include "Support/PlatformAbstraction/ISettingListener.h"

namespace Kelvo::Support
{
    class WideStreamConverterFactory;

    /// The setting reader's own listener on "DisableOptimizedEncodingConverter": a true value
    /// switches the platform's stream converters from the fast transcoders to ICU, a false
    /// or empty one switches them back.
    ///
    /// The platform object owns the converter factory and hands out access to it with
    /// SetFactoryAccessor. While no accessor is set, or the accessor answers null (no
    /// platform yet, or no longer), a change is traced and otherwise ignored.
    class EncodingConverterSettingListener : public ISettingListener
    {
    public:
        using FactoryAccessor = WideStreamConverterFactory* (*)();

        /// The key listened to.
        static constexpr const char* SETTING_KEY = "DisableOptimizedEncodingConverter";

        /// Registers how to reach the platform's converter factory (null: none).
        static void SetFactoryAccessor(FactoryAccessor in_accessor) noexcept;

        void OnSettingChanged(
            const kelvo_string& in_key,
            const kelvo_string& in_oldValue,
            const kelvo_string& in_newValue) override;
    };
}
