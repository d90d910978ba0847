#pragma once

#include <cstdint>
#include <memory>

#include <sasl/sasl.h>

#include "Support/kelvo_wstring.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSaslTransport.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;

    class TESettings;

    /// The process-wide start of the SASL client library, made once by the first SASL
    /// transport (under the process-wide SASL lock).
    ///
    /// Plug-ins come from the system's plug-in folder; only the driver-wide "SaslPlugDir"
    /// setting, when set, replaces it (a folder beside the driver would let anyone who can
    /// write there plant code). There is a single Kerberos plug-in here, the GSSAPI one:
    /// choosing the other platform's SSPI plug-in ("UseOnlySSPI", or no MIT library) is only
    /// recorded and logged.
    class TEAutoSasl
    {
    public:
        /// Kerberos plug-in modes.
        static constexpr std::int32_t PLUGIN_MODE_NONE = 0;
        static constexpr std::int32_t PLUGIN_MODE_SSPI = 1;
        static constexpr std::int32_t PLUGIN_MODE_GSSAPI = 2;

        /// Starts the library; failures raise "TESaslKrbPluginError" or
        /// "TEFailedInitializeSaslClientLib". Called under the SASL lock.
        TEAutoSasl(const TESettings& in_settings, Support::ILogger* in_logger);

        /// Whether the SSPI plug-in was chosen; false before any SASL transport was built.
        static bool IsUsingSSPI();

        /// Gives the SASL library real mutexes (its own do nothing); once per process, and
        /// only before the library's first client or server start. The first transport calls
        /// it; code that starts the library's server side in the same process calls it first.
        static void InstallSaslMutexes();

        bool IsSSPI() const noexcept
        {
            return m_isUsingSSPI;
        }

    private:
        bool m_isUsingSSPI = false;
    };

    /// The SASL client transport of the TCP mode, configured from the connection's
    /// transport settings: the mechanism ("GSSAPI", "PLAIN"), the Kerberos service and host,
    /// and the callbacks through which the library asks for the user, password, realm and
    /// plug-in options and writes its log.
    ///
    /// The settings must outlive the transport: the callbacks read them while open runs.
    /// The PLAIN password is held only in this object, wiped once open ends and when the
    /// object goes.
    class TETSaslClientTransport : public apache::thrift::transport::TSaslClientTransport
    {
    public:
        /// The most callback entries, terminator included.
        static constexpr std::size_t MAX_CALLBACKS = 5;

        /// Starts the library (first transport of the process), builds the callbacks and
        /// the SASL client. An unknown mechanism, or MAPR-SECURITY (no plug-in for it here)
        /// without "SaslPlugDir", raises "TEUnsupportedSaslMech".
        TETSaslClientTransport(
            std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
            const TESettings& in_settings,
            const kelvo_string& in_host,
            Support::ILogger* in_logger);

        ~TETSaslClientTransport() override;

        /// The negotiation; a peer's BAD or ERROR becomes "TEAuthError" (28000).
        void open() override;

        /// The registered callbacks, terminator included.
        const sasl_callback_t* GetCallbacks() const noexcept
        {
            return m_callbacks;
        }

    private:
        void AddCallback(unsigned long in_id, int (*in_procedure)(), void* in_context, const char* in_logText);

        /// Wipes the password block; it stays allocated (empty) for the callbacks.
        void WipePassword() noexcept;

        /// Wipes, then frees a password block.
        struct PasswordBlockDeleter
        {
            void operator()(sasl_secret_t* in_block) const noexcept;
        };

        Support::ILogger* m_logger;
        sasl_callback_t m_callbacks[MAX_CALLBACKS];
        std::size_t m_callbackCount = 0;
        std::unique_ptr<sasl_secret_t, PasswordBlockDeleter> m_password;
    };

    // The callbacks the SASL library calls (Cyrus signatures, Cyrus result codes).

    /// Context: the ILogger (may be null). Errors to the error entry, notes to info,
    /// password traces dropped, the rest to debug.
    int SaslLoggingCallback(void* in_context, int in_level, const char* in_message);

    /// Context: a kelvo_string with the name.
    int SaslAuthNameCallback(void* in_context, int in_id, const char** out_result, unsigned* out_length);

    /// Context: a kelvo_string with the realm; the offered realms are ignored.
    int SaslRealmCallback(void* in_context, int in_id, const char** in_availableRealms, const char** out_result);

    /// Context: the sasl_secret_t password block.
    int SaslPasswordCallback(sasl_conn_t* in_connection, void* in_context, int in_id, sasl_secret_t** out_secret);

    /// Context: the TESettings. Answers the GSSAPI plug-in's options.
    int SaslGetOptionCallback(
        void* in_context,
        const char* in_pluginName,
        const char* in_option,
        const char** out_result,
        unsigned* out_length);
}
