/*
 * Builds one OpenSSL context from the TLS settings and hands it to the sockets it creates, so
 * certificates, key, trust store and protocol limits are loaded once and shared by those
 * connections. The constructor first enters a process-wide count of live factories under a lock,
 * then loads the files and verification rules outside that lock; the destructor leaves the count.
 * Changes to role, access manager, ciphers or peer verification belong before CreateSocket,
 * because a socket receives its role and access manager at creation and OpenSSL copies context
 * settings into a connection when that is made. Load failures surface as exceptions carrying
 * OpenSSL's reasons, which is why the error queue is emptied before such calls.
 */
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocketFactory.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include "Support/Assertions.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/SSL/DSSSLUtils.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/AccessManager.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLDebugSocket.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocket.h"

namespace apache::thrift::transport
{
    using Kelvo::ThriftExtension::TEUtils;

    namespace
    {
        /// The process-wide OpenSSL start-up state; never destroyed.
        struct SslFactoryProcessState
        {
            // Guards both fields below. It is not recursive, so no code path may take it while
            // already holding it.
            std::mutex m_mutex;
            // Counts factories whose constructor has entered and not failed. Going from 0 to 1
            // triggers the start-up work, and falling back to 0 resets m_initialized: with two
            // factories it runs 1, 2, 1, 0, and a third one created afterwards starts up again.
            std::uint64_t m_liveFactories = 0;
            bool m_initialized = false;
        };

        SslFactoryProcessState& SslFactoryState()
        {
            // The pointer is deliberately not freed: a factory destroyed late, during static
            // destruction at process exit, still finds a live mutex. Initialization of a local
            // static is thread-safe, so the first call needs no lock.
            static SslFactoryProcessState* const s_state = new SslFactoryProcessState();
            return *s_state;
        }

        // OpenSSL calls this when it meets an encrypted PEM key. The user data is the factory
        // while LoadPrivateKeyFile runs and null afterwards; with null it returns 0, meaning no
        // password bytes.
        int SslFactoryPasswordCallback(char* out_buffer, int in_size, int, void* in_factory)
        {
            return (nullptr == in_factory) ? 0
                                           : static_cast<TETSSLSocketFactory*>(in_factory)->GetPrivateKeyPassword(out_buffer, in_size);
        }

        // Callers pass the errno they saved directly after the failing call, or 0 where errno says
        // nothing about the failure. It serves as the fallback when OpenSSL queued no error.
        std::string SslFactoryErrors(int in_errno)
        {
            std::string text;
            TETSSLSocket::BuildOpenSslErrors(text, in_errno);
            return text;
        }

        /// "<call>: the <what> "<path>" could not be loaded: <OpenSSL's reasons>".
        std::string SslFactoryFileError(const char* in_call,
                                        const std::string& in_what,
                                        const char* in_path,
                                        int in_errno)
        {
            // The path is escaped and cut at 1024 bytes before it enters the message; a null path
            // prints as an empty name, since building a std::string from null is undefined.
            return std::string(in_call) + ": the " + in_what + " \"" +
                   TETSSLSocket::PrintableText((nullptr == in_path) ? "" : in_path, 1024) +
                   "\" could not be loaded: " + SslFactoryErrors(in_errno);
        }
    }

    // TLS_method negotiates the version and fits both roles, so the same context type serves
    // client and server factories. If the constructor throws, the destructor does not run, and
    // there is nothing to free.
    TESSLContext::TESSLContext() : m_context(SSL_CTX_new(TLS_method()))
    {
        if (nullptr == m_context)
        {
            throw TETSSLException("SSL_CTX_new: " + SslFactoryErrors(0));
        }
    }

    TESSLContext::~TESSLContext()
    {
        // Drops only this object's reference. OpenSSL counts references, so a connection made from
        // the context keeps it alive until that connection is freed.
        SSL_CTX_free(m_context);
    }

    TETSSLSocketFactory::TETSSLSocketFactory(Kelvo::ThriftExtension::TESettings& in_settings) : m_settings(in_settings)
    {
        Kelvo::DriverSupport::DSSSLSettings& ssl = m_settings.m_sslSettings;
        {
            SslFactoryProcessState& state = SslFactoryState();
            std::lock_guard<std::mutex> lock(state.m_mutex);
            // Runs for the first live factory only, under the lock, so a second thread
            // constructing a factory waits until the library is ready.
            if (0 == state.m_liveFactories)
            {
                if (!state.m_initialized)
                {
                    state.m_initialized = true;
                    OPENSSL_init_ssl(0, nullptr);
                    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
                }
                RAND_poll();
            }
            ++state.m_liveFactories;
            try
            {
                m_context = std::make_shared<TESSLContext>();
            }
            catch (...)
            {
                // A constructor that throws gets no destructor call, so the count has to be given
                // back by hand. The lock is still held here.
                --state.m_liveFactories;
                throw;
            }
            // The minimum version only ever switches protocols off; the security level of
            // OpenSSL stays as it is.
            const std::uint32_t options = Kelvo::DriverSupport::DSSSLHelperMethods::GetMinTlsOptions(ssl.m_minTlsVersion);
            if (0 != options)
            {
                SSL_CTX_set_options(m_context->Get(), options);
            }
            // With auto-retry a blocking read carries on after a record without application data,
            // such as a TLS 1.3 session ticket, instead of returning early with a request to try
            // again.
            SSL_CTX_set_mode(m_context->Get(), SSL_MODE_AUTO_RETRY);
            // SSL_CTX_set_options adds bits and clears none, so this comes on top of the
            // minimum-version options set above.
            SSL_CTX_set_options(m_context->Get(), SSL_OP_NO_SSLv3);
        }
        // The lock above is released by now, so slow file reads do not hold up other factories,
        // and the handler below can take the mutex again without deadlock.
        try
        {
            if (ssl.m_twoWaySsl)
            {
                // The certificate goes in before the key: OpenSSL then compares the key with the
                // loaded certificate, and a mismatched pair fails here rather than in a later
                // handshake.
                LoadCertificateChainFile(ssl.m_clientCertFile.c_str());
                LoadPrivateKeyFile(ssl.m_clientPrivateKeyFile.c_str());
            }
            // SSL_VERIFY_PEER makes a client abort the handshake when the server's certificate is
            // refused. The other two flags have an effect only in the server role.
            SSL_CTX_set_verify(m_context->Get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT | SSL_VERIFY_CLIENT_ONCE,
                               nullptr);
            if (!ssl.m_useSystemTrustStore)
            {
                LoadTrustedCertificatesFile(ssl.m_trustedCaCertsPemFile);
            }
            Kelvo::DriverSupport::DSSSLUtils::ConfigureCertificateVerification(ssl, m_context->Get());
        }
        catch (...)
        {
            // Undoes the increment made in the first block, for the same reason as there: the
            // destructor will not run. Without it the count would never return to 0.
            SslFactoryProcessState& state = SslFactoryState();
            std::lock_guard<std::mutex> lock(state.m_mutex);
            --state.m_liveFactories;
            throw;
        }
    }

    TETSSLSocketFactory::~TETSSLSocketFactory()
    {
        SslFactoryProcessState& state = SslFactoryState();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        // The decrement happens first and unconditionally; only the last factory resets the flag
        // and empties the calling thread's error queue.
        if ((0 == --state.m_liveFactories) && state.m_initialized)
        {
            state.m_initialized = false;
            ERR_clear_error();
        }
    }

    std::uint64_t TETSSLSocketFactory::GetLiveFactoryCount()
    {
        SslFactoryProcessState& state = SslFactoryState();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        return state.m_liveFactories;
    }

    // Chooses the socket type. Error emulation wins over debug logging when both are enabled, and
    // both need a logger because their constructors take it by reference; with a null logger a
    // plain socket results whatever the settings say.
    std::shared_ptr<TETSSLSocket> TETSSLSocketFactory::CreateSocket(
        const std::string& in_host,
        int in_port,
        Kelvo::Support::ILogger* in_log)
    {
        std::shared_ptr<TETSSLSocket> socket;
        if ((nullptr != in_log) && m_settings.m_testClientSettings.m_isEnableSslErrorEmulation)
        {
            socket = std::make_shared<TETSSLErrorEmulationSocket>(m_context, in_host, in_port, m_settings, *in_log);
        }
        else if ((nullptr != in_log) && m_settings.m_isEnableDebugLogging)
        {
            socket = std::make_shared<TETSSLDebugSocket>(m_context, in_host, in_port, m_settings, *in_log);
        }
        else
        {
            socket = std::make_shared<TETSSLSocket>(m_context, in_host, in_port, m_settings);
        }
        SetUpSocket(*socket);
        return socket;
    }

    void TETSSLSocketFactory::SetUpSocket(TETSSLSocket& io_socket)
    {
        io_socket.SetServer(IsServer());
        std::lock_guard<std::mutex> lock(m_accessManagerMutex);
        // The default access manager is created on the first client socket and reused for later
        // ones. A server gets none unless SetAccessManager supplied it. The mutex keeps two
        // threads from each creating one.
        if (!m_accessManager && !IsServer())
        {
            m_accessManager = std::make_shared<TEDefaultClientAccessManager>(m_settings);
        }
        if (m_accessManager)
        {
            io_socket.SetAccessManager(m_accessManager);
        }
    }

    void TETSSLSocketFactory::SetCipherList(const std::string& in_ciphers)
    {
        // Leftovers from earlier calls on this thread must go first, as the check below treats a
        // non-empty queue as a failure of this call.
        ERR_clear_error();
        const int result = SSL_CTX_set_cipher_list(m_context->Get(), in_ciphers.c_str());
        if (0 != ERR_peek_error())
        {
            throw TETSSLException("SSL_CTX_set_cipher_list: " + SslFactoryErrors(0));
        }
        // Covers a refusal for which OpenSSL queued no error, which the check above cannot see.
        if (0 == result)
        {
            throw TETSSLException("None of specified ciphers are supported");
        }
    }

    void TETSSLSocketFactory::SetPeerVerificationRequired(bool in_required)
    {
        // Changes the shared context, so it reaches connections created from it afterwards;
        // existing ones keep the mode they copied.
        SSL_CTX_set_verify(m_context->Get(),
                           in_required ? (SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT | SSL_VERIFY_CLIENT_ONCE)
                                       : SSL_VERIFY_NONE,
                           nullptr);
    }

    void TETSSLSocketFactory::loadCertificateChain(const char* in_path, const char* in_format)
    {
        if ((nullptr == in_path) || (nullptr == in_format))
        {
            throw TTransportException(TTransportException::BAD_ARGS,
                                      "loadCertificateChain: either <path> or <format> is NULL");
        }
        // The comparison is exact and case-sensitive: "PEM" passes, "pem" throws.
        if (0 != std::strcmp(in_format, "PEM"))
        {
            throw TETSSLException(std::string("Unsupported certificate format: ") + in_format);
        }
        LoadCertificateChainFile(in_path);
    }

    void TETSSLSocketFactory::loadPrivateKey(const char* in_path, const char* in_format)
    {
        if ((nullptr == in_path) || (nullptr == in_format))
        {
            throw TTransportException(TTransportException::BAD_ARGS, "loadPrivateKey: either <path> or <format> is NULL");
        }
        if (0 == std::strcmp(in_format, "PEM"))
        {
            LoadPrivateKeyFile(in_path);
        }
    }

    void TETSSLSocketFactory::loadTrustedCertificates(const char* in_path)
    {
        if (nullptr == in_path)
        {
            throw TTransportException(TTransportException::BAD_ARGS, "loadTrustedCertificates: <path> is NULL");
        }
        LoadTrustedCertificatesFile(in_path);
    }

    void TETSSLSocketFactory::SeedRandom()
    {
        RAND_poll();
    }

    bool TETSSLSocketFactory::IsServer() const
    {
        return m_isServer;
    }

    void TETSSLSocketFactory::SetServer(bool in_isServer)
    {
        m_isServer = in_isServer;
    }

    void TETSSLSocketFactory::SetAccessManager(std::shared_ptr<AccessManager> in_accessManager)
    {
        std::lock_guard<std::mutex> lock(m_accessManagerMutex);
        // Affects sockets set up from now on; earlier ones keep the manager they were given.
        // Passing null makes the next client socket create the default again.
        m_accessManager = std::move(in_accessManager);
    }

    int TETSSLSocketFactory::GetPrivateKeyPassword(char* out_buffer, int in_size)
    {
        const std::string& password = m_settings.m_sslSettings.m_clientPrivateKeyPassword;
        if ((nullptr == out_buffer) || (in_size <= 0))
        {
            return 0;
        }
        // The minimum is taken as size_t before narrowing, so the result fits an int and never
        // exceeds the buffer. A 12-byte password with a 1024-byte buffer copies 12 bytes and
        // returns 12; no terminator is written, as OpenSSL relies on the returned length.
        const int length = static_cast<int>(std::min<std::size_t>(password.size(), static_cast<std::size_t>(in_size)));
        std::memcpy(out_buffer, password.data(), static_cast<std::size_t>(length));
        return length;
    }

    void TETSSLSocketFactory::LoadCertificateChainFile(const char* in_path)
    {
        ERR_clear_error();
        // Zeroed so that a stale errno from unrelated work is not reported as the reason for this
        // failure.
        errno = 0;
        if (1 != SSL_CTX_use_certificate_chain_file(m_context->Get(), in_path))
        {
            // Saved at once, because the string building that follows can overwrite errno.
            const int error = errno;
            const char* const what = IsServer() ? "certificate file" : "client certificate file";
            throw TETSSLException(SslFactoryFileError("SSL_CTX_use_certificate_chain_file", what, in_path, error));
        }
    }

    void TETSSLSocketFactory::LoadPrivateKeyFile(const char* in_path)
    {
        // The callback and its user data must be in place before the key file is read, since
        // OpenSSL asks for the password during that call.
        SSL_CTX_set_default_passwd_cb(m_context->Get(), &SslFactoryPasswordCallback);
        SSL_CTX_set_default_passwd_cb_userdata(m_context->Get(), this);
        ERR_clear_error();
        errno = 0;
        const int result = SSL_CTX_use_PrivateKey_file(m_context->Get(), in_path, SSL_FILETYPE_PEM);
        // The factory may move; the key is loaded, so the callback has no more use.
        SSL_CTX_set_default_passwd_cb_userdata(m_context->Get(), nullptr);
        if (1 != result)
        {
            const int error = errno;
            const char* const what = IsServer() ? "private key file" : "client private key file";
            throw TETSSLException(SslFactoryFileError("SSL_CTX_use_PrivateKey_file", what, in_path, error));
        }
    }

    void TETSSLSocketFactory::LoadTrustedCertificatesFile(const std::string& in_path)
    {
        // No "TrustedCerts" and no bundle beside the library: the settings reader logged that
        // the system CA bundle is used, and the result-file, sign-in and telemetry roads use
        // it too, so the server is verified against the system's store here as well.
        if (in_path.empty())
        {
            ERR_clear_error();
            if (1 != SSL_CTX_set_default_verify_paths(m_context->Get()))
            {
                TEUtils::ThrowSSLException("SSL_CTX_set_default_verify_paths: the system's trusted certificate "
                                           "authorities could not be loaded: " + SslFactoryErrors(0),
                                           "DSCaCertsFileLoadError", m_settings);
            }
            return;
        }
        ERR_clear_error();
        errno = 0;
        // The null argument means no certificate directory, just this file. Certificates are added
        // to the context's store, so loading a second file extends the trusted set rather than
        // replacing it.
        if (1 != SSL_CTX_load_verify_locations(m_context->Get(), in_path.c_str(), nullptr))
        {
            const int error = errno;
            const std::string text = SslFactoryFileError(
                "SSL_CTX_load_verify_locations", "file of trusted certificate authorities", in_path.c_str(), error);
            TEUtils::ThrowSSLException(text, "DSCaCertsFileLoadError", m_settings);
        }
    }
}
