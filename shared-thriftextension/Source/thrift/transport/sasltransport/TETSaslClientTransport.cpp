/*
 * Sets up Cyrus SASL for client connections and runs the negotiation over a Thrift transport. The
 * library is started once for the process, under a lock, by the first transport that manages it,
 * and the plug-in mode found then holds for later ones. Each transport checks its mechanism, fills
 * a callback table whose entries point into the settings, the logger and its own password block,
 * and hands the table to a new SASL client. The library asks for the name, realm, password and
 * options through that table. When open() ends, by return or by exception, the password bytes are
 * wiped.
 */
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>

#include <openssl/crypto.h>
#include <thrift/transport/TTransportException.h>

#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* SASL_TRANSPORT_LOG_CLASS = "TETSaslClientTransport";
        constexpr const char* AUTO_SASL_LOG_CLASS = "TEAutoSasl";
        constexpr const char* SASL_PEER_FAILURE = "sasl Peer indicated failure: ";
        constexpr const char* SASL_PLUGIN_DIR_KEY = "SaslPlugDir";

        constexpr std::int32_t SASL_MECH_KERBEROS = 0;
        constexpr std::int32_t SASL_MECH_PLAIN = 1;
        constexpr std::int32_t SASL_MECH_MAPR = 2;

        constexpr std::int32_t KRB_AD_USER_NAME_UPPER = 1;
        constexpr std::int32_t KRB_AD_USER_NAME_UNCHANGED = 2;

        /// The process-wide SASL state; never destroyed, so no exit order matters.
        struct SaslProcessState
        {
            // Held over the whole library start and while the plug-in mode is read. It is not
            // recursive, so code that holds it must not call TEAutoSasl::IsUsingSSPI().
            std::mutex m_lock;
            // Stays null until a start has succeeded, so null tells the next transport to try the
            // start.
            TEAutoSasl* m_instance = nullptr;
            std::int32_t m_pluginMode = TEAutoSasl::PLUGIN_MODE_NONE;
            kelvo_string m_pluginDirectories;
            // Kept in the process-wide state because the library goes on using the table after
            // sasl_client_init returns. It holds only the terminator; the real callbacks belong to
            // each connection.
            sasl_callback_t m_globalCallbacks[1]{{SASL_CB_LIST_END, nullptr, nullptr}};
        };

        SaslProcessState& SaslState()
        {
            // The language makes this first-use initialization thread-safe, so m_lock need not
            // exist beforehand to protect its own creation.
            static SaslProcessState* s_state = new SaslProcessState();
            return *s_state;
        }

        void* SaslMutexAlloc()
        {
            // Both failures, no memory and a failed init, end in a null result, which tells the
            // library that no mutex could be made. The block is freed by SaslMutexFree with the
            // matching std::free.
            auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
            if ((nullptr != mutex) && (0 != pthread_mutex_init(mutex, nullptr)))
            {
                std::free(mutex);
                return nullptr;
            }
            return mutex;
        }

        int SaslMutexLock(void* in_mutex)
        {
            // The library expects its own result codes, so a pthread error number is not passed
            // through but becomes SASL_FAIL.
            return (0 == pthread_mutex_lock(static_cast<pthread_mutex_t*>(in_mutex))) ? SASL_OK : SASL_FAIL;
        }

        int SaslMutexUnlock(void* in_mutex)
        {
            return (0 == pthread_mutex_unlock(static_cast<pthread_mutex_t*>(in_mutex))) ? SASL_OK : SASL_FAIL;
        }

        void SaslMutexFree(void* in_mutex)
        {
            if (nullptr != in_mutex)
            {
                pthread_mutex_destroy(static_cast<pthread_mutex_t*>(in_mutex));
                std::free(in_mutex);
            }
        }

        /// A callback in the library's generic procedure type (through the generic function
        /// type, which converts to and from every other).
        template <typename Procedure>
        int (*ToSaslProcedure(Procedure in_procedure))()
        {
            return reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(in_procedure));
        }

        /// Points the library's result at a setting text.
        int AnswerOption(const kelvo_string& in_value, const char** out_result, unsigned* out_length)
        {
            *out_result = in_value.c_str();
            *out_length = static_cast<unsigned>(in_value.size());
            // The result points into in_value and is not a copy, so the argument must be an object
            // that lives on after the call, such as a member of the settings, never a temporary
            // string.
            return SASL_OK;
        }

        // Serves the fixed answers. They are string literals, so the pointer stays valid for the
        // whole process; "Upper" is reported with length 5, without the terminator.
        int AnswerOption(const char* in_value, const char** out_result, unsigned* out_length)
        {
            *out_result = in_value;
            *out_length = static_cast<unsigned>(std::strlen(in_value));
            return SASL_OK;
        }
    }

    // TEAutoSasl -----------------------------------------------------------------------------

    void TEAutoSasl::InstallSaslMutexes()
    {
        // Runs once even when several threads arrive together. A later change would hand mutexes
        // made by one set of functions to another set that did not make them.
        static std::once_flag s_once;
        std::call_once(s_once, [] { sasl_set_mutex(&SaslMutexAlloc, &SaslMutexLock, &SaslMutexUnlock, &SaslMutexFree); });
    }

    TEAutoSasl::TEAutoSasl(const TESettings& in_settings, Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS);
        SaslProcessState& state = SaslState();

        state.m_pluginDirectories = Support::KelvoSettingReader::ReadSetting(SASL_PLUGIN_DIR_KEY);
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS, "sasl plugins dirs: %s",
                        state.m_pluginDirectories.c_str());

        if (state.m_pluginDirectories.empty())
        {
            const bool isMITInstalled = TEUtils::IsMITKerberosInstalled();
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS, "Is MIT Kerberos installed: %s",
                            isMITInstalled ? "true" : "false");
            // Either reason alone selects the SSPI mode: with the SSPI-only setting on, an
            // installed MIT Kerberos makes no difference.
            if (in_settings.m_isUseOnlySSPI || !isMITInstalled)
            {
                m_isUsingSSPI = true;
                state.m_pluginMode = PLUGIN_MODE_SSPI;
                KELVO_LOG_INFO(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS, "%s",
                               "The SSPI Kerberos plug-in was chosen; this platform has none, so Kerberos goes "
                               "through the system's GSSAPI plug-in.");
            }
            else
            {
                state.m_pluginMode = PLUGIN_MODE_GSSAPI;
            }
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS, "%s",
                            "sasl plugins come from the system's plug-in folder");
        }
        else
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS, "use custom plugins: %d", 1);
            // Must come before sasl_client_init below, which loads the plug-ins from the path in
            // force at that moment.
            sasl_set_path(SASL_PATH_TYPE_PLUGIN, state.m_pluginDirectories.data());
        }

        if (in_settings.m_isUseOnlySSPI && (PLUGIN_MODE_GSSAPI == state.m_pluginMode))
        {
            ThrowTEError(u"TESaslKrbPluginError", {"saslSSPI", "saslGSSAPI"});
        }

        // The library already makes mutexes while it starts, so its mutex functions have to be in
        // place before sasl_client_init.
        InstallSaslMutexes();
        state.m_globalCallbacks[0] = sasl_callback_t{SASL_CB_LIST_END, nullptr, nullptr};
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS, "%s", "callback set");

        const int result = sasl_client_init(state.m_globalCallbacks);
        if (SASL_OK != result)
        {
            // The failed start is undone before the error is raised. The exception also leaves
            // m_instance null, so the next transport runs this constructor again.
            sasl_client_done();
            const char* text = sasl_errstring(result, nullptr, nullptr);
            ThrowTEError(u"TEFailedInitializeSaslClientLib", {(nullptr == text) ? kelvo_string() : kelvo_string(text)});
        }
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, AUTO_SASL_LOG_CLASS, "%s", "Sasl inited");
    }

    bool TEAutoSasl::IsUsingSSPI()
    {
        // Takes the process-wide lock, so a call waits while another thread is still starting the
        // library and then sees the finished choice.
        SaslProcessState& state = SaslState();
        std::lock_guard<std::mutex> lock(state.m_lock);
        return PLUGIN_MODE_SSPI == state.m_pluginMode;
    }

    // Callbacks -----------------------------------------------------------------------------

    int SaslLoggingCallback(void* in_context, int in_level, const char* in_message)
    {
        auto* logger = static_cast<Support::ILogger*>(in_context);
        // A missing logger counts as success, even with a null message, so that a connection
        // without logging is not disturbed. This test must stay ahead of the message test.
        if (nullptr == logger)
        {
            return SASL_OK;
        }
        if (nullptr == in_message)
        {
            return SASL_BADPARAM;
        }
        switch (in_level)
        {
        case SASL_LOG_ERR:
            // The message is passed as an argument to "%s" and not as the format itself, so a
            // percent sign in text from the library or a plug-in is not read as a conversion.
            logger->LogError(TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "SaslLoggingCallback", "%s", in_message);
            break;
        case SASL_LOG_NOTE:
            logger->LogInfo(TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "SaslLoggingCallback", "%s", in_message);
            break;
        case SASL_LOG_PASS:
            // Password traces never reach a log.
            break;
        // Warnings and authentication failures (SASL_LOG_WARN, SASL_LOG_FAIL) also land here, so
        // they show only at debug level.
        default:
            logger->LogDebug(TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "SaslLoggingCallback", "%s", in_message);
            break;
        }
        return SASL_OK;
    }

    int SaslAuthNameCallback(void* in_context, int in_id, const char** out_result, unsigned* out_length)
    {
        if ((nullptr == out_result) || (SASL_CB_AUTHNAME != in_id) || (nullptr == in_context))
        {
            return SASL_BADPARAM;
        }
        const auto* name = static_cast<const kelvo_string*>(in_context);
        *out_result = name->c_str();
        // The length is optional for the caller; the text is terminated, so the name can be used
        // without it.
        if (nullptr != out_length)
        {
            *out_length = static_cast<unsigned>(name->size());
        }
        return SASL_OK;
    }

    int SaslRealmCallback(void* in_context, int in_id, const char**, const char** out_result)
    {
        // This callback type has no length output, so the realm is handed over as terminated text
        // that stays owned by the settings.
        if ((SASL_CB_GETREALM != in_id) || (nullptr == out_result) || (nullptr == in_context))
        {
            return SASL_FAIL;
        }
        *out_result = static_cast<const kelvo_string*>(in_context)->c_str();
        return SASL_OK;
    }

    // Hands out the transport's own block, not a copy: the library must not free it, and after
    // WipePassword() the same pointer shows a password of length 0.
    int SaslPasswordCallback(sasl_conn_t*, void* in_context, int in_id, sasl_secret_t** out_secret)
    {
        if ((SASL_CB_PASS != in_id) || (nullptr == out_secret))
        {
            return SASL_FAIL;
        }
        *out_secret = static_cast<sasl_secret_t*>(in_context);
        return SASL_OK;
    }

    int SaslGetOptionCallback(
        void* in_context,
        const char* in_pluginName,
        const char* in_option,
        const char** out_result,
        unsigned* out_length)
    {
        if ((nullptr == in_context) || (nullptr == in_pluginName) || (nullptr == in_option) || (nullptr == out_result) ||
            (nullptr == out_length))
        {
            return SASL_BADPARAM;
        }
        *out_result = nullptr;
        *out_length = 0;
        // The outputs are cleared before this test, so a caller that ignores the result code still
        // finds null and 0. The comparison is case-sensitive.
        if (0 != std::strcmp(in_pluginName, "GSSAPI"))
        {
            return SASL_BADPARAM;
        }

        const auto* settings = static_cast<const TESettings*>(in_context);
        const kelvo_string option(in_option);
        if ("ADUserNameCase" == option)
        {
            // The unchanged mode is expressed by giving no value: the result stays null with
            // SASL_OK. Of the other modes, 1 answers "Upper" and every remaining number, 0
            // included, answers "Lower".
            if (KRB_AD_USER_NAME_UNCHANGED == settings->m_krbADUserNameCase)
            {
                return SASL_OK;
            }
            return AnswerOption((KRB_AD_USER_NAME_UPPER == settings->m_krbADUserNameCase) ? "Upper" : "Lower",
                                out_result, out_length);
        }
        if ("ServicePrincipalCanonicalization" == option)
        {
            return AnswerOption(settings->m_canonicalizePrincipalFqdn ? "1" : "0", out_result, out_length);
        }
        if ("KrbSpnRdns" == option)
        {
            return AnswerOption(settings->m_krbSpnRdns ? "1" : "0", out_result, out_length);
        }
        if ("MaxOutputTokenBuffSize" == option)
        {
            return AnswerOption(settings->m_sspiMaxOutputTokenBufferSize, out_result, out_length);
        }
        if ("InitOutputTokenBuffSize" == option)
        {
            return AnswerOption(settings->m_sspiInitOutputTokenBufferSize, out_result, out_length);
        }
        if ("OutputTokenBuffSizeInc" == option)
        {
            return AnswerOption(settings->m_sspiOutputTokenBufferSizeIncrement, out_result, out_length);
        }
        // An option not listed above is no error: the caller gets SASL_OK with a null result,
        // meaning that nothing is configured for it.
        return SASL_OK;
    }

    // TETSaslClientTransport ----------------------------------------------------------------

    TETSaslClientTransport::TETSaslClientTransport(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TESettings& in_settings,
        const kelvo_string& in_host,
        Support::ILogger* in_logger) :
        TSaslClientTransport(nullptr, std::move(in_transport), in_settings.m_saslTransportBufSize),
        m_logger(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS);
        KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "sasl auth mech: %d", in_settings.m_saslAuthMech);

        const std::int32_t mechanism = in_settings.m_saslAuthMech;
        // Has to precede each use of the number as an index into SaslMechanismNames. Only 0, 1 and
        // 2 pass; -1 or 3 raises the error with the number as its text.
        if ((mechanism < SASL_MECH_KERBEROS) || (mechanism > SASL_MECH_MAPR))
        {
            ThrowTEError(u"TEUnsupportedSaslMech", {std::to_string(mechanism)});
        }
        if ((SASL_MECH_MAPR == mechanism) && Support::KelvoSettingReader::ReadSetting(SASL_PLUGIN_DIR_KEY).empty())
        {
            // The system has no plug-in for it; only a configured plug-in folder could.
            ThrowTEError(u"TEUnsupportedSaslMech", {SaslMechanismNames[mechanism]});
        }

        {
            SaslProcessState& state = SaslState();
            // The lock covers both the test and the creation, so two first connections on
            // different threads cannot both start the library. The scope ends before the callbacks
            // are built, which touches only this object.
            std::lock_guard<std::mutex> lock(state.m_lock);
            if (nullptr != state.m_instance)
            {
                KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "%s",
                                "The SASL layer had already been initialized by a previous connection attempt.");
            }
            else
            {
                KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "%s", "Initializing the SASL layer.");
                state.m_instance = new TEAutoSasl(in_settings, m_logger);
            }
            // Asks the instance directly; the static IsUsingSSPI() would lock the mutex this
            // thread already holds.
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "Using SSPI: %s",
                            state.m_instance->IsSSPI() ? "true" : "false");
        }

        // The logger is stored as a bare pointer in the table, so it must live as long as the SASL
        // client can still write log messages.
        AddCallback(SASL_CB_LOG, ToSaslProcedure(&SaslLoggingCallback), m_logger, "SASL_CB_LOG added");
        void* settings = const_cast<TESettings*>(&in_settings);
        if (SASL_MECH_KERBEROS == mechanism)
        {
            // An empty service name or realm gets no entry at all, so the library sees that no
            // such callback is offered instead of receiving an empty answer.
            if (!in_settings.m_krbServiceName.empty())
            {
                AddCallback(SASL_CB_AUTHNAME, ToSaslProcedure(&SaslAuthNameCallback),
                            const_cast<kelvo_string*>(&in_settings.m_krbServiceName), "SASL_CB_AUTHNAME added");
            }
            if (!in_settings.m_krbRealm.empty())
            {
                AddCallback(SASL_CB_GETREALM, ToSaslProcedure(&SaslRealmCallback),
                            const_cast<kelvo_string*>(&in_settings.m_krbRealm), "SASL_CB_GETREALM added");
            }
            AddCallback(SASL_CB_GETOPT, ToSaslProcedure(&SaslGetOptionCallback), settings,
                        "SASL_CB_GETOPT added");
        }
        else if (SASL_MECH_PLAIN == mechanism)
        {
            // Only a warning: the connection goes on, and the password's protection is left to the
            // network.
            if (!in_settings.m_sslSettings.m_enableSSL)
            {
                KELVO_LOG_WARNING(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "%s",
                                  "PLAIN authentication without TLS sends the password to the server in the clear.");
            }
            AddCallback(SASL_CB_AUTHNAME, ToSaslProcedure(&SaslAuthNameCallback),
                        const_cast<kelvo_string*>(&in_settings.m_uid), "SASL_CB_AUTHNAME added");
            const std::size_t length = in_settings.m_pwd.size();
            // The structure ends in a data array that runs on past its declared size, so header,
            // password and terminator share one block. It comes from malloc because
            // PasswordBlockDeleter releases it with free.
            m_password.reset(static_cast<sasl_secret_t*>(std::malloc(sizeof(sasl_secret_t) + length + 1)));
            if (!m_password)
            {
                throw std::bad_alloc();
            }
            // The length leaves out the terminator written below, and it is also the number of
            // bytes that the later wipes overwrite. An empty password gives length 0 and just the
            // terminator.
            m_password->len = length;
            std::memcpy(m_password->data, in_settings.m_pwd.data(), length);
            m_password->data[length] = '\0';
            AddCallback(SASL_CB_PASS, ToSaslProcedure(&SaslPasswordCallback), m_password.get(),
                        "SASL_CB_PASS added");
        }
        else
        {
            // An entry without a procedure: the library reports that it needs interaction for the
            // password instead of calling back.
            AddCallback(SASL_CB_PASS, nullptr, nullptr, "SASL_CB_PASS added");
        }
        AddCallback(SASL_CB_LIST_END, nullptr, nullptr, "SASL_CB_LIST_END added");

        const std::map<std::string, std::string> properties{
            {"DelegateKrbCreds", in_settings.m_isDelegateKrbCreds ? "1" : "0"}};
        const kelvo_string principalHost = TEUtils::DeriveKerberosHostFQDN(in_host, in_settings.m_krbHostFQDN, m_logger);
        // The base class was given a null client because the table did not exist yet. The client
        // is made only now, when the table is complete with its terminator; if this raises,
        // m_password is still wiped and freed as a finished member.
        m_sasl = std::make_shared<sasl::TSaslClient>(SaslMechanismNames[mechanism], in_settings.m_krbServiceName,
                                                     principalHost, properties, m_callbacks);
        KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "%s", "+++++ exit +++++");
    }

    // m_sasl is inherited, so without the explicit reset it would be released only after this
    // class's own members, the password block among them, had been destroyed.
    TETSaslClientTransport::~TETSaslClientTransport()
    {
        // The SASL connection may still point at the callbacks: it goes first.
        m_sasl.reset();
        m_password.reset();
    }

    void TETSaslClientTransport::PasswordBlockDeleter::operator()(sasl_secret_t* in_block) const noexcept
    {
        // OPENSSL_cleanse is used because a plain memset just before free may be optimized away.
        // After WipePassword() the length is 0, and only the free has an effect.
        OPENSSL_cleanse(in_block->data, in_block->len);
        std::free(in_block);
    }

    void TETSaslClientTransport::AddCallback(
        unsigned long in_id,
        int (*in_procedure)(),
        void* in_context,
        const char* in_logText)
    {
        // There is no bounds test here, so MAX_CALLBACKS must cover the longest path. That is
        // Kerberos with a name and a realm: log, name, realm, options and terminator, exactly 5.
        // PLAIN uses 4 entries, and the remaining mechanism uses 3.
        m_callbacks[m_callbackCount++] = sasl_callback_t{in_id, in_procedure, in_context};
        KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SASL_TRANSPORT_LOG_CLASS, "%s", in_logText);
    }

    void TETSaslClientTransport::WipePassword() noexcept
    {
        // Mechanisms other than PLAIN have no block. The block is not freed here because the
        // callback table still holds its address.
        if (m_password)
        {
            OPENSSL_cleanse(m_password->data, m_password->len);
            m_password->len = 0;
        }
    }

    void TETSaslClientTransport::open()
    {
        // A local object does the wiping so that it happens on each way out, also when the handler
        // below raises a new error. Another PLAIN attempt needs a new transport, since the
        // password is gone afterwards.
        struct PasswordWipe
        {
            TETSaslClientTransport& m_transport;
            ~PasswordWipe()
            {
                m_transport.WipePassword();
            }
        } wipe{*this};

        try
        {
            TSaslClientTransport::open();
        }
        catch (const apache::thrift::transport::TTransportException& exception)
        {
            // The whole text is compared, not just its beginning: a message that carries more
            // after the colon and space goes on unchanged through the rethrow below.
            if (0 == std::strcmp(exception.what(), SASL_PEER_FAILURE))
            {
                ThrowTEError(u"TEAuthError", {}, Support::DIAG_INVALID_AUTH_SPEC);
            }
            throw;
        }
    }
}
