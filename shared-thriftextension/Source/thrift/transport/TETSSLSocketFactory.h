#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <openssl/types.h>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    class TESettings;
}

namespace apache::thrift::transport
{
    class AccessManager;
    class TETSSLSocket;

    /// Owns one OpenSSL client context; shared by the factory and every socket made from it.
    class TESSLContext
    {
    public:
        TESSLContext();
        virtual ~TESSLContext();

        TESSLContext(const TESSLContext&) = delete;
        TESSLContext& operator=(const TESSLContext&) = delete;

        SSL_CTX* Get() const noexcept
        {
            return m_context;
        }

    private:
        SSL_CTX* m_context;
    };

    /// Turns the TLS settings of one connection into an OpenSSL client context (minimum
    /// version, client certificate, trust and revocation checks) and makes the TLS sockets
    /// from it. The settings are not owned and outlive the factory and its sockets. Sockets
    /// may be made on several threads at once.
    class TETSSLSocketFactory
    {
    public:
        /// Raises TETSSLException when the context cannot be made or a file cannot be used.
        explicit TETSSLSocketFactory(Kelvo::ThriftExtension::TESettings& in_settings);
        virtual ~TETSSLSocketFactory();

        TETSSLSocketFactory(const TETSSLSocketFactory&) = delete;
        TETSSLSocketFactory& operator=(const TETSSLSocketFactory&) = delete;

        /// A socket for the host, not opened: with a logger the error-emulation socket when
        /// the test settings ask for it, else the debug socket when debug logging is on;
        /// otherwise (and always without a logger) the plain TLS socket.
        virtual std::shared_ptr<TETSSLSocket> CreateSocket(
            const std::string& in_host,
            int in_port,
            Kelvo::Support::ILogger* in_log);

        virtual void SetCipherList(const std::string& in_ciphers);
        virtual void SetPeerVerificationRequired(bool in_required);
        virtual void loadCertificateChain(const char* in_path, const char* in_format = "PEM");
        virtual void loadPrivateKey(const char* in_path, const char* in_format = "PEM");
        virtual void loadTrustedCertificates(const char* in_path);
        virtual void SeedRandom();
        virtual bool IsServer() const;
        virtual void SetServer(bool in_isServer);
        virtual void SetAccessManager(std::shared_ptr<AccessManager> in_accessManager);

        /// The client key's password, cut to in_size bytes; its length.
        virtual int GetPrivateKeyPassword(char* out_buffer, int in_size);

        /// The context shared by the sockets.
        const std::shared_ptr<TESSLContext>& GetContext() const
        {
            return m_context;
        }

        /// The number of factories alive in the process.
        static std::uint64_t GetLiveFactoryCount();

    protected:
        /// Gives the socket the factory's server flag and access manager.
        void SetUpSocket(TETSSLSocket& io_socket);

        std::shared_ptr<TESSLContext> m_context;
        Kelvo::ThriftExtension::TESettings& m_settings;

    private:
        void LoadCertificateChainFile(const char* in_path);
        void LoadPrivateKeyFile(const char* in_path);
        /// Loads the trusted CA bundle; an empty path loads the system's store (OpenSSL's
        /// default file and folder, which SSL_CERT_FILE and SSL_CERT_DIR override). A file
        /// that cannot be loaded raises "DSCaCertsFileLoadError", its text naming the file.
        void LoadTrustedCertificatesFile(const std::string& in_path);

        bool m_isServer = false;
        /// Guards m_accessManager, made by the first socket.
        std::mutex m_accessManagerMutex;
        std::shared_ptr<AccessManager> m_accessManager;
    };
}
