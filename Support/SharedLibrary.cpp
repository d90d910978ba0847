#include "Support/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <utility>

#include "Support/ErrorException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::Support";
        constexpr const char* LOG_CLASS = "SharedLibrary";

        /// A copy of the loader's text of the last failure on this thread (the loader's own
        /// buffer does not survive the next loader call); in_fallback when it has none.
        kelvo_string TakeLoaderError(const kelvo_string& in_fallback)
        {
            const char* text = dlerror();
            return (nullptr != text) ? kelvo_string(text) : in_fallback;
        }

        /// True when the address lies in the object that in_module names (its link map).
        bool IsInModule(void* in_module, const void* in_address)
        {
            link_map* moduleMap = nullptr;
            if (0 != dlinfo(in_module, RTLD_DI_LINKMAP, &moduleMap))
            {
                return false;
            }
            Dl_info info;
            link_map* addressMap = nullptr;
            if (0 == dladdr1(in_address, &info, reinterpret_cast<void**>(&addressMap), RTLD_DL_LINKMAP))
            {
                return false;
            }
            return moduleMap == addressMap;
        }
    }

    SharedLibrary::SharedLibrary(const kelvo_wstring& in_sharedLibraryPath, ILogger* in_logger) :
        m_logger(in_logger),
        m_sharedLibraryPath(in_sharedLibraryPath)
    {
        LoadSharedLibrary();
    }

    SharedLibrary::~SharedLibrary()
    {
        if (nullptr != m_module)
        {
            dlclose(m_module);
        }
    }

    void SharedLibrary::LoadSharedLibrary()
    {
        // The handle of the executable (a NULL path) also takes a reference, released by
        // the destructor like any other. Everything is bound now, so that a missing
        // dependency shows here rather than at a first call.
        dlerror();
        if (m_sharedLibraryPath.IsNull())
        {
            m_module = dlopen(nullptr, RTLD_NOW);
        }
        else
        {
            m_module = dlopen(m_sharedLibraryPath.GetAsUTF8().c_str(), RTLD_NOW | RTLD_LOCAL);
        }

        if (nullptr == m_module)
        {
            const kelvo_string errorText = TakeLoaderError("unknown loader error");
            KELVO_TRACE_THROW(CreateLoadException(in_sharedLibraryPath));
            throw CreateLoadException(m_sharedLibraryPath, errorText);
        }

        try
        {
            KELVO_LOG_DEBUG(m_logger, LOG_NAMESPACE, LOG_CLASS, "%s has been loaded",
                            Escape(m_sharedLibraryPath).GetAsUTF8().c_str());
        }
        catch (...)
        {
            // The library is loaded; a log line that cannot be written does not undo that.
            KELVO_LOG_CURRENT_EXCEPTION(m_logger, LOG_NAMESPACE, LOG_CLASS);
        }
    }

    SupportException SharedLibrary::CreateLoadException(const kelvo_wstring& in_sharedLibraryPath,
                                                        const kelvo_string& in_errorText)
    {
        const kelvo_wstring errorText = kelvo_wstring::CreateFromUTF8(in_errorText);
        LocalizableStringVecBuilder parameters(2);
        if (in_sharedLibraryPath.IsNull())
        {
            parameters.AddParameter("dlopen").AddParameter(errorText);
            return SupportException(SupportError(KV_ERR_PROCESS_HANDLE), std::move(parameters.GetParameters()));
        }
        parameters.AddParameter(Escape(in_sharedLibraryPath)).AddParameter(errorText);
        return SupportException(SupportError(KV_ERR_LIB_LOAD), std::move(parameters.GetParameters()));
    }

    void* SharedLibrary::GetSymbol(const char* in_symbol, bool in_required)
    {
        // A symbol may legitimately have the value null: only the loader's error says it
        // is missing.
        dlerror();
        void* address = dlsym(m_module, in_symbol);
        const char* loaderError = dlerror();
        bool missing = (nullptr != loaderError);
        kelvo_string errorText = missing ? kelvo_string(loaderError) : kelvo_string();
        if (!missing && (nullptr != address) && m_sharedLibraryPath.IsNull() && !IsInModule(m_module, address))
        {
            // The executable's handle also reaches every library loaded globally; what one
            // of those exports is not the executable's.
            missing = true;
            errorText = FormatString("%s: symbol not exported by the executable", in_symbol);
        }
        if (!missing)
        {
            return address;
        }
        if (!in_required)
        {
            return nullptr;
        }

        const kelvo_wstring text = kelvo_wstring::CreateFromUTF8(errorText);
        if (m_sharedLibraryPath.IsNull())
        {
            LocalizableStringVecBuilder parameters(2);
            parameters.AddParameter(in_symbol).AddParameter(text);
            KELVO_THROW(SupportException(SupportError(KV_ERR_LOAD_FCT_MAIN_PROC), std::move(parameters.GetParameters())));
        }
        LocalizableStringVecBuilder parameters(3);
        parameters.AddParameter(Escape(m_sharedLibraryPath)).AddParameter(in_symbol).AddParameter(text);
        KELVO_THROW(SupportException(SupportError(KV_ERR_LIB_FCT_LOAD), std::move(parameters.GetParameters())));
    }

    void* SharedLibrary::GetProcessSymbol(const char* in_symbol, bool in_required, ILogger* in_logger)
    {
        SharedLibrary executable(kelvo_wstring(), in_logger);
        return executable.GetSymbol(in_symbol, in_required);
    }

    kelvo_wstring SharedLibrary::Escape(const kelvo_wstring& in_path)
    {
        if (in_path.IsNull())
        {
            KELVO_TRACE(KELVO_TRACE_INFO, "%s", "<NULL>");
            return kelvo_wstring(u"<NULL>");
        }
        KELVO_TRACE(KELVO_TRACE_INFO, "%s", in_path.GetAsUTF8().c_str());
        kelvo_wstring escaped(in_path);
        escaped.Replace(kelvo_wstring(u"\""), kelvo_wstring(u"\"\""));
        kelvo_wstring result(u"\"");
        result += escaped;
        result += kelvo_wstring(u"\"");
        KELVO_TRACE(KELVO_TRACE_INFO, "%s", result.GetAsUTF8().c_str());
        return result;
    }
}
