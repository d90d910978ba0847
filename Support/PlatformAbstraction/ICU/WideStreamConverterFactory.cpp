/*
 * Picks the converter for an encoding pair by trying the byte copier first, then the fast
 * transcoders, and leaving all other pairs to ICU. The switch for the fast transcoders is read
 * afresh at each creation that gets past the copier.
 */
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"

#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/SiconvStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamBlitter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverter.h"
#include "tools/siconv.h"

namespace Kelvo::Support
{
    namespace
    {
        bool HasTranscoderNumber(EncodingType in_encoding)
        {
            // Depends on the order of the enumerators: one inserted between ENC_UTF8 and
            // ENC_CP1252 would pass this test too.
            return ((ENC_UTF8 <= in_encoding) && (ENC_CP1252 >= in_encoding)) || (ENC_IBM_5348 == in_encoding);
        }
    }

    WideStreamConverterFactory::WideStreamConverterFactory(bool in_useSiconv) : m_useSiconv(in_useSiconv)
    {
    }

    std::unique_ptr<IWideStreamConverter> WideStreamConverterFactory::CreateStreamConverter(
        EncodingType in_source,
        EncodingType in_target,
        bool in_nulTerminate) const
    {
        if (EncodingInfo::IsCopyCompatible(in_source, in_target))
        {
            return std::make_unique<WideStreamBlitter>(in_source, in_target, in_nulTerminate);
        }
        // Numbers on both sides are not enough: a pair for which siconv_proc returns null falls
        // through to ICU.
        if (GetUseSiconv() && HasTranscoderNumber(in_source) && HasTranscoderNumber(in_target) &&
            (nullptr != siconv_proc(siconv_encoding(in_source), siconv_encoding(in_target))))
        {
            return std::make_unique<SiconvStreamConverter>(in_source, in_target, in_nulTerminate);
        }
        return std::make_unique<WideStreamConverter>(in_source, in_target, in_nulTerminate);
    }

    void WideStreamConverterFactory::SetUseSiconv(bool in_useSiconv)
    {
        // Relaxed order is enough because the flag publishes no other data; a concurrent creation
        // sees either the old or the new value.
        m_useSiconv.store(in_useSiconv, std::memory_order_relaxed);
    }

    bool WideStreamConverterFactory::GetUseSiconv() const
    {
        return m_useSiconv.load(std::memory_order_relaxed);
    }
}
