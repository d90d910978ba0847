#pragma once

#include "Support/PlatformAbstraction/ICU/AbstractWideStreamConverter.h"

namespace Kelvo::Support
{
    /// The stream converter of encoding pairs that need no conversion: copies bytes, with one
    /// memory copy per call, without regard to character boundaries.
    class WideStreamBlitter : public AbstractWideStreamConverter
    {
    public:
        WideStreamBlitter(EncodingType in_sourceEnc, EncodingType in_targetEnc, bool in_nulTerminate);

    protected:
        void DoConvert() override;

        void DoConvertWithNul() override;

    private:
        void Copy(bool in_withNul);
    };
}
