#pragma once

#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace KelvoTest
{
    /// Installs the process-wide type utilities and metadata factory the tree's nodes type
    /// themselves with, as the driver's start-up does, when none is installed yet.
    inline void InstallTypeSingletons()
    {
        using Kelvo::Support::SingletonWrapperT;
        if (nullptr == SingletonWrapperT<Kelvo::Support::SqlDataTypeUtilities>::GetInstanceIfSet())
        {
            SingletonWrapperT<Kelvo::Support::SqlDataTypeUtilities>::SetInstance(new Kelvo::Support::SqlDataTypeUtilities());
        }
        if (nullptr == SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::GetInstanceIfSet())
        {
            SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::SetInstance(
                new Kelvo::Support::SqlTypeMetadataFactory(Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE));
        }
    }
}
