#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include <gssapi/gssapi.h>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SharedLibrary;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_wstring;

    /// The process's access to the MIT Kerberos GSSAPI library, which is loaded at run time
    /// (never linked): the first GSSAPI call resolves the twelve entry points used here from
    /// the library that the one-time library check loaded, and every later call goes through
    /// the pointers. Also turns a GSSAPI status pair into text.
    ///
    /// Shared by every connection: CheckDelayLoad reads an atomic flag once loaded, and
    /// loads under the wrapper's own lock otherwise. A failed load is tried again by the
    /// next call (the library check itself loads the library only once per process).
    class TEGSSAPIWrapper
    {
    public:
        /// Supplies the loaded library (null: not available). Not owned by the wrapper.
        using LibraryProvider = std::function<Support::SharedLibrary*()>;

        /// Over the process's MIT Kerberos library (TEUtils::GetMITKerberosLibrary).
        TEGSSAPIWrapper();

        /// Over the library the provider gives.
        explicit TEGSSAPIWrapper(LibraryProvider in_provider);

        ~TEGSSAPIWrapper();

        TEGSSAPIWrapper(const TEGSSAPIWrapper&) = delete;
        TEGSSAPIWrapper& operator=(const TEGSSAPIWrapper&) = delete;

        /// Makes sure the library and all entry points are there; otherwise throws
        /// SupportException "GSSAPILoadFailed" naming the library's soname.
        void CheckDelayLoad();

        bool IsLoaded() const noexcept
        {
            return m_loaded.load(std::memory_order_acquire);
        }

        /// The sections "Routine Error: ", "Calling Error: ", "Supplementary Info: " and
        /// "Mechanism Info: " (each only when its bits are set), then "Major: " and
        /// " Minor: " with the numbers.
        kelvo_wstring FormatStatus(OM_uint32 in_major, OM_uint32 in_minor);

        // The entry points, null until loaded.
        decltype(&::gss_acquire_cred) m_acquireCred = nullptr;
        decltype(&::gss_release_cred) m_releaseCred = nullptr;
        decltype(&::gss_display_status) m_displayStatus = nullptr;
        decltype(&::gss_release_buffer) m_releaseBuffer = nullptr;
        decltype(&::gss_init_sec_context) m_initSecContext = nullptr;
        decltype(&::gss_accept_sec_context) m_acceptSecContext = nullptr;
        decltype(&::gss_delete_sec_context) m_deleteSecContext = nullptr;
        decltype(&::gss_import_name) m_importName = nullptr;
        decltype(&::gss_display_name) m_displayName = nullptr;
        decltype(&::gss_release_name) m_releaseName = nullptr;
        decltype(&::gss_inquire_cred) m_inquireCred = nullptr;
        decltype(&::gss_inquire_context) m_inquireContext = nullptr;

    private:
        void Load();
        void Clear() noexcept;

        std::atomic<bool> m_loaded{false};
        Support::SharedLibrary* m_module = nullptr;
        std::mutex m_lock;
        LibraryProvider m_provider;
    };

    /// A GSSAPI output buffer released through the wrapper when the holder goes.
    class TEGSSAPIBuffer
    {
    public:
        explicit TEGSSAPIBuffer(TEGSSAPIWrapper& in_wrapper) noexcept : m_wrapper(in_wrapper)
        {
        }

        ~TEGSSAPIBuffer();

        TEGSSAPIBuffer(const TEGSSAPIBuffer&) = delete;
        TEGSSAPIBuffer& operator=(const TEGSSAPIBuffer&) = delete;

        gss_buffer_desc m_buffer{0, nullptr};

    private:
        TEGSSAPIWrapper& m_wrapper;
    };

    /// A GSSAPI name released through the wrapper when the holder goes.
    class TEGSSAPIName
    {
    public:
        explicit TEGSSAPIName(TEGSSAPIWrapper& in_wrapper) noexcept : m_wrapper(in_wrapper)
        {
        }

        ~TEGSSAPIName();

        TEGSSAPIName(const TEGSSAPIName&) = delete;
        TEGSSAPIName& operator=(const TEGSSAPIName&) = delete;

        gss_name_t m_name = GSS_C_NO_NAME;

    private:
        TEGSSAPIWrapper& m_wrapper;
    };

    /// True when a GSSAPI major status reports a routine or calling error.
    inline bool IsGSSFailure(OM_uint32 in_major) noexcept
    {
        return in_major >= 0x10000u;
    }
}
