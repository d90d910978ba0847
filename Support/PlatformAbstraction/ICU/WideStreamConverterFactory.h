#pragma once

#include <atomic>
#include <memory>

#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"

namespace Kelvo::Support
{
    /// Makes the stream converter of an encoding pair: a byte copier for pairs that need no
    /// conversion, a converter over the fast transcoders for the UTF and Latin pairs that
    /// have one (while that is allowed), else a converter over ICU. The platform owns one;
    /// the setting "DisableOptimizedEncodingConverter" switches the fast transcoders off.
    /// Converters already made keep their kind.
    class WideStreamConverterFactory
    {
    public:
        explicit WideStreamConverterFactory(bool in_useSiconv = true);

        /// A new converter for the pair; with in_nulTerminate every output buffer ends with
        /// one NUL code unit of the target encoding.
        std::unique_ptr<IWideStreamConverter> CreateStreamConverter(
            EncodingType in_source,
            EncodingType in_target,
            bool in_nulTerminate) const;

        void SetUseSiconv(bool in_useSiconv);

        bool GetUseSiconv() const;

    private:
        std::atomic<bool> m_useSiconv;
    };
}
