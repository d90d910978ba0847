#pragma once

#include "Support/DMCharacteristics.h"

namespace Kelvo::Support
{
    /// The process-wide DMCharacteristics, created on first use. Readers of the published
    /// object take no lock; creation and reset are serialised by the holder's own lock.
    class DMCharacteristicsSingleton
    {
    public:
        /// The object, created (and "OverrideDM" read) by the first call. A creation that
        /// throws leaves no object, and a later call tries again.
        static DMCharacteristics* GetInstance();

        /// Forgets and deletes the object (nothing when there is none); the next GetInstance
        /// builds a new one. No reader may still use the old object.
        static void Reset();
    };
}
