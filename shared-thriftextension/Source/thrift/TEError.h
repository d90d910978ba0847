#pragma once

#include <cstdint>
#include <vector>

#include "Support/DiagState.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The component of the Thrift-extension messages (message file
    /// "ThriftExtensionMessages").
    inline constexpr std::int32_t TE_ERROR = 200;

    /// The namespace text of the Thrift-extension log lines.
    inline constexpr const char* TE_NAMESPACE = "Kelvo::ThriftExtension";

    /// Throws an error of the Thrift-extension component with the key and its parameters
    /// (HY000 unless another state is given), traced as a throw site.
    [[noreturn]] void ThrowTEError(
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_string>& in_parameters = {},
        Support::DiagState in_state = Support::DIAG_GENERAL_ERROR);

    /// "TETestError" with the English text of a failed test-hook configuration.
    [[noreturn]] void ThrowTETestError(const kelvo_string& in_text);
}
