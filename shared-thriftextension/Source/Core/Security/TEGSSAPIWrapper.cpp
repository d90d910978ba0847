#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"

#include <string>
#include <vector>

#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableString.h"
#include "Support/PlatformAbstraction/Security/GssStatusText.h"
#include "Support/SharedLibrary.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        template <typename Function>
        bool ResolveGSSAPIFunction(Support::SharedLibrary& in_module, const char* in_name, Function& out_function)
        {
            out_function = reinterpret_cast<Function>(in_module.GetSymbol(in_name, false));
            return nullptr != out_function;
        }

        [[noreturn]] void ThrowGSSAPILoadFailed()
        {
            KELVO_THROW(Support::SupportException(
                Support::SupportError(Support::KV_ERR_GSSAPI_DELAY_LOAD_FAILED),
                std::vector<Support::LocalizableString>{
                    Support::LocalizableString(kelvo_wstring::CreateFromUTF8(TEUtils::GSSAPI_LIBRARY_NAME))}));
        }

        /// One section of a status text: its title and the messages of the value.
        void AppendStatusSection(const Support::GssStatusFunctions& in_functions, const char* in_title,
                                 OM_uint32 in_value, int in_statusType, std::string& io_text)
        {
            if (!io_text.empty())
            {
                io_text += "\n";
            }
            io_text += in_title;
            const bool displayed = Support::ForEachGssStatusMessage(
                in_functions, in_value, in_statusType, GSS_C_NO_OID,
                [&io_text](const char* in_message, std::size_t in_length) {
                    io_text += "\n";
                    io_text.append(in_message, in_length);
                });
            if (!displayed)
            {
                io_text += "\nError retrieving GSS error message.";
            }
        }
    }

    TEGSSAPIWrapper::TEGSSAPIWrapper() : TEGSSAPIWrapper(&TEUtils::GetMITKerberosLibrary)
    {
    }

    TEGSSAPIWrapper::TEGSSAPIWrapper(LibraryProvider in_provider) : m_provider(std::move(in_provider))
    {
    }

    TEGSSAPIWrapper::~TEGSSAPIWrapper()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The library stays loaded: it belongs to the process-wide library check.
        Clear();
    }

    void TEGSSAPIWrapper::Clear() noexcept
    {
        m_module = nullptr;
        m_acquireCred = nullptr;
        m_releaseCred = nullptr;
        m_displayStatus = nullptr;
        m_releaseBuffer = nullptr;
        m_initSecContext = nullptr;
        m_acceptSecContext = nullptr;
        m_deleteSecContext = nullptr;
        m_importName = nullptr;
        m_displayName = nullptr;
        m_releaseName = nullptr;
        m_inquireCred = nullptr;
        m_inquireContext = nullptr;
        m_loaded.store(false, std::memory_order_release);
    }

    void TEGSSAPIWrapper::CheckDelayLoad()
    {
        if (m_loaded.load(std::memory_order_acquire))
        {
            return;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_loaded.load(std::memory_order_relaxed))
        {
            return;
        }
        try
        {
            Load();
        }
        catch (...)
        {
            Clear();
            throw;
        }
        m_loaded.store(true, std::memory_order_release);
    }

    void TEGSSAPIWrapper::Load()
    {
        m_module = m_provider ? m_provider() : nullptr;
        if (nullptr == m_module)
        {
            ThrowGSSAPILoadFailed();
        }
        Support::SharedLibrary& module = *m_module;
        const bool complete = ResolveGSSAPIFunction(module, "gss_acquire_cred", m_acquireCred) &&
                              ResolveGSSAPIFunction(module, "gss_release_cred", m_releaseCred) &&
                              ResolveGSSAPIFunction(module, "gss_display_status", m_displayStatus) &&
                              ResolveGSSAPIFunction(module, "gss_release_buffer", m_releaseBuffer) &&
                              ResolveGSSAPIFunction(module, "gss_init_sec_context", m_initSecContext) &&
                              ResolveGSSAPIFunction(module, "gss_accept_sec_context", m_acceptSecContext) &&
                              ResolveGSSAPIFunction(module, "gss_delete_sec_context", m_deleteSecContext) &&
                              ResolveGSSAPIFunction(module, "gss_import_name", m_importName) &&
                              ResolveGSSAPIFunction(module, "gss_display_name", m_displayName) &&
                              ResolveGSSAPIFunction(module, "gss_release_name", m_releaseName) &&
                              ResolveGSSAPIFunction(module, "gss_inquire_cred", m_inquireCred) &&
                              ResolveGSSAPIFunction(module, "gss_inquire_context", m_inquireContext);
        if (!complete)
        {
            ThrowGSSAPILoadFailed();
        }
    }

    kelvo_wstring TEGSSAPIWrapper::FormatStatus(OM_uint32 in_major, OM_uint32 in_minor)
    {
        CheckDelayLoad();
        const Support::GssStatusFunctions functions{m_displayStatus, m_releaseBuffer};
        std::string text;
        if (0 != (in_major & 0x00FF0000u))
        {
            AppendStatusSection(functions, "Routine Error: ", in_major & 0x00FF0000u, GSS_C_GSS_CODE, text);
        }
        if (0 != (in_major & 0xFF000000u))
        {
            AppendStatusSection(functions, "Calling Error: ", in_major & 0xFF000000u, GSS_C_GSS_CODE, text);
        }
        if (0 != (in_major & 0x0000FFFFu))
        {
            AppendStatusSection(functions, "Supplementary Info: ", in_major & 0x0000FFFFu, GSS_C_GSS_CODE, text);
        }
        if (0 != in_minor)
        {
            AppendStatusSection(functions, "Mechanism Info: ", in_minor, GSS_C_MECH_CODE, text);
        }
        if (!text.empty())
        {
            text += "\n";
        }
        text += "Major: " + std::to_string(in_major) + " Minor: " + std::to_string(in_minor);
        return kelvo_wstring::CreateFromUTF8(text);
    }

    TEGSSAPIBuffer::~TEGSSAPIBuffer()
    {
        if (nullptr != m_buffer.value)
        {
            try
            {
                m_wrapper.CheckDelayLoad();
                OM_uint32 minor = 0;
                m_wrapper.m_releaseBuffer(&minor, &m_buffer);
            }
            catch (...)
            {
                // Only reached when the library is gone; the buffer went with it.
            }
        }
    }

    TEGSSAPIName::~TEGSSAPIName()
    {
        if (GSS_C_NO_NAME != m_name)
        {
            try
            {
                m_wrapper.CheckDelayLoad();
                OM_uint32 minor = 0;
                m_wrapper.m_releaseName(&minor, &m_name);
            }
            catch (...)
            {
                // Only reached when the library is gone; the name went with it.
            }
        }
    }
}
