#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/ICU/AbstractICUStringConverter.h"

namespace Kelvo::Support
{
    /// A string converter that opens an ICU converter for every call: the process's
    /// converter until the platform's pooled one is registered, and the reference the
    /// pooled one is tested against. Stateless, so any number of threads may use it.
    class ICUStringConverter : public AbstractICUStringConverter
    {
    public:
        /// One process-wide instance, never destroyed.
        static ICUStringConverter& GetInstance();

    private:
        /// Opens a new converter.
        UConverter* TakeConverter(EncodingType in_encoding) override;

        /// Closes the converter.
        void GiveBackConverter(EncodingType in_encoding, UConverter* in_converter) noexcept override;

        /// Fixed bytes per code unit for the UTF and Latin encodings; the exact length for
        /// the others.
        std::int32_t GetEncodedLengthBound(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) override;
    };
}
