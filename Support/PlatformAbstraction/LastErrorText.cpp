/*
 * Turns an errno value into the system's own wording, with a hexadecimal text for codes the system
 * does not know; the form without a parameter passes on the current errno.
 */
#include "Support/PlatformAbstraction/LastErrorText.h"

#include <cerrno>
#include <cstring>

#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    kelvo_wstring GetLastErrorText()
    {
        return GetLastErrorText(errno);
    }

    kelvo_wstring GetLastErrorText(int in_errorCode)
    {
        // strerrordesc_np tells a known code from an unknown one and needs no buffer.
        const char* description = ::strerrordesc_np(in_errorCode);
        if (nullptr == description)
        {
            // Casting through unsigned int first keeps a negative code to eight digits: -1 gives
            // 0xFFFFFFFF.
            return kelvo_wstring::CreateFromUTF8(
                format_string("Unknown %s error 0x%08lX", "errno", static_cast<unsigned long>(static_cast<unsigned int>(in_errorCode))));
        }
        kelvo_string text(description);
        while (!text.empty() && (('\n' == text.back()) || ('\r' == text.back())))
        {
            text.pop_back();
        }
        return kelvo_wstring::CreateFromUTF8(text);
    }
}
