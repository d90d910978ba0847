// Each test links one third-party dependency and makes it do real work: a failure here
// means the machine's toolchain or install is broken, not the driver.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Thrift
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include "smoke_types.h"

// Arrow
#include <arrow/api.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/reader.h>
#include <arrow/ipc/writer.h>

// ICU
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

// The rest
#include <boost/filesystem.hpp>
#include <boost/regex.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_generators.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <curl/curl.h>
#include <expat.h>
#include <fast_float/fast_float.h>
#include <gssapi/gssapi.h>
#include <jwt.h>
#include <lz4frame.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sasl/sasl.h>
#include <sql.h>
#include <sqlext.h>

TEST(DependencySmoke, ThriftBinaryProtocolRoundTrip)
{
    using namespace apache::thrift;
    // One in-memory transport backs both directions: `out` is written to it, and `in` then
    // consumes the same bytes from the front through the same protocol object. No socket or flush
    // is involved.
    auto buffer = std::make_shared<transport::TMemoryBuffer>();
    protocol::TBinaryProtocol proto(buffer);

    kelvo_smoke::SmokeRecord out;
    out.id = 42;
    // The generated setter assigns the value and also raises `__isset.name`, the flag checked on
    // the decoded record at the end.
    out.__set_name("caf\xC3\xA9");
    // `1LL << 40` is 1099511627776, too wide for 32 bits, so a truncated integer would show up in
    // the comparison.
    out.values = {1, -2, 1LL << 40};
    // The explicit length 3 matters because the blob starts with a NUL byte; without it the string
    // would be built empty.
    out.blob = std::string("\x00\x01\xFF", 3);
    out.write(&proto);

    kelvo_smoke::SmokeRecord in;
    in.read(&proto);
    EXPECT_EQ(in, out);
    EXPECT_TRUE(in.__isset.name);
}

TEST(DependencySmoke, ArrowIpcStreamRoundTrip)
{
    // field() takes and ToString() returns std::string: a libstdc++ ABI mismatch with
    // the wheel would fail to link or crash here.
    auto schema = arrow::schema({arrow::field("id", arrow::int64()), arrow::field("name", arrow::utf8())});
    arrow::Int64Builder ids;
    arrow::StringBuilder names;
    ASSERT_TRUE(ids.AppendValues({1, 2, 3}).ok());
    // The third name is one character but two UTF-8 bytes, so the string offsets have to count
    // bytes, not characters.
    ASSERT_TRUE(names.AppendValues({"a", "bb", "\xC3\xA9"}).ok());
    std::shared_ptr<arrow::Array> idArray, nameArray;
    ASSERT_TRUE(ids.Finish(&idArray).ok());
    ASSERT_TRUE(names.Finish(&nameArray).ok());
    auto batch = arrow::RecordBatch::Make(schema, 3, {idArray, nameArray});

    auto sink = arrow::io::BufferOutputStream::Create().ValueOrDie();
    auto writer = arrow::ipc::MakeStreamWriter(sink, schema).ValueOrDie();
    ASSERT_TRUE(writer->WriteRecordBatch(*batch).ok());
    // Close writes the end-of-stream marker, so it must come before the sink's Finish hands over
    // the bytes.
    ASSERT_TRUE(writer->Close().ok());
    std::shared_ptr<arrow::Buffer> bytes = sink->Finish().ValueOrDie();

    auto options = arrow::ipc::IpcReadOptions::Defaults();
    // Decoded buffers come from Arrow's plain system allocator rather than the default pool, and
    // decoding stays on the calling thread.
    options.memory_pool = arrow::system_memory_pool();
    options.use_threads = false;
    auto source = std::make_shared<arrow::io::BufferReader>(bytes);
    auto reader = arrow::ipc::RecordBatchStreamReader::Open(source, options).ValueOrDie();
    EXPECT_EQ(reader->schema()->ToString(), schema->ToString());
    std::shared_ptr<arrow::RecordBatch> back;
    ASSERT_TRUE(reader->ReadNext(&back).ok());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Equals(*batch));
    EXPECT_EQ(std::static_pointer_cast<arrow::StringArray>(back->column(1))->GetString(2), "\xC3\xA9");
    // Reaching the end of the stream is not an error: the second read returns an OK status and
    // sets `back` to null.
    ASSERT_TRUE(reader->ReadNext(&back).ok());
    EXPECT_EQ(back, nullptr);
}

TEST(DependencySmoke, IcuTranscoding)
{
    // One sample for each UTF-8 length: 1, 2, 3 and 4 bytes, 10 in total. In UTF-16 the first
    // three take one unit each and the last takes two, hence the 5.
    const std::string utf8 = "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // x é € U+1F600
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
    EXPECT_EQ(u.length(), 5);  // the emoji takes a surrogate pair
    std::string back;
    u.toUTF8String(back);
    EXPECT_EQ(back, utf8);

    // ICU functions return at once when `status` already holds a failure, so it must start as
    // U_ZERO_ERROR and can be carried from one call to the next.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cp1252 = ucnv_open("windows-1252", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    char out[16];
    icu::UnicodeString text = icu::UnicodeString::fromUTF8("\xC3\xA9\xE2\x82\xAC");
    // Returns the number of bytes written, here 2. The euro sign becomes 0x80, a mapping that
    // windows-1252 has and ISO-8859-1 lacks, so a wrong converter would be noticed.
    int32_t n = ucnv_fromUChars(cp1252, out, sizeof out, text.getBuffer(), text.length(), &status);
    // Closed before the status check, since a failing ASSERT returns from the test.
    ucnv_close(cp1252);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(std::string(out, n), "\xE9\x80");
}

TEST(DependencySmoke, Lz4FrameRoundTrip)
{
    std::string input;
    // The `i % 17` repeats the same 17 rows, which guarantees the redundancy that the size
    // comparison below relies on.
    for (int i = 0; i < 1000; ++i) input += "row " + std::to_string(i % 17) + ";";
    // The bound is the worst-case frame size for this input, so one compress call is certain to
    // have room. The vector stays that large; `packedSize` holds the real length.
    std::vector<char> packed(LZ4F_compressFrameBound(input.size(), nullptr));
    size_t packedSize = LZ4F_compressFrame(packed.data(), packed.size(), input.data(), input.size(), nullptr);
    ASSERT_FALSE(LZ4F_isError(packedSize));
    EXPECT_LT(packedSize, input.size());

    LZ4F_dctx* dctx = nullptr;
    ASSERT_FALSE(LZ4F_isError(LZ4F_createDecompressionContext(&dctx, LZ4F_VERSION)));
    std::string output(input.size(), '\0');
    // Both sizes work in two directions: going in they give the room and the input available,
    // coming out the bytes produced and consumed.
    size_t dstSize = output.size(), srcSize = packedSize;
    // One call is enough because the output buffer has exactly the original size. A non-zero
    // result means either that more input is expected or an error code, so the check for 0 covers
    // both.
    size_t hint = LZ4F_decompress(dctx, output.data(), &dstSize, packed.data(), &srcSize, nullptr);
    LZ4F_freeDecompressionContext(dctx);
    EXPECT_EQ(hint, 0u);  // frame complete
    EXPECT_EQ(output.substr(0, dstSize), input);
}

TEST(DependencySmoke, RapidJsonParseAndWrite)
{
    rapidjson::Document doc;
    doc.Parse(R"({"access_token":"abc","expires_in":3600,"scopes":["sql","offline_access"]})");
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_STREQ(doc["access_token"].GetString(), "abc");
    EXPECT_EQ(doc["expires_in"].GetInt(), 3600);
    EXPECT_EQ(doc["scopes"].Size(), 2u);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Accept replays the document into the writer as events. Members keep their parsed order and
    // no whitespace is added, so the output can be compared with the input text byte for byte.
    doc.Accept(writer);
    EXPECT_EQ(std::string(buffer.GetString()),
              R"({"access_token":"abc","expires_in":3600,"scopes":["sql","offline_access"]})");
}

TEST(DependencySmoke, JwtSignAndVerify)
{
    const unsigned char key[] = "0123456789abcdef0123456789abcdef";
    jwt_t* token = nullptr;
    ASSERT_EQ(jwt_new(&token), 0);
    ASSERT_EQ(jwt_add_grant(token, "sub", "client-id"), 0);
    // `sizeof key - 1` drops the literal's terminating NUL, leaving 32 key bytes. Signing and
    // decoding must use the same length or the signatures differ.
    ASSERT_EQ(jwt_set_alg(token, JWT_ALG_HS256, key, sizeof key - 1), 0);
    // The encoded string is a separate heap allocation, so it outlives `jwt_free(token)` and is
    // released with `free` at the end of the test.
    char* encoded = jwt_encode_str(token);
    jwt_free(token);
    ASSERT_NE(encoded, nullptr);

    jwt_t* decoded = nullptr;
    EXPECT_EQ(jwt_decode(&decoded, encoded, key, sizeof key - 1), 0);
    ASSERT_NE(decoded, nullptr);
    EXPECT_STREQ(jwt_get_grant(decoded, "sub"), "client-id");
    jwt_free(decoded);

    // Same length as the real key but different bytes, so the decode has to fail on the signature
    // itself.
    const unsigned char wrong[] = "fedcba9876543210fedcba9876543210";
    jwt_t* forged = nullptr;
    EXPECT_NE(jwt_decode(&forged, encoded, wrong, sizeof wrong - 1), 0);
    if (forged) jwt_free(forged);
    free(encoded);
}

TEST(DependencySmoke, FastFloatIsLocaleIndependent)
{
    const char text[] = "3.25e2";
    double value = 0;
    // from_chars works on a range, not a C string: the end pointer leaves out the NUL, giving 6
    // characters. 325 is exactly representable as a double, so the exact comparison below is
    // valid.
    auto result = fast_float::from_chars(text, text + sizeof text - 1, value);
    EXPECT_EQ(result.ec, std::errc());
    EXPECT_EQ(value, 325.0);
}

TEST(DependencySmoke, OpenSslAesGcmRoundTrip)
{
    // 32 bytes is the AES-256 key size, and 12 bytes is GCM's default IV length, so no control
    // call is needed to set it.
    unsigned char key[32], iv[12];
    ASSERT_EQ(RAND_bytes(key, sizeof key), 1);
    ASSERT_EQ(RAND_bytes(iv, sizeof iv), 1);
    const std::string plain = "swap block contents";
    // GCM adds no padding: 19 bytes of plaintext give 19 bytes of ciphertext, and the tag is kept
    // apart.
    std::vector<unsigned char> cipher(plain.size());
    unsigned char tag[16];
    int len = 0;

    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_EncryptInit_ex(enc, EVP_aes_256_gcm(), nullptr, key, iv), 1);
    ASSERT_EQ(EVP_EncryptUpdate(enc, cipher.data(), &len,
                                reinterpret_cast<const unsigned char*>(plain.data()), plain.size()), 1);
    // Final writes no further bytes in GCM mode but completes the tag, so the tag can be fetched
    // only after it. It also overwrites `len`.
    ASSERT_EQ(EVP_EncryptFinal_ex(enc, cipher.data() + len, &len), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(enc, EVP_CTRL_GCM_GET_TAG, sizeof tag, tag), 1);
    EVP_CIPHER_CTX_free(enc);

    // Decrypts the captured ciphertext with the given tag and reports whether it authenticated.
    // `out` is filled either way, because DecryptUpdate yields plaintext before the tag is
    // checked; the return value tells whether it may be used.
    auto decrypt = [&](const unsigned char* useTag, std::string& out) {
        EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
        std::vector<unsigned char> buf(cipher.size());
        int n = 0, m = 0;
        EVP_DecryptInit_ex(dec, EVP_aes_256_gcm(), nullptr, key, iv);
        EVP_DecryptUpdate(dec, buf.data(), &n, cipher.data(), cipher.size());
        // The expected tag must be set before DecryptFinal, which is where it is compared.
        EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(useTag));
        int ok = EVP_DecryptFinal_ex(dec, buf.data() + n, &m);
        EVP_CIPHER_CTX_free(dec);
        out.assign(reinterpret_cast<char*>(buf.data()), n + m);
        return ok == 1;
    };
    std::string back;
    EXPECT_TRUE(decrypt(tag, back));
    EXPECT_EQ(back, plain);
    // Changing a single tag bit, with ciphertext, key and IV untouched, must be enough to make
    // authentication fail.
    tag[0] ^= 1;
    EXPECT_FALSE(decrypt(tag, back));
}

namespace {
// A one-shot HTTP server on a free loopback port.
class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port; getsockname below reads back which one it
        // chose.
        addr.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 1);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, once the socket is listening and the port is known. A client that connects
        // before the thread reaches accept simply waits in the backlog.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        // Waits for Serve to finish before closing the socket it uses. Serve blocks in accept, so
        // a client has to connect before destruction can complete.
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }
    std::string Request() const { return m_request; }

private:
    void Serve()
    {
        int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0) return;
        char buf[4096];
        // TCP may deliver the request in pieces, so reading goes on until the blank line that ends
        // the headers. A closed or failed connection also ends the loop.
        while (m_request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            m_request.append(buf, n);
        }
        // Content-Length 5 matches "hello", and `sizeof reply - 1` keeps the NUL off the wire.
        // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE that would
        // kill the test process.
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        ::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(client);
    }
    int m_fd = -1;
    int m_port = 0;
    std::string m_request;
    std::thread m_thread;
};

// libcurl's write callback, which may run several times for one body. The data is not
// NUL-terminated, and returning anything but the full byte count would abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}
}  // namespace

TEST(DependencySmoke, CurlGetFromLoopback)
{
    std::string body;
    long status = 0;
    {
        LoopbackHttpServer server;
        CURL* curl = curl_easy_init();
        ASSERT_NE(curl, nullptr);
        std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/ping";
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // The "*" bypasses proxies for every host, so a proxy set in the environment cannot divert
        // the loopback request.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        // CURLINFO_RESPONSE_CODE writes a `long`, which fixes the type of `status`, and it must be
        // read before the handle is cleaned up.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        // The destructor joins the server; read what it saw afterwards.
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "hello");
}

TEST(DependencySmoke, CyrusSaslListsMechanisms)
{
    ASSERT_EQ(sasl_client_init(nullptr), SASL_OK);
    const char** mechs = sasl_global_listmech();
    ASSERT_NE(mechs, nullptr);
    bool plain = false;
    // The list ends with a null pointer. Mechanisms are plugins loaded at run time, so linking the
    // library alone does not show that PLAIN is present.
    for (const char** m = mechs; *m; ++m) plain |= std::strcmp(*m, "PLAIN") == 0;
    EXPECT_TRUE(plain) << "the PLAIN plugin (libsasl2-modules) is not installed";

    sasl_conn_t* conn = nullptr;
    EXPECT_EQ(sasl_client_new("hive", "localhost", nullptr, nullptr, nullptr, 0, &conn), SASL_OK);
    sasl_dispose(&conn);
}

TEST(DependencySmoke, GssapiImportsAName)
{
    OM_uint32 minor = 0;
    std::string service = "hive@localhost";
    // The descriptor only points at the string's bytes, so `service` must stay alive and unchanged
    // while it is in use.
    gss_buffer_desc in{service.size(), service.data()};
    gss_name_t name = GSS_C_NO_NAME;
    ASSERT_EQ(gss_import_name(&minor, &in, GSS_C_NT_HOSTBASED_SERVICE, &name), GSS_S_COMPLETE);
    gss_buffer_desc shown{};
    ASSERT_EQ(gss_display_name(&minor, name, &shown, nullptr), GSS_S_COMPLETE);
    EXPECT_EQ(std::string(static_cast<char*>(shown.value), shown.length), service);
    // The library allocated `shown`, so it has to free it; `in` borrows from `service` and is not
    // released.
    gss_release_buffer(&minor, &shown);
    gss_release_name(&minor, &name);
}

TEST(DependencySmoke, ExpatParsesElements)
{
    struct Counts { int elements = 0; std::string lastKey; } counts;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &counts);
    // A lambda without captures converts to the C callback type, so its state travels through the
    // user-data pointer.
    XML_SetStartElementHandler(parser, [](void* user, const XML_Char*, const XML_Char** attrs) {
        auto* c = static_cast<Counts*>(user);
        ++c->elements;
        // Attributes arrive as alternating names and values ending in null, hence the step of 2
        // and the value at `i + 1`.
        for (int i = 0; attrs[i]; i += 2)
            if (std::strcmp(attrs[i], "key") == 0) c->lastKey = attrs[i + 1];
    });
    const char xml[] = "<Messages><Package><Error key=\"InvalidConnStr\">x</Error></Package></Messages>";
    // The final 1 marks this as the last chunk, so an unclosed element would be reported as an
    // error instead of awaiting more input.
    EXPECT_EQ(XML_Parse(parser, xml, sizeof xml - 1, 1), XML_STATUS_OK);
    XML_ParserFree(parser);
    EXPECT_EQ(counts.elements, 3);
    EXPECT_EQ(counts.lastKey, "InvalidConnStr");
}

TEST(DependencySmoke, BoostRegexFilesystemUuid)
{
    boost::smatch m;
    std::string text = "HTTPPath=/sql/1.0";
    // regex_match must cover the whole string. The match holds iterators into `text`, so `text`
    // has to be a named variable that outlives `m`.
    ASSERT_TRUE(boost::regex_match(text, m, boost::regex("(\\w+)=(.*)")));
    EXPECT_EQ(m[1].str(), "HTTPPath");

    boost::uuids::uuid id = boost::uuids::random_generator()();
    EXPECT_EQ(boost::uuids::to_string(id).size(), 36u);

    boost::filesystem::path dir = boost::filesystem::temp_directory_path() / boost::uuids::to_string(id);
    // create_directory returns false when the directory already exists; the random UUID in the
    // name keeps runs from colliding.
    ASSERT_TRUE(boost::filesystem::create_directory(dir));
    EXPECT_TRUE(boost::filesystem::is_directory(dir));
    boost::filesystem::remove_all(dir);
    EXPECT_FALSE(boost::filesystem::exists(dir));
}

TEST(DependencySmoke, UnixOdbcDriverManagerAllocatesEnvironment)
{
    SQLHENV env = SQL_NULL_HENV;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    // The version is passed as the pointer's value, not through an address, whereas SQLGetEnvAttr
    // writes through the address it is given.
    EXPECT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_SUCCESS);
    SQLINTEGER version = 0;
    EXPECT_EQ(SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(version, SQL_OV_ODBC3);
    static_assert(sizeof(SQLWCHAR) == 2 && sizeof(SQLLEN) == 8, "unixODBC must be built with 2-byte SQLWCHAR and 64-bit SQLLEN");
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}
