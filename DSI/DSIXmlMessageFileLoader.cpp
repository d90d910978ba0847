/*
 * Loads one locale's error messages from an XML file into a table keyed by component id and
 * message key. Load tries the candidate paths in order, reads the first that opens into memory and
 * hands the bytes to ParseMessages, which runs Expat over them in a single call. Expat's callbacks
 * drive a state machine in ParserContext: start tags collect attributes, character data gathers
 * the text, and the end tag of an Error writes the finished message. An exception inside a
 * callback becomes a stopped parse, and ParseMessages then throws to the caller.
 */
#include "DSI/DSIXmlMessageFileLoader.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/ExceptionMessage.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::DSI";
        constexpr const char* LOG_CLASS = "DSIXmlMessageFileLoader";

        // Element names are compared exactly, so case matters. The parser is created without
        // namespace handling, so a prefixed name such as "x:Package" does not match.
        constexpr std::string_view MESSAGES_TAG = "Messages";
        constexpr std::string_view PACKAGE_TAG = "Package";
        constexpr std::string_view ERROR_TAG = "Error";

        // Accepts a locale that can stand as one path component: "en-US" passes, "../en" is
        // refused for its slash. An empty locale is refused too, since it would give names such as
        // "Foo_.xml" that belong to no locale.
        bool IsSafeLocale(const kelvo_string& in_locale)
        {
            return !in_locale.empty() && (in_locale != ".") && (in_locale != "..") &&
                   (kelvo_string::npos == in_locale.find_first_of("/\\"));
        }

        /// The whole file, or false when it does not open as a regular file.
        bool ReadWholeFile(const kelvo_string& in_path, kelvo_string& out_bytes)
        {
            // O_CLOEXEC keeps the descriptor out of a program that another thread may start while
            // the file is being read.
            const int fd = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
            {
                // A missing file and a denied permission look the same to the caller: Load moves
                // on to the next candidate. out_bytes is left untouched.
                return false;
            }
            struct stat info = {};
            // A directory also opens with O_RDONLY, but reading it would fail and end the whole
            // load with an exception. Testing the open descriptor turns that case into a plain
            // false, so the next candidate still gets its turn.
            if ((0 != ::fstat(fd, &info)) || !S_ISREG(info.st_mode))
            {
                ::close(fd);
                return false;
            }
            out_bytes.clear();
            char buffer[8192];
            for (;;)
            {
                // The loop reads until end of file instead of relying on the size from fstat, so a
                // file whose length changes meanwhile needs no special case. A file of 20000 bytes
                // typically arrives as 8192, 8192 and 3616 bytes, then 0 ends the loop.
                const ssize_t count = ::read(fd, buffer, sizeof(buffer));
                if (count < 0)
                {
                    // A signal interrupted the call before it delivered data; nothing was lost, so
                    // the read is repeated.
                    if (EINTR == errno)
                    {
                        continue;
                    }
                    // close() may overwrite errno, so the cause is saved first. Unlike a failed
                    // open, a failed read throws, and no further candidate is tried.
                    const int error = errno;
                    ::close(fd);
                    throw std::runtime_error(Support::FormatString("Cannot read error message file: %s",
                                                                   std::strerror(error)));
                }
                if (0 == count)
                {
                    break;
                }
                out_bytes.append(buffer, static_cast<std::size_t>(count));
            }
            ::close(fd);
            return true;
        }

        /// The parse state of one file.
        class ParserContext
        {
        public:
            // The file name and the table are held by reference and the parser is not owned, so
            // all three must outlive the context.
            ParserContext(XML_Parser in_parser, const kelvo_string& in_fileName, LoadedMessageTable& io_messages)
                : m_parser(in_parser), m_fileName(in_fileName), m_messages(io_messages)
            {
            }

            // Turns true at the first Package start tag: a package without Error elements is
            // enough, a Messages element without packages is not.
            bool HasPackage() const
            {
                return m_packageSeen;
            }

            // Expat takes plain function pointers, so the handlers are static and recover their
            // object from the user data, which must be the ParserContext address given to
            // XML_SetUserData.
            static void XMLCALL OnStart(void* in_userData, const XML_Char* in_name, const XML_Char** in_attributes)
            {
                static_cast<ParserContext*>(in_userData)->Guard([&](ParserContext& io_context) {
                    io_context.StartElement(in_name, in_attributes);
                });
            }

            static void XMLCALL OnEnd(void* in_userData, const XML_Char* in_name)
            {
                static_cast<ParserContext*>(in_userData)->Guard([&](ParserContext& io_context) {
                    io_context.EndElement(in_name);
                });
            }

            // Expat may deliver one element's text in several pieces, so they are appended:
            // "a&amp;b" can arrive as "a", "&" and "b". The data has no terminating null, hence
            // the explicit length. Text outside an Error element, such as indentation, is dropped
            // by the state test.
            static void XMLCALL OnCharacters(void* in_userData, const XML_Char* in_data, int in_length)
            {
                auto* context = static_cast<ParserContext*>(in_userData);
                if ((STATE_ERROR == context->m_state) && (in_length > 0))
                {
                    context->m_text.append(in_data, static_cast<std::size_t>(in_length));
                }
            }

        private:
            enum State
            {
                STATE_OUTSIDE = 0,
                STATE_MESSAGES = 1,
                STATE_PACKAGE = 2,
                STATE_ERROR = 3,
                // Final state: no transition leads out of it, and the handlers ignore what arrives
                // once it is set.
                STATE_STOPPED = 4
            };

            /// Runs a handler; an exception (which must not cross the C parser) is logged and
            /// stops the parse, which then reports an error.
            template <typename Handler>
            void Guard(Handler in_handler)
            {
                // Expat may still make some callbacks after XML_StopParser. For an empty element
                // whose start handler failed, the end handler can follow; without this test it
                // would throw again and log a second, misleading error.
                if (STATE_STOPPED == m_state)
                {
                    return;
                }
                try
                {
                    in_handler(*this);
                }
                catch (...)
                {
                    // The text of the exception ends here in the log. The caller of Load gets the
                    // general exception that ParseMessages throws once XML_Parse has returned.
                    const kelvo_string text = Support::GetCurrentExceptionMessage().GetAsUTF8();
                    KELVO_LOG_ERROR(&Support::ILogger::GetGlobalLogger(), LOG_NAMESPACE, LOG_CLASS,
                                    "Exception occured at line %lld of file '%s': %s",
                                    static_cast<long long>(XML_GetCurrentLineNumber(m_parser)), m_fileName.c_str(),
                                    text.c_str());
                    Stop();
                }
            }

            void Stop()
            {
                m_state = STATE_STOPPED;
                // XML_FALSE makes the stop final instead of a suspension, so XML_Parse returns an
                // error status and ParseMessages takes its failure path.
                XML_StopParser(m_parser, XML_FALSE);
            }

            // Expat passes names and values alternately, ended by a null pointer, as in {"Key",
            // "K1", "Component", "Core", null}. Stepping by two compares names alone, so a value
            // that happens to read "Key" is not mistaken for one. The returned pointer belongs to
            // Expat and holds just during the callback, so callers must copy what they keep.
            static const char* FindAttribute(const XML_Char** in_attributes, std::string_view in_name)
            {
                for (const XML_Char** attribute = in_attributes; nullptr != attribute[0]; attribute += 2)
                {
                    if (in_name == attribute[0])
                    {
                        return attribute[1];
                    }
                }
                return nullptr;
            }

            // Demands presence, not content: an attribute given as an empty string is returned
            // like any other value. The exception ends up in Guard, which stops the parse.
            const char* RequireAttribute(const XML_Char** in_attributes, std::string_view in_element,
                                         std::string_view in_name)
            {
                const char* value = FindAttribute(in_attributes, in_name);
                if (nullptr == value)
                {
                    throw std::runtime_error(Support::FormatString(
                        "'%.*s' element with no '%.*s' attribute found in file '%s' line %llu",
                        static_cast<int>(in_element.size()), in_element.data(), static_cast<int>(in_name.size()),
                        in_name.data(), m_fileName.c_str(),
                        static_cast<unsigned long long>(XML_GetCurrentLineNumber(m_parser))));
                }
                return value;
            }

            void StartElement(const XML_Char* in_name, const XML_Char** in_attributes)
            {
                const std::string_view name(in_name);
                switch (m_state)
                {
                    // An element with another name is passed over here without changing the state.
                    // It is refused later, when its end tag does not fit the state in EndElement.
                    case STATE_OUTSIDE:
                        if (MESSAGES_TAG == name)
                        {
                            m_state = STATE_MESSAGES;
                        }
                        break;
                    case STATE_MESSAGES:
                        if (PACKAGE_TAG == name)
                        {
                            m_state = STATE_PACKAGE;
                            m_packageSeen = true;
                            // These values hold for the Error elements that follow, until the next
                            // Package start tag replaces them.
                            m_defaultComponent = RequireAttribute(in_attributes, PACKAGE_TAG, "DefaultComponent");
                            m_componentId = Support::NumberConverter::ConvertCStringToInt32(
                                RequireAttribute(in_attributes, PACKAGE_TAG, "ID"), true);
                        }
                        break;
                    case STATE_PACKAGE:
                        if (ERROR_TAG == name)
                        {
                            m_state = STATE_ERROR;
                            // The buffer is reused from one Error to the next; without clearing
                            // it, a message would begin with the text of the one before.
                            m_text.clear();
                            m_key = RequireAttribute(in_attributes, ERROR_TAG, "Key");
                            m_nativeErrorCode = Support::NumberConverter::ConvertCStringToInt32(
                                RequireAttribute(in_attributes, ERROR_TAG, "NativeErrorCode"), true);
                            const char* component = FindAttribute(in_attributes, "Component");
                            // Assigned anew for each Error, so a Component given on one element
                            // does not carry over to the next, which falls back to the package's
                            // default.
                            m_component = (nullptr != component) ? component : m_defaultComponent;
                            const char* params = FindAttribute(in_attributes, "Params");
                            if (nullptr != params)
                            {
                                // Checked for form only: the marker count is not used.
                                (void)Support::NumberConverter::ConvertCStringToUInt16(params, true);
                            }
                        }
                        break;
                    // Reached inside an Error element, because Guard already filters out the
                    // stopped state. Message text must be plain character data: markup such as
                    // "<b>" within it ends the parse.
                    default:
                        throw std::runtime_error(Support::FormatString(
                            "Unexpected nested element '%s' found under 'Error' element in file '%s' line %llu",
                            in_name, m_fileName.c_str(),
                            static_cast<unsigned long long>(XML_GetCurrentLineNumber(m_parser))));
                }
            }

            void EndElement(const XML_Char* in_name)
            {
                const std::string_view name(in_name);
                switch (m_state)
                {
                    // Expat itself checks that tags pair up, so a mismatch here comes from an
                    // element that StartElement passed over. With a Note inside a Package, "Note"
                    // is compared with "Package" and throws. A Package nested in a Package is
                    // caught one tag later: the inner end tag moves the state to STATE_MESSAGES,
                    // and the outer one then fails against "Messages".
                    case STATE_MESSAGES:
                        ExpectEndTag(MESSAGES_TAG, name);
                        m_state = STATE_OUTSIDE;
                        break;
                    case STATE_PACKAGE:
                        ExpectEndTag(PACKAGE_TAG, name);
                        m_state = STATE_MESSAGES;
                        break;
                    case STATE_ERROR:
                        ExpectEndTag(ERROR_TAG, name);
                        DeliverMessage();
                        m_state = STATE_PACKAGE;
                        break;
                    // An element name is not empty, so this comparison fails for whatever arrives:
                    // an end tag in STATE_OUTSIDE belongs to an element that was not recognised.
                    default:
                        ExpectEndTag(std::string_view(), name);
                        break;
                }
            }

            void ExpectEndTag(std::string_view in_expected, std::string_view in_name) const
            {
                if (in_expected != in_name)
                {
                    throw std::runtime_error(Support::FormatString(
                        "Unexpected end tag '%.*s' occurred on line %llu of file \"%s\".",
                        static_cast<int>(in_name.size()), in_name.data(),
                        static_cast<unsigned long long>(XML_GetCurrentLineNumber(m_parser)), m_fileName.c_str()));
                }
            }

            void DeliverMessage()
            {
                // An empty message is worth a log line but is no fault: it is still stored, with
                // just its tag as text.
                if (m_text.empty())
                {
                    KELVO_LOG_DEBUG(&Support::ILogger::GetGlobalLogger(), LOG_NAMESPACE, LOG_CLASS,
                                    "Message for messagekey '%s' in file '%s' is empty.", m_key.c_str(),
                                    m_fileName.c_str());
                }
                // With component "Core", code 7 and text "Disk full" the stored text is "[Core]
                // (7) Disk full".
                const kelvo_string tagged = "[" + m_component + "] (" +
                                            Support::NumberConverter::ConvertInt32ToString(m_nativeErrorCode) + ") " +
                                            m_text;
                // The id comes from the enclosing Package. An Error's own Component changes the
                // visible tag but not the key it is stored under.
                const auto key = std::make_pair(m_componentId, kelvo_wstring::CreateFromUTF8(m_key));
                // The first definition in a file wins.
                m_messages.emplace(key, LoadedMessage{kelvo_wstring::CreateFromUTF8(tagged), m_nativeErrorCode});
            }

            XML_Parser m_parser;
            const kelvo_string& m_fileName;
            LoadedMessageTable& m_messages;
            State m_state = STATE_OUTSIDE;
            bool m_packageSeen = false;
            std::int32_t m_componentId = 0;
            kelvo_string m_defaultComponent;
            kelvo_string m_key;
            kelvo_string m_component;
            std::int32_t m_nativeErrorCode = 0;
            kelvo_string m_text;
        };

        /// Owns an Expat parser.
        class ParserHandle
        {
        public:
            // No encoding is forced, so the document's own declaration decides. Creation can fail
            // and leave null, which the user of Get() must check.
            ParserHandle() : m_parser(XML_ParserCreate(nullptr))
            {
            }

            ~ParserHandle()
            {
                if (nullptr != m_parser)
                {
                    XML_ParserFree(m_parser);
                }
            }

            // A copy would free the same parser twice.
            ParserHandle(const ParserHandle&) = delete;
            ParserHandle& operator=(const ParserHandle&) = delete;

            XML_Parser Get() const
            {
                return m_parser;
            }

        private:
            XML_Parser m_parser;
        };

        void ParseMessages(const kelvo_string& in_bytes, const kelvo_string& in_path, LoadedMessageTable& io_messages)
        {
            // The path goes to the log here because the exception text does not carry it.
            if (in_bytes.empty())
            {
                KELVO_LOG_ERROR(&Support::ILogger::GetGlobalLogger(), LOG_NAMESPACE, LOG_CLASS,
                                "Error message file '%s' was empty.", in_path.c_str());
                throw std::runtime_error("Error message file was empty.");
            }

            // Declared before the context, so it is destroyed after it, and freed on the throwing
            // paths as well.
            ParserHandle parser;
            if (nullptr == parser.Get())
            {
                throw std::runtime_error("Cannot create XML parser (XML_ParserCreate() returned NULL).");
            }
            ParserContext context(parser.Get(), in_path, io_messages);
            XML_SetUserData(parser.Get(), &context);
            XML_SetElementHandler(parser.Get(), &ParserContext::OnStart, &ParserContext::OnEnd);
            XML_SetCharacterDataHandler(parser.Get(), &ParserContext::OnCharacters);

            // The whole document is passed as one final chunk, so input that breaks off in
            // mid-element is reported as an error instead of waiting for more.
            if (XML_STATUS_OK != XML_Parse(parser.Get(), in_bytes.data(), static_cast<int>(in_bytes.size()), XML_TRUE))
            {
                // When Stop() ended the parse, this code merely says that parsing was aborted; the
                // real cause is in the line Guard logged before.
                const XML_Error error = XML_GetErrorCode(parser.Get());
                KELVO_LOG_ERROR(&Support::ILogger::GetGlobalLogger(), LOG_NAMESPACE, LOG_CLASS,
                                "Parsing error occurred at line %llu of file \"%s\": (%d) %s",
                                static_cast<unsigned long long>(XML_GetCurrentLineNumber(parser.Get())),
                                in_path.c_str(), static_cast<int>(error), XML_ErrorString(error));
                throw std::runtime_error("XML_Parse() failed while parsing error message file.");
            }
            if (!context.HasPackage())
            {
                throw std::runtime_error("Error message file contained no package tag.");
            }
        }
    }

    DSIXmlMessageFileLoader::~DSIXmlMessageFileLoader() = default;

    std::vector<kelvo_wstring> DSIXmlMessageFileLoader::GetCandidatePaths(
        const kelvo_string& in_folder,
        const kelvo_wstring& in_fileName,
        const kelvo_string& in_locale) const
    {
        // The folder is joined without a separator and must end with one. Folder "/m/", locale
        // "en-US" and name "Foo" give "/m/en-US/Foo.xml", then "/m/Foo_en-US.xml".
        const kelvo_string fileName = in_fileName.GetAsUTF8();
        return {kelvo_wstring::CreateFromUTF8(in_folder + in_locale + "/" + fileName + ".xml"),
                kelvo_wstring::CreateFromUTF8(in_folder + fileName + "_" + in_locale + ".xml")};
    }

    bool DSIXmlMessageFileLoader::Load(
        const kelvo_string& in_folder,
        const kelvo_wstring& in_fileName,
        const kelvo_string& in_locale,
        LoadedMessageTable& io_messages,
        kelvo_wstring& out_openedPath)
    {
        if (!IsSafeLocale(in_locale))
        {
            KELVO_TRACE(1, "Locale '%s' is not usable in a file name", in_locale.c_str());
            return false;
        }
        for (const kelvo_wstring& candidate : GetCandidatePaths(in_folder, in_fileName, in_locale))
        {
            const kelvo_string path = candidate.GetAsUTF8();
            kelvo_string bytes;
            if (!ReadWholeFile(path, bytes))
            {
                continue;
            }
            // Set before parsing, so the caller can name the file even when ParseMessages throws.
            // A broken file is not skipped in favour of the next candidate.
            out_openedPath = QuotePath(candidate);
            ParseMessages(bytes, path, io_messages);
            return true;
        }
        return false;
    }

    kelvo_wstring DSIXmlMessageFileLoader::QuotePath(const kelvo_wstring& in_path)
    {
        kelvo_wstring quoted(u"\"");
        kelvo_wstring inner = in_path;
        // Inner quotes are doubled before the outer pair is added; the other way round, the outer
        // pair would be doubled too.
        inner.Replace(kelvo_wstring(u"\""), kelvo_wstring(u"\"\""));
        quoted += inner;
        quoted += kelvo_wstring(u"\"");
        return quoted;
    }
}
