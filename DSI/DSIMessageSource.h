#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/DSIMessageManager.h"
#include "Support/IMessageSource.h"
#include "Support/PlatformAbstraction/ISettingListener.h"
#include "Support/SharedPtr.h"
#include "Support/ThreadSafeSharedObject.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// The localized texts of diagnostics: a message key of a component, looked up in a
    /// locale, gives the message text with its numbered parameters (%1%, %2%, ...)
    /// substituted, and the message's native error code. It owns the message manager that
    /// reads the XML message files, registers further message files by component, and reads
    /// the files again after the ERRORMESSAGESPATH setting changes.
    ///
    /// Shared through SharedPtr (atomic count); any thread may load messages.
    class DSIMessageSource : public Support::IMessageSource,
                             public Support::ThreadSafeSharedObject,
                             public Support::ISettingListener
    {
    public:
        /// The setting whose changes make the message files be read again.
        static constexpr const char* SETTING_ERRORMESSAGESPATH = "ERRORMESSAGESPATH";

        /// in_prefixWithVendor: texts start with "[Kelvo]". Listens to ERRORMESSAGESPATH.
        explicit DSIMessageSource(bool in_prefixWithVendor);

        /// The native error code of the message in the locale "en-US".
        std::int32_t GetNativeErrorCode(const kelvo_wstring& in_messageKey, std::int32_t in_componentId) override;

        /// The text with its parameters substituted; a text the manager could not find
        /// (native error code -1) is returned as it is.
        void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>& in_parameters,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) override;

        void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>& in_parameters,
            kelvo_wstring& out_message) override;

        /// The text as written, without substitution.
        void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) override;

        void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            kelvo_wstring& out_message) override;

        /// Registers a message file (base name without folder, locale or extension) for one
        /// component; a component registered before throws "DuplicateComponentErr".
        void RegisterMessages(const kelvo_string& in_fileName, std::int32_t in_componentId);

        /// The vendor tag of texts becomes "[" + name + "]".
        void SetVendorName(const kelvo_wstring& in_vendorName);

        /// The text with each %N% (N from 1) replaced by parameter N. Markers naming no
        /// parameter stay; misused, unused and out-of-range parameters are logged as warnings
        /// through the global logger. Never fails: on any fault the text comes back as given.
        static kelvo_wstring GetParameterizedMessage(const kelvo_wstring& in_message,
                                                     const std::vector<kelvo_wstring>& in_parameters);

        /// Stops listening to ERRORMESSAGESPATH; nothing when it listens no more. The last
        /// shutdown calls it before the settings reader forgets its listeners, because
        /// counted references (of environments, connections, statements) may keep the
        /// source alive beyond it.
        void StopListening();

        /// Only for ERRORMESSAGESPATH with a changed value: the files are read again at the
        /// next lookup. Runs with the settings reader's lock held.
        void OnSettingChanged(const kelvo_string& in_key, const kelvo_string& in_oldValue,
                              const kelvo_string& in_newValue) override;

    protected:
        /// Stops listening, quietly when the settings reader has already dropped the
        /// listener; destroyed by the last holder's release.
        ~DSIMessageSource() override;

    private:
        DSIMessageManager m_messageManager;
    };

    using DSIMessageSourcePtr = Support::SharedPtr<DSIMessageSource>;
}
