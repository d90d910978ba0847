#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// Throw helpers of the DSI base classes and the driver-support layer.
    class DSIExceptionUtilities
    {
    public:
        DSIExceptionUtilities() = delete;

        /// The data source does not implement the operation: DSIException "FuncNotSupported"
        /// (HYC00), traced as a throw site.
        [[noreturn]] static void DSIThrowFunctionNotSupportedException();

        /// A connection setting that must be given is missing: DSIException
        /// "DSIReqSettingNotFound" (28000) with the setting key as its parameter.
        [[noreturn]] static void DSIThrowRequiredSettingNotFound(const kelvo_wstring& in_settingKey);
    };
}
